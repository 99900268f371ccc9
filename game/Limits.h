// The game's fixed rooms that a list of opponents can overrun, and the
// races that would never find a car to pick, judged on the Installed list
// as it would be written (VELK's reading of it: the game reads what VELK
// writes as VELK shows it) and the game's race list.
#pragma once

#include "game/Findings.h"
#include "game/GameReading.h"
#include "game/Races.h"

#include <optional>
#include <vector>

namespace velk {

// The game's rooms, as far as known.
inline constexpr int64_t kRandomPickRoom = 40;  // candidates of a random pick
inline constexpr int64_t kNotNeverRoom = 60;    // cars of the car-changing screen
inline constexpr size_t kFileNameRoom = 31;
inline constexpr size_t kCarFolderNameRoom = 14;  // the FileName less its last four characters
inline constexpr size_t kFaceNameRoom = 13;
inline constexpr size_t kShortestFileName = 5;

// The limits the cars reach, in the order of the cars and then of the
// races: findings on lines of the list (GameFindingFile::List, naming the
// car) and on lines of RACES.TXT (GameFindingFile::Races).
// Errors: a race's random pick (-k among its named opponents, with the
// game's fallback to strengths k+1 to 5 and then to any from 1 to 5) that
// can reach a strength holding more than 40 cars of strengths 1 to 5 (told
// at the pick's line); a race that asks for more random opponents than the
// cars of strength 1 to 5 it does not name (at the race's name); a FileName
// of fewer than 5 characters. When the races are not known (RACES.TXT
// missing or not followed) the strengths of more than 40 cars, and a list
// without a car of strength 1 to 5, are warnings on the list instead.
// Warnings: the 61st car whose availability is not never; a FileName over
// 31 bytes, or less its last four characters over 14; a driver's face name
// (ShortDriverName's first token up to its last dot) over 13.
std::vector<GameFinding> CheckLimits(const std::vector<VelkCar>& cars, const RacesReading& races);

// Place 0 is the car every new game starts with: a warning, at the new
// list's first CarName, when the new list puts a car of another name there
// than the list on disk as the game reads it.
std::optional<GameFinding> StartingCarChange(const GameListReading& onDisk,
                                             const std::vector<VelkCar>& next);

}  // namespace velk
