#include "game/ListChecks.h"

#include "cars/CarFileName.h"
#include "cars/CarName.h"
#include "cars/CarRecord.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "files/Text.h"
#include "game/CarFilesCheck.h"
#include "game/CheckedLines.h"
#include "game/GameLines.h"
#include "game/GameReading.h"
#include "game/Races.h"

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

// The game's own reading of a list's bytes, and the places its races name;
// findings name file.
void CheckBytesAsTheGameReads(const QString& gameDir, std::string_view bytes,
                              const QString& file, std::vector<Finding>& out) {
  const auto add = [&](const GameFinding& f, const QString& in) {
    out.emplace_back(f.kind, in, int(f.line), f.describe());
  };
  const GameListCheck list = CheckListForGame(bytes);
  for (const GameFinding& f : list.findings) add(f, file);
  const RacesReading races = ReadRacesAsTheGameReads(gameDir);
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
}  // namespace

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

CheckReport CheckListFiles(const QString& gameDir, const QString& installedPath,
                           const QString& availablePath, std::string_view installedBytes) {
  CheckReport report;
  CheckLists(gameDir, installedPath, availablePath, &installedBytes, report.findings);
  return report;
}

std::vector<GameFinding> CheckListBeforeWrite(const QString& gameDir, const CarStore& installed,
                                              int count, CarFilesIndex* carFiles) {
  const std::string bytes = OpponentListText(installed, count);
  GameListCheck next = CheckListForGame(bytes);
  std::vector<GameFinding> out = std::move(next.findings);
  const RacesReading races = ReadRacesAsTheGameReads(gameDir);
  if (races.exists && !races.unreadable && !races.places.empty()) {
    QString problem;
    const QString listPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
    const std::optional<host::FileText> onDisk = ReadGameText(listPath, problem);
    // A list that cannot be read has no places to keep.
    if (onDisk) {
      std::vector<GameFinding> moved = RacePlaceChanges(ReadListAsGame(*onDisk), next.game, races);
      for (GameFinding& f : moved) out.push_back(std::move(f));
    }
  }
  AddRaceFindingsBeforeWrite(gameDir, installed, count, carFiles, out);
  return out;
}

}  // namespace velk
