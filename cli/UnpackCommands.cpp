/*
 * Unpacks the game's archive into its data folder and takes such an unpack out again. Both
 * commands find the game, lock it and complete what an interrupted run left before they start work
 * of their own. The work itself is done by UnpackDataArchive and RemoveUnpacked; the code here
 * turns their reports into lines, JSON and an exit status. A change stopped partway is tested for
 * first, because it has a status of its own, kPending, apart from plain failure.
 */
#include "cli/UnpackCommands.h"

#include "cli/Commands.h"
#include "session/AddonInstall.h"
#include "session/DataUnpack.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velk::cli {
namespace {

// Takes the game's lock and does start-up's steps for a command that
// changes files: a write or an install a killed run left half done is
// finished, and the stale temporary files go. False with the failure told.
bool LockAndFinish(CommandRun& run) {
  Game& game = run.game();
  // The lock is taken before anything else because the steps after it change files, and two runs
  // must not finish the same interrupted work at once.
  if (auto error = game.Lock()) {
    run.Fail(error->message());
    return false;
  }
  if (const CommandResult finished = game.FinishInterruptedWrites()) {
    run.Fail(QStringLiteral("could not %1: %2").arg(finished->step, finished->error.message()));
    return false;
  }
  const InstallRecovery recovery = FinishInterruptedInstall(game.GameDir());
  if (recovery.error) {
    run.Fail(recovery.error->message());
    return false;
  }
  // A refused journal is only warned of: it has been set aside, and the command goes on.
  if (!recovery.refusal.isEmpty()) {
    run.Warn(QStringLiteral("an add-on's journal was not obeyed (%1); it was set aside as %2")
                 .arg(recovery.refusal, recovery.setAside));
  }
  // Reached only when both recoveries succeeded; after a failed one the temporary files are left
  // where they are.
  game.RemoveStaleTemporaryFiles();
  return true;
}

QJsonArray Json(const QStringList& list) { return QJsonArray::fromStringList(list); }

// why is put straight after the path, so a reason has to bring its own leading space.
void Tell(QTextStream& out, const char* verb, const QStringList& paths, const char* why = "") {
  for (const QString& path : paths) out << verb << ' ' << path << why << '\n';
}

}  // namespace

int RunUnpack(CommandRun& run) {
  // FindGame is used rather than Open, as an unpack must also work while the lists are not there
  // yet. The lock is tried only once a game was found.
  if (!run.FindGame() || !LockAndFinish(run)) return kFailed;
  Game& game = run.game();
  QTextStream& out = run.out();
  const DataUnpackReport report = UnpackDataArchive(game.GameDir());
  if (report.install.pending) {
    run.Fail(report.Problem());
    return kPending;
  }
  if (!report.unpacked()) return run.Fail(report.Problem());
  Tell(out, "wrote", report.install.written);
  Tell(out, "found", report.install.found, " (the same bytes: left alone)");
  Tell(out, "kept", report.install.kept, " (another file of that name is there: not written over)");
  // Stays null when --keep-archive is given, which tells a script that the archive was not moved.
  QJsonValue movedTo;
  if (!run.request().keepArchive) {
    // The archive is moved only after the unpack succeeded. If the move fails, the unpacked files
    // stay and were already told above, but the command fails and sets no JSON.
    if (const CommandResult failure = game.MoveArchiveAside()) {
      return run.Fail(QStringLiteral("the files are unpacked, but VELK could not %1: %2")
                          .arg(failure->step, failure->error.message()));
    }
    out << "moved DATA.TWT aside to data.old\n";
    movedTo = QStringLiteral("data.old");
  }
  run.SetJson(QJsonDocument(QJsonObject{{QStringLiteral("command"), QStringLiteral("unpack")},
                                        {QStringLiteral("record"), report.install.record},
                                        {QStringLiteral("written"), Json(report.install.written)},
                                        {QStringLiteral("found"), Json(report.install.found)},
                                        {QStringLiteral("kept"), Json(report.install.kept)},
                                        {QStringLiteral("archiveMovedTo"), movedTo}}));
  return kDone;
}

int RunUninstallUnpacked(CommandRun& run) {
  if (!run.FindGame() || !LockAndFinish(run)) return kFailed;
  QTextStream& out = run.out();
  const UnpackedRemoval removal = RemoveUnpacked(run.game().GameDir());
  const UninstallReport& u = removal.uninstall;
  // Tested before the plain error because a pending removal carries an error too, and would
  // otherwise end as kFailed instead of kPending.
  if (u.pending) {
    run.Fail(u.error->message() +
             QStringLiteral("; the rest is taken out by the next run of velk or velk-cli"));
    return kPending;
  }
  if (u.error) return run.Fail(u.error->message());
  // Record 0 means there was no unpack to take out, so this ends before any file is told.
  if (removal.record == 0) return run.Fail(removal.error->message());
  Tell(out, "removed", u.removed);
  Tell(out, "kept", u.changed, " (changed since the unpack)");
  Tell(out, "kept", u.shared, " (an add-on installed since holds it too)");
  // An error outside the uninstall report is told after the lines above, because the files named
  // there have been removed by then even though the command fails.
  if (removal.error) return run.Fail(removal.error->message());
  if (removal.archiveBack) out << "moved data.old back to DATA.TWT\n";
  run.SetJson(QJsonDocument(QJsonObject{{QStringLiteral("command"), QStringLiteral("uninstall")},
                                        {QStringLiteral("record"), removal.record},
                                        {QStringLiteral("removed"), Json(u.removed)},
                                        {QStringLiteral("changed"), Json(u.changed)},
                                        {QStringLiteral("shared"), Json(u.shared)},
                                        {QStringLiteral("archiveBack"), removal.archiveBack}}));
  return kDone;
}

}  // namespace velk::cli
