#include "game/GameReading.h"

#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/TextLines.h"
#include "game/GameLines.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace velk {
namespace {

QString FieldName(int field) { return QLatin1String(kListFields[field].name); }

QString SkipReason(std::string_view line) {
  const std::string_view text = DropLeadingBlanks(line);
  if (line.empty()) return QStringLiteral("it is empty");
  if (text.empty()) return QStringLiteral("it holds only blanks");
  return QStringLiteral("it begins with %1").arg(QuotedText(text.substr(0, 1)));
}

QString Places(int64_t shift) {
  const int64_t n = shift < 0 ? -shift : shift;
  return n == 1 ? QStringLiteral("one place") : QStringLiteral("%1 places").arg(n);
}

// What VELK takes from a line: a field (record * 11 + field) or a header.
constexpr int64_t kHeaderLine = -1;

// VELK's lines in order: the header and the field lines of each of its cars.
class VelkLines {
 public:
  struct Entry {
    uint64_t line = 0;
    int64_t what = kHeaderLine;
    bool isField() const { return what >= 0; }
    int64_t record() const { return what / CarRecord::kFieldCount; }
    int field() const { return int(what % CarRecord::kFieldCount); }
  };

  explicit VelkLines(const std::vector<VelkCar>& cars) : cars_(&cars) { Settle(); }

  std::optional<Entry> Peek() const {
    if (car_ >= cars_->size()) return std::nullopt;
    const VelkCar& car = (*cars_)[car_];
    if (slot_ == 0) return Entry{car.header, kHeaderLine};
    return Entry{car.lines[size_t(slot_ - 1)],
                 int64_t(car_) * CarRecord::kFieldCount + (slot_ - 1)};
  }
  void Pop() {
    ++slot_;
    Settle();
  }

 private:
  // On to the next header or field line there is.
  void Settle() {
    for (; car_ < cars_->size(); ++car_, slot_ = 0) {
      for (; slot_ <= CarRecord::kFieldCount; ++slot_) {
        if (slot_ == 0 || (*cars_)[car_].lines[size_t(slot_ - 1)] > 0) return;
      }
    }
  }

  const std::vector<VelkCar>* cars_;
  size_t car_ = 0;
  int slot_ = 0;  // 0: the header; 1 to 11: the fields
};

// A cause of the game reading the list otherwise than VELK, held until what
// follows from it is known, then told once with it. Lines of the same
// cause that follow one another make one run.
struct Cause {
  GameFinding finding;  // kind, line and car; what: the cause in its own words
  int field = -1;       // the field of its first line (VELK's, or the game's)
  int64_t opponent = -1;  // the game's opponent, for a line the game reads
  uint64_t more = 0;      // lines of the run after the first
  uint64_t lastLine = 0;
  int64_t lastOpponent = -1;
  // The game's place less VELK's at the first line both read after it.
  std::optional<int64_t> shift;
  // The last line of a cause that undid its shift, told with it.
  uint64_t realignedAt = 0;
  std::string_view skipped;  // the line the game skips, for SkippedFieldLine
};

// Where a cause's telling ends.
enum class After { LaterCause, Realigned, Started, Stopped };

// The game's reading beside VELK's, one line of the game's at a time.
class ListWalk {
 public:
  ListWalk(std::string_view bytes, GameCheckScope scope)
      : velkCars_(ReadAsVelk(bytes)), velk_(velkCars_), lines_(bytes),
        machine_(scope != GameCheckScope::Errors,
                 scope == GameCheckScope::All ? std::numeric_limits<size_t>::max() : 0, false) {}

  GameListCheck Run() {
    while (machine_.reading()) {
      const std::optional<GamePiece> piece = lines_.NextPiece();
      if (!piece) {
        PassMissed(std::numeric_limits<uint64_t>::max(), true);
        machine_.End(lines_.line());
        Stopped();
        break;
      }
      Take(*piece);
    }
    Settle();
    if (pending_) Close(After::Started);
    ReportCarsAfterEnd();
    GameListCheck check;
    check.game = std::move(machine_.result());
    check.findings = std::move(out_);
    check.velk = std::move(velkCars_);
    return check;
  }

 private:
  void Take(const GamePiece& piece);
  void TakeField(const GamePiece& piece, const GameListMachine::Step& step,
                 const std::optional<VelkLines::Entry>& here);
  void PassMissed(uint64_t line, bool beginsLine);
  void NoteJoin(const GamePiece& piece);
  void BothRead(uint64_t line, int64_t shift);
  void Open(Cause cause);
  void Settle();
  void Close(After after);
  QString RunText(const Cause& cause) const;
  QString StopTail() const;
  void Stopped();
  void Emit(GameFinding f, int64_t record);
  void ReportCarsAfterEnd();
  QString CarCalled(int64_t opponent) const;
  int64_t VelkRecordAt(uint64_t line) const;

  Cause MakeCause(FindingKind kind, uint64_t line, int64_t record, const QString& what) const {
    Cause cause;
    cause.finding = MakeGameFinding(kind, line, what);
    cause.lastLine = line;
    SetCar(cause.finding, record);
    return cause;
  }
  void SetCar(GameFinding& f, int64_t record) const {
    if (record < 0 || size_t(record) >= velkCars_.size()) return;
    f.car = std::string(velkCars_[size_t(record)].fields[kCarNameField]);
    f.carNumber = int(record) + 1;
  }

  std::vector<VelkCar> velkCars_;
  VelkLines velk_;
  GameLines lines_;
  GameListMachine machine_;
  KeptFindings<GameFinding> out_;
  std::optional<Cause> pending_;
  std::optional<Cause> follower_;  // a line cause after it, which may undo its shift
  bool bothReadSince_ = false;  // a line both read since the pending cause
  uint64_t lineTaken_ = 0;      // the last line holding a finding or the pending cause
  bool lastIsWarning_ = false;  // the last finding told
  FindingKind lastKind_ = FindingKind::BadCount;
  uint64_t spanLast_ = 0;  // the last line of the pieces read so far
  uint64_t endLine_ = 0;   // the game's "END"
  // The first "END" the game reads as a value: its line, opponent, field.
  std::optional<std::tuple<uint64_t, int64_t, int>> endAsField_;
};

void ListWalk::Take(const GamePiece& piece) {
  PassMissed(piece.line, piece.beginsLine);
  if (piece.lastLine > piece.line) NoteJoin(piece);
  const std::optional<VelkLines::Entry> next = velk_.Peek();
  std::optional<VelkLines::Entry> here;
  if (piece.beginsLine && next && next->line == piece.line) {
    here = next;
    velk_.Pop();
  }
  const int64_t record = here && here->isField() ? here->record() : -1;
  if (piece.first && piece.lineLength > kGameLineBytes) {
    Open(MakeCause(FindingKind::LongLine, piece.line, record,
                   QStringLiteral("the line is %1 bytes long; the game reads 255 bytes of a "
                                  "line and takes the rest for the next line")
                       .arg(piece.lineLength)));
  }
  if (piece.skipped) {
    if (record < 0) return;
    Cause cause = MakeCause(FindingKind::SkippedFieldLine, piece.line, record, QString());
    cause.field = here->field();
    cause.skipped = piece.raw;
    Open(std::move(cause));
    return;
  }
  const GameListMachine::Step step = machine_.Take(piece);
  switch (step.role) {
    case GameListMachine::Role::Count:
      if (record < 0) break;
      Open(MakeCause(FindingKind::CarOnCountLine, piece.line, record,
                     QStringLiteral("VELK takes this line as the car's %1, but the game takes "
                                    "it as the number of opponents")
                         .arg(FieldName(here->field()))));
      break;
    case GameListMachine::Role::Field:
      TakeField(piece, step, here);
      break;
    case GameListMachine::Role::End:
      endLine_ = piece.line;
      break;
    case GameListMachine::Role::Stop:
      Stopped();
      break;
    case GameListMachine::Role::Unread:
      break;
  }
}

void ListWalk::TakeField(const GamePiece& piece, const GameListMachine::Step& step,
                         const std::optional<VelkLines::Entry>& here) {
  const int64_t at = step.opponent * CarRecord::kFieldCount + step.field;
  if (piece.text == kListEnd && !endAsField_) {
    endAsField_ = std::make_tuple(piece.line, step.opponent, step.field);
  }
  if (here && here->isField()) {
    BothRead(piece.line, at - here->what);
    if (at == here->what && machine_.note() && piece.line > lineTaken_) {
      Emit(*machine_.note(), here->record());
    }
    return;
  }
  // The rest of a long line is told with it; "END" read as a value
  // follows from a cause told already.
  if (!piece.beginsLine || piece.text == kListEnd) return;
  // Its words are made when it is told: a run of them may be long.
  Cause cause = MakeCause(FindingKind::LineReadAsField, piece.line, step.opponent, QString());
  cause.field = step.field;
  cause.opponent = cause.lastOpponent = step.opponent;
  Open(std::move(cause));
}

// VELK's lines before `line` (and at it, when the game's piece there does
// not begin it) that the game reads no piece of: joined to a line the game
// began earlier (told with the lone CR), or lines of nothing but line ends.
void ListWalk::PassMissed(uint64_t line, bool beginsLine) {
  while (const std::optional<VelkLines::Entry> e = velk_.Peek()) {
    if (e->line > line || (e->line == line && beginsLine)) break;
    velk_.Pop();
    if (!e->isField() || e->line <= spanLast_) continue;
    Cause cause = MakeCause(FindingKind::SkippedFieldLine, e->line, e->record(), QString());
    cause.field = e->field();  // a line of nothing but line ends: empty
    Open(std::move(cause));
  }
}

// A piece that lone CRs make of several of VELK's lines: a cause when VELK
// takes one of them, or one is an "END" the game does not see.
void ListWalk::NoteJoin(const GamePiece& piece) {
  spanLast_ = std::max(spanLast_, piece.lastLine);
  int64_t record = -1;
  bool matters = false;
  VelkLines ahead = velk_;
  for (std::optional<VelkLines::Entry> e = ahead.Peek(); e && e->line <= piece.lastLine;
       ahead.Pop(), e = ahead.Peek()) {
    if (e->line == piece.line && !piece.beginsLine) continue;
    matters = true;
    if (record < 0 && e->isField()) record = e->record();
  }
  for (size_t cr = piece.raw.find('\r'); !matters && cr != std::string_view::npos;
       cr = piece.raw.find('\r', cr + 1)) {
    const std::string_view after = piece.raw.substr(cr + 1);
    matters = DropLeadingBlanks(after.substr(0, after.find('\r'))) == kListEnd;
  }
  if (!matters) return;
  Open(MakeCause(FindingKind::LoneCr, piece.line, record,
                 QStringLiteral("a lone CR (a CR not followed by LF) ends this line for VELK "
                                "but not for the game, which reads it and the %1 after it as "
                                "one line")
                     .arg(piece.lastLine == piece.line + 1
                              ? QStringLiteral("line")
                              : QStringLiteral("%1 lines").arg(piece.lastLine - piece.line))));
}

// A line both readers read, `shift` the game's place less VELK's there.
void ListWalk::BothRead(uint64_t line, int64_t shift) {
  if (follower_ && line > follower_->finding.line) {
    if (shift == 0) {
      // The line the game reads or skips alone undid the shift: it follows
      // from the cause held, and is told with it.
      pending_->realignedAt = follower_->lastLine;
      follower_.reset();
      Close(After::Realigned);
      return;
    }
    Close(After::LaterCause);
    pending_ = std::move(follower_);
    follower_.reset();
    pending_->shift = shift;
    bothReadSince_ = true;
    return;
  }
  if (!pending_ || line <= pending_->finding.line) return;
  bothReadSince_ = true;
  if (pending_->shift) return;
  pending_->shift = shift;
  if (shift == 0) Close(After::Realigned);
}

// A line the game reads, or skips, alone: one more line of the same
// cause; or one that may undo the shift of the cause held (it follows it,
// until a line both read tells); or a cause of its own.
bool IsLineCause(FindingKind kind) {
  return kind == FindingKind::SkippedFieldLine || kind == FindingKind::LineReadAsField;
}

void ListWalk::Open(Cause cause) {
  const uint64_t line = cause.finding.line;
  if (line <= lineTaken_) return;  // one finding a line
  lineTaken_ = line;
  Cause* last = follower_ ? &*follower_ : pending_ ? &*pending_ : nullptr;
  if (last && !bothReadSince_ && last->finding.kind == cause.finding.kind &&
      IsLineCause(cause.finding.kind)) {
    ++last->more;
    last->lastLine = line;
    last->lastOpponent = cause.opponent;
    return;
  }
  if (follower_) {
    Close(After::LaterCause);
    pending_ = std::move(follower_);
    follower_.reset();
  }
  if (pending_ && IsLineCause(cause.finding.kind) && (!pending_->shift || *pending_->shift != 0)) {
    follower_ = std::move(cause);
    bothReadSince_ = false;
    return;
  }
  if (pending_) Close(After::LaterCause);
  pending_ = std::move(cause);
  bothReadSince_ = false;
}

// Makes the follower the cause held, telling the one before it.
void ListWalk::Settle() {
  if (!follower_) return;
  Close(After::LaterCause);
  pending_ = std::move(follower_);
  follower_.reset();
}

// The cause in its own words; a run of lines with how far it goes.
QString ListWalk::RunText(const Cause& c) const {
  const QString lines =
      c.more == 1 ? QStringLiteral("the line") : QStringLiteral("the %1 lines").arg(c.more);
  if (c.finding.kind == FindingKind::SkippedFieldLine) {
    const QString reason = SkipReason(c.skipped);
    if (c.more == 0) {
      return QStringLiteral("VELK takes this line as the car's %1, but the game skips it (%2)")
          .arg(FieldName(c.field), reason);
    }
    return QStringLiteral("VELK takes this line as the car's %1, and %2 after it up to line %3 "
                          "as car values too, but the game skips them all (this one: %4)")
        .arg(FieldName(c.field), lines)
        .arg(c.lastLine)
        .arg(reason);
  }
  if (c.finding.kind != FindingKind::LineReadAsField) return c.finding.what;
  if (c.more == 0) {
    return QStringLiteral("VELK takes no car's value from this line, but the game reads it as "
                          "the %1 of opponent %2")
        .arg(FieldName(c.field))
        .arg(c.opponent + 1);
  }
  return QStringLiteral("VELK takes no car's value from this line or %1 the game reads after it "
                        "up to line %2, but the game reads them as the values of its opponents "
                        "%3 to %4")
      .arg(lines)
      .arg(c.lastLine)
      .arg(c.opponent + 1)
      .arg(c.lastOpponent + 1);
}

void ListWalk::Close(After after) {
  Cause c = std::move(*pending_);
  pending_.reset();
  const bool off = c.shift && *c.shift != 0;
  QString tail;
  switch (after) {
    case After::LaterCause:
      tail = off ? QStringLiteral(", so the game reads the lines after it %1 off").arg(Places(*c.shift))
                 : QStringLiteral(", so it reads the cars from here on from other lines than VELK");
      break;
    case After::Realigned:
      tail = c.realignedAt == 0
                 ? QStringLiteral("; after it the game reads the lines as VELK does")
                 : QStringLiteral(", so the game reads the lines after it %1 up to line %2; "
                                  "after that it reads them as VELK does")
                       .arg(c.shift ? Places(*c.shift) + QStringLiteral(" off")
                                    : QStringLiteral("otherwise than VELK"))
                       .arg(c.realignedAt);
      break;
    case After::Started:
      tail = off ? QStringLiteral(", so the game reads every later line %1 off").arg(Places(*c.shift))
                 : QStringLiteral(", so it reads the cars from here on from other lines than VELK");
      break;
    case After::Stopped:
      tail = (off ? QStringLiteral(", so the game reads every later line %1 off, and ")
                        .arg(Places(*c.shift))
                  : QStringLiteral(", and ")) +
             StopTail();
      break;
  }
  c.finding.what = RunText(c) + tail;
  const int number = c.finding.carNumber;
  Emit(std::move(c.finding), number - 1);
}

// What stops the game, said after its cause.
QString ListWalk::StopTail() const {
  const GameStop& s = *machine_.stop();
  if (endAsField_ && s.atEnd && s.kind != FindingKind::BadCount) {
    const auto& [line, opponent, field] = *endAsField_;
    return QStringLiteral("reads \"END\" (line %1) as the %2 of %3: the game stops at start-up")
        .arg(line)
        .arg(FieldName(field), CarCalled(opponent));
  }
  switch (s.kind) {
    case FindingKind::BadCount:
      if (s.atEnd) {
        return QStringLiteral("the file holds no line the game reads as its number of "
                              "opponents: the game stops at start-up");
      }
      return QStringLiteral("the game takes the number of opponents from line %1, where %2 is "
                            "%3: it stops at start-up")
          .arg(s.line)
          .arg(QuotedText(s.text), s.negative ? QStringLiteral("negative") : QStringLiteral("none"));
    case FindingKind::TooFewOpponents:
      return QStringLiteral("finds \"END\" (line %1) where its opponent %2 should begin: the "
                            "game stops at start-up")
          .arg(s.line)
          .arg(s.opponent + 1);
    case FindingKind::FileEndsEarly:
      return QStringLiteral("the file ends within %1: the game stops at start-up")
          .arg(CarCalled(s.opponent));
    default:
      if (s.atEnd) {
        return QStringLiteral("the file ends where the game wants the line \"END\": it stops at "
                              "start-up");
      }
      return QStringLiteral("reads %1 (line %2) where it wants the line \"END\": the game stops "
                            "at start-up")
          .arg(QuotedText(s.text))
          .arg(s.line);
  }
}

// The game stopped: told with the cause held, or on its own.
void ListWalk::Stopped() {
  Settle();
  if (pending_) {
    Close(After::Stopped);
    return;
  }
  const GameStop& s = *machine_.stop();
  GameFinding f = MakeGameFinding(s.kind, s.line, StopText(s, machine_.result().count));
  if (endAsField_ && s.atEnd && s.kind != FindingKind::BadCount) {
    f.what = QStringLiteral("the game ") + StopTail().replace(QStringLiteral(": the game stops"),
                                                            QStringLiteral(": it stops"));
  }
  const int64_t at = VelkRecordAt(s.line);
  SetCar(f, at >= 0 ? at : s.opponent);
  if (s.line == 0 || s.line != lineTaken_) {
    Emit(std::move(f), -1);
    return;
  }
  // The line holds a finding already: a warning gives way, an error takes
  // the stop along.
  if (lastIsWarning_) {
    lastIsWarning_ = false;
    const FindingKind was = lastKind_;
    lastKind_ = f.kind;
    out_.ReplaceLast(std::move(f), was, out_.lastKept());
  } else if (out_.lastKept()) {
    out_.back().what += QStringLiteral("; then the game ") + StopTail();
  }
}

void ListWalk::Emit(GameFinding f, int64_t record) {
  SetCar(f, record);
  lineTaken_ = std::max(lineTaken_, f.line);
  lastIsWarning_ = !f.isError();
  lastKind_ = f.kind;
  out_.Add(std::move(f));
}

// Cars VELK finds after the game's "END", which the game never reads.
void ListWalk::ReportCarsAfterEnd() {
  if (endLine_ == 0) return;
  for (size_t i = 0; i < velkCars_.size(); ++i) {
    // A driver line that is the game's "END" itself begins no car for it.
    const uint64_t line = velkCars_[i].firstLine();
    if (line < endLine_) continue;
    Emit(MakeGameFinding(FindingKind::CarAfterEnd, line,
                         QStringLiteral("VELK takes a car from here, but the game stops reading "
                                        "at the line \"END\" (line %1) and never sees it")
                             .arg(endLine_)),
         int64_t(i));
  }
}

// "car "Bee"" for the game's opponent counted from 0, by VELK's car there.
QString ListWalk::CarCalled(int64_t opponent) const {
  if (opponent >= 0 && size_t(opponent) < velkCars_.size()) {
    const std::string_view name = velkCars_[size_t(opponent)].fields[kCarNameField];
    if (!name.empty()) return QStringLiteral("car ") + QuotedText(name);
    return QStringLiteral("car %1 of the list").arg(opponent + 1);
  }
  return QStringLiteral("its opponent %1").arg(opponent + 1);
}

int64_t ListWalk::VelkRecordAt(uint64_t line) const {
  for (size_t i = 0; line > 0 && i < velkCars_.size(); ++i) {
    const VelkCar& car = velkCars_[i];
    if (std::find(car.lines.begin(), car.lines.end(), line) != car.lines.end()) return int64_t(i);
  }
  return -1;
}

}  // namespace

std::vector<VelkCar> ReadAsVelk(std::string_view bytes) {
  std::vector<VelkCar> cars;
  host::TextLines lines(bytes);
  while (!lines.AtEnd() && cars.size() < size_t(CarStore::kCapacity)) {
    if (!IsRecordHeader(lines.Next())) continue;
    VelkCar car;
    car.header = lines.lineNumber();
    // Lines of any length are taken: VELK's own limit on them is told
    // apart by the check.
    TakeFields<kInstalledListRules>([&] { return lines.AtEnd(); },
                                    [&](int f) {
                                      car.fields[size_t(f)] = lines.Next();
                                      car.lines[size_t(f)] = lines.lineNumber();
                                      return true;
                                    });
    cars.push_back(car);
  }
  return cars;
}

GameListCheck CheckListForGame(std::string_view bytes, GameCheckScope scope) {
  return ListWalk(bytes, scope).Run();
}

}  // namespace velk
