// The window and other programs on one game: the game's lock, taken for
// start-up's reading and for each write of the lists, and the player's
// choice when another program changed a list the window is to replace.
#include "app/MainView.h"

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBox.h"
#include "files/Text.h"
#include "session/ListChanges.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>

namespace velk::app {
namespace {

QString Seconds(std::chrono::milliseconds wait) {
  const double seconds = double(wait.count()) / 1000.0;
  return QStringLiteral("%1 second%2").arg(seconds).arg(seconds == 1.0 ? "" : "s");
}

QString ListTitle(Side side) {
  return side == Side::Installed ? QStringLiteral("Cars Installed") : QStringLiteral("Cars Available");
}

QString Quoted(const CarRecord& car) {
  return QLatin1Char('"') + host::EscapeControls(host::FromGameText(car.CarName)) +
         QLatin1Char('"');
}

// At most `most` lines, then "and N more".
QString Bullets(const QStringList& lines, int most = 20) {
  QStringList shown;
  for (int i = 0; i < lines.size() && i < most; ++i) shown << QStringLiteral("\u2022 ") + lines[i];
  if (lines.size() > most) shown << QStringLiteral("and %1 more").arg(lines.size() - most);
  return shown.join(QLatin1Char('\n'));
}

QStringList CarLines(const std::vector<CarRecord>& cars) {
  QStringList lines;
  for (const CarRecord& car : cars) lines << Quoted(car);
  return lines;
}

// How the lists on disk differ from the lists shown, car by car.
QStringList DiskDifferences(const Game& game, const ListsOnDisk& disk) {
  QStringList lines;
  for (Side side : {Side::Installed, Side::Available}) {
    for (const CarRecord& car : CarsLacking(game.Store(side), disk.Store(side))) {
      lines << ListTitle(side) + QStringLiteral(" on disk lacks ") + Quoted(car);
    }
    for (const CarRecord& car : CarsLacking(disk.Store(side), game.Store(side))) {
      lines << ListTitle(side) + QStringLiteral(" on disk holds ") + Quoted(car);
    }
  }
  return lines;
}

}  // namespace

bool MainView::WriteWithoutHistory(const ExportReport& report) {
  const QString why = report.failure ? report.failure->error.message() : QString();
  return host::AskYesNoWarningDefaultNo(
             this,
             QStringLiteral("The lists could not be kept in the history, which does not hold them "
                            "yet as VELK first found them:\n%1\n\nWrite them anyway? The lists "
                            "as they stand now could then not be put back from the history (the "
                            ".OLD backups are written as always). No writes nothing.")
                 .arg(why),
             QStringLiteral("History not kept")) == host::Answer::Yes;
}

QString MainView::ChangedQuestion(const std::vector<ChangedList>& changed,
                                  const ListsOnDisk& disk, const QString& reload) const {
  QStringList paths;
  for (const ChangedList& list : changed) {
    paths << (list.seen.exists ? list.path : list.path + QStringLiteral(" (now deleted)"));
  }
  QString text = changed.size() == 1
                     ? QStringLiteral("Another program changed this list since VELK read or "
                                      "wrote it:")
                     : QStringLiteral("Another program changed these lists since VELK read or "
                                      "wrote them:");
  text += QStringLiteral("\n") + paths.join(QLatin1Char('\n'));
  const QStringList differences = DiskDifferences(game_, disk);
  if (!differences.isEmpty()) {
    text += QStringLiteral("\n\nHow the lists on disk differ from the lists shown here:\n") +
            Bullets(differences);
  }
  text += QStringLiteral("\n\nReplace writes both lists as shown here; what the other program "
                         "wrote is kept as the backups OPPONENT.OLD and AVAILABLE.OLD and in the "
                         "history.");
  const std::vector<CarRecord> lostByReplace =
      CarsLacking(*disk.installed, *disk.available, game_.Store(Side::Installed),
                  game_.Store(Side::Available));
  if (!lostByReplace.empty()) {
    text += QStringLiteral(" These cars would then be in neither list:\n") +
            Bullets(CarLines(lostByReplace));
  }
  if (!reload.isEmpty()) {
    text += QStringLiteral("\n\nReload takes the lists on disk and %1 there.").arg(reload);
    const std::vector<CarRecord> lostByReload =
        CarsLacking(game_.Store(Side::Installed), game_.Store(Side::Available), *disk.installed,
                    *disk.available);
    if (!lostByReload.empty()) {
      text += QStringLiteral(" It drops these cars of the lists shown here, which would then be "
                             "in neither list:\n") +
              Bullets(CarLines(lostByReload));
    }
  }
  text += QStringLiteral("\n\nCancel writes nothing and keeps the lists as shown.");
  return text;
}


void MainView::WaitingForLock() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void MainView::LockWaitOver() { QGuiApplication::restoreOverrideCursor(); }

QString MainView::LockBusyText() const {
  return QStringLiteral("Another program is changing the game's lists: VELK waited %1 for it "
                        "to finish.")
      .arg(Seconds(game_.LockWait()));
}

SavesWrite MainView::AskAboutSaves(const SavesPlan& plan, const SavesWrite* before) {
  const bool again = before != nullptr;
  if (!plan.rewrites()) {
    // The player chose to update saves that can no longer be followed, or
    // that the list no longer changes: told, and left as they are.
    if (again && before->use == SavesWrite::Use::KeepInStep && before->asked &&
        before->asked->rewrites()) {
      const QString problem = plan.saves.problem();
      host::MessageOk(this, problem.isEmpty()
                                ? QStringLiteral("The saved games changed since VELK asked about "
                                                 "them, and the new list no longer changes their "
                                                 "cars: they are left as they are.")
                                : QStringLiteral("The saved games changed since VELK asked about "
                                                 "them: %1. VELK leaves them as they are.")
                                      .arg(problem));
    }
    return SavesWrite::KeepInStep(plan);
  }
  QString text = again ? QStringLiteral("The saved games changed since VELK read them (the game "
                                        "saved meanwhile, or the list on disk changed).\n\n")
                       : QString();
  text += QStringLiteral("What the new list does to the saved games in %1:\n\n%2\n\nUpdate the "
                         "saved games so that each keeps its cars? Close the game first: it "
                         "writes this file when it saves.")
              .arg(plan.saves.path, SaveUpdateLines(plan));
  const host::Answer answer =
      host::ShowMessage(this, text, host::MessageStyle::YesNoQuestion, QStringLiteral("Saved games"));
  return answer == host::Answer::Yes ? SavesWrite::KeepInStep(plan) : SavesWrite::Leave();
}

std::optional<ExportReport> MainView::WriteListsAsked(ListSet which, const Replay* replay,
                                                      SavesWrite* saves) {
  const QString statusBefore = ui_.StatusBar->text();
  struct HistoryBack {
    Game& game;
    ~HistoryBack() { game.SetHistoryUse(HistoryUse::Keep); }
  } historyBack{game_};
  for (;;) {
    ExportReport report = game_.WriteLists(which, saves ? *saves : SavesWrite::Leave());
    if (report.lockBusy) {
      host::MessageOk(this, LockBusyText() + QStringLiteral("\n\nNothing was written; the lists "
                                                            "are kept as shown. Try again when "
                                                            "the other program is done."));
      SetStatus(statusBefore);
      return std::nullopt;
    }
    if (report.historyRefused) {
      if (!WriteWithoutHistory(report)) {
        SetStatus(statusBefore);
        return std::nullopt;
      }
      // For this command only: the next one tries the history again.
      game_.SetHistoryUse(HistoryUse::Skip);
      continue;
    }
    if (report.savesAgain && saves) {
      // Asked with the records as they are now; the write begins anew.
      *saves = AskAboutSaves(*report.savesAgain, saves);
      continue;
    }
    if (report.changedElsewhere.empty()) return report;
    ListsOnDisk disk = game_.ReadListsOnDisk();
    if (disk.error) {
      ReportFileError(*disk.error);
      SetStatus(statusBefore);
      return std::nullopt;
    }
    const host::Answer answer = host::ShowMessage(
        this, ChangedQuestion(report.changedElsewhere, disk, replay ? replay->what : QString()),
        replay ? host::MessageStyle::ReplaceReloadCancel : host::MessageStyle::ReplaceCancel,
        report.changedElsewhere.size() == 1 ? QStringLiteral("List changed by another program")
                                            : QStringLiteral("Lists changed by another program"));
    if (answer == host::Answer::Replace) {
      // Both lists as they are on disk now count as the window's own, and
      // both are written as shown: a car the other program moved from one
      // list to the other stays in the one the window shows it in. The write
      // takes the lock again and checks again, so a list changed once more
      // since is asked about once more.
      game_.AcceptChanges(disk.seen);
      which = ListSet{true, true};
      continue;
    }
    if (answer == host::Answer::Reload && replay) {
      // The lists on disk are taken, and the player's command is given
      // again, to them.
      game_.TakeListsOnDisk(disk);
      RefreshCounts();
      RefreshMarks();
      if (!replay->apply()) {
        SetStatus(statusBefore);
        return std::nullopt;
      }
      continue;
    }
    SetStatus(statusBefore);
    return std::nullopt;
  }
}

}  // namespace velk::app
