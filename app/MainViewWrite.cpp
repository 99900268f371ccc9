// The window and other programs on one game: the game's lock, taken for
// start-up's reading and for each write of the lists, and the player's
// choice when another program changed a list the window is to replace.
#include "app/MainView.h"

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>

namespace velk::app {
namespace {

QString Seconds(std::chrono::milliseconds wait) {
  const double seconds = double(wait.count()) / 1000.0;
  return QStringLiteral("%1 second%2").arg(seconds).arg(seconds == 1.0 ? "" : "s");
}

QString BackupName(Side side) {
  return side == Side::Installed ? QStringLiteral("OPPONENT.OLD")
                                 : QStringLiteral("AVAILABLE.OLD");
}

// The question for lists another program changed: replace them with the
// lists shown, theirs kept as the backups?
QString ChangedQuestion(const std::vector<ChangedList>& changed) {
  const bool one = changed.size() == 1;
  QStringList paths;
  QStringList backups;
  for (const ChangedList& list : changed) {
    paths << (list.seen.exists ? list.path : list.path + QStringLiteral(" (now deleted)"));
    if (list.seen.exists) backups << BackupName(list.side);
  }
  QString text = one ? QStringLiteral("Another program changed this list since VELK read or "
                                      "wrote it:")
                     : QStringLiteral("Another program changed these lists since VELK read or "
                                      "wrote them:");
  text += QStringLiteral("\n\n") + paths.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
  text += one ? QStringLiteral("Replace it with the list shown here?")
              : QStringLiteral("Replace them with the lists shown here?");
  if (!backups.isEmpty()) {
    text += QStringLiteral(" What the other program wrote is then kept as the backup%1 %2.")
                .arg(backups.size() == 1 ? "" : "s", backups.join(QStringLiteral(" and ")));
  }
  text += QStringLiteral("\n\nNo writes nothing and keeps the lists as shown.");
  return text;
}

}  // namespace

void MainView::WaitingForLock() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void MainView::LockWaitOver() { QGuiApplication::restoreOverrideCursor(); }

QString MainView::LockBusyText() const {
  return QStringLiteral("Another program is changing the game's lists: VELK waited %1 for it "
                        "to finish.")
      .arg(Seconds(game_.LockWait()));
}

std::optional<ExportReport> MainView::WriteListsAsked(ListSet which) {
  for (;;) {
    ExportReport report = game_.WriteLists(which);
    if (report.lockBusy) {
      host::MessageOk(this, LockBusyText() + QStringLiteral("\n\nNothing was written; the lists "
                                                            "are kept as shown. Try again when "
                                                            "the other program is done."));
      return std::nullopt;
    }
    if (report.changedElsewhere.empty()) return report;
    const host::Answer answer = host::AskYesNoDefaultNo(
        this, ChangedQuestion(report.changedElsewhere),
        report.changedElsewhere.size() == 1 ? QStringLiteral("List changed by another program")
                                            : QStringLiteral("Lists changed by another program"));
    if (answer != host::Answer::Yes) return std::nullopt;
    // Those lists as they were seen count as the window's own; the write
    // takes the lock again and checks again, so a list changed once more
    // since is asked about once more.
    game_.AcceptChanges(report.changedElsewhere);
  }
}

}  // namespace velk::app
