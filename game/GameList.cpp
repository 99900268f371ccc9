/*
 * Replays how the game reads its opponent list and records where it would stop and what it would
 * misread. GameListMachine is fed one piece at a time and moves from the count to the opponents'
 * fields, then to the closing line, then to Done. Take handles a piece and End handles the end of
 * the file; a failure in either goes through Stop, which also leads to Done. ReadListAsGame joins
 * the machine to GameLines and returns the finished reading.
 */
#include "game/GameList.h"

#include "cars/ListFormat.h"

#include <algorithm>

namespace velk {
namespace {

constexpr std::string_view kAvailabilityWords[] = {"never", "eagle", "hawk", "all"};

// Whether the game knows the word: it compares without regard to letter case.
bool IsAvailabilityWord(std::string_view word) {
  // Only the letter from the file is lowered, so the known words must be written in lower case.
  const auto folded = [](char a, char b) {
    return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
  };
  for (const std::string_view known : kAvailabilityWords) {
    // The sizes are compared first, because std::equal would otherwise read past the end of a
    // shorter word.
    if (known.size() == word.size() && std::equal(known.begin(), known.end(), word.begin(), folded)) {
      return true;
    }
  }
  return false;
}

QString FieldName(int field) { return QLatin1String(kListFields[field].name); }

QString Opponents(int64_t n) {
  return n == 1 ? QStringLiteral("1 opponent") : QStringLiteral("%1 opponents").arg(n);
}

}  // namespace

// The count is missing only when the first line itself failed, and the BadCount texts do not use
// it. The default case serves EndMissing.
QString StopText(const GameStop& stop, const std::optional<int64_t>& count) {
  const QString holds = count ? Opponents(*count) : QString();
  switch (stop.kind) {
    case FindingKind::BadCount:
      if (stop.atEnd) {
        return QStringLiteral("the file holds no line the game reads, so no number of "
                              "opponents: the game stops at start-up");
      }
      // Both texts go into one arg call, which fills the places in a single pass; in chained calls
      // a "%2" inside the quoted text would be replaced as well.
      return QStringLiteral("the game takes the number of opponents from this line, but %1 is "
                            "%2: it stops at start-up")
          .arg(QuotedText(stop.text),
               stop.negative ? QStringLiteral("negative") : QStringLiteral("none"));
    case FindingKind::TooFewOpponents:
      return QStringLiteral("the list says it holds %1, but the game finds \"END\" after %2: it "
                            "stops at start-up")
          .arg(holds)
          .arg(stop.opponent);
    // stop.opponent is the number read in full, so a file that ends after three complete opponents
    // is said to end within opponent 4.
    case FindingKind::FileEndsEarly:
      return QStringLiteral("the list says it holds %1, but the file ends within opponent %2: "
                            "the game stops at start-up")
          .arg(holds)
          .arg(stop.opponent + 1);
    default:
      if (stop.atEnd) {
        return QStringLiteral("the file ends after the list's %1 without the line \"END\": the "
                              "game stops at start-up")
            .arg(holds);
      }
      return QStringLiteral("after the list's %1 the game wants the line \"END\", but reads %2 "
                            "here: it stops at start-up")
          .arg(holds, QuotedText(stop.text));
  }
}

GameListMachine::GameListMachine(bool notes, size_t keep, bool collect)
    : notes_(notes), keep_(keep), collect_(collect) {}

GameListMachine::Step GameListMachine::Stop(GameStop stop) {
  state_ = State::Done;
  // The text is made before stop is moved into stop_, since it needs the stop's own text. Without
  // collect_ the stop is still kept, but no finding is made.
  if (collect_) {
    reading_.findings.push_back(
        MakeGameFinding(stop.kind, stop.line, StopText(stop, reading_.count)));
  }
  stop_ = std::move(stop);
  return Step{Role::Stop};
}

GameListMachine::Step GameListMachine::Take(const GamePiece& piece) {
  note_.reset();
  switch (state_) {
    case State::Count:
      return TakeCount(piece);
    case State::Opponent:
      return TakeField(piece);
    case State::End:
      // Compared whole and with letter case. Leading blanks are already gone from the piece, but
      // trailing ones are not, so a blank after the word makes it a stop.
      if (piece.text != kListEnd) {
        return Stop(GameStop{FindingKind::EndMissing, piece.line, false, *reading_.count,
                             std::string(piece.text)});
      }
      state_ = State::Done;
      reading_.starts = true;
      return Step{Role::End};
    case State::Done:
      break;
  }
  return Step{};
}

// Called when no piece is left. What the end of the file means depends on the state: no count yet,
// an opponent still wanted, or only the closing line missing. After Done it changes nothing.
GameListMachine::Step GameListMachine::End(uint64_t lastLine) {
  note_.reset();
  switch (state_) {
    case State::Count:
      return Stop(GameStop{FindingKind::BadCount, lastLine, true});
    case State::Opponent:
      return Stop(GameStop{FindingKind::FileEndsEarly, lastLine, true, reading_.read});
    case State::End:
      return Stop(GameStop{FindingKind::EndMissing, lastLine, true, *reading_.count});
    case State::Done:
      break;
  }
  return Step{};
}

GameListMachine::Step GameListMachine::TakeCount(const GamePiece& piece) {
  const std::string_view token = FirstToken(piece.text);
  const std::optional<int64_t> count = GameNumber(token);
  // A count that parses and still gets here must be negative, so has_value() tells "-3" from "abc"
  // in the stop's text.
  if (!count || *count < 0) {
    return Stop(GameStop{FindingKind::BadCount, piece.line, false, -1, std::string(token),
                         count.has_value()});
  }
  reading_.count = *count;
  // With a count of 0 the closing line is wanted at once; the Opponent state would take it for a
  // missing opponent.
  state_ = *count == 0 ? State::End : State::Opponent;
  return Step{Role::Count};
}

GameListMachine::Step GameListMachine::TakeField(const GamePiece& piece) {
  const int64_t index = reading_.read;
  // The end word is looked for at this field only; at another field it is taken as that field's
  // value.
  if (field_ == kDriverNameField && piece.text == kListEnd) {
    return Stop(GameStop{FindingKind::TooFewOpponents, piece.line, false, index});
  }
  // Made before field_ and read move on, so the caller learns which opponent and field this piece
  // filled.
  const Step step{Role::Field, index, field_};
  opponent_.lines[size_t(field_)] = piece.line;
  TakeValue(field_, piece);
  if (++field_ < CarRecord::kFieldCount) return step;
  field_ = 0;
  // Opponents past keep_ are still read and counted, but not stored.
  if (size_t(index) < keep_) reading_.opponents.push_back(std::move(opponent_));
  // Starts afresh whether the last one was moved out or dropped, so none of its values or lines
  // reach the next opponent.
  opponent_ = GameOpponent{};
  // With a count of 2, the last field of the second opponent brings read to 2, and the next piece
  // must be the closing line.
  if (++reading_.read == *reading_.count) state_ = State::End;
  return step;
}

void GameListMachine::Note(FindingKind kind, uint64_t line, const QString& what) {
  // Take clears note_ for each piece, so the first thing noted wins: an unknown availability word
  // that is also too long is reported as unknown only.
  if (note_) return;  // one for a line
  note_ = MakeGameFinding(kind, line, what);
  if (collect_) reading_.findings.push_back(*note_);
}

// The value of one field as the game holds it, and what is wrong with it.
void GameListMachine::TakeValue(int field, const GamePiece& piece) {
  const bool kept = size_t(reading_.read) < keep_;
  std::string& value = opponent_.values.field(field);
  const GameTake takes = kListFields[field].gameTakes;
  if (takes == GameTake::Number) {
    const std::string_view token = FirstToken(piece.text);
    const std::optional<int64_t> number = GameNumber(token);
    // Stored as the number the game gets and not as the file's text: "+07 x" becomes "7". Without
    // a number the value stays as it was.
    if (number && kept) value = std::to_string(*number);
    if (!number) {
      Note(FindingKind::NumberNotParsing, piece.line,
           QStringLiteral("the game reads %1 as a number, but %2 is none: it is left with an "
                          "undefined value")
               .arg(FieldName(field), QuotedText(token)));
    }
    return;
  }
  // Nothing to store and nothing to note, so the text need not be looked at. Number fields
  // returned above, so a number that does not parse is noted even with notes_ off.
  if (!notes_ && !kept) return;
  const std::string_view text = takes == GameTake::Line ? piece.text : FirstToken(piece.text);
  if (kept) value.assign(text);
  if (!notes_) return;
  if (field == kAvailabilityField && !IsAvailabilityWord(text)) {
    Note(FindingKind::UnknownAvailability, piece.line,
         QStringLiteral("%1 is %2, a word the game does not know (never, eagle, hawk or all, in "
                        "any letter case): the game takes the car as not never")
             .arg(FieldName(field), QuotedText(text)));
  }
  const size_t room = kListFields[field].gameRoom;
  // The room includes one byte beyond the text, so a room of 14 takes 13 bytes: a text of 13
  // passes, one of 14 is noted. A room of 0 means no length is checked.
  if (room > 0 && text.size() >= room) {
    Note(FindingKind::TextOverRoom, piece.line,
         QStringLiteral("%1 %2 is %3 bytes long; the game has room for %4 and writes the rest "
                        "over what follows it")
             .arg(FieldName(field), QuotedText(text))
             .arg(text.size())
             .arg(room - 1));
  }
}

// Reading ends as soon as the machine is done, so lines after the closing one are not looked at
// here.
GameListReading ReadListAsGame(std::string_view bytes, size_t keep) {
  GameListMachine machine(true, keep, true);
  GameLines lines(bytes);
  while (machine.reading()) {
    const std::optional<GamePiece> piece = lines.Next();
    if (!piece) {
      // Without this call a list that ends too soon would leave no stop behind. At the end of the
      // file line() gives its last line, which the stop then points at.
      machine.End(lines.line());
      break;
    }
    machine.Take(*piece);
  }
  return std::move(machine.result());
}

}  // namespace velk
