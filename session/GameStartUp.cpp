#include "session/GameStartUp.h"

#include "game/DataArchive.h"
#include "game/GameReading.h"
#include "game/SavesChange.h"
#include "game/StartupLook.h"
#include "files/Files.h"
#include "session/DataUnpack.h"
#include "session/AddonInstall.h"

#include <QLatin1Char>
#include <QStringList>

#include <vector>

namespace velk {
namespace {

const char kNoOpponentList[] =
    "For Carmageddon 2 to accept the new cars, you must first DeTwat the DATA.TWT file into "
    "your DATA directory - please see README.TXT";

// The game directory as a message names it: without its final separator.
QString GameFolder(const Game& game) {
  QString dir = game.GameDir();
  if (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  return dir;
}

StartUpOutcome Ended(const QString& text) {
  StartUpOutcome outcome;
  outcome.endText = text;
  return outcome;
}

// Takes the game's lock. The window asks whether to wait again while
// another program holds it; velk-cli does not wait twice. The session
// holds no lock while the question is asked.
std::optional<StartUpOutcome> TakeLock(Game& game, const StartUpOptions& options,
                                       StartUpListener& listener) {
  for (;;) {
    const host::FileStatus error = game.Lock();
    if (!error) return std::nullopt;
    if (!game.LockBusy() || options.voice == StartUpVoice::CommandLine) {
      return Ended(error->message());
    }
    if (!listener.WaitForLockAgain()) return Ended(QString());
  }
}

void TellCaseTwins(const Game& game, StartUpVoice voice, StartUpListener& listener) {
  const std::vector<CaseTwinFinding> twins = game.FindCaseTwins();
  if (voice == StartUpVoice::CommandLine) {
    for (const CaseTwinFinding& finding : twins) {
      listener.Notice(QStringLiteral("%1 differ only in letter case, which the game cannot tell "
                                     "apart; velk-cli uses %2 (see velk-cli check)")
                          .arg(finding.names.join(QStringLiteral(" and ")), finding.used));
    }
    return;
  }
  if (twins.empty()) return;
  QStringList lines;
  for (const CaseTwinFinding& finding : twins) {
    lines << QStringLiteral("%1: VELK uses %2.")
                 .arg(finding.names.join(QStringLiteral(" and ")), finding.used);
  }
  listener.Notice(
      QStringLiteral("These names differ only in letter case, which the game cannot tell "
                     "apart:\n\n%1\n\nVELK reads and writes the file the game opens under "
                     "Wine. Remove the other one: without a name spelled exactly, which "
                     "one is used can change from one run to the next.")
          .arg(lines.join(QLatin1Char('\n'))));
}

// The game's data still packed in an archive VELK can read: the question
// whether to unpack it, and on Yes the unpack under the lock. Something
// when start-up ends: No, or the unpack failed.
std::optional<StartUpOutcome> OfferUnpack(Game& game, const StartUpOptions& options,
                                          StartUpListener& listener) {
  if (!ReadDataArchive(game.GameDir()).readable) return Ended(QLatin1String(kNoOpponentList));
  if (!listener.UnpackArchive(QStringLiteral("The game's files are still packed in DATA.TWT. "
                                             "Unpack them into the data folder now?"),
                              QStringLiteral("Setting up"))) {
    return Ended(QLatin1String(kNoOpponentList));
  }
  if (std::optional<StartUpOutcome> ended = TakeLock(game, options, listener)) return *ended;
  const DataUnpackReport unpacked = UnpackDataArchive(game.GameDir());
  game.Unlock();
  if (!unpacked.unpacked()) {
    return Ended(QStringLiteral("VELK could not unpack DATA.TWT.\n\n%1").arg(unpacked.Problem()));
  }
  if (!game.HasOpponentList()) return Ended(QLatin1String(kNoOpponentList));
  return std::nullopt;
}

// The saved games VELK never writes, told once: a file it cannot follow,
// or saves out of step with the list on disk already. Empty when there is
// nothing to tell.
QString SavesNotWritten(const Game& game) {
  const SavesReading saves = ReadSavesFile(game.GameDir());
  if (!saves.exists) return QString();
  if (!saves.followable()) {
    return QStringLiteral("Warning: %1. VELK never writes this file, so the saved games do not "
                          "keep their cars when Export changes the places of the list.")
        .arg(saves.problem());
  }
  // Right after loading, the Installed store holds the file's bytes as read.
  const std::vector<CarRecord> cars = CarsAsGameHolds(game.Store(Side::Installed).text());
  QStringList lines;
  for (const SaveUpdate& u : PlanSavesUpdate(saves, cars, cars).updates) {
    if (u.outcome == SaveUpdate::Outcome::OutOfStep) lines << QStringLiteral("\u2022 ") + u.text;
  }
  if (lines.isEmpty()) return QString();
  return QStringLiteral("Warning: these saved games in %1 are out of step with the list already, "
                        "and VELK never rewrites them:\n\n%2")
      .arg(saves.path, lines.join(QLatin1Char('\n')));
}

// What the game makes of its list on disk, and the saved games VELK never
// writes: one notice, or none.
void TellGameReading(const Game& game, const QString& listPath, StartUpListener& listener) {
  // Right after loading, the Installed store holds the file's bytes as read.
  const StartupGameReport report =
      CheckGameListAtStartup(game.GameDir(), game.Store(Side::Installed).text(), listPath);
  const QString saves = SavesNotWritten(game);
  if (report.empty() && saves.isEmpty()) return;
  QStringList parts;
  if (!report.listFindings.empty()) {
    parts << QStringLiteral("The game cannot read its list %1 the way VELK shows it:\n\n%2\n\n"
                            "VELK shows the cars as it reads them, and Export writes them that "
                            "way; before it does, it tells you what the game would still read "
                            "differently.")
                 .arg(listPath, FindingLines(report.listFindings));
  }
  if (report.racesUnreadable) {
    parts << QStringLiteral("VELK cannot follow the race list %1 (%2), so it cannot tell which "
                            "places of the opponent list the races name. It leaves the file as "
                            "it is.")
                 .arg(report.racesPath, report.racesUnreadable->text());
  }
  if (!saves.isEmpty()) parts << saves;
  listener.Notice(parts.join(QStringLiteral("\n\n")));
}

// An add-on's install or uninstall that a killed run left: what became of
// it, when something is to be told (a journal set aside, a failure).
void TellRecovery(const InstallRecovery& recovery, StartUpVoice voice,
                  StartUpListener& listener) {
  const bool window = voice == StartUpVoice::Window;
  const char* what = recovery.kind == JournalKind::Install ? "install" : "removal";
  if (!recovery.refusal.isEmpty()) {
    listener.Notice(
        (window ? QStringLiteral("The journal of an add-on's %1 was not followed (%2); it was "
                                 "set aside as %3 and no file was changed.")
                : QStringLiteral("the journal of an add-on's %1 was not followed (%2); it was "
                                 "set aside as %3 and no file was changed"))
            .arg(QLatin1String(what), recovery.refusal, recovery.setAside));
    return;
  }
  if (recovery.error) {
    listener.Notice((window ? QStringLiteral("VELK could not finish an add-on's %1 that was "
                                             "stopped half way.\n\n%2")
                            : QStringLiteral("could not finish an add-on's %1 that was stopped "
                                             "half way: %2"))
                        .arg(QLatin1String(what), recovery.error->message()));
  }
}

// A list read: false with the end's text when it was refused; a cut-short
// last car is a notice.
bool TakeLoad(const ListLoad& load, StartUpVoice voice, StartUpListener& listener,
              StartUpOutcome& outcome) {
  const ListLoadText said = DescribeListLoad(load, voice);
  if (said.refused) {
    outcome.endText = said.text;
    return false;
  }
  if (!said.text.isEmpty()) listener.Notice(said.text);
  return true;
}

}  // namespace

ListLoadText DescribeListLoad(const ListLoad& load, StartUpVoice voice) {
  const ListReadReport& report = load.report;
  const bool window = voice == StartUpVoice::Window;
  if (report.error) return {true, report.error->message()};
  // A file the readers refuse is never taken for an empty list: a later
  // write would replace it.
  if (report.tooLarge) {
    return {true, (window ? QStringLiteral("%1 is %2 bytes long, larger than a list file of "
                                           "VELK's can be (%3 bytes) - exiting!")
                          : QStringLiteral("%1 is %2 bytes long, longer than a list file may "
                                           "be (%3 bytes); it was not read"))
                      .arg(load.path)
                      .arg(report.fileBytes)
                      .arg(kMaxListFileBytes)};
  }
  if (report.longLine > 0) {
    if (window) {
      return {true, QStringLiteral("Line %1 of %2 is longer than %3 bytes, longer than any line "
                                   "of a list file - exiting!")
                        .arg(report.longLine)
                        .arg(load.path)
                        .arg(host::kMaxLineBytes)};
    }
    return {true, QStringLiteral("%1:%2: the line is longer than %3 bytes; the list was not "
                                 "read (see velk-cli check)")
                      .arg(load.path)
                      .arg(report.longLine)
                      .arg(host::kMaxLineBytes)};
  }
  if (report.tooMany) {
    return {true, (window ? QStringLiteral("%1 holds more than %2 cars, more than VELK can "
                                           "hold - exiting!")
                          : QStringLiteral("%1 holds more than %2 cars, more than a list can "
                                           "hold"))
                      .arg(load.path)
                      .arg(Game::kListCapacity)};
  }
  if (report.cutShort) {
    return {false, (window ? QStringLiteral("The last car in %1 is cut short: its missing "
                                            "lines are left empty.")
                           : QStringLiteral("the last car in %1 is cut short: its missing "
                                            "lines are taken as empty"))
                       .arg(load.path)};
  }
  return {};
}

namespace {

// Under the game's lock no other program of ours is writing: a write of
// the lists that a killed run left half done is finished before anything
// is read, so is an install, and the temporary files of runs no longer
// alive go. velk-cli keeps the lock for its whole run; the window gives it
// up before it shows a box. Empty when start-up goes on.
std::optional<StartUpOutcome> RecoverUnderLock(Game& game, const StartUpOptions& options,
                                               StartUpListener& listener) {
  const bool window = options.voice == StartUpVoice::Window;
  if (std::optional<StartUpOutcome> ended = TakeLock(game, options, listener)) return *ended;
  const CommandResult finished = game.FinishInterruptedWrites();
  const InstallRecovery recovery = FinishInterruptedInstall(game.GameDir());
  game.RemoveStaleTemporaryFiles();
  if (window) game.Unlock();
  TellRecovery(recovery, options.voice, listener);
  if (finished) {
    if (window) {
      listener.Notice(QStringLiteral("VELK could not %1.\n\n%2")
                          .arg(finished->step, finished->error.message()));
    } else if (MarkerSetAside(*finished)) {
      listener.Notice(finished->error.message());
    } else {
      return Ended(QStringLiteral("could not %1: %2")
                       .arg(finished->step, finished->error.message()));
    }
  }
  if (!window && game.HasArchive()) {
    listener.Notice(QStringLiteral("data.twt is still in %1: the game reads the archive, not "
                                   "the lists written here, until it is moved aside to "
                                   "data.old (velk-cli leaves it where it is; velk offers to "
                                   "move it)")
                        .arg(GameFolder(game)));
  }
  return std::nullopt;
}

}  // namespace

StartUpOutcome OpenGame(Game& game, const QString& programFile, const StartUpOptions& options,
                        StartUpListener& listener) {
  const bool window = options.voice == StartUpVoice::Window;
  if (programFile.isEmpty()) {
    return Ended(QStringLiteral("You MUST select the Carma2.exe file - exiting!"));
  }
  // The name itself is never compared: any 10-character name gives the
  // directory it lies in.
  if (!game.SetProgramFile(programFile)) {
    return Ended(programFile + (window ? QStringLiteral(" is not a valid Carmageddon 2 file - "
                                                        "exiting!")
                                       : QStringLiteral(" is not a valid Carmageddon 2 file")));
  }
  // velk-cli asks nothing: it stops before taking the lock when the data
  // is not unpacked.
  if (!window && !game.HasOpponentList()) {
    return Ended(QLatin1String(kNoOpponentList) +
                 QStringLiteral(" (no data/opponent.txt in %1)").arg(GameFolder(game)));
  }

  if (options.changes) {
    if (std::optional<StartUpOutcome> ended = RecoverUnderLock(game, options, listener)) {
      return *ended;
    }
  }
  if (!options.readLists) {
    StartUpOutcome outcome;
    outcome.opened = true;
    return outcome;
  }
  TellCaseTwins(game, options.voice, listener);

  if (window) {
    if (!game.HasOpponentList()) {
      if (std::optional<StartUpOutcome> ended = OfferUnpack(game, options, listener)) {
        return *ended;
      }
    }
    if (game.HasArchive() &&
        listener.MoveArchiveAside(
            QStringLiteral("For Carmageddon 2 to accept the new cars, I must now rename the "
                           "DATA.TWT to DATA.OLD - Is it ok for me to do this?"),
            QStringLiteral("Setting up"))) {
      if (CommandResult failure = game.MoveArchiveAside()) return Ended(failure->error.message());
    }
  }

  StartUpOutcome outcome;
  if (window) {
    // Both lists are read under one hold of the lock, so that no car is
    // read in both or in neither while another program moves it; the
    // window creates a missing Available list.
    if (options.changes && !game.Locked()) {
      if (std::optional<StartUpOutcome> ended = TakeLock(game, options, listener)) return *ended;
    }
    const ListLoad installed = game.LoadInstalled();
    std::optional<ListLoad> available;
    if (!DescribeListLoad(installed, options.voice).refused) {
      available = game.LoadAvailable();
    }
    game.Unlock();
    if (!TakeLoad(installed, options.voice, listener, outcome)) return outcome;
    if (available && !TakeLoad(*available, options.voice, listener, outcome)) return outcome;
    TellGameReading(game, installed.path, listener);
  } else {
    // A missing Available list is an empty one; it is not created.
    if (!TakeLoad(game.LoadInstalled(), options.voice, listener, outcome)) return outcome;
    outcome.hadAvailable = game.HasAvailableList();
    if (outcome.hadAvailable && !TakeLoad(game.LoadAvailable(), options.voice, listener, outcome)) {
      return outcome;
    }
  }
  outcome.opened = true;
  return outcome;
}

}  // namespace velk
