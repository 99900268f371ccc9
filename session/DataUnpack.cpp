/*
 * Describes the unpacking of the game's archive as an AddonPlan, so that InstallAddon and
 * UninstallAddon do the writing and the removal. PlanDataUnpack reads the pack's table, and
 * AddFiles turns each entry into a file to place or a refusal, or stops at a limit.
 * UnpackDataArchive installs only a plan that allows it, and Problem puts the outcome into words.
 * RemoveUnpacked works from the install records instead of a plan, and puts the archive back only
 * after the uninstall succeeded.
 */
#include "session/DataUnpack.h"

#include "files/Text.h"
#include "game/Pack.h"
#include "session/AddonNames.h"
#include "session/InstallRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace velk {
namespace {

const QString kArchiveName = QStringLiteral("DATA.TWT");
// The same name, letter case aside, that Game::MoveArchiveAside copies the archive to;
// RemoveUnpacked looks for it there.
const QString kArchiveAside = QStringLiteral("DATA.OLD");

QString WithSlash(const QString& dir) {
  return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// What a name of the pack may not be: the rules of an add-on's entries,
// where the game's own lists are what the unpack is for.
QString NameProblem(const QString& name) {
  QStringList parts;
  EntryFault fault = CheckEntryName(name, parts);
  // The fault is lifted only for a name of a single part, so a list's name inside a folder stays
  // refused.
  if (fault == EntryFault::GameFile && parts.size() == 1 &&
      (parts[0].compare(QLatin1String("OPPONENT.TXT"), Qt::CaseInsensitive) == 0 ||
       parts[0].compare(QLatin1String("RACES.TXT"), Qt::CaseInsensitive) == 0)) {
    fault = EntryFault::None;
  }
  if (fault != EntryFault::None) return DescribeFault(fault);
  if (parts.size() != 1) return QStringLiteral("a file of the game's archive has no folders");
  return QString();
}

// What stands at the target: nothing, a file (kept: the unpack never
// writes over one), or something else in the way.
TargetState StateOf(const QString& path, QString& blocked) {
  struct stat st;
  // lstat does not follow links, so a link in the way counts as Blocked even when it leads to a
  // regular file.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return TargetState::New;
  // The bytes are not compared here: Differs only says that a regular file has the name.
  if (S_ISREG(st.st_mode)) return TargetState::Differs;
  blocked = QStringLiteral("%1 is there and is not a file").arg(path);
  return TargetState::Blocked;
}

// The data folder's name as on disk ("data" when there is none yet).
QString DataFolderName(const QString& game) {
  const QString resolved = host::ResolvePath(game + QStringLiteral("data"));
  return QFileInfo(resolved).fileName();
}

void AddFiles(const PackTable& table, AddonPlan& plan) {
  const QString data = DataFolderName(plan.gameDir);
  QString blocked;
  // An existing folder comes back as Blocked, which is the normal case here, so only Differs, a
  // regular file, is an error and the text in blocked goes unused.
  if (StateOf(plan.gameDir + data, blocked) == TargetState::Differs) {
    plan.error = host::FileError{QStringLiteral("unpack into"), plan.gameDir + data,
                                 QStringLiteral("it is a file, not a folder")};
    return;
  }
  const host::DirectoryListing listing(plan.gameDir + data);
  QSet<QString> seen;
  int64_t total = 0;
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const PackEntry& entry = table.entries[i];
    const QString name = host::FromGameText(entry.name);
    const QString problem = NameProblem(name);
    if (!problem.isEmpty()) {
      // A refusal does not end the loop, so that Problem can name every refused entry at once. The
      // name did not pass the rules, hence its control characters are escaped for display.
      plan.refused.push_back(EntryRefusal{host::EscapeControls(name), problem});
      continue;
    }
    // "A.C2C" and "a.c2c" would both go to one file; the first keeps its place and the second is
    // refused.
    if (seen.contains(name.toCaseFolded())) {
      plan.refused.push_back(EntryRefusal{
          name, QStringLiteral("another file of the archive has that name in another letter "
                               "case")});
      continue;
    }
    seen.insert(name.toCaseFolded());
    total += int64_t(entry.size);
    // Sizes add up over accepted names only. With limits of 10 a file and 15 in all, two files of
    // 8 pass the first test, but the second brings the total to 16 and becomes stopEntry. When
    // both limits are passed, TooLargeInAll replaces FileTooLarge.
    if (int64_t(entry.size) > plan.limits.maxFileBytes) plan.stop = AddonStop::FileTooLarge;
    if (total > plan.limits.maxTotalBytes) plan.stop = AddonStop::TooLargeInAll;
    if (plan.stop != AddonStop::None) {
      plan.stopEntry = name;
      return;
    }
    // The target takes the spelling found on disk, because StateOf looks at the exact path: with
    // "a.c2c" on disk, a target "A.C2C" could be taken for New.
    const QString there = listing.Find(name);
    AddonFile f{int(i), name, data + QLatin1Char('/') + (there.isEmpty() ? name : there),
                int64_t(entry.size), TargetState::New, {}};
    f.state = StateOf(plan.gameDir + f.target, f.blocked);
    plan.files.push_back(f);
  }
}

}  // namespace

AddonPlan PlanDataUnpack(const QString& gameDir, const AddonLimits& limits) {
  AddonPlan plan;
  // The slash is added again after resolving, since file names are appended directly to gameDir.
  plan.gameDir = WithSlash(host::ResolvePath(WithSlash(gameDir)));
  plan.archive = host::ResolvePath(plan.gameDir + kArchiveName);
  plan.format = QStringLiteral("the game's pack");
  plan.limits = limits;
  plan.gameArchive = true;
  if (!host::Exists(plan.archive)) {
    plan.error = host::FileError{QStringLiteral("unpack"), plan.archive,
                                 QStringLiteral("there is no such file")};
    return plan;
  }
  QString reason;
  const std::optional<PackTable> table = ReadPackTableFile(plan.archive, &reason);
  if (!table) {
    plan.error = host::FileError{QStringLiteral("unpack"), plan.archive, reason};
    return plan;
  }
  // The count is clamped to fit an int, while the limit below is tested on the full size.
  plan.entries = int(std::min<size_t>(table->entries.size(), size_t(INT32_MAX)));
  // Tested before AddFiles, so an oversized table costs no look at the disk for its entries.
  if (int64_t(table->entries.size()) > limits.maxEntries) {
    plan.stop = AddonStop::TooManyEntries;
    return plan;
  }
  AddFiles(*table, plan);
  return plan;
}

// Reports the first reason that applies: the plan's own first, since with one of them no install
// was tried, then the install's.
QString DataUnpackReport::Problem() const {
  if (plan.error) return plan.error->message();
  if (plan.stop != AddonStop::None) {
    return QStringLiteral("%1: %2").arg(plan.archive,
                                        DescribeStop(plan.stop, plan.stopEntry, plan.limits));
  }
  if (!plan.refused.empty()) {
    QStringList names;
    for (const EntryRefusal& r : plan.refused) names << QStringLiteral("%1 (%2)").arg(r.entry, r.why);
    return QStringLiteral("%1 holds files VELK does not write: %2; nothing was unpacked")
        .arg(plan.archive, names.join(QStringLiteral(", ")));
  }
  for (const AddonFile& f : plan.files) {
    if (f.state == TargetState::Blocked) {
      return QStringLiteral("%1; nothing was unpacked").arg(f.blocked);
    }
  }
  if (plan.files.empty()) return QStringLiteral("%1 holds no files").arg(plan.archive);
  if (install.stop != AddonStop::None) {
    return QStringLiteral("%1: %2; nothing was unpacked")
        .arg(plan.archive, DescribeStop(install.stop, install.stopEntry, plan.limits));
  }
  // Must come before the plain error test: a pending install carries an error too, but saying that
  // nothing was unpacked would be wrong for it.
  if (install.pending) {
    return QStringLiteral("%1; the unpack will be completed by the next start")
        .arg(install.error->message());
  }
  if (install.error) return install.error->message() + QStringLiteral("; nothing was unpacked");
  return QString();
}

DataUnpackReport UnpackDataArchive(const QString& gameDir, const InstallProgress& progress) {
  DataUnpackReport report;
  report.plan = PlanDataUnpack(gameDir);
  // The install report stays at its defaults here; the reason is in the plan, where Problem finds
  // it.
  if (!report.plan.CanInstall()) return report;
  report.install = InstallAddon(report.plan, ConflictAnswer::Keep, progress);
  return report;
}

UnpackedRemoval RemoveUnpacked(const QString& gameDir) {
  UnpackedRemoval out;
  const QString game = WithSlash(host::ResolvePath(WithSlash(gameDir)));
  InstallRecords records(game);
  std::vector<InstallRecord> all;
  if (auto error = records.List(all)) {
    out.error = error;
    return out;
  }
  for (const InstallRecord& r : all) {
    // The highest id counts as the latest: with unpacks 3 and 7 and an add-on 5, record 7 is
    // taken. Zero remains when no record is an unpack.
    if (r.unpacked) out.record = std::max(out.record, r.id);
  }
  if (out.record == 0) {
    out.error = host::FileError{QStringLiteral("take out the unpacked files of"), game,
                                QStringLiteral("VELK has no record of unpacking its DATA.TWT")};
    return out;
  }
  out.uninstall = UninstallAddon(game, out.record);
  // This failure is in out.uninstall.error, not out.error, so callers have to look at both. The
  // archive is not touched.
  if (out.uninstall.error) return out;
  const QString archive = host::ResolvePath(game + kArchiveName);
  const QString aside = host::ResolvePath(game + kArchiveAside);
  // A DATA.TWT that is there is never replaced, and a missing DATA.OLD is no error: archiveBack
  // just stays false.
  if (host::Exists(archive) || !host::Exists(aside)) return out;
  if (auto error = host::RenameFile(aside, game + kArchiveName)) {
    out.error = error;
    return out;
  }
  out.archiveBack = true;
  return out;
}

}  // namespace velk
