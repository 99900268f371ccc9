// What the game makes of a list VELK shows or is about to write, against
// VELK's own reading of the same bytes: where the game stops at start-up,
// where it takes a car's values from other lines than VELK does, and where
// a value is one it cannot use. Each cause is told once, with what follows
// from it (GameList is the game's reading; OpponentListFile VELK's).
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "game/Findings.h"
#include "game/GameList.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk {

// A car of VELK's reading of a list's bytes (ReadOpponentList, Installed),
// with the line each of its fields comes from. The fields are views of the
// bytes, which must outlive it.
struct VelkCar {
  uint64_t header = 0;  // the line of its header
  std::array<std::string_view, CarRecord::kFieldCount> fields{};
  std::array<uint64_t, CarRecord::kFieldCount> lines{};  // 0: past the end of the file
  // Its first line: its DriverName's, or its header's when it holds none.
  uint64_t firstLine() const { return lines[0] > 0 ? lines[0] : header; }
};
std::vector<VelkCar> ReadAsVelk(std::string_view bytes);

// A list file as both readers take it.
struct GameListCheck {
  GameListReading game;
  std::vector<VelkCar> velk;  // views of the bytes checked
  // Every place where the game stops, reads a car from other lines than
  // VELK, or holds a value it cannot use: one finding for each cause and
  // at most one for each line, in line order, each naming the car as VELK
  // shows it. The first kMostFindingsKept are kept, the rest counted.
  KeptFindings<GameFinding> findings;
  int errors() const { return int(findings.tally().errors); }
};

// True when the game starts on the list and takes each of its cars from the
// lines VELK takes it from (CheckListForGame would find no error): one pass,
// no memory, for the common case.
bool GameReadsAsVelk(std::string_view bytes);

// All: every finding, and the values of the opponents the game holds.
// Findings: every finding, no value (game.read says how many opponents the
// game read). Errors: the errors alone, no value: the warnings of values
// (room, availability) cost time to tell on a long list.
enum class GameCheckScope { All, Findings, Errors };
GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope = GameCheckScope::All);

}  // namespace velk
