#include "game/ListChecks.h"

#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "cars/CarRecord.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "files/Text.h"
#include "game/CheckedLines.h"
#include "game/GameLines.h"
#include "game/GameReading.h"
#include "game/Limits.h"
#include "game/Races.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace velk {
namespace {

QString Quoted(const std::string& name) {
  return QLatin1Char('"') + host::FromGameText(name) + QLatin1Char('"');
}

// A car of a list as the check needs it: where its name stands.
struct ListedCar {
  std::string key;
  std::string name;
  int nameLine;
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

// The reason VELK cannot follow the race list, as the check tells it.
QString RacesNotChecked(const GameFinding& unreadable) {
  return unreadable.describe() +
         QStringLiteral(": VELK cannot follow the file, so the places its races name are not "
                        "checked");
}

// Findings of one file in line order, one for a line: of those at a line
// the first error, or else the first.
template <class F>
std::vector<F> OneForALine(std::vector<F> sorted) {
  std::vector<F> merged;
  for (F& f : sorted) {
    if (!merged.empty() && f.line > 0 && merged.back().line == f.line) {
      if (LevelOf(merged.back().kind) == FindingLevel::Warning &&
          LevelOf(f.kind) == FindingLevel::Error) {
        merged.back() = std::move(f);
      }
      continue;
    }
    merged.push_back(std::move(f));
  }
  return merged;
}

// VELK's findings on a list file and the game's, in line order and one for
// a line: an error before a warning, VELK's before the game's.
void MergeByLine(std::vector<Finding> velk, const GameListCheck& game, const QString& file,
                 KeptFindings<Finding>& out) {
  for (const GameFinding& f : game.findings) {
    velk.emplace_back(f.kind, file, int(f.line), f.describe());
  }
  std::stable_sort(velk.begin(), velk.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (Finding& f : OneForALine(std::move(velk))) out.Add(std::move(f));
  out.CountLeftOut(game.findings.leftOutTally());
}

// The game's reading of the game's list (bytes, or the file when bytes is
// null) beside VELK's findings on it, and the places its races name.
void CheckAsTheGameReads(const QString& gameDir, const QString& listPath,
                         const std::string_view* bytes, std::vector<Finding> velk,
                         KeptFindings<Finding>& out) {
  host::FileText read;
  if (!bytes) {
    host::InputFile file;
    // A list that cannot be read is reported by VELK's own reading.
    if (file.Open(listPath) || file.size() > kMaxListFileBytes ||
        file.ReadAll(read, size_t(kMaxListFileBytes))) {
      for (Finding& f : velk) out.Add(std::move(f));
      return;
    }
  }
  const GameListCheck list =
      CheckListForGame(bytes ? *bytes : std::string_view(read), GameCheckScope::Findings);
  const RacesReading races = ReadRacesFile(gameDir);
  std::vector<Finding> onRaces;
  if (races.unreadable) {
    onRaces.emplace_back(races.unreadable->kind, races.path, int(races.unreadable->line),
                         RacesNotChecked(*races.unreadable));
  }
  for (const GameFinding& f : RacePlacesPastEnd(list.game, races)) {
    onRaces.emplace_back(f.kind, races.path, int(f.line), f.describe());
  }
  // The limits of the list as it would be written: VELK's reading of it.
  for (const GameFinding& f : CheckLimits(list.velk, races)) {
    if (f.file == GameFindingFile::Races) {
      onRaces.emplace_back(f.kind, races.path, int(f.line), f.describe());
    } else {
      velk.emplace_back(f.kind, listPath, int(f.line), f.describe());
    }
  }
  MergeByLine(std::move(velk), list, listPath, out);
  std::stable_sort(onRaces.begin(), onRaces.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (Finding& f : OneForALine(std::move(onRaces))) out.Add(std::move(f));
}

}  // namespace

void CheckLists(const QString& gameDir, const QString& installedPath,
                const QString& availablePath, const std::string_view* installedBytes,
                KeptFindings<Finding>& out) {
  std::vector<Finding> velk;
  const std::vector<ListedCar> installed =
      CheckListFile<kCheckedInstalledListRules>(installedPath, velk);
  ReportTwiceInOneList(installedPath, installed, velk);
  CheckAsTheGameReads(gameDir, installedPath, installedBytes, std::move(velk), out);
  if (availablePath.isEmpty()) return;
  std::vector<Finding> findings;
  const std::vector<ListedCar> available =
      CheckListFile<kCheckedAvailableListRules>(availablePath, findings);
  ReportTwiceInOneList(availablePath, available, findings);
  ReportInBothLists(installedPath, installed, availablePath, available, findings);
  for (Finding& f : findings) out.Add(std::move(f));
}

CheckReport CheckListFiles(const QString& gameDir, const QString& installedPath,
                           const QString& availablePath, std::string_view installedBytes) {
  CheckReport report;
  CheckLists(gameDir, installedPath, availablePath, &installedBytes, report.findings);
  return report;
}

KeptFindings<GameFinding> CheckListToWrite(const QString& gameDir, const CarStore& installed,
                                           int count) {
  const std::string bytes = OpponentListText(installed, count);
  const GameListCheck next = CheckListForGame(bytes);
  const RacesReading races = ReadRacesFile(gameDir);
  std::vector<GameFinding> onList(next.findings.begin(), next.findings.end());
  std::vector<GameFinding> onRaces;
  if (races.unreadable) {
    onRaces.push_back(*races.unreadable);
    onRaces.back().what = RacesNotChecked(*races.unreadable);
  }
  // Of the list on disk, only the cars at place 0 and at the places named
  // are needed. A list that cannot be read has no places to keep.
  size_t keep = 1;
  for (const RacePlace& place : races.places) keep = std::max(keep, size_t(place.place) + 1);
  QString problem;
  const QString listPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
  if (const std::optional<host::FileText> onDisk = ReadGameText(listPath, problem)) {
    const GameListReading now = ReadListAsGame(*onDisk, keep);
    for (GameFinding& f : RacePlaceChanges(now, next.game, races)) onRaces.push_back(std::move(f));
    if (std::optional<GameFinding> start = StartingCarChange(now, next.velk)) {
      onList.push_back(std::move(*start));
    }
  }
  for (GameFinding& f : CheckLimits(next.velk, races)) {
    (f.file == GameFindingFile::Races ? onRaces : onList).push_back(std::move(f));
  }
  KeptFindings<GameFinding> out;
  const auto byLine = [](const GameFinding& a, const GameFinding& b) { return a.line < b.line; };
  std::stable_sort(onList.begin(), onList.end(), byLine);
  for (GameFinding& f : OneForALine(std::move(onList))) {
    f.file = GameFindingFile::WrittenList;
    out.Add(std::move(f));
  }
  out.CountLeftOut(next.findings.leftOutTally());
  std::stable_sort(onRaces.begin(), onRaces.end(), byLine);
  for (GameFinding& f : OneForALine(std::move(onRaces))) out.Add(std::move(f));
  return out;
}

std::vector<GameFinding> CheckListBeforeWrite(const QString& gameDir, const CarStore& installed,
                                              int count) {
  return CheckListToWrite(gameDir, installed, count).kept();
}

}  // namespace velk
