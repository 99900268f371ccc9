#include "game/GameCheck.h"

#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "game/GameReading.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "files/LineReader.h"
#include "files/Text.h"

#include <QDir>

#include <map>
#include <string>
#include <unordered_map>

namespace velk {
namespace {

bool IsCheckedName(const QString& name) {
  return IsCarFileName(name) ||
         name.compare(QLatin1String("opponent.txt"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("available.txt"), Qt::CaseInsensitive) == 0;
}

QString Quoted(const std::string& name) {
  return QLatin1Char('"') + host::FromGameText(name) + QLatin1Char('"');
}

// A car of a list as the check needs it: where its name stands.
struct ListedCar {
  std::string key;
  std::string name;
  int nameLine;
};

// Reads a file line by line, holding at most host::kMaxLineBytes of each line,
// and reports each longer line.
class CheckedLines {
 public:
  CheckedLines(const QString& path, std::vector<Finding>& out) : path_(path), out_(out) {}

  bool Open() {
    if (auto error = reader_.Open(path_)) {
      Add(FindingKind::FileUnreadable, 0, error->message());
      return false;
    }
    return true;
  }
  bool AtEnd() { return reader_.AtEnd(); }
  // The next line into into, reporting it when it is over-long (false).
  bool Take(std::string& into) {
    const size_t length = reader_.ReadLinePrefix(into, size_t(host::kMaxLineBytes));
    ++line_;
    if (length <= size_t(host::kMaxLineBytes)) return true;
    Add(FindingKind::LineOverReadersLimit, line_,
        QStringLiteral("the line is %1 bytes long; the readers take at most %2")
            .arg(length)
            .arg(host::kMaxLineBytes));
    return false;
  }
  // The next line into into; false at the end of the file.
  bool Next(std::string& into) {
    if (AtEnd()) return false;
    Take(into);
    return true;
  }
  void Finish() {
    if (reader_.error()) Add(FindingKind::FileUnreadable, line_, reader_.error()->message());
  }
  int line() const { return line_; }
  // The file's length when it was opened.
  int64_t fileSize() const { return reader_.fileSize(); }
  void Add(FindingKind kind, int line, const QString& what) {
    out_.emplace_back(kind, path_, line, what);
  }

 private:
  const QString path_;
  std::vector<Finding>& out_;
  host::LineReader reader_{64 * 1024};
  int line_ = 0;
};

// Scans a list file the way ReadOpponentList reads it (Rules: the checked
// rules of its list) and gives its cars.
template <RecordRules Rules>
std::vector<ListedCar> CheckListFile(const QString& path, std::vector<Finding>& out) {
  static_assert(Rules.start == BlockStart::AnyHeader && Rules.cutShort == CutShort::Reported &&
                Rules.overLongLine == OverLongLine::Reported);
  std::vector<ListedCar> cars;
  CheckedLines lines(path, out);
  if (!lines.Open()) return cars;
  const int64_t size = lines.fileSize();
  if (size > kMaxListFileBytes) {
    lines.Add(FindingKind::ListFileTooLong, 0,
              QStringLiteral("the file is %1 bytes long; the readers refuse list files over %2 "
                             "bytes")
                  .arg(size)
                  .arg(kMaxListFileBytes));
  }
  std::string line;
  CarRecord record;
  int records = 0;
  const auto atEnd = [&] { return lines.AtEnd(); };
  const auto take = [&](int f) { return lines.Take(record.field(f)); };
  while (lines.Next(line)) {
    if (!IsRecordHeader(line)) continue;
    const int header = lines.line();
    record = CarRecord{};
    FieldsTaken taken = TakeFields<Rules>(atEnd, take, 0, 1);
    // An Available record whose driver is empty is no record: the lines
    // after it are scanned for headers again.
    if constexpr (Rules.emptyDriverIsNoRecord) {
      if (record.DriverName.empty()) continue;
    }
    if (!taken.cutShort) taken = TakeFields<Rules>(atEnd, take, 1);
    const int got = taken.next;
    if (++records > CarStore::kCapacity) {
      lines.Add(FindingKind::TooManyCars, header,
                QStringLiteral("car %1 of the list: a list holds at most %2 cars, so this "
                               "car and those after it are not read")
                    .arg(records)
                    .arg(CarStore::kCapacity));
      break;
    }
    if (got < CarRecord::kFieldCount) {
      lines.Add(FindingKind::CarCutShort, header,
                QStringLiteral("the car that begins here is cut short: the file ends after "
                               "%1 of its %2 field lines")
                    .arg(got)
                    .arg(CarRecord::kFieldCount));
    }
    if (got <= kCarNameField) continue;  // no name line
    const int nameLine = header + 1 + kCarNameField;
    if (!CanBeCarFileName(record.CarName)) {
      lines.Add(FindingKind::NameNotFileName, nameLine,
                QStringLiteral("the car name %1 cannot be a file name: no car file can be "
                               "written for it")
                    .arg(Quoted(record.CarName)));
    }
    cars.push_back(ListedCar{CarKey(record.CarName), record.CarName, nameLine});
  }
  lines.Finish();
  return cars;
}

void ReportTwiceInOneList(const QString& path, const std::vector<ListedCar>& cars,
                          std::vector<Finding>& out) {
  std::unordered_map<std::string, int> first;  // key -> line of its first car
  for (const ListedCar& car : cars) {
    const auto [it, isNew] = first.emplace(car.key, car.nameLine);
    if (isNew) continue;
    out.emplace_back(FindingKind::CarTwiceInList, path, car.nameLine,
                     QStringLiteral("the car %1 is in this list twice: also at line %2")
                         .arg(Quoted(car.name))
                         .arg(it->second));
  }
}

void ReportInBothLists(const QString& installedPath, const std::vector<ListedCar>& installed,
                       const QString& availablePath, const std::vector<ListedCar>& available,
                       std::vector<Finding>& out) {
  std::unordered_map<std::string, int> installedLine;
  for (const ListedCar& car : installed) installedLine.emplace(car.key, car.nameLine);
  for (const ListedCar& car : available) {
    const auto it = installedLine.find(car.key);
    if (it == installedLine.end()) continue;
    out.emplace_back(FindingKind::CarInBothLists, availablePath, car.nameLine,
                     QStringLiteral("the car %1 is in both lists: also at %2:%3")
                         .arg(Quoted(car.name), installedPath)
                         .arg(it->second));
  }
}

void CheckCarFile(const QString& path, std::vector<Finding>& out) {
  CheckedLines lines(path, out);
  if (!lines.Open()) return;
  static_assert(kCheckedCarFileRules.start == BlockStart::FirstLine &&
                kCheckedCarFileRules.cutShort == CutShort::Reported);
  std::string line;
  // The header, unexamined, and the eleven field lines; lines after the
  // twelfth are never read.
  int got = 0;
  if (lines.Next(line)) {
    got = 1 + TakeFields<kCheckedCarFileRules>([&] { return lines.AtEnd(); },
                                               [&](int) { return lines.Take(line); })
                  .next;
  }
  lines.Finish();
  if (got < 1 + CarRecord::kFieldCount) {
    lines.Add(FindingKind::CarFileCutShort, got,
              QStringLiteral("the car file is cut short: it holds %1 of its %2 lines")
                  .arg(got)
                  .arg(1 + CarRecord::kFieldCount));
  }
}

// The game's own reading of a list's bytes, and the places its races name;
// findings name file.
void CheckBytesAsTheGameReads(const QString& gameDir, std::string_view bytes,
                              const QString& file, std::vector<Finding>& out) {
  const auto add = [&](const GameFinding& f, const QString& in) {
    out.emplace_back(f.kind, in, int(f.line), f.describe());
  };
  const GameListCheck list = CheckListForGame(bytes);
  for (const GameFinding& f : list.findings) add(f, file);
  const RacesReading races = ReadRacesFile(gameDir);
  if (races.unreadable) add(*races.unreadable, races.path);
  for (const GameFinding& f : RacePlacesPastEnd(list.game, races)) add(f, races.path);
}

// The game's own reading of its list, and the places its races name.
void CheckAsTheGameReads(const QString& gameDir, const QString& listPath,
                         std::vector<Finding>& out) {
  host::InputFile file;
  host::FileText bytes;
  // A list that cannot be read is reported by VELK's own reading above.
  if (file.Open(listPath) || file.size() > kMaxListFileBytes ||
      file.ReadAll(bytes, size_t(kMaxListFileBytes))) {
    return;
  }
  CheckBytesAsTheGameReads(gameDir, bytes, listPath, out);
}

// VELK's reading of both lists (the Available list unless availablePath is
// empty); then the game's reading of the game's list, of installedBytes
// when given, else of the file.
void CheckLists(const QString& gameDir, const QString& installedPath,
                const QString& availablePath, const std::string_view* installedBytes,
                std::vector<Finding>& out) {
  const std::vector<ListedCar> installed =
      CheckListFile<kCheckedInstalledListRules>(installedPath, out);
  ReportTwiceInOneList(installedPath, installed, out);
  if (installedBytes) {
    CheckBytesAsTheGameReads(gameDir, *installedBytes, installedPath, out);
  } else {
    CheckAsTheGameReads(gameDir, installedPath, out);
  }
  if (!availablePath.isEmpty()) {
    const std::vector<ListedCar> available =
        CheckListFile<kCheckedAvailableListRules>(availablePath, out);
    ReportTwiceInOneList(availablePath, available, out);
    ReportInBothLists(installedPath, installed, availablePath, available, out);
  }
}

}  // namespace

CheckReport CheckListFiles(const QString& gameDir, const QString& installedPath,
                           const QString& availablePath, std::string_view installedBytes) {
  CheckReport report;
  CheckLists(gameDir, installedPath, availablePath, &installedBytes, report.findings);
  return report;
}

Finding::Finding(FindingKind kind_, QString file_, int line_, QString what_)
    : kind(kind_), level(LevelOf(kind_)), file(std::move(file_)), line(line_),
      what(std::move(what_)) {}

QString Finding::text() const {
  const QString where = line > 0 ? file + QLatin1Char(':') + QString::number(line) : file;
  const QString level_ =
      level == Level::Error ? QStringLiteral("error") : QStringLiteral("warning");
  return where + QStringLiteral(": ") + level_ + QStringLiteral(": ") + what;
}

int CheckReport::errors() const {
  int n = 0;
  for (const Finding& f : findings) n += f.level == Finding::Level::Error;
  return n;
}

int CheckReport::warnings() const { return int(findings.size()) - errors(); }

int CheckReport::stoppingStrict() const {
  int n = 0;
  for (const Finding& f : findings) n += f.stopsStrict();
  return n;
}

std::vector<QStringList> CaseTwinGroups(const QString& dir) {
  std::map<QString, QStringList> byFolded;
  const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Name);
  for (const QString& name : names) {
    if (IsCheckedName(name)) byFolded[name.toCaseFolded()].append(name);
  }
  std::vector<QStringList> groups;
  for (auto& [folded, group] : byFolded) {
    if (group.size() > 1) groups.push_back(group);
  }
  return groups;
}

CheckReport CheckGame(const QString& gameDir) {
  CheckReport report;
  std::vector<Finding>& out = report.findings;
  const QString dataDir = host::ResolvePath(gameDir + QStringLiteral("data"));

  for (const QStringList& group : CaseTwinGroups(dataDir)) {
    for (int i = 1; i < group.size(); ++i) {
      out.emplace_back(FindingKind::CaseTwinNames, dataDir + QLatin1Char('/') + group[i], 0,
                       QStringLiteral("its name equals %1 but for letter case: the game "
                                      "and VELK may read either")
                           .arg(group[0]));
    }
  }

  const QString installedPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
  const QString availablePath =
      host::ResolvePath(gameDir + QStringLiteral("data\\available.txt"));
  CheckLists(gameDir, installedPath, host::Exists(availablePath) ? availablePath : QString(),
             nullptr, out);

  const QStringList names = QDir(dataDir).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    if (IsCarFileName(name)) CheckCarFile(dataDir + QLatin1Char('/') + name, out);
  }
  return report;
}

}  // namespace velk
