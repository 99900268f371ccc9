#include "game/GameReading.h"

#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/FileText.h"
#include "files/Files.h"
#include "files/Text.h"
#include "files/TextLines.h"

#include <algorithm>
#include <limits>

namespace velk {
namespace {

// The game's reading of the list: how it differs from VELK's is named in
// cars/ListFormat.h, beside the rules of VELK's readers. A line is read in
// pieces of this many bytes.
constexpr size_t kGameLineBytes = 255;

bool IsGameLineStart(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '*': case '-': case '+': case '.': case '!': case '&':
    case '}': case '{': case '~': case '(': case '\'': case '"':
      return true;
    default:
      return false;
  }
}

std::string_view DropLeadingBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

bool IsTokenSeparator(char c) { return c == '\t' || c == ' ' || c == ',' || c == '/'; }

std::string_view FirstToken(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsTokenSeparator(s[i])) ++i;
  size_t j = i;
  while (j < s.size() && !IsTokenSeparator(s[j])) ++j;
  return s.substr(i, j - i);
}

// What "%d" reads from the start of a token: a sign and digits.
std::optional<int64_t> GameNumber(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i >= token.size() || token[i] < '0' || token[i] > '9') return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kMost = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = std::min(kMost, value * 10 + (token[i] - '0'));
  }
  return negative ? -value : value;
}

constexpr std::string_view kAvailabilityWords[] = {"never", "eagle", "hawk", "all"};

// A text of the file in quotes, its first 40 bytes when it is longer.
QString Quote(std::string_view bytes) {
  constexpr size_t kShown = 40;
  if (bytes.size() <= kShown) return QLatin1Char('"') + host::FromGameText(bytes) + QLatin1Char('"');
  return QLatin1Char('"') + host::FromGameText(bytes.substr(0, kShown)) + QStringLiteral("...\"");
}
QString FieldName(int field) { return QLatin1String(kListFields[field].name); }

// What the game did with a line of the file.
struct LineUse {
  enum What : uint8_t { Unseen, Skipped, Count, Field, End };
  What what = Unseen;
  int8_t field = -1;
  int32_t opponent = -1;  // a list has far fewer lines than 2^31
};

// About the number of lines of bytes, for reserving room by line.
size_t LinesIn(std::string_view bytes) {
  return size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 2;
}

struct GamePiece {
  std::string_view text;  // without its leading blanks and TABs
  uint64_t line = 0;
};

// The lines the game reads, one after another, with the skipped ones noted.
class GameLines {
 public:
  GameLines(std::string_view bytes, std::vector<LineUse>* uses) : lines_(bytes), uses_(uses) {}

  std::optional<GamePiece> Next() {
    for (;;) {
      if (!pending_) {
        if (lines_.AtEnd()) return std::nullopt;
        rest_ = lines_.Next();
        line_ = lines_.lineNumber();
        pending_ = true;
        if (uses_ && uses_->size() <= line_) uses_->resize(line_ + 1);
      }
      const std::string_view piece = rest_.substr(0, kGameLineBytes);
      rest_.remove_prefix(piece.size());
      if (rest_.empty()) pending_ = false;
      const std::string_view text = DropLeadingBlanks(piece);
      if (text.empty() || !IsGameLineStart(static_cast<unsigned char>(text[0]))) {
        if (uses_ && (*uses_)[line_].what == LineUse::Unseen) (*uses_)[line_].what = LineUse::Skipped;
        continue;
      }
      return GamePiece{text, line_};
    }
  }
  // The last line looked at: the file's last line at its end.
  uint64_t line() const { return line_; }

 private:
  host::TextLines lines_;
  std::vector<LineUse>* uses_;
  std::string_view rest_;
  uint64_t line_ = 0;
  bool pending_ = false;
};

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

GameFinding Make(FindingKind kind, uint64_t line, const QString& what) {
  GameFinding f;
  f.kind = kind;
  f.line = line;
  f.what = what;
  return f;
}

QString Opponents(int64_t n) {
  return n == 1 ? QStringLiteral("1 opponent") : QStringLiteral("%1 opponents").arg(n);
}

// The value of one field as the game holds it, and what is wrong with it.
void TakeValue(GameRead& read, GameOpponent& opponent, int64_t index, int field,
               const GamePiece& piece) {
  std::string& value = opponent.values.field(field);
  const auto note = [&](FindingKind kind, const QString& what) {
    read.notes.push_back(Note{Make(kind, piece.line, what), index, field});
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
                 .arg(FieldName(field), Quote(token)));
      }
      return;
    }
  }
  if (!read.warnings) return;
  if (field == kAvailabilityField &&
      std::find(std::begin(kAvailabilityWords), std::end(kAvailabilityWords), value) ==
          std::end(kAvailabilityWords)) {
    note(FindingKind::UnknownAvailability,
         QStringLiteral("%1 is %2, a word the game does not know (never, eagle, hawk or all): "
                        "the car's availability is undefined")
             .arg(FieldName(field), Quote(value)));
  }
  const size_t room = kListFields[field].gameRoom;
  if (room > 0 && value.size() >= room) {
    note(FindingKind::TextOverRoom,
         QStringLiteral("%1 %2 is %3 bytes long; the game has room for %4 and writes the rest "
                        "over what follows it")
             .arg(FieldName(field), Quote(value))
             .arg(value.size())
             .arg(room - 1));
  }
}

GameRead ReadGame(std::string_view bytes, bool noteUses, bool warnings = true) {
  GameRead read;
  read.warnings = warnings;
  const size_t lineCount = LinesIn(bytes);
  if (noteUses) read.uses.reserve(lineCount);
  GameListReading& r = read.reading;
  GameLines lines(bytes, noteUses ? &read.uses : nullptr);
  const auto stop = [&](FindingKind kind, uint64_t line, const QString& what,
                        int64_t opponent) {
    read.notes.push_back(Note{Make(kind, line, what), opponent, -1});
  };

  const std::optional<GamePiece> countLine = lines.Next();
  if (!countLine) {
    stop(FindingKind::BadCount, lines.line(),
         QStringLiteral("the file holds no line the game reads, so no number of opponents: "
                        "the game stops at start-up"),
         -1);
    return read;
  }
  if (noteUses) read.uses[countLine->line].what = LineUse::Count;
  const std::string_view countToken = FirstToken(countLine->text);
  const std::optional<int64_t> count = GameNumber(countToken);
  if (!count || *count < 0) {
    stop(FindingKind::BadCount, countLine->line,
         QStringLiteral("the game takes the number of opponents from this line, but %1 is "
                        "none: it stops at start-up")
             .arg(Quote(countToken)),
         -1);
    return read;
  }
  r.count = *count;
  r.opponents.reserve(size_t(std::min<int64_t>(*count, int64_t(lineCount / CarRecord::kFieldCount + 1))));

  for (int64_t i = 0; i < *count; ++i) {
    GameOpponent opponent;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      const std::optional<GamePiece> piece = lines.Next();
      if (!piece) {
        stop(FindingKind::FileEndsEarly, lines.line(),
             QStringLiteral("the list says it holds %1, but the file ends within opponent %2: "
                            "the game stops at start-up")
                 .arg(Opponents(*count))
                 .arg(i + 1),
             i);
        return read;
      }
      if (f == kDriverNameField && piece->text == kListEnd) {
        if (noteUses) read.uses[piece->line].what = LineUse::End;
        stop(FindingKind::TooFewOpponents, piece->line,
             QStringLiteral("the list says it holds %1, but the game finds \"END\" after %2: "
                            "it stops at start-up")
                 .arg(Opponents(*count))
                 .arg(i),
             i);
        return read;
      }
      if (noteUses && read.uses[piece->line].what == LineUse::Unseen) {
        read.uses[piece->line] = LineUse{LineUse::Field, int8_t(f), int32_t(i)};
      }
      opponent.lines[size_t(f)] = piece->line;
      TakeValue(read, opponent, i, f, *piece);
    }
    r.opponents.push_back(std::move(opponent));
  }

  const std::optional<GamePiece> end = lines.Next();
  if (!end) {
    stop(FindingKind::EndMissing, lines.line(),
         QStringLiteral("the file ends after the list's %1 without the line \"END\": the game "
                        "stops at start-up")
             .arg(Opponents(*count)),
         *count);
  } else if (end->text != kListEnd) {
    stop(FindingKind::EndMissing, end->line,
         QStringLiteral("after the list's %1 the game wants the line \"END\", but reads %2 "
                        "here: it stops at start-up")
             .arg(Opponents(*count), Quote(end->text)),
         *count);
  } else {
    if (noteUses) read.uses[end->line].what = LineUse::End;
    read.endLine = end->line;
    r.starts = true;
  }
  return read;
}

// VELK's reading of the same bytes, as ReadOpponentList (Installed) takes
// them (kInstalledListRules), with the line each field comes from: a record
// at each header, its fields the eleven lines after it, as far as the file
// goes.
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
  return QStringLiteral("it begins with %1").arg(Quote(text.substr(0, 1)));
}

std::optional<host::FileText> ReadWhole(const QString& path, QString& problem) {
  host::InputFile file;
  if (auto error = file.Open(path)) {
    problem = error->message();
    return std::nullopt;
  }
  host::FileText text;
  if (auto error = file.ReadAll(text, size_t(kMaxListFileBytes))) {
    problem = error->message();
    return std::nullopt;
  }
  if (text.size() > size_t(kMaxListFileBytes)) {
    problem = QStringLiteral("%1 is longer than %2 bytes").arg(path).arg(kMaxListFileBytes);
    return std::nullopt;
  }
  return text;
}

}  // namespace

QString GameFinding::describe() const {
  if (!car.empty()) return QStringLiteral("car %1: %2").arg(Quote(car), what);
  if (carNumber > 0) {
    return QStringLiteral("car %1 of the list, whose name is empty: %2").arg(carNumber).arg(what);
  }
  return what;
}

QString GameFinding::text() const {
  if (line == 0) return describe();
  const QString where = file == GameFindingFile::Races ? QStringLiteral("RACES.TXT line %1")
                                                      : QStringLiteral("Line %1");
  return where.arg(line) + QStringLiteral(", ") + describe();
}

GameListReading ReadListAsGame(std::string_view bytes) {
  GameRead read = ReadGame(bytes, false);
  for (Note& note : read.notes) read.reading.findings.push_back(std::move(note.finding));
  return std::move(read.reading);
}

int GameListCheck::errors() const {
  return int(std::count_if(findings.begin(), findings.end(),
                           [](const GameFinding& f) { return f.isError(); }));
}

bool GameReadsAsVelk(std::string_view bytes) {
  // Both readers walk the lines side by side, each in its own state: VELK
  // looks for a header and then takes eleven lines (kInstalledListRules; a
  // line over the game's 255 bytes ends the walk before VELK's limit
  // matters); the game takes its
  // count, the opponents' lines and "END", passing over the lines it skips.
  // The first line they take differently ends the walk.
  host::TextLines lines(bytes);
  int velkField = -1;  // the field VELK takes the next line as; -1: looking for a header
  int64_t velkRecord = 0;
  enum class State { Count, Opponent, End, Done } state = State::Count;
  int64_t count = 0, opponent = 0;
  int gameField = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.Next();
    if (line.size() > kGameLineBytes) return false;
    // What VELK makes of the line.
    int field = -1;
    int64_t record = -1;
    if (velkField >= 0) {
      field = velkField;
      record = velkRecord;
      if (++velkField == CarRecord::kFieldCount) {
        velkField = -1;
        ++velkRecord;
      }
    } else if (IsRecordHeader(line)) {
      if (velkRecord >= CarStore::kCapacity) return false;
      velkField = 0;
    }
    // What the game makes of it.
    const std::string_view text = DropLeadingBlanks(line);
    if (text.empty() || !IsGameLineStart(static_cast<unsigned char>(text[0]))) {
      if (field >= 0) return false;  // a field the game skips
      continue;
    }
    switch (state) {
      case State::Count: {
        const std::optional<int64_t> n = GameNumber(FirstToken(text));
        if (field >= 0 || !n || *n < 0) return false;
        count = *n;
        state = count == 0 ? State::End : State::Opponent;
        continue;
      }
      case State::Opponent:
        if (field != gameField || record != opponent) return false;
        if (gameField == kDriverNameField && text == kListEnd) return false;
        if (kListFields[gameField].gameTakes == GameTake::Number &&
            !GameNumber(FirstToken(text))) {
          return false;
        }
        if (++gameField == CarRecord::kFieldCount) {
          gameField = 0;
          if (++opponent == count) state = State::End;
        }
        continue;
      case State::End:
        if (field >= 0 || text != kListEnd) return false;
        state = State::Done;
        continue;
      case State::Done:
        // The game reads nothing after "END"; VELK must take nothing more.
        if (field >= 0) return false;
        continue;
    }
  }
  return state == State::Done && velkField < 0;
}

GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope) {
  GameListCheck check;
  GameRead read = ReadGame(bytes, true, scope == GameCheckScope::All);
  std::vector<int64_t> fieldAt;  // by line: record * 11 + field of VELK's reading, -1 none
  const std::vector<VelkRecord> velk = ReadAsVelk(bytes, fieldAt);
  const auto velkAt = [&](uint64_t line) { return line < fieldAt.size() ? fieldAt[line] : -1; };
  const auto nameOf = [&](int64_t record) -> std::string {
    if (record < 0 || size_t(record) >= velk.size()) return {};
    return std::string(velk[size_t(record)].fields[kCarNameField]);
  };
  std::vector<GameFinding>& out = check.findings;
  const auto add = [&](GameFinding f, int64_t record) {
    f.car = nameOf(record);
    if (record >= 0 && size_t(record) < velk.size()) f.carNumber = int(record) + 1;
    out.push_back(std::move(f));
  };
  const auto useOf = [&](uint64_t line) {
    return line < read.uses.size() ? read.uses[line] : LineUse{};
  };

  // One pass over the lines: those too long for the game, and those that
  // are "END" to it.
  std::vector<bool> isEnd(read.uses.size(), false);
  {
    host::TextLines lines(bytes);
    while (!lines.AtEnd()) {
      const std::string_view line = lines.Next();
      const uint64_t number = lines.lineNumber();
      if (number < isEnd.size() && line.size() >= kListEnd.size()) {
        isEnd[number] = DropLeadingBlanks(line.substr(0, kGameLineBytes)) == kListEnd;
      }
      if (line.size() <= kGameLineBytes) continue;
      const int64_t at = velkAt(number);
      add(Make(FindingKind::LongLine, number,
               QStringLiteral("the line is %1 bytes long; the game reads 255 bytes of a line and "
                              "takes the rest for the next line")
                   .arg(line.size())),
          at < 0 ? -1 : at / CarRecord::kFieldCount);
    }
  }

  // VELK's field lines that the game skips, and the values of the fields
  // both take from the same line.
  for (size_t i = 0; i < velk.size(); ++i) {
    for (int f = 0; f < CarRecord::kFieldCount; ++f) {
      const uint64_t line = velk[i].lines[size_t(f)];
      if (line == 0) continue;
      const LineUse use = useOf(line);
      if (use.what == LineUse::Skipped) {
        add(Make(FindingKind::SkippedFieldLine, line,
                 QStringLiteral("VELK takes this line as the car's %1, but the game skips it "
                                "(%2), so it reads the rest of this car, and the cars after it, "
                                "from the wrong lines")
                     .arg(FieldName(f), SkipReason(velk[i].fields[size_t(f)]))),
            int64_t(i));
      }
    }
  }
  // Lines the game reads as a car's value that VELK takes no value from.
  // The line "END" read as a value follows from a shift found already, and
  // the game then stops for want of it.
  for (uint64_t line = 1; line < read.uses.size(); ++line) {
    const LineUse use = read.uses[line];
    if (use.what != LineUse::Field || velkAt(line) >= 0 || isEnd[line]) continue;
    add(Make(FindingKind::LineReadAsField, line,
             QStringLiteral("VELK takes no car's value from this line, but the game reads it as "
                            "the %1 of opponent %2, so it reads the cars from here on from the "
                            "wrong lines")
                 .arg(FieldName(use.field))
                 .arg(use.opponent + 1)),
        use.opponent);
  }
  // A car whose driver line is the game's number of opponents: the game
  // reads every later line one place off from VELK. (A count that is no
  // number stops the game, which is told already.)
  for (size_t i = 0; read.reading.count && i < velk.size(); ++i) {
    const uint64_t line = velk[i].lines[0];
    if (line == 0 || useOf(line).what != LineUse::Count) continue;
    add(Make(FindingKind::CarOnCountLine, line,
             QStringLiteral("VELK takes a car's DriverName from this line, but the game takes "
                            "it as the number of opponents, so it reads the cars from here on "
                            "from other lines than VELK")),
        int64_t(i));
  }
  // Cars VELK finds after the game's "END", which the game never reads.
  if (read.endLine > 0) {
    for (size_t i = 0; i < velk.size(); ++i) {
      // A record cut short by the end of the file may hold no field line.
      // A driver line that is the game's "END" itself begins no car for it.
      const uint64_t line = velk[i].lines[0] > 0 ? velk[i].lines[0] : velk[i].header;
      if (line < read.endLine) continue;
      add(Make(FindingKind::CarAfterEnd, line,
               QStringLiteral("VELK takes a car from here, but the game stops reading at the "
                              "line \"END\" (line %1) and never sees it")
                   .arg(read.endLine)),
          int64_t(i));
    }
  }
  // The stops, and the values the game cannot use where it reads the same
  // line as VELK for the same car.
  for (Note& note : read.notes) {
    if (note.field < 0) {
      const int64_t at = velkAt(note.finding.line);
      add(std::move(note.finding), at >= 0 ? at / CarRecord::kFieldCount : note.opponent);
      continue;
    }
    const int64_t at = velkAt(note.finding.line);
    if (at != note.opponent * CarRecord::kFieldCount + note.field) continue;
    add(std::move(note.finding), note.opponent);
  }
  std::stable_sort(out.begin(), out.end(), [](const GameFinding& a, const GameFinding& b) {
    return a.line < b.line;
  });
  check.game = std::move(read.reading);
  return check;
}

// ---- races ------------------------------------------------------------------------

RacesReading ReadRaces(std::string_view bytes) {
  RacesReading races;
  races.exists = true;
  // The lines the game reads, counted first: a count beyond them cannot be.
  uint64_t total = 0;
  {
    GameLines counter(bytes, nullptr);
    while (counter.Next()) ++total;
  }
  GameLines lines(bytes, nullptr);
  uint64_t taken = 0;
  const auto unreadable = [&](uint64_t line, const QString& why) {
    GameFinding f = Make(FindingKind::RacesUnreadable, line, why);
    f.file = GameFindingFile::Races;
    races.unreadable = f;
    races.places.clear();
  };
  const auto next = [&]() -> std::optional<GamePiece> {
    std::optional<GamePiece> piece = lines.Next();
    if (piece) {
      ++taken;
    } else {
      unreadable(lines.line(),
                 QStringLiteral("the file ends before the line \"END\" that ends its races"));
    }
    return piece;
  };
  const auto number = [&](const GamePiece& piece) -> std::optional<int64_t> {
    const std::string_view token = FirstToken(piece.text);
    std::optional<int64_t> value = GameNumber(token);
    if (!value) {
      unreadable(piece.line, QStringLiteral("the game reads a number here, but %1 is none")
                                 .arg(Quote(token)));
    }
    return value;
  };
  // A count of lines to follow: -1 is none; below that, or beyond the lines
  // left, VELK cannot follow the file.
  const auto count = [&](const GamePiece& piece) -> std::optional<int64_t> {
    const std::optional<int64_t> n = number(piece);
    if (!n) return std::nullopt;
    if (*n < -1 || (*n > 0 && uint64_t(*n) > total - taken)) {
      unreadable(piece.line, QStringLiteral("%1 lines are to follow here, but %2")
                                 .arg(*n)
                                 .arg(*n < -1 ? QStringLiteral("a count is never below -1")
                                              : QStringLiteral("the file holds fewer")));
      return std::nullopt;
    }
    return std::max<int64_t>(*n, 0);
  };
  const auto skip = [&](int n) {
    for (int k = 0; k < n; ++k) {
      if (!next()) return false;
    }
    return true;
  };

  if (!skip(7)) return races;  // the settings
  for (;;) {
    const std::optional<GamePiece> name = next();
    if (!name) return races;
    if (name->text == kListEnd) return races;
    const std::string raceName(name->text);
    if (!skip(3)) return races;  // its text file, interface element, number of opponents
    std::optional<GamePiece> piece = next();
    if (!piece) return races;
    const std::optional<int64_t> named = count(*piece);
    if (!named) return races;
    for (int64_t k = 0; k < *named; ++k) {
      piece = next();
      if (!piece) return races;
      const std::optional<int64_t> place = number(*piece);
      if (!place) return races;
      if (*place >= 0 && *place <= std::numeric_limits<int>::max()) {
        races.places.push_back(RacePlace{raceName, piece->line, int(*place)});
      }
    }
    if (!skip(4)) return races;  // nastiness, power-ups, time awards, boundary race
    piece = next();
    if (!piece) return races;
    const std::optional<int64_t> type = number(*piece);
    if (!type) return races;
    if (!skip(1)) return races;  // the timers
    switch (*type) {
      case 0:
      case 3:
        if (!skip(1)) return races;
        break;
      case 1:
      case 2: {
        piece = next();
        if (!piece) return races;
        const std::optional<int64_t> k = count(*piece);
        if (!k || !skip(int(*k))) return races;
        break;
      }
      case 4:
        if (!skip(2)) return races;
        break;
      case 5:
        if (!skip(3)) return races;
        break;
      default:
        break;
    }
    if (!skip(*type == 0 ? 3 : 1)) return races;  // completion bonus (and two more lines)
    if (!skip(2)) return races;                    // description, expansion
  }
}

RacesReading ReadRacesFile(const QString& gameDir) {
  const QString path = host::ResolvePath(gameDir + QStringLiteral("data\\races.txt"));
  if (!host::Exists(path)) return {};
  QString problem;
  const std::optional<host::FileText> text = ReadWhole(path, problem);
  RacesReading races;
  if (!text) {
    races.exists = true;
    GameFinding f = Make(FindingKind::RacesUnreadable, 0, problem);
    f.file = GameFindingFile::Races;
    races.unreadable = f;
  } else {
    races = ReadRaces(*text);
  }
  races.path = path;
  return races;
}

namespace {

GameFinding RaceFinding(FindingKind kind, const RacePlace& place, const QString& what) {
  GameFinding f = Make(kind, place.line, what);
  f.file = GameFindingFile::Races;
  return f;
}

}  // namespace

std::vector<GameFinding> RacePlaceChanges(const GameListReading& onDisk,
                                          const GameListReading& next,
                                          const RacesReading& races) {
  std::vector<GameFinding> out;
  if (races.unreadable) return out;
  const size_t before = onDisk.opponents.size();
  const size_t after = next.opponents.size();
  for (const RacePlace& place : races.places) {
    const size_t p = size_t(place.place);
    const QString race = Quote(place.race);
    if (p >= after) {
      // Past the end already: nothing changes for this race.
      if (p >= before) continue;
      out.push_back(RaceFinding(
          FindingKind::RacePlacePastEnd, place,
          QStringLiteral("the race %1 names place %2 of the list (counted from 0), where %3 "
                         "stands now; the new list of %4 cars ends before it, and the game "
                         "meets no car there")
              .arg(race)
              .arg(place.place)
              .arg(Quote(onDisk.opponents[p].values.CarName))
              .arg(after)));
      continue;
    }
    if (p < before && onDisk.opponents[p].values == next.opponents[p].values) continue;
    GameFinding f = RaceFinding(
        FindingKind::RacePlaceChanged, place,
        QStringLiteral("the race %1 names place %2 of the list (counted from 0): %3 stands "
                       "there now, the new list puts %4 there")
            .arg(race)
            .arg(place.place)
            .arg(p < before ? Quote(onDisk.opponents[p].values.CarName)
                            : QStringLiteral("no car"),
                 Quote(next.opponents[p].values.CarName)));
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<GameFinding> RacePlacesPastEnd(const GameListReading& list,
                                           const RacesReading& races) {
  std::vector<GameFinding> out;
  if (races.unreadable || !list.starts) return out;
  for (const RacePlace& place : races.places) {
    if (size_t(place.place) < list.opponents.size()) continue;
    out.push_back(RaceFinding(FindingKind::RacePlacePastEnd, place,
                              QStringLiteral("the race %1 names place %2 of the list (counted "
                                             "from 0), but the list of %3 cars ends before it: "
                                             "the game meets no car there")
                                  .arg(Quote(place.race))
                                  .arg(place.place)
                                  .arg(list.opponents.size())));
  }
  return out;
}

// ---- the front ends' questions ------------------------------------------------------

StartupGameReport CheckGameListAtStartup(const QString& gameDir, std::string_view listBytes,
                                         const QString& listPath) {
  StartupGameReport report;
  report.listPath = listPath;
  // Only a list with an error is told of; then with its warnings too. A
  // list both read alike has none, and is seen to be so in one pass.
  if (!GameReadsAsVelk(listBytes) &&
      CheckListForGame(listBytes, GameCheckScope::Errors).errors() > 0) {
    report.listFindings = CheckListForGame(listBytes).findings;
  }
  RacesReading races = ReadRacesFile(gameDir);
  report.racesPath = races.path;
  report.racesUnreadable = races.unreadable;
  return report;
}

std::vector<GameFinding> CheckListBeforeWrite(const QString& gameDir, const CarStore& installed,
                                              int count) {
  const std::string bytes = OpponentListText(installed, count);
  GameListCheck next = CheckListForGame(bytes);
  std::vector<GameFinding> out = std::move(next.findings);
  const RacesReading races = ReadRacesFile(gameDir);
  if (races.exists && !races.unreadable && !races.places.empty()) {
    QString problem;
    const QString listPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
    const std::optional<host::FileText> onDisk = ReadWhole(listPath, problem);
    // A list that cannot be read has no places to keep.
    if (onDisk) {
      std::vector<GameFinding> moved = RacePlaceChanges(ReadListAsGame(*onDisk), next.game, races);
      for (GameFinding& f : moved) out.push_back(std::move(f));
    }
  }
  return out;
}

QString FindingLines(const std::vector<GameFinding>& findings, int most) {
  QStringList lines;
  const int shown = std::min(int(findings.size()), most);
  for (int i = 0; i < shown; ++i) lines << QStringLiteral("\u2022 ") + findings[size_t(i)].text();
  if (int(findings.size()) > shown) {
    lines << QStringLiteral("and %1 more").arg(int(findings.size()) - shown);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace velk
