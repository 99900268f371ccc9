// How the game itself reads its opponent list "data\opponent.txt", and what
// it makes of a list VELK shows or is about to write: where the game stops
// at start-up, where it takes a car's values from other lines than VELK
// does, and where a value is one it cannot use.
//
// VELK's own reader (OpponentListFile) stays as it is; this is the second
// reader of the same bytes, the one that decides whether the game starts.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "game/Findings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// ---- the game's reading of a list ----------------------------------------------

// One opponent as the game holds it, and the line each of its eleven values
// came from.
struct GameOpponent {
  // Texts without their leading blanks and TABs; ShortDriverName,
  // NetAvailability and FileName their first token; Strength and CostToBuy
  // the number the game reads, in decimal, or empty when it reads none.
  CarRecord values;
  std::array<uint64_t, CarRecord::kFieldCount> lines{};
};

struct GameListReading {
  std::optional<int64_t> count;  // the number of opponents, when it reads one
  std::vector<GameOpponent> opponents;  // in list order, as far as the game read
  bool starts = false;  // the game reads the list to its "END" and goes on
  // The stops, and the values the game cannot use (numbers, availability,
  // room): line numbers only, no car names.
  std::vector<GameFinding> findings;
};

// The game's reading of a list file's bytes.
GameListReading ReadListAsGame(std::string_view bytes);

// A list file as both readers take it: the findings of every place where
// the game stops, reads a car from other lines than VELK, or holds a value
// it cannot use, in line order, each naming the car as VELK shows it.
struct GameListCheck {
  GameListReading game;
  std::vector<GameFinding> findings;
  int errors() const;
};
// True when the game starts on the list and takes each of its cars from the
// lines VELK takes it from (CheckListForGame would find no error): one pass,
// no memory, for the common case.
bool GameReadsAsVelk(std::string_view bytes);

// Errors alone leaves out the warnings of values (room, availability),
// which cost time to tell on a long list, and keeps no value of the
// opponents (their lines only).
enum class GameCheckScope { All, Errors };
GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope = GameCheckScope::All);

}  // namespace velk

// The list checks that were declared here. (The command line still takes
// CheckListBeforeWrite from this header.)
#include "game/ListChecks.h"
