// The one-pass look of start-up (GameReadsAsVelk): VELK's reading and the
// game's side by side, line by line, without memory; the first line they
// take differently ends it.
#include "game/GameReading.h"

#include "cars/ListFormat.h"
#include "files/TextLines.h"
#include "game/GameLines.h"

namespace velk {
namespace {

// Whether bytes hold a CR not followed by LF.
bool HasLoneCr(std::string_view bytes) {
  for (size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '\n') return true;
  }
  return false;
}

// VELK's reading of a list line by line (kInstalledListRules): it looks for
// a header, then takes the eleven lines after it, for at most a list's
// capacity of cars.
class VelkWalk {
 public:
  struct Take {
    int field = -1;  // the field VELK takes the line as; -1 for none
    int64_t record = -1;
  };
  Take Next(std::string_view line) {
    Take take;
    if (field_ >= 0) {
      take.field = field_;
      take.record = record_;
      if (++field_ == CarRecord::kFieldCount) {
        field_ = -1;
        ++record_;
      }
    } else if (record_ < CarStore::kCapacity && IsRecordHeader(line)) {
      field_ = 0;
    }
    return take;
  }
  bool betweenRecords() const { return field_ < 0; }

 private:
  int field_ = -1;  // the field VELK takes the next line as; -1: looking for a header
  int64_t record_ = 0;
};

// The game's reading of a list line by line, as long as it takes each line
// as VELK does: its count, the opponents' lines, "END", and nothing after.
class GameWalk {
 public:
  // False when the game takes the line otherwise than VELK (take).
  bool Next(std::string_view line, const VelkWalk::Take& take) {
    // A line over the game's 255 bytes ends the walk before VELK's limit
    // on lines matters; after "END" the game reads none.
    if (line.size() > kGameLineBytes && state_ != State::Done) return false;
    const std::string_view text = DropLeadingBlanks(line);
    if (text.empty() || !IsGameLineStart(static_cast<unsigned char>(text[0]))) {
      return take.field < 0;  // a field the game skips
    }
    switch (state_) {
      case State::Count: {
        const std::optional<int64_t> n = GameNumber(FirstToken(text));
        if (take.field >= 0 || !n || *n < 0) return false;
        count_ = *n;
        state_ = count_ == 0 ? State::End : State::Opponent;
        return true;
      }
      case State::Opponent:
        return TakeField(text, take);
      case State::End:
        if (take.field >= 0 || text != kListEnd) return false;
        state_ = State::Done;
        return true;
      case State::Done:
        // The game reads nothing after "END"; VELK must take nothing more.
        return take.field < 0;
    }
    return false;
  }
  bool done() const { return state_ == State::Done; }

 private:
  bool TakeField(std::string_view text, const VelkWalk::Take& take) {
    if (take.field != field_ || take.record != opponent_) return false;
    if (field_ == kDriverNameField && text == kListEnd) return false;
    if (kListFields[field_].gameTakes == GameTake::Number && !GameNumber(FirstToken(text))) {
      return false;
    }
    if (++field_ == CarRecord::kFieldCount) {
      field_ = 0;
      if (++opponent_ == count_) state_ = State::End;
    }
    return true;
  }

  enum class State { Count, Opponent, End, Done } state_ = State::Count;
  int64_t count_ = 0, opponent_ = 0;
  int field_ = 0;
};

}  // namespace

bool GameReadsAsVelk(std::string_view bytes) {
  // A lone CR ends a line for VELK and not for the game: the walk below
  // takes the lines as both split them alike, and the rare list with one
  // is checked in full.
  if (HasLoneCr(bytes)) return CheckListForGame(bytes, GameCheckScope::Errors).errors() == 0;
  // Both readers walk the lines side by side, each in its own state; the
  // first line they take differently ends the walk.
  host::TextLines lines(bytes);
  VelkWalk velk;
  GameWalk game;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (!game.Next(line, velk.Next(line))) return false;
  }
  return game.done() && velk.betweenRecords();
}

}  // namespace velk
