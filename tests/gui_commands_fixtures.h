// Fixtures for the tests of moving, deleting and exporting cars: invented
// cars written out as literal field lines, list files in the game's own
// loose style and in the style the tool writes, and a window started on a
// game folder holding them.
#pragma once

#include "tests/support_cars.h"
#include "tests/support_gui.h"

#include "files/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::tests {

// What the window shows and holds, to show that a command changed nothing
// (or exactly what it should).
struct WindowState {
  QStringList installed, available;
  QString installedNo, availableNo, status;
  int selectedInstalled = -1, selectedAvailable = -1;
  QStringList details;
  std::vector<CarRecord> installedCars, availableCars;
};

inline std::vector<CarRecord> StoreCars(const CarStore& store) {
  std::vector<CarRecord> cars;
  for (int i = 0; i < store.count(); ++i) cars.push_back(store.slot(i).ToRecord());
  return cars;
}

inline WindowState Capture(const app::MainView& view) {
  WindowState s;
  s.installed = Entries(*Probe(view).List(app::Side::Installed));
  s.available = Entries(*Probe(view).List(app::Side::Available));
  s.installedNo = Child<QLabel>(view, "CarsInstNo")->text();
  s.availableNo = Child<QLabel>(view, "CarsAvailNo")->text();
  s.status = Probe(view).Status();
  s.selectedInstalled = Probe(view).SelectedInstalled();
  s.selectedAvailable = Probe(view).SelectedAvailable();
  s.details = DetailTexts(view);
  s.installedCars = StoreCars(Probe(view).Store(app::Side::Installed));
  s.availableCars = StoreCars(Probe(view).Store(app::Side::Available));
  return s;
}

inline void ExpectSameWindow(const WindowState& got, const WindowState& want) {
  EXPECT_EQ(got.installed, want.installed);
  EXPECT_EQ(got.available, want.available);
  EXPECT_EQ(got.installedNo, want.installedNo);
  EXPECT_EQ(got.availableNo, want.availableNo);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.selectedInstalled, want.selectedInstalled);
  EXPECT_EQ(got.selectedAvailable, want.selectedAvailable);
  EXPECT_EQ(got.details, want.details);
  EXPECT_TRUE(got.installedCars == want.installedCars) << "installed store changed";
  EXPECT_TRUE(got.availableCars == want.availableCars) << "available store changed";
}

// Entry k of each list shows slot k of its store, each list has as many
// entries as its store holds cars, and the labels show the counts.
inline void ExpectAligned(const app::MainView& view) {
  for (app::Side side : {app::Side::Installed, app::Side::Available}) {
    const bool inst = side == app::Side::Installed;
    const CarStore& store = inst ? Probe(view).Store(app::Side::Installed) : Probe(view).Store(app::Side::Available);
    const QStringList entries = Entries(*Probe(view).List(side));
    ASSERT_EQ(entries.size(), store.count());
    for (int k = 0; k < store.count(); ++k) {
      EXPECT_EQ(entries[k], host::FromGameText(store.slot(k).CarName)) << "entry " << k;
    }
    EXPECT_EQ(Child<QLabel>(view, inst ? "CarsInstNo" : "CarsAvailNo")->text(),
              QString::number(store.count()));
  }
}

// A window started on a game folder. The game's list and the tool's list
// are written from the given bytes; no available file when it is nullopt.
class CommandTest : public ScriptedTest {
 protected:
  void startWith(const std::string& opponents,
                 const std::optional<std::string>& available) {
    game_.dir().write(QStringLiteral("data/opponent.txt"), opponents);
    if (available) game_.dir().write(QStringLiteral("data/available.txt"), *available);
    bool started = false;
    view_ = start(game_.exe(), &started);
    ASSERT_TRUE(started);
    ASSERT_TRUE(messages().empty());
    tests::ClearMessages();
  }

  QListView& list(app::Side side) { return *Probe(*view_).List(side); }
  void press(const char* button) { Child<QPushButton>(*view_, button)->click(); }
  QString label(const char* name) { return Child<QLabel>(*view_, name)->text(); }
  std::string file(const char* relative) {
    return game_.dir().read(QString::fromLatin1(relative));
  }
  bool exists(const char* relative) {
    return game_.dir().exists(QString::fromLatin1(relative));
  }
  // The names in data/ but the folder of the cars' own files (GameFolder).
  QStringList dataFiles() {
    QStringList names = game_.dir().list(QStringLiteral("data"));
    names.removeAll(QStringLiteral("cars"));
    return names;
  }

  // Asserts that box n was the question with this prompt, title and style.
  void expectMessage(size_t n, const QString& text, const QString& title, int style) {
    ASSERT_GT(messages().size(), n);
    EXPECT_EQ(messages()[n].text, text);
    EXPECT_EQ(messages()[n].title, title);
    EXPECT_EQ(messages()[n].style, style);
  }

  GameFolder game_;
  std::unique_ptr<app::MainView> view_;
};

inline const QString kVelk = QStringLiteral("VELK");
inline const QString kExportQuestion =
    QStringLiteral("Are you sure you wish to overwrite the current car list ?");
inline const QString kExportTitle = QStringLiteral("Export current car list to Carmageddon 2");
inline const QString kExportDone = QStringLiteral("Cars output successfully! Well, hopefully....");
inline const QString kUpdateQuestion =
    QStringLiteral("Do you wish to update the AVAILABLE.TXT file?");
inline const QString kUpdateTitle = QStringLiteral("Remove car from available list");
inline const QString kNotUpdatedNote = QStringLiteral(
    "Note that the car list will not be updated until you export the cars to Carmageddon!");
inline const QString kNoCarSelected = QStringLiteral("No car selected");

}  // namespace velk::tests
