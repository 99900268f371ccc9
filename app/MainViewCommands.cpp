// Moving and deleting cars, and Export.
//
// A file service that fails inside one of these commands stops the command
// at that step. The user is told which step failed, on which file and why;
// the program goes on with its stores, lists and detail boxes as they are,
// and the status line keeps the last text set before the failure. Each list
// file is replaced atomically and each backup is made just before its file
// is replaced, so every file on disk holds its earlier or its new content in
// full.
#include "app/MainView.h"

#include "cars/OpponentListFile.h"
#include "host/Files.h"
#include "host/MessageBox.h"

namespace velk::app {
namespace {

// The game's files, written the game's way after GameDir. The names that
// differ only in letter case are one file each.
const QString kOpponentFile = QStringLiteral("data\\opponent.txt");
const QString kOpponentWrite = QStringLiteral("data\\Opponent.txt");
const QString kOpponentBackup = QStringLiteral("data\\opponent.old");
const QString kAvailableFile = QStringLiteral("data\\available.txt");
const QString kAvailableWrite = QStringLiteral("data\\AVAILABLE.TXT");
const QString kAvailableBackup = QStringLiteral("data\\available.old");

const QString kNoCarSelected = QStringLiteral("No car selected");

// The commands as the failure message names them.
const QString kExportCommand = QStringLiteral("Export");
const QString kAvailableUpdate = QStringLiteral("The update of AVAILABLE.TXT");

QString ListCaption(Side side) {
  return side == Side::Installed ? QStringLiteral("Cars Installed")
                                 : QStringLiteral("Cars Available");
}

// Tells the user that a step of a command failed and the command stopped
// there. The error names the file and the system's reason.
void ReportStepFailure(MainView& view, const QString& command, const QString& step,
                       const host::FileError& error) {
  host::MessageOk(&view,
                  QStringLiteral("%1 stopped: could not %2.\n\n%3\n\n"
                                 "Nothing was lost: the lists are kept as shown, and each "
                                 "file holds either its earlier or its new content in full.")
                      .arg(command, step, error.message()));
}

// Moves the car selected in one list to the end of the other: a copy goes
// into the target store and list, then the car leaves the source store and
// list. Nothing selected is no error and shows nothing.
void MoveSelectedCar(MainView& view, Side from, Side to) {
  const int index = view.SelectedIndex(from);
  if (index < 0) return;
  CarStore& source = view.Store(from);
  CarStore& target = view.Store(to);
  if (target.full()) {
    host::MessageOk(&view, QStringLiteral("%1 is full: it holds %2 cars, so no car can "
                                          "be moved into it.")
                               .arg(ListCaption(to))
                               .arg(CarStore::kCapacity));
    return;
  }
  // The append reads the slot before the removal overwrites it.
  AppendCar(target, source.slot(index));
  view.AppendToList(to);
  RemoveCarAt(source, int16_t(index));
  view.RemoveFromList(from, index);
  view.RefreshCounts();
}

// Backs up "data\available.txt" to "data\available.old" with its two status
// texts. An Export or a deletion that emptied the Available list removed the
// file; then there is nothing to back up, the earlier backup stays and the
// command goes on. False when the copy failed (reported).
bool BackUpAvailable(MainView& view, const QString& command) {
  view.SetStatus(QStringLiteral("Backing up AVAILABLE.TXT"));
  const QString file = view.GameDir + kAvailableFile;
  if (host::Exists(file)) {
    if (auto error = host::CopyFile(file, view.GameDir + kAvailableBackup)) {
      ReportStepFailure(view, command, QStringLiteral("back up AVAILABLE.TXT"), *error);
      return false;
    }
  }
  view.SetStatus(QStringLiteral("Backed up AVAILABLE.TXT"));
  return true;
}

// An empty Available list is never written: its file goes instead.
bool DeleteAvailable(MainView& view, const QString& command) {
  if (auto error = host::DeleteFile(view.GameDir + kAvailableFile)) {
    ReportStepFailure(view, command, QStringLiteral("delete AVAILABLE.TXT"), *error);
    return false;
  }
  return true;
}

bool WriteAvailable(MainView& view, const QString& command) {
  if (auto error = WriteOpponentList(view.AvailableCars, view.AvailableCount(),
                                     view.GameDir + kAvailableWrite)) {
    ReportStepFailure(view, command, QStringLiteral("write AVAILABLE.TXT"), *error);
    return false;
  }
  return true;
}

}  // namespace

void MainView::AddCarButton_Click() {
  MoveSelectedCar(*this, Side::Available, Side::Installed);
}

void MainView::RemoveCarButton_Click() {
  MoveSelectedCar(*this, Side::Installed, Side::Available);
}

void MainView::AvailDelBut_Click() {
  const int index = SelectedAvailable();
  if (index < 0) {
    host::MessageOk(this, kNoCarSelected);
    return;
  }
  // The car goes at once; the question is about the file only.
  RemoveCarAt(AvailableCars, int16_t(index));
  RemoveFromList(Side::Available, index);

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
  if (!BackUpAvailable(*this, kAvailableUpdate)) {
    RefreshCounts();
    return;
  }
  if (AvailableCount() == 0 && !DeleteAvailable(*this, kAvailableUpdate)) {
    RefreshCounts();
    return;
  }
  RefreshCounts();
  if (AvailableCount() > 0) WriteAvailable(*this, kAvailableUpdate);
}

void MainView::InstDelBut_Click() {
  // The warning comes before the selection is looked at.
  const host::Answer answer = host::AskYesNoDefaultNo(
      this,
      QStringLiteral("Are you *SURE* you wish to delete this car - it WILL be gone forever "
                     "unless you have a backup!"),
      QStringLiteral("DELETE Installed Car????"));
  if (answer != host::Answer::Yes) return;

  const int index = SelectedInstalled();
  if (index < 0) {
    host::MessageOk(this, kNoCarSelected);
    return;
  }
  // Memory only: the game's list keeps the car until the next Export.
  RemoveCarAt(InstalledCars, int16_t(index));
  RemoveFromList(Side::Installed, index);
  RefreshCounts();
}

void MainView::ExportButton_Click() {
  const host::Answer answer = host::AskYesNoDefaultNo(
      this, QStringLiteral("Are you sure you wish to overwrite the current car list ?"),
      QStringLiteral("Export current car list to Carmageddon 2"));
  if (answer != host::Answer::Yes) return;

  // The game's list first, then the tool's own; each backup just before
  // its file is replaced.
  SetStatus(QStringLiteral("Backing up OPPONENT.TXT"));
  if (auto error = host::CopyFile(GameDir + kOpponentFile, GameDir + kOpponentBackup)) {
    ReportStepFailure(*this, kExportCommand, QStringLiteral("back up OPPONENT.TXT"), *error);
    return;
  }
  SetStatus(QStringLiteral("Backed up OPPONENT.TXT"));
  if (auto error = WriteOpponentList(InstalledCars, InstalledCount(), GameDir + kOpponentWrite)) {
    ReportStepFailure(*this, kExportCommand, QStringLiteral("write OPPONENT.TXT"), *error);
    return;
  }
  SetStatus(QStringLiteral("File successfully written"));

  if (!BackUpAvailable(*this, kExportCommand)) return;
  if (AvailableCount() == 0) {
    DeleteAvailable(*this, kExportCommand);
    return;
  }
  if (!WriteAvailable(*this, kExportCommand)) return;
  host::MessageOk(this, QStringLiteral("Cars output successfully! Well, hopefully...."));
}

}  // namespace velk::app
