// The main window: the two car lists with their counts, the arrow buttons,
// the detail boxes, the command buttons and the status line. It is the view
// of one game session (session/Game): it asks the player's questions, turns
// clicks into session calls and shows what the session reports. Every
// command is one handler that runs to completion.
#pragma once

#include "app/CarListModel.h"
#include "app/Layout.h"
#include "session/AddonSession.h"
#include "session/Game.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QPushButton;

namespace velk::app {

class AboutForm;
class MainViewProbe;

using velk::Side;

class MainView : public QWidget {
  Q_OBJECT

 public:
  explicit MainView(QWidget* parent = nullptr);
  ~MainView() override;

  // The program file named on the command line: start-up takes it as the
  // answer to its first dialog, which is then not shown. An empty text is
  // taken as a cancelled dialog.
  void PresetProgramFile(const QString& path);

  // The load handler, run once before the window is first shown: asks for
  // the game's program file, opens the game (session/GameStartUp.h: the
  // player answers its questions, its notices are boxes) and fills both
  // lists. Returns false
  // when it ended the program; the window must not be shown.
  bool Form_Load();

 protected:
  // Closing the window from its frame ends the program like Exit.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Car files or a data file dropped onto the window are imported as the two
  // import buttons import them (MainViewImport.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  // The lists' click events: the user selected an entry with the mouse or
  // the keyboard. They show the selected car.
  void CarsInstalled_Click();
  void CarsAvailable_Click();

  // Moving and deleting cars, Export (MainViewCommands.cpp).
  void AddCarButton_Click();
  void RemoveCarButton_Click();
  void AvailDelBut_Click();
  void InstDelBut_Click();
  void ExportButton_Click();

  // The two imports (MainViewImport.cpp).
  void ImportButton_Click();
  void ImportC2CFileBut_Click();

  // Opens the About window unless it is open already.
  void AboutButton_Click();
  // Exit: ends the program at once, asking nothing and saving nothing.
  void QuitButton_Click();

  // The unfinished buttons: each answers "Not implemented" and changes
  // nothing.
  void InstToTopBut_Click();
  void InstUpBut_Click();
  void InstDownBut_Click();
  void InstEndbut_Click();
  void AvailTopBut_Click();
  void AvailUpbut_Click();
  void AvailDownBut_Click();
  void AvailEndBut_Click();
  void DupAdd_Click();
  void DupRemove_Click();
  void ResetButton_Click();

 private:
  friend class MainViewProbe;
  class Listener;

  struct ListBox {
    QListView* view = nullptr;
    CarListModel* model = nullptr;
    // Set while the session changes the list, so that no click handler runs.
    bool changing = false;
    // The row being removed was the selected one.
    bool removingSelected = false;
    // Counts the selection changes; a mouse click that changed nothing
    // re-runs the click handler.
    int selectionChanges = 0;
    int changesAtPress = -1;
  };

  // Before Export: what the game would make of the new list; false when the
  // player answered No to exporting anyway.
  bool ConfirmGameReading();
  // Puts the counts of the loaded lists into the labels.
  void FillCarLists();
  // Marks the entries of both lists whose car the game could not race: the
  // session's index of the cars' files is refreshed and each car looked
  // up (app/CarListModel.h). First run after the window's first paint, so
  // that start-up does not wait for it; then after each command that
  // changes a list or writes.
  void RefreshMarks();
  // After a car moved into Cars Installed: a line on the status line when
  // the game could not race it.
  void TellCannotRace();
  void NotImplemented();
  void WireList(Side side);
  // The arrow button that moves a car out of the list.
  QPushButton* ArrowFrom(Side side) const;
  // A key pressed in a list; true when it was one of the list's own.
  bool ListKey(Side side, const QKeyEvent& key);
  void RunClick(Side side);
  void MoveSelectedCar(Side from);
  // A file step of a command failed: says which, on which file and why.
  void ReportStepFailure(const QString& command, const StepFailure& failure);

  // The game's lock and other programs (MainViewWrite.cpp). Start-up asks
  // whether to wait again while another program holds it (Form_Load).
  // The player's command, to be given again to the lists on disk when the
  // player chooses to reload them: `what` says what it does there ("deletes
  // \"Ironclad\" from Cars Available"); apply does it, false when it has
  // nothing left to do (the car is not on disk): nothing is written then.
  struct Replay {
    QString what;
    std::function<bool()> apply;
  };
  // Writes the lists in `which`, and the saved games as `saves` says (none:
  // they are left as they are). While another program holds the lock the
  // player is told and nothing is written: empty. When another program
  // changed a list, the player is asked, car by car, what the lists on disk
  // hold: Replace writes both lists as shown; Reload (offered with a
  // replay) takes the lists on disk, gives the command again and writes;
  // Cancel writes nothing (empty). When the saved games are not as the
  // player was asked about them, the question is asked again (AskAboutSaves)
  // and the write made anew. Else the write's report for the command to
  // show. The status line is as before whenever nothing was written.
  std::optional<ExportReport> WriteListsAsked(ListSet which, const Replay* replay = nullptr,
                                              SavesWrite* saves = nullptr);
  // When the plan rewrites a saved game: "Update the saved games so that
  // each keeps its cars?", listing per save what would change; Yes keeps
  // them in step, No leaves them as they are. A plan that rewrites nothing
  // asks nothing and is followed as it is. `before` is what the player chose
  // about the plan the saves no longer match (null at the first question).
  SavesWrite AskAboutSaves(const SavesPlan& plan, const SavesWrite* before = nullptr);
  QString ChangedQuestion(const std::vector<ChangedList>& changed, const ListsOnDisk& disk,
                          const QString& reload) const;
  // The history refused a write (it holds no first version of a list and
  // cannot keep one): whether the player writes without it.
  bool WriteWithoutHistory(const ExportReport& report);
  QString LockBusyText() const;
  // The busy cursor while the session waits for the lock.
  void WaitingForLock();
  void LockWaitOver();

  // The selected entry, -1 when none is; its text, empty when none is.
  int SelectedIndex(Side side) const;
  QString SelectedText(Side side) const;
  // Selects entry index of the list, scrolls it into view and runs that
  // list's click handler.
  void Select(Side side, int index);
  void SetStatus(const QString& text);
  // CarsInstNo shows the Installed count, then CarsAvailNo the Available one.
  void RefreshCounts();
  // Fills the seven detail boxes from the car, decoded for display; each box
  // shows the start of its text.
  void ShowDetails(CarView car);
  void ReportFileError(const host::FileError& error);
  // The import's messages about one car's car file, shown while the scan
  // waits (MainViewImport.cpp).
  void ShowCarFileExists();
  void ShowCarFileNameRefused(const CarRecord& car);
  // An OK box about the data file being imported; for a dropped file the
  // text is headed by the file's path, since several may be dropped at once.
  void ImportMessage(const QString& text);
  // The data-file import of the file at path, from the scan to the status
  // line.
  void ImportDataFileAt(const QString& path);
  // Several car files, each imported in the order given as one car file is;
  // one message afterwards lists those that could not be imported.
  void ImportCarFiles(const QStringList& paths);
  // An add-on's archive (MainViewAddon.cpp): reviewed, asked about,
  // installed with a progress dialog, its cars written to "Cars Available".
  void InstallAddonAt(const QString& path);
  // The player's answers before the install; false when it is not to go on
  // (the archive cannot be installed, or an answer said No or Cancel).
  bool AskAddonInstall(const QString& path, const AddonReview& review, ConflictAnswer& answer);
  void FinishAddonInstall(const QString& path, const AddonSessionInstall& done);
  // After a car left "Cars Available" and the list was written: when the
  // car's files were installed by the add-on `record` (non-zero), asks
  // whether to remove them too, and does.
  void OfferAddonRemoval(int record);

  // After a scan: the cars that did not fit, the car files that could not
  // be written and the blocks left out, one box each.
  void ShowImportReport(const ImportReport& report);

  ListBox& Box(Side side) { return side == Side::Installed ? installed_ : available_; }
  const ListBox& Box(Side side) const {
    return side == Side::Installed ? installed_ : available_;
  }

  Game game_;
  std::unique_ptr<Listener> listener_;
  MainControls ui_{};
  ListBox installed_;
  ListBox available_;
  std::optional<QString> presetProgramFile_;
  // The first paint asked for the marks.
  bool marksAsked_ = false;
  // The dropped data file being imported, empty at other times.
  QString droppedFile_;
  QPointer<AboutForm> about_;
};

}  // namespace velk::app
