// The main window: the two car lists with their counts, the arrow buttons,
// the detail boxes, the command buttons and the status line. It owns all
// state of a run: the game directory, both car stores and the working record
// of the import.
//
// Every command is one handler that runs to completion. A handler that
// changes a store changes it through AppendCar or RemoveCarAt and then tells
// the list at the same index (AppendToList, RemoveFromList) and refreshes the
// counts (RefreshCounts), so that entry k of a list always shows slot k.
#pragma once

#include "app/CarListModel.h"
#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "host/Files.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QListView;
class QCloseEvent;

namespace velk {
enum class ListVariant;
}

namespace velk::app {

class AboutForm;

// The two lists: "Cars Installed" (the game's line-up) on the left and
// "Cars Available" (the cars set aside) on the right.
enum class Side { Installed, Available };

class MainView : public QWidget {
  Q_OBJECT

 public:
  explicit MainView(QWidget* parent = nullptr);
  ~MainView() override;

  // ---- start-up -----------------------------------------------------------

  // The load handler, run once before the window is first shown: asks for
  // the game's program file, sets GameDir, checks the game's data (offering
  // to move the archive aside), loads both list files and fills both lists.
  // Returns false when it ended the program; the window must not be shown.
  bool Form_Load();

  // ---- the state of the run -------------------------------------------------

  // The chosen program file's path without its last 10 characters: the game
  // directory with its final separator. Every game file is GameDir followed
  // by a fixed name written the game's way ("data\\opponent.txt").
  QString GameDir;
  CarStore InstalledCars;
  CarStore AvailableCars;
  // The working record of the import from a game data file.
  CarRecord ImportRecord;

  int16_t InstalledCount() const { return InstalledCars.count(); }
  int16_t AvailableCount() const { return AvailableCars.count(); }
  CarStore& Store(Side side) { return side == Side::Installed ? InstalledCars : AvailableCars; }

  // ---- the list boxes -------------------------------------------------------

  QListView* List(Side side) const;
  // The selected entry, -1 when none is.
  int SelectedIndex(Side side) const;
  int SelectedInstalled() const { return SelectedIndex(Side::Installed); }
  int SelectedAvailable() const { return SelectedIndex(Side::Available); }
  // The text of the selected entry; empty when none is selected.
  QString SelectedText(Side side) const;

  // Call after AppendCar on the side's store: the new last car becomes the
  // list's last entry. The selection stays; no click handler runs.
  void AppendToList(Side side);
  // Call after RemoveCarAt(store, index) on the side's store: entry index
  // goes and later entries move up. When it was the selected entry nothing
  // is selected afterwards (and no entry is current). No click handler runs.
  void RemoveFromList(Side side, int index);
  // Selects entry index of the list, scrolls it into view and runs that
  // list's click handler.
  void Select(Side side, int index);
  void SelectAvailable(int index) { Select(Side::Available, index); }

  // ---- labels, boxes and messages ---------------------------------------------

  // The status line shows one text until the next is set.
  void SetStatus(const QString& text);
  QString Status() const;
  // CarsInstNo shows InstalledCount, then CarsAvailNo shows AvailableCount.
  void RefreshCounts();
  // Fills the seven detail boxes from the car, decoded for display.
  void ShowDetails(const CarRecord& car);
  // A file service failed: shows an OK box titled "VELK" with the error's
  // message (the operation, the file and the system's reason). The caller
  // decides whether to go on.
  void ReportFileError(const host::FileError& error);

  // The About window while it is open, else null.
  AboutForm* About() const;

 public slots:
  // The lists' click events: the user selected an entry with the mouse or
  // the keyboard, or Select was called. They show the selected car.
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

 protected:
  // Closing the window from its frame ends the program like Exit.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ListBox {
    QListView* view = nullptr;
    CarListModel* model = nullptr;
    // Set while the program itself changes the list, so that no click
    // handler runs.
    bool quiet = false;
    // Counts the selection changes; a mouse click that changed nothing
    // re-runs the click handler.
    int selectionChanges = 0;
    int changesAtPress = -1;
  };

  // Checks that the game's data is unpacked and offers to move the archive
  // aside. False when it ended the program.
  bool CheckDataSetup();
  // Puts the loaded stores into the lists and the counts into the labels.
  void FillCarLists();
  // Reads one list file into the store; false when it ended the program.
  bool LoadList(const QString& path, CarStore& store, ListVariant variant);
  // Shows an OK box with the text and ends the program.
  void EndWith(const QString& text);
  // Start-up cannot go on without the file: reports it and ends the program.
  void EndWithFileError(const host::FileError& error);
  void NotImplemented();
  void WireList(Side side);
  void RunClick(Side side);

  ListBox& Box(Side side) { return side == Side::Installed ? installed_ : available_; }
  const ListBox& Box(Side side) const {
    return side == Side::Installed ? installed_ : available_;
  }

  ListBox installed_;
  ListBox available_;
  QLabel* carsInstNo_ = nullptr;
  QLabel* carsAvailNo_ = nullptr;
  QLabel* statusBar_ = nullptr;
  QLineEdit* carNameBox_ = nullptr;
  QLineEdit* driverNameBox_ = nullptr;
  QLineEdit* sDriverBox_ = nullptr;
  QLineEdit* fileNameBox_ = nullptr;
  QLineEdit* strengthBox_ = nullptr;
  QLineEdit* costToBuyBox_ = nullptr;
  QLineEdit* netAvailabilityBox_ = nullptr;
  QPointer<AboutForm> about_;
};

}  // namespace velk::app
