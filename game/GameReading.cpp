#include "game/GameReading.h"

#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/TextLines.h"
#include "game/GameLines.h"

#include <algorithm>
#include <limits>

namespace velk {
namespace {

constexpr std::string_view kAvailabilityWords[] = {"never", "eagle", "hawk", "all"};

// Whether the game knows the word: it compares without regard to letter case.
bool IsAvailabilityWord(std::string_view word) {
  for (const std::string_view known : kAvailabilityWords) {
    if (known.size() == word.size() &&
        std::equal(known.begin(), known.end(), word.begin(), [](char a, char b) {
          return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
        })) {
      return true;
    }
  }
  return false;
}

QString FieldName(int field) { return QLatin1String(kListFields[field].name); }

// About the number of lines of bytes, for reserving room by line.
size_t LinesIn(std::string_view bytes) {
  return size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 2;
}

// A finding with the opponent it belongs to, before car names are known.
struct Note {
  GameFinding finding;
  int64_t opponent = -1;  // the opponent the game was reading, -1 for none
  int field = -1;
};

struct GameRead {
  uint64_t endLine = 0;  // the line "END" after the opponents, when the game found it
  // Notes of values that are legal but likely wrong, and the values held;
  // without, only the errors are noted and no value is kept.
  bool warnings = true;
  GameListReading reading;
  std::vector<Note> notes;
  std::vector<LineUse> uses;  // by line number
};

QString Opponents(int64_t n) {
  return n == 1 ? QStringLiteral("1 opponent") : QStringLiteral("%1 opponents").arg(n);
}

// The value of one field as the game holds it, and what is wrong with it.
void TakeValue(GameRead& read, GameOpponent& opponent, int64_t index, int field,
               const GamePiece& piece) {
  std::string& value = opponent.values.field(field);
  const auto note = [&](FindingKind kind, const QString& what) {
    read.notes.push_back(Note{MakeGameFinding(kind, piece.line, what), index, field});
  };
  const GameTake takes = kListFields[field].gameTakes;
  if (!read.warnings && takes != GameTake::Number) return;  // errors alone: no texts kept
  switch (takes) {
    case GameTake::Line:
      value.assign(piece.text);
      break;
    case GameTake::Token:
      value.assign(FirstToken(piece.text));
      break;
    case GameTake::Number: {
      const std::string_view token = FirstToken(piece.text);
      if (const std::optional<int64_t> number = GameNumber(token)) {
        if (read.warnings) value = std::to_string(*number);
      } else {
        value.clear();
        note(FindingKind::NumberNotParsing,
             QStringLiteral("the game reads %1 as a number, but %2 is none: it is left with "
                            "an undefined value")
                 .arg(FieldName(field), QuotedText(token)));
      }
      return;
    }
  }
  if (!read.warnings) return;
  if (field == kAvailabilityField && !IsAvailabilityWord(value)) {
    note(FindingKind::UnknownAvailability,
         QStringLiteral("%1 is %2, a word the game does not know (never, eagle, hawk or all, "
                        "in any letter case): the game takes the car as not never")
             .arg(FieldName(field), QuotedText(value)));
  }
  const size_t room = kListFields[field].gameRoom;
  if (room > 0 && value.size() >= room) {
    note(FindingKind::TextOverRoom,
         QStringLiteral("%1 %2 is %3 bytes long; the game has room for %4 and writes the rest "
                        "over what follows it")
             .arg(FieldName(field), QuotedText(value))
             .arg(value.size())
             .arg(room - 1));
  }
}

// The game's reading of a list, step by step: its count, each opponent,
// and the line "END"; a step that stops the game notes why and returns
// false.
class GameListReader {
 public:
  GameListReader(std::string_view bytes, bool noteUses, bool warnings)
      : noteUses_(noteUses), lineCount_(LinesIn(bytes)), lines_(bytes, noteUses ? &read_.uses : nullptr) {
    read_.warnings = warnings;
    if (noteUses) read_.uses.reserve(lineCount_);
  }

  GameRead Read() {
    if (!ReadCount()) return std::move(read_);
    for (int64_t i = 0; i < *read_.reading.count; ++i) {
      if (!ReadOpponent(i)) return std::move(read_);
    }
    ReadEnd();
    return std::move(read_);
  }

 private:
  void Stop(FindingKind kind, uint64_t line, const QString& what, int64_t opponent) {
    read_.notes.push_back(Note{MakeGameFinding(kind, line, what), opponent, -1});
  }
  void Use(uint64_t line, LineUse use) {
    if (noteUses_) read_.uses[line] = use;
  }

  bool ReadCount() {
    const std::optional<GamePiece> countLine = lines_.Next();
    if (!countLine) {
      Stop(FindingKind::BadCount, lines_.line(),
           QStringLiteral("the file holds no line the game reads, so no number of opponents: "
                          "the game stops at start-up"),
           -1);
      return false;
    }
    Use(countLine->line, LineUse{LineUse::Count});
    const std::string_view countToken = FirstToken(countLine->text);
    const std::optional<int64_t> count = GameNumber(countToken);
    if (!count || *count < 0) {
      Stop(FindingKind::BadCount, countLine->line,
           QStringLiteral("the game takes the number of opponents from this line, but %1 is "
                          "none: it stops at start-up")
               .arg(QuotedText(countToken)),
           -1);
      return false;
    }
    read_.reading.count = *count;
    read_.reading.opponents.reserve(
        size_t(std::min<int64_t>(*count, int64_t(lineCount_ / CarRecord::kFieldCount + 1))));
    return true;
  }

  bool ReadOpponent(int64_t i) {
    const int64_t count = *read_.reading.count;
    GameOpponent opponent;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      const std::optional<GamePiece> piece = lines_.Next();
      if (!piece) {
        Stop(FindingKind::FileEndsEarly, lines_.line(),
             QStringLiteral("the list says it holds %1, but the file ends within opponent %2: "
                            "the game stops at start-up")
                 .arg(Opponents(count))
                 .arg(i + 1),
             i);
        return false;
      }
      if (f == kDriverNameField && piece->text == kListEnd) {
        Use(piece->line, LineUse{LineUse::End});
        Stop(FindingKind::TooFewOpponents, piece->line,
             QStringLiteral("the list says it holds %1, but the game finds \"END\" after %2: "
                            "it stops at start-up")
                 .arg(Opponents(count))
                 .arg(i),
             i);
        return false;
      }
      if (noteUses_ && read_.uses[piece->line].what == LineUse::Unseen) {
        read_.uses[piece->line] = LineUse{LineUse::Field, int8_t(f), int32_t(i)};
      }
      opponent.lines[size_t(f)] = piece->line;
      TakeValue(read_, opponent, i, f, *piece);
    }
    read_.reading.opponents.push_back(std::move(opponent));
    return true;
  }

  void ReadEnd() {
    const int64_t count = *read_.reading.count;
    const std::optional<GamePiece> end = lines_.Next();
    if (!end) {
      Stop(FindingKind::EndMissing, lines_.line(),
           QStringLiteral("the file ends after the list's %1 without the line \"END\": the game "
                          "stops at start-up")
               .arg(Opponents(count)),
           count);
    } else if (end->text != kListEnd) {
      Stop(FindingKind::EndMissing, end->line,
           QStringLiteral("after the list's %1 the game wants the line \"END\", but reads %2 "
                          "here: it stops at start-up")
               .arg(Opponents(count), QuotedText(end->text)),
           count);
    } else {
      Use(end->line, LineUse{LineUse::End});
      read_.endLine = end->line;
      read_.reading.starts = true;
    }
  }

  const bool noteUses_;
  const size_t lineCount_;
  GameRead read_;
  GameLines lines_;
};

// VELK's reading of the same bytes, as ReadOpponentList (Installed) takes
// them (kInstalledListRules), with the line each field comes from: a record
// at each header, its fields the eleven lines after it, as far as the file
// goes.
// What VELK takes from a line, beside a field (record * 11 + field).
constexpr int64_t kNoField = -1;
constexpr int64_t kHeaderLine = -2;

struct VelkRecord {
  uint64_t header = 0;  // the line of its header
  std::array<std::string_view, CarRecord::kFieldCount> fields{};
  std::array<uint64_t, CarRecord::kFieldCount> lines{};  // 0: past the end of the file
};

std::vector<VelkRecord> ReadAsVelk(std::string_view bytes, std::vector<int64_t>& fieldAt) {
  std::vector<VelkRecord> records;
  const size_t lineCount = LinesIn(bytes);
  records.reserve(std::min(lineCount / (CarRecord::kFieldCount + 1) + 1, size_t(CarStore::kCapacity)));
  fieldAt.reserve(lineCount);
  host::TextLines lines(bytes);
  const auto mark = [&](uint64_t line, int64_t value) {
    if (fieldAt.size() <= line) fieldAt.resize(line + 1, -1);
    fieldAt[line] = value;
  };
  while (!lines.AtEnd() && records.size() < size_t(CarStore::kCapacity)) {
    if (!IsRecordHeader(lines.Next())) continue;
    VelkRecord record;
    record.header = lines.lineNumber();
    mark(record.header, kHeaderLine);
    // Lines of any length are taken: VELK's own limit on them is told
    // apart by the check.
    TakeFields<kInstalledListRules>([&] { return lines.AtEnd(); },
                                    [&](int f) {
                                      record.fields[size_t(f)] = lines.Next();
                                      record.lines[size_t(f)] = lines.lineNumber();
                                      mark(lines.lineNumber(),
                                           int64_t(records.size()) * CarRecord::kFieldCount + f);
                                      return true;
                                    });
    records.push_back(record);
  }
  return records;
}

QString SkipReason(std::string_view line) {
  const std::string_view text = DropLeadingBlanks(line.substr(0, kGameLineBytes));
  if (line.empty()) return QStringLiteral("it is empty");
  if (text.empty()) return QStringLiteral("it holds only blanks");
  return QStringLiteral("it begins with %1").arg(QuotedText(text.substr(0, 1)));
}

// The findings of a list read by both readers, each a step over what
// the two readings noted.
class ListComparison {
 public:
  ListComparison(std::string_view bytes, GameCheckScope scope)
      : bytes_(bytes), read_(GameListReader(bytes, true, scope == GameCheckScope::All).Read()),
        velk_(ReadAsVelk(bytes, fieldAt_)) {}

  GameListCheck Run() {
    ReportLongLines();
    ReportLoneCrs();
    ReportSkippedFieldLines();
    ReportLinesReadAsFields();
    ReportCarsOnCountLine();
    ReportCarsAfterEnd();
    ReportGameNotes();
    std::stable_sort(out_.begin(), out_.end(), [](const GameFinding& a, const GameFinding& b) {
      return a.line < b.line;
    });
    GameListCheck check;
    check.findings = std::move(out_);
    check.game = std::move(read_.reading);
    return check;
  }

 private:
  // record * 11 + field of VELK's reading at a line; -1 for none.
  int64_t VelkAt(uint64_t line) const { return line < fieldAt_.size() ? fieldAt_[line] : -1; }
  LineUse UseOf(uint64_t line) const {
    return line < read_.uses.size() ? read_.uses[line] : LineUse{};
  }
  bool IsRecord(int64_t record) const { return record >= 0 && size_t(record) < velk_.size(); }
  void Add(GameFinding f, int64_t record) {
    if (IsRecord(record)) {
      f.car = std::string(velk_[size_t(record)].fields[kCarNameField]);
      f.carNumber = int(record) + 1;
    }
    out_.push_back(std::move(f));
  }

  // The lines too long for the game; and those that are "END" to it.
  void ReportLongLines() {
    isEnd_.assign(read_.uses.size(), false);
    GameLines lines(bytes_, nullptr);
    while (const std::optional<GamePiece> piece = lines.NextPiece()) {
      if (!piece->first) continue;
      if (piece->line < isEnd_.size()) isEnd_[piece->line] = piece->text == kListEnd;
      if (piece->lineLength <= kGameLineBytes) continue;
      const int64_t at = VelkAt(piece->line);
      Add(MakeGameFinding(FindingKind::LongLine, piece->line,
                          QStringLiteral("the line is %1 bytes long; the game reads 255 bytes of "
                                         "a line and takes the rest for the next line")
                              .arg(piece->lineLength)),
          at < 0 ? -1 : at / CarRecord::kFieldCount);
    }
  }

  // Lines that a lone CR ends for VELK but not for the game, where that
  // makes a difference: VELK takes one of them as a field or a header, or
  // one is an "END" the game does not see.
  void ReportLoneCrs() {
    host::TextLines lines(bytes_);
    uint64_t start = 0;  // the first line of the group the game reads as one
    bool matters = false;
    const auto close = [&] {
      if (start == 0 || !matters) return;
      uint64_t last = start;
      while (UseOf(last + 1).what == LineUse::Joined) ++last;
      int64_t at = -1;
      for (uint64_t l = start; l <= last && at < 0; ++l) at = VelkAt(l);
      Add(MakeGameFinding(FindingKind::LoneCr, start,
                          QStringLiteral("a lone CR (a CR not followed by LF) ends this line for "
                                         "VELK but not for the game, which reads it and the %1 "
                                         "after it as one line")
                              .arg(last == start + 1 ? QStringLiteral("line")
                                                     : QStringLiteral("%1 lines").arg(last - start))),
          at < 0 ? -1 : at / CarRecord::kFieldCount);
    };
    while (!lines.AtEnd()) {
      const std::string_view line = lines.Next();
      const uint64_t number = lines.lineNumber();
      const bool joined = UseOf(number).what == LineUse::Joined;
      if (!joined) {
        close();
        start = UseOf(number + 1).what == LineUse::Joined ? number : 0;
        matters = start > 0 && VelkAt(number) != kNoField;
        continue;
      }
      // A line "END" that the game does not see as one matters too.
      matters = matters || VelkAt(number) != kNoField || DropLeadingBlanks(line) == kListEnd;
    }
    close();
  }

  // VELK's field lines that the game skips.
  void ReportSkippedFieldLines() {
    for (size_t i = 0; i < velk_.size(); ++i) {
      for (int f = 0; f < CarRecord::kFieldCount; ++f) {
        const uint64_t line = velk_[i].lines[size_t(f)];
        if (line == 0 || UseOf(line).what != LineUse::Skipped) continue;
        Add(MakeGameFinding(
                FindingKind::SkippedFieldLine, line,
                QStringLiteral("VELK takes this line as the car's %1, but the game skips it "
                               "(%2), so it reads the rest of this car, and the cars after it, "
                               "from the wrong lines")
                    .arg(FieldName(f), SkipReason(velk_[i].fields[size_t(f)]))),
            int64_t(i));
      }
    }
  }

  // Lines the game reads as a car's value that VELK takes no value from.
  // The line "END" read as a value follows from a shift found already, and
  // the game then stops for want of it.
  void ReportLinesReadAsFields() {
    for (uint64_t line = 1; line < read_.uses.size(); ++line) {
      const LineUse use = read_.uses[line];
      if (use.what != LineUse::Field || VelkAt(line) >= 0 || isEnd_[line]) continue;
      Add(MakeGameFinding(FindingKind::LineReadAsField, line,
                          QStringLiteral("VELK takes no car's value from this line, but the game "
                                         "reads it as the %1 of opponent %2, so it reads the "
                                         "cars from here on from the wrong lines")
                              .arg(FieldName(use.field))
                              .arg(use.opponent + 1)),
          use.opponent);
    }
  }

  // A car whose driver line is the game's number of opponents: the game
  // reads every later line one place off from VELK. (A count that is no
  // number stops the game, which is told already.)
  void ReportCarsOnCountLine() {
    for (size_t i = 0; read_.reading.count && i < velk_.size(); ++i) {
      const uint64_t line = velk_[i].lines[0];
      if (line == 0 || UseOf(line).what != LineUse::Count) continue;
      Add(MakeGameFinding(FindingKind::CarOnCountLine, line,
                          QStringLiteral("VELK takes a car's DriverName from this line, but the "
                                         "game takes it as the number of opponents, so it reads "
                                         "the cars from here on from other lines than VELK")),
          int64_t(i));
    }
  }

  // Cars VELK finds after the game's "END", which the game never reads.
  void ReportCarsAfterEnd() {
    if (read_.endLine == 0) return;
    for (size_t i = 0; i < velk_.size(); ++i) {
      // A record cut short by the end of the file may hold no field line.
      // A driver line that is the game's "END" itself begins no car for it.
      const uint64_t line = velk_[i].lines[0] > 0 ? velk_[i].lines[0] : velk_[i].header;
      if (line < read_.endLine) continue;
      Add(MakeGameFinding(FindingKind::CarAfterEnd, line,
                          QStringLiteral("VELK takes a car from here, but the game stops reading "
                                         "at the line \"END\" (line %1) and never sees it")
                              .arg(read_.endLine)),
          int64_t(i));
    }
  }

  // The stops, and the values the game cannot use where it reads the same
  // line as VELK for the same car.
  void ReportGameNotes() {
    for (Note& note : read_.notes) {
      const int64_t at = VelkAt(note.finding.line);
      if (note.field < 0) {
        Add(std::move(note.finding), at >= 0 ? at / CarRecord::kFieldCount : note.opponent);
      } else if (at == note.opponent * CarRecord::kFieldCount + note.field) {
        Add(std::move(note.finding), note.opponent);
      }
    }
  }

  std::string_view bytes_;
  GameRead read_;
  std::vector<int64_t> fieldAt_;  // by line: record * 11 + field of VELK's reading, -1 none
  std::vector<VelkRecord> velk_;
  std::vector<bool> isEnd_;  // by line
  std::vector<GameFinding> out_;
};

// Whether bytes hold a CR not followed by LF.
bool HasLoneCr(std::string_view bytes) {
  for (size_t at = bytes.find('\r'); at != std::string_view::npos; at = bytes.find('\r', at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '\n') return true;
  }
  return false;
}

// VELK's reading of a list line by line (kInstalledListRules): it looks for
// a header, then takes the eleven lines after it.
class VelkWalk {
 public:
  struct Take {
    int field = -1;  // the field VELK takes the line as; -1 for none
    int64_t record = -1;
    bool tooMany = false;  // a header past the list's capacity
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
    } else if (IsRecordHeader(line)) {
      take.tooMany = record_ >= CarStore::kCapacity;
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

GameListReading ReadListAsGame(std::string_view bytes) {
  GameRead read = GameListReader(bytes, false, true).Read();
  for (Note& note : read.notes) read.reading.findings.push_back(std::move(note.finding));
  return std::move(read.reading);
}

int GameListCheck::errors() const {
  return int(std::count_if(findings.begin(), findings.end(),
                           [](const GameFinding& f) { return f.isError(); }));
}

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
    // A line over the game's 255 bytes ends the walk before VELK's limit
    // on lines matters.
    if (line.size() > kGameLineBytes) return false;
    const VelkWalk::Take take = velk.Next(line);
    if (take.tooMany || !game.Next(line, take)) return false;
  }
  return game.done() && velk.betweenRecords();
}

GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope) {
  return ListComparison(bytes, scope).Run();
}

}  // namespace velk
