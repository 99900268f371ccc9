// Moving and deleting cars, and Export.
//
// The session does every store and file step; the window asks the
// questions and shows what happened. A file step that fails stops the
// command there: the player is told which step failed, on which file and
// why, and the program goes on with its lists and detail boxes as they are.
#include "app/MainView.h"

#include "files/Text.h"
#include "session/ListChanges.h"

#include "dialogs/MessageBox.h"

namespace velk::app {
namespace {

const QString kNoCarSelected = QStringLiteral("No car selected");

// The commands as the failure message names them.
const QString kExportCommand = QStringLiteral("Export");
const QString kAvailableUpdate = QStringLiteral("The update of AVAILABLE.TXT");

QString ListCaption(Side side) {
  return side == Side::Installed ? QStringLiteral("Cars Installed")
                                 : QStringLiteral("Cars Available");
}

}  // namespace

void MainView::ReportStepFailure(const QString& command, const StepFailure& failure) {
  QString outcome;
  if (failure.replaced.isEmpty() && failure.notReplaced.isEmpty()) {
    outcome = QStringLiteral("No file was changed: the lists are kept as shown, and every file "
                             "holds what it held before.");
  } else {
    const QString none = QStringLiteral("none");
    outcome = QStringLiteral("Replaced: %1.\nNot yet replaced: %2.")
                  .arg(failure.replaced.isEmpty() ? none : failure.replaced.join(QStringLiteral(", ")),
                       failure.notReplaced.isEmpty() ? none
                                                     : failure.notReplaced.join(QStringLiteral(", ")));
    if (!failure.notReplaced.isEmpty()) {
      outcome += QStringLiteral("\nThey wait beside their names, written in full, and are put in "
                                "place at the next Export or when VELK next starts.");
    }
  }
  host::MessageOk(this, QStringLiteral("%1 stopped: could not %2.\n\n%3\n\n%4")
                            .arg(command, failure.step, failure.error.message(), outcome));
}

// Moves the car selected in one list to the end of the other. Nothing
// selected is no error and shows nothing.
void MainView::MoveSelectedCar(Side from) {
  const int index = SelectedIndex(from);
  if (index < 0) return;
  switch (game_.MoveCar(from, index)) {
    case MoveOutcome::TargetFull:
      host::MessageOk(this, QStringLiteral("%1 is full: it holds %2 cars, so no car can "
                                           "be moved into it.")
                                .arg(ListCaption(OtherSide(from)))
                                .arg(Game::kListCapacity));
      return;
    case MoveOutcome::NothingToMove:
      return;
    case MoveOutcome::Moved:
      RefreshCounts();
      RefreshMarks();
      if (from == Side::Available) TellCannotRace();
      return;
  }
}

void MainView::AddCarButton_Click() { MoveSelectedCar(Side::Available); }

void MainView::RemoveCarButton_Click() { MoveSelectedCar(Side::Installed); }

void MainView::AvailDelBut_Click() {
  const int index = SelectedIndex(Side::Available);
  if (index < 0) {
    host::MessageOk(this, kNoCarSelected);
    return;
  }
  // The car goes at once; the question is about the file only. Which car
  // it was, among cars equal to it, is kept for a reload of the lists.
  const CarRecord deleted = game_.Car(Side::Available, index).ToRecord();
  const int equalBefore = EqualCarsBefore(game_.Store(Side::Available), index);
  // Looked up while the car is still shown: it counts as itself.
  const int addon = RecordToOfferFor(game_, deleted);
  game_.RemoveCar(Side::Available, index);

  const host::Answer answer =
      host::AskYesNo(this, QStringLiteral("Do you wish to update the AVAILABLE.TXT file?"),
                     QStringLiteral("Remove car from available list"));
  if (answer != host::Answer::Yes) {
    RefreshCounts();
    host::MessageOk(this, QStringLiteral("Note that the car list will not be updated until "
                                         "you export the cars to Carmageddon!"));
    return;
  }

  // The store has changed already: its count is shown even when the file
  // update stops half-way.
  const QString name = QLatin1Char('"') +
                       host::EscapeControls(host::FromGameText(deleted.CarName)) +
                       QLatin1Char('"');
  const Replay replay{QStringLiteral("deletes %1 from Cars Available").arg(name), [&] {
                        const int onDisk =
                            FindCar(game_.Store(Side::Available), deleted, equalBefore);
                        const int any = onDisk >= 0
                                            ? onDisk
                                            : FindCar(game_.Store(Side::Available), deleted);
                        if (any < 0) {
                          host::MessageOk(this, QStringLiteral("The lists on disk are shown now. "
                                                               "Cars Available there does not "
                                                               "hold %1: nothing was written.")
                                                    .arg(name));
                          return false;
                        }
                        game_.RemoveCar(Side::Available, any);
                        return true;
                      }};
  const std::optional<ExportReport> report = WriteListsAsked(ListSet{false, true}, &replay);
  RefreshCounts();
  if (report && report->failure) ReportStepFailure(kAvailableUpdate, *report->failure);
  // The files go only once the list no longer names the car.
  if (report && !report->failure) OfferAddonRemoval(addon);
}

void MainView::InstDelBut_Click() {
  // The warning comes before the selection is looked at.
  const host::Answer answer = host::AskYesNoDefaultNo(
      this,
      QStringLiteral("Are you *SURE* you wish to delete this car - it WILL be gone forever "
                     "unless you have a backup!"),
      QStringLiteral("DELETE Installed Car????"));
  if (answer != host::Answer::Yes) return;

  const int index = SelectedIndex(Side::Installed);
  if (index < 0) {
    host::MessageOk(this, kNoCarSelected);
    return;
  }
  // Memory only: the game's list keeps the car until the next Export.
  game_.RemoveCar(Side::Installed, index);
  RefreshCounts();
}

void MainView::ExportButton_Click() {
  if (!ConfirmGameReading()) return;
  const host::Answer answer = host::AskYesNoDefaultNo(
      this, QStringLiteral("Are you sure you wish to overwrite the current car list ?"),
      QStringLiteral("Export current car list to Carmageddon 2"));
  if (answer != host::Answer::Yes) return;

  // The saved games name cars by their place: the player says whether they
  // follow the new places. Another program's lock or change is told (or
  // asked about) in the write.
  SavesWrite saves = AskAboutSaves(game_.PlanSaves());
  const std::optional<ExportReport> report = WriteListsAsked(ListSet{}, nullptr, &saves);
  if (!report) return;
  if (report->failure) {
    ReportStepFailure(kExportCommand, *report->failure);
    return;
  }
  RefreshMarks();
  if (report->availableDeleted) return;
  host::MessageOk(this, QStringLiteral("Cars output successfully! Well, hopefully...."));
}

}  // namespace velk::app
