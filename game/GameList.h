// How the game itself reads its opponent list "data\opponent.txt": its
// number of opponents, each opponent's eleven lines and the line "END",
// where it stops at start-up, and which of its values it cannot use.
//
// VELK's own reader (OpponentListFile) stays as it is; this is the second
// reader of the same bytes, the one that decides whether the game starts.
// Lines are numbered as VELK numbers them (GameLines).
#pragma once

#include "cars/CarRecord.h"
#include "game/Findings.h"
#include "game/GameLines.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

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
  // The opponents in list order, as far as the game read; only the first
  // ones when the reading was told to keep no more.
  std::vector<GameOpponent> opponents;
  int64_t read = 0;     // how many opponents the game read whole
  bool starts = false;  // the game reads the list to its "END" and goes on
  // The stops, and the values the game cannot use (numbers, availability,
  // room): line numbers only, no car names.
  std::vector<GameFinding> findings;
};

// The game's reading of a list file's bytes, keeping the values of its
// first `keep` opponents.
GameListReading ReadListAsGame(std::string_view bytes,
                               size_t keep = std::numeric_limits<size_t>::max());

// Why the game stops at start-up.
struct GameStop {
  FindingKind kind = FindingKind::BadCount;
  uint64_t line = 0;  // the line it stops at; at the end of the file, the last line
  bool atEnd = false;  // the file ended
  int64_t opponent = -1;  // the opponent it was reading, counted from 0
  std::string text;   // what it read where it wanted a number or "END"
  bool negative = false;  // a number of opponents below 0
};

// The stop told on its own: "the list says it holds 3 opponents, but ...".
QString StopText(const GameStop& stop, const std::optional<int64_t>& count);

// The game's reading of a list, one line at a time: each line the game
// reads (GameLines::Next) is taken, then the end of the file.
class GameListMachine {
 public:
  enum class Role : uint8_t {
    Count,     // the line is the number of opponents
    Field,     // ... a value of an opponent
    End,       // ... the "END" after the opponents: the game goes on
    Stop,      // the game stops at start-up here (stop())
    Unread,    // the game read no more lines
  };
  struct Step {
    Role role = Role::Unread;
    int64_t opponent = -1;  // for Field
    int field = -1;
  };

  // With notes, the values the game cannot use are noted, warnings and
  // errors; without, only the numbers it cannot read. The values of the
  // first `keep` opponents are kept. With collect, the stops and notes are
  // gathered in result().findings too.
  GameListMachine(bool notes, size_t keep, bool collect);

  Step Take(const GamePiece& piece);
  // The file ends; lastLine is its last line.
  Step End(uint64_t lastLine);
  bool reading() const { return state_ != State::Done; }
  // A value of the line last taken that the game cannot use.
  const std::optional<GameFinding>& note() const { return note_; }
  const std::optional<GameStop>& stop() const { return stop_; }
  GameListReading& result() { return reading_; }

 private:
  enum class State : uint8_t { Count, Opponent, End, Done };
  Step Stop(GameStop stop);
  Step TakeCount(const GamePiece& piece);
  Step TakeField(const GamePiece& piece);
  void Note(FindingKind kind, uint64_t line, const QString& what);
  void TakeValue(int field, const GamePiece& piece);

  const bool notes_;
  const size_t keep_;
  const bool collect_;
  State state_ = State::Count;
  GameListReading reading_;
  GameOpponent opponent_;
  int field_ = 0;
  std::optional<GameFinding> note_;
  std::optional<GameStop> stop_;
};

}  // namespace velk
