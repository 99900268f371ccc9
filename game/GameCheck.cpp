/*
 * Gathers into one report what is wrong in a game's data directory. CheckGame runs the checks in a
 * fixed order: case twins, the lists, the cars, the car files in name order, and last the saves,
 * which are compared with the installed list. They append to the same KeptFindings, so the order
 * of the calls is the order of the report. Past kMostFindingsKept a finding is only counted, so
 * the later checks are the first to lose their texts.
 */
#include "game/GameCheck.h"

#include "game/Saves.h"
#include "game/SavesChange.h"

#include "cars/CarFileName.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "game/CarFilesCheck.h"
#include "game/CheckedLines.h"
#include "game/ListChecks.h"

#include <QDir>

#include <map>
#include <string>

namespace velk {
namespace {

bool IsCheckedName(const QString& name) {
  return IsCarFileName(name) ||
         name.compare(QLatin1String("opponent.txt"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("available.txt"), Qt::CaseInsensitive) == 0;
}

// The lines reader writes its findings to out, and told moves them into the report. Both ways out
// go through told, so a file that fails to open still hands over what was found.
void CheckCarFile(const QString& path, KeptFindings<Finding>& report) {
  std::vector<Finding> out;
  CheckedLines lines(path, out);
  const auto told = [&] {
    for (Finding& f : out) report.Add(std::move(f));
  };
  if (!lines.Open()) return told();
  // The count below takes the first field from the line right after the header and leaves a short
  // file to this function; other rules would make it wrong, so they do not compile.
  static_assert(kCheckedCarFileRules.start == BlockStart::FirstLine &&
                kCheckedCarFileRules.cutShort == CutShort::Reported);
  std::string line;
  // The header, unexamined, and the eleven field lines; lines after the
  // twelfth are never read.
  int got = 0;
  // An empty file leaves got at 0. A header and five fields give 1 + 5 = 6, reported as 6 of 12
  // lines.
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
  told();
}

}  // namespace

// Names are grouped under their case-folded form. The directory comes sorted by name, so a group
// keeps that order, and the map puts the groups in order of the folded name. Hidden and system
// files are listed too, since they can be twins as well.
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

namespace {

// The saved games against the game's list on disk: a file VELK cannot read
// or follow, and each save out of step with the list already.
void CheckSaves(const QString& gameDir, const QString& installedPath,
                KeptFindings<Finding>& out) {
  SavesReading saves = ReadSavesFile(gameDir);
  if (!saves.exists) return;
  if (saves.error) {
    out.Add(Finding(FindingKind::SavesUnreadable, saves.path, 0,
                    QStringLiteral("the saved games cannot be read: ") + saves.error->message()));
    return;
  }
  if (saves.unfollowable) {
    out.Add(Finding(FindingKind::SavesUnfollowable, saves.path, 0,
                    *saves.unfollowable +
                        QStringLiteral(": VELK cannot follow this file and never writes it, so "
                                       "the saves do not follow a change of the line-up")));
    return;
  }
  // Out of step with the list on disk: the list the saves are compared
  // with is the game's reading of it.
  host::InputFile file;
  host::FileText bytes;
  if (file.Open(installedPath) || file.ReadAll(bytes, size_t(kMaxListFileBytes))) return;
  const std::vector<CarRecord> cars = CarsAsGameHolds(std::string_view(bytes.data(), bytes.size()));
  // Copied first, because the next line moves saves away and the findings still need the path.
  const QString path = saves.path;
  // The same cars are given twice, so the plan is made for a list that does not change; of its
  // findings only the saves already out of step are reported.
  const SavesPlan plan = PlanSavesUpdate(std::move(saves), cars, cars);
  for (const SaveFinding& finding : plan.findings) {
    if (finding.kind == SaveFindingKind::OutOfStep) {
      out.Add(Finding(FindingKind::SaveOutOfStep, path, 0, finding.text()));
    }
  }
}

}  // namespace

CheckReport CheckGame(const QString& gameDir) {
  CheckReport report;
  KeptFindings<Finding>& out = report.findings;
  const QString dataDir = host::ResolvePath(gameDir + QStringLiteral("data"));

  for (const QStringList& group : CaseTwinGroups(dataDir)) {
    // The first name serves as the one the others are compared with, so a group of three gives two
    // findings.
    for (int i = 1; i < group.size(); ++i) {
      out.Add(Finding(FindingKind::CaseTwinNames, dataDir + QLatin1Char('/') + group[i], 0,
                      QStringLiteral("its name equals %1 but for letter case: the game and "
                                     "VELK may read either")
                          .arg(group[0])));
    }
  }

  const QString installedPath = host::ResolvePath(gameDir + QStringLiteral("data\\opponent.txt"));
  const QString availablePath =
      host::ResolvePath(gameDir + QStringLiteral("data\\available.txt"));
  CheckLists(gameDir, installedPath, host::Exists(availablePath) ? availablePath : QString(),
             nullptr, out);
  CheckCarsCanRace(gameDir, out);

  const QStringList names = QDir(dataDir).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    if (IsCarFileName(name)) CheckCarFile(dataDir + QLatin1Char('/') + name, out);
  }
  CheckSaves(gameDir, installedPath, out);
  return report;
}

}  // namespace velk
