// Helpers for the tests that drive the real windows: invented game
// directories on disk, the scripted message boxes and dialogs, and user
// input sent to widgets.
#pragma once

#include "app/MainView.h"
#include "cars/CarRecord.h"
#include "dialogs/Dialogs.h"
#include "files/Files.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageBox.h"
#include "tests/support_core.h"
#include "tests/support_dialogs.h"
#include "tests/support_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::tests {

// An invented car; every field tells its car and its place.
CarRecord MakeCar(const std::string& name, int n);
std::vector<CarRecord> MakeCars(const std::string& stem, int count);

// The bytes of a list file in the game's format, as the game writes it.
std::string ListFileBytes(const std::vector<CarRecord>& cars);

// A game directory: "carma2.exe" and a "data" folder.
// A game folder: the program file, and the own files of the invented cars
// A to D (tests/support_cars.h) in data/cars/, so that the game would race
// them; data/ holds nothing else until a test writes there.
class GameFolder {
 public:
  GameFolder();
  // Spells the data folder "DATA" (its cars' files go with it), for a test
  // of names as they stand on disk.
  void spellDataInCapitals() const;
  // Spells the folder of the cars' files "data/CARS", likewise.
  void spellCarsInCapitals() const;
  const TempDir& dir() const { return dir_; }
  // The program file's full path, to be picked in the dialog.
  QString exe() const { return dir_.path(QStringLiteral("carma2.exe")); }
  void writeOpponents(const std::vector<CarRecord>& cars) const;
  void writeAvailable(const std::vector<CarRecord>& cars) const;

  // Every file under the folder with its bytes, to show that nothing changed.
  std::map<QString, std::string> snapshot() const { return dir_.files(); }

 private:
  TempDir dir_;
};

// Scripted mode for each test, with no injected file faults left over.
class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::vector<tests::ShownMessage>& messages() const {
    return tests::Messages();
  }
  // The main window, made fresh, its start-up run with the path picked.
  std::unique_ptr<app::MainView> start(const QString& pickedPath, bool* started = nullptr);

  tests::ScriptedScope scope_;
};

using app::Probe;

template <class T>
T* Child(const QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  if (!child) ADD_FAILURE() << "no control " << name;
  return child;
}

// The texts of a list's entries, in order.
QStringList Entries(const QListView& list);
// The seven detail boxes' texts in field order: car name, driver, short
// driver, file name, strength, cost, availability.
QStringList DetailTexts(const app::MainView& view);

// The user's input: a mouse click on entry row, a key pressed on a widget.
void ClickEntry(QListView& list, int row);
void PressKey(QWidget& widget, int key, const QString& text = QString());
// Runs posted events, deferred deletes included.
void ProcessEvents();

}  // namespace velk::tests
