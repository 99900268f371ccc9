/*
 * Gives window tests their data, their main window and their user input. Invented cars are turned
 * into list files inside a GameFolder on disk, and ScriptedTest::start loads a MainView with the
 * program path queued as the dialog's answer. From then on a test sends clicks and keys straight
 * to the widgets and reads back the texts they show. Problems met in the helpers are mostly
 * recorded as test failures without stopping the test.
 */
#include "tests/support_gui.h"

#include "tests/support_gamedir.h"

#include <QApplication>
#include <QDir>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QAbstractItemModelTester>
#include <QMouseEvent>

namespace velk::tests {

// The values follow from n alone, apart from the two names. For n = 2 the strength is 2 % 5 + 1 =
// 3, the cost 3000, the availability "hawk" and the file car2.txt. Strength repeats after five
// cars and availability after four. n must not be negative, since it indexes kWords.
CarRecord MakeCar(const std::string& name, int n) {
  const std::string tag = std::to_string(n);
  CarRecord car;
  car.DriverName = "Driver " + name;
  car.ShortDriverName = "D" + tag;
  car.CarName = name;
  car.Strength = std::to_string(n % 5 + 1);
  car.CostToBuy = std::to_string(1000 * (n + 1));
  // The game's four availability words, in turn.
  static const char* const kWords[] = {"never", "eagle", "hawk", "all"};
  car.NetAvailability = kWords[n % 4];
  car.FileName = "car" + tag + ".txt";
  car.Line8 = "l8-" + tag;
  car.Line9 = "l9-" + tag;
  car.Line10 = "l10-" + tag;
  car.Line11 = "l11-" + tag;
  return car;
}

// Numbering starts at 0 in each call, so lists made from two stems share file names such as
// car0.txt and differ in CarName and DriverName.
std::vector<CarRecord> MakeCars(const std::string& stem, int count) {
  std::vector<CarRecord> cars;
  for (int i = 0; i < count; ++i) cars.push_back(MakeCar(stem + " " + std::to_string(i), i));
  return cars;
}

std::string ListFileBytes(const std::vector<CarRecord>& cars) {
  std::string out = std::to_string(cars.size()) + "\r\n";
  for (size_t k = 0; k < cars.size(); ++k) {
    out += "// OPPONENT  " + std::to_string(k) + "\r\n";
    for (int f = 0; f < CarRecord::kFieldCount; ++f) out += cars[k].field(f) + "\r\n";
    out += " \r\n \r\n";
  }
  return out + "END\r\n";
}

GameFolder::GameFolder() {
  dir_.write(QStringLiteral("carma2.exe"), "MZ placeholder");
  GiveCarsTheirFiles(dir_.root(), kInventedFileNames);
}

void GameFolder::spellCarsInCapitals() const {
  // Into a data/CARS/ a test may have made already.
  const QString from = dir_.path(QStringLiteral("data/cars/"));
  const QString to = dir_.path(QStringLiteral("data/CARS/"));
  bool ok = QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    // After the first failed move, ok stops the remaining ones.
    ok = ok && QDir().rename(from + name, to + name);
  }
  // rmdir removes an empty folder only, so anything the listing passed over, such as a hidden
  // file, is reported here too.
  if (!ok || !QDir().rmdir(from)) ADD_FAILURE() << "data/cars/ could not be moved to data/CARS/";
}

// spellCarsInCapitals and the two list writers spell the folder "data", so call them before this.
void GameFolder::spellDataInCapitals() const {
  if (!QDir().rename(dir_.path(QStringLiteral("data")), dir_.path(QStringLiteral("DATA")))) {
    ADD_FAILURE() << "data/ could not be renamed";
  }
}

void GameFolder::writeOpponents(const std::vector<CarRecord>& cars) const {
  dir_.write(QStringLiteral("data/opponent.txt"), ListFileBytes(cars));
}

void GameFolder::writeAvailable(const std::vector<CarRecord>& cars) const {
  dir_.write(QStringLiteral("data/available.txt"), ListFileBytes(cars));
}

// scope_ is a member, so scripted mode is already on here. Faults are not tied to that object and
// need clearing separately.
void ScriptedTest::SetUp() { tests::ClearFaults(); }

// A fault that never struck would otherwise wait for the next test's file operations.
void ScriptedTest::TearDown() { tests::ClearFaults(); }

std::unique_ptr<app::MainView> ScriptedTest::start(const QString& pickedPath, bool* started) {
  auto view = std::make_unique<app::MainView>();
  // Queued before Form_Load, which may open the dialog. With an empty path nothing is queued, and
  // a dialog then gets a cancel unless the test scripted a path itself.
  if (!pickedPath.isEmpty()) tests::ScriptPath(pickedPath);
  const bool ok = view->Form_Load();
  if (started) *started = ok;
  // Qt's own checker watches both list models for the rest of the test: a
  // change of a list that breaks the model contract fails the test
  // (support_gui_main.cpp turns its reports into failures).
  for (app::Side side : {app::Side::Installed, app::Side::Available}) {
    QAbstractItemModel* model = Probe(*view).List(side)->model();
    // The model is passed again as the parent, so the checker is deleted together with it.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning,
                                 model);
  }
  return view;
}

QStringList Entries(const QListView& list) {
  QStringList texts;
  const QAbstractItemModel* model = list.model();
  for (int row = 0; row < model->rowCount(); ++row) {
    texts << model->index(row, 0).data().toString();
  }
  return texts;
}

QStringList DetailTexts(const app::MainView& view) {
  QStringList texts;
  for (const char* name : {"CarNameBox", "DriverNameBox", "SDriverBox", "FileNameBox",
                           "StrengthBox", "CostToBuyBox", "NetAvailabilityBox"}) {
    const QLineEdit* box = Child<QLineEdit>(view, name);
    // The placeholder keeps the list at seven texts, so the later fields stay at their positions.
    texts << (box ? box->text() : QStringLiteral("<missing>"));
  }
  return texts;
}

void ClickEntry(QListView& list, int row) {
  const QModelIndex index = list.model()->index(row, 0);
  // visualRect is relative to the viewport, so the row must be scrolled into view before its
  // centre is a point that can be clicked.
  list.scrollTo(index);
  const QPointF at = list.visualRect(index).center();
  const QPointF global = list.viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &press);
  // The buttons argument is the state after the event: the left button is held after the press,
  // none after the release.
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &release);
}

// Sent directly to the widget, so it needs no keyboard focus. A line edit inserts text, not key,
// so a letter without text types nothing.
void PressKey(QWidget& widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &release);
}

void ProcessEvents() {
  // processEvents alone does not run deferred deletes when no event loop is running, so they are
  // sent by name first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace velk::tests
