#include "game/GameCheck.h"

#include "cars/CarFileName.h"
#include "cars/ListFormat.h"
#include "files/Files.h"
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

void CheckCarFile(const QString& path, KeptFindings<Finding>& report) {
  std::vector<Finding> out;
  CheckedLines lines(path, out);
  const auto told = [&] {
    for (Finding& f : out) report.Add(std::move(f));
  };
  if (!lines.Open()) return told();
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
  told();
}

}  // namespace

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
  KeptFindings<Finding>& out = report.findings;
  const QString dataDir = host::ResolvePath(gameDir + QStringLiteral("data"));

  for (const QStringList& group : CaseTwinGroups(dataDir)) {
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

  const QStringList names = QDir(dataDir).entryList(QDir::Files, QDir::Name);
  for (const QString& name : names) {
    if (IsCarFileName(name)) CheckCarFile(dataDir + QLatin1Char('/') + name, out);
  }
  return report;
}

}  // namespace velk
