// The main window: its surface, the lists and the detail boxes, the
// unfinished buttons, Exit and the focus order.
#include "tests/support_gui.h"

#include "app/AboutForm.h"
#include "cars/CarStore.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace velk::tests {
namespace {

using app::Side;

// ---- the surface --------------------------------------------------------------

struct Placed {
  // The object name a test passes to Child to find the widget. It must match letter for letter,
  // and the spelling is not uniform: InstUpBut but InstEndbut, AvailTopBut but AvailUpbut.
  const char* name;
  // Relative to the window's client area, because that is how geometry() reports a direct child.
  // The surface test checks the parent first for this reason.
  int x, y, w, h;       // pixels
  // A null pointer skips the text check, as for the lists and for Image1. An empty string is
  // different: it demands that the control's text is empty, as the detail boxes and the status
  // line are before a game is loaded.
  const char* text;     // caption or nullptr for a list
  // Compared for each row, so an empty string here asserts that the control has no tooltip.
  const char* tooltip;
};

// Positions in pixels at 15 twips to a pixel.
const Placed kMainSurface[] = {
    {"CarsInstLabel", 40, 0, 121, 25, "Cars Installed", ""},
    {"CarsInstNo", 160, 0, 41, 25, "0", ""},
    {"CarsAvailableLabel", 344, 0, 121, 25, "Cars Available", ""},
    {"CarsAvailNo", 464, 0, 41, 25, "0", ""},
    {"CarsInstalled", 8, 24, 217, 212, nullptr, ""},
    {"CarsAvailable", 320, 24, 209, 212, nullptr, ""},
    {"AddCarButton", 240, 48, 65, 65, "\u25C0", "Add Car to Carma"},
    {"DupAdd", 240, 112, 65, 13, "Duplicate", ""},
    {"RemoveCarButton", 240, 160, 65, 65, "\u25B6", "Remove Car from Carma"},
    {"DupRemove", 240, 224, 65, 13, "Duplicate", ""},
    {"InstToTopBut", 8, 240, 41, 25, "Top", ""},
    {"InstUpBut", 48, 240, 41, 25, "Up", ""},
    {"InstDelBut", 88, 240, 57, 25, "Delete", ""},
    {"InstDownBut", 144, 240, 41, 25, "Down", ""},
    {"InstEndbut", 184, 240, 41, 25, "End", ""},
    {"AvailTopBut", 320, 240, 41, 25, "Top", ""},
    {"AvailUpbut", 360, 240, 41, 25, "Up", ""},
    {"AvailDelBut", 400, 240, 49, 25, "Delete", ""},
    {"AvailDownBut", 448, 240, 41, 25, "Down", ""},
    {"AvailEndBut", 488, 240, 41, 25, "End", ""},
    {"CarNameLabel", 8, 272, 57, 17, "Car Name:", ""},
    {"CarNameBox", 104, 272, 121, 19, "", ""},
    {"DriverNameLabel", 8, 296, 65, 17, "Driver Name:", ""},
    {"DriverNameBox", 104, 296, 121, 19, "", ""},
    {"ShortDriverNameLabel", 8, 320, 97, 17, "Short Driver Name:", ""},
    {"SDriverBox", 104, 320, 121, 19, "", ""},
    {"FileNameLabel", 8, 344, 57, 17, "Filename:", ""},
    {"FileNameBox", 104, 344, 121, 19, "", ""},
    {"StrengthLabel", 320, 272, 49, 17, "Strength:", "Determines which races this car appears in"},
    {"StrengthBox", 400, 272, 129, 19, "", "Determines which races this car appears in"},
    {"CostToBuyLabel", 320, 296, 65, 17, "Cost To Buy:", ""},
    {"CostToBuyBox", 400, 296, 129, 19, "", ""},
    {"NetAvailabilityLabel", 320, 320, 73, 17, "Net Availability:", ""},
    {"NetAvailabilityBox", 400, 320, 129, 19, "", ""},
    {"ExportButton", 8, 368, 177, 25, "Export Cars to Carmageddon ", "Output new Opponents file"},
    {"ResetButton", 8, 400, 177, 25, "Restore Previous Data", "Undo all changes"},
    {"AboutButton", 8, 432, 177, 25, "About VELK", ""},
    {"Image1", 192, 368, 155, 88, nullptr, ""},
    {"ImportButton", 360, 368, 169, 25, "Create C2C file from TWT or TXT",
     "Import Twat/Text file"},
    {"ImportC2CFileBut", 360, 400, 169, 25, "Import C2C file", "Import Carma2 Car File"},
    {"QuitButton", 360, 432, 169, 25, "Exit", "Go play Carma!"},
    {"StatusBar", 8, 464, 521, 17, "", ""},
};

// The view is built without Form_Load, so what is checked here must already be in place after
// construction, with no game folder at hand.
TEST(MainViewSurface, FixedClientAreaCaptionAndIcon) {
  app::MainView view;
  EXPECT_EQ(view.size(), QSize(540, 490));
  // Equal minimum and maximum sizes are what stop a Qt window from being resized; the size check
  // alone would pass for a resizable window too.
  EXPECT_EQ(view.minimumSize(), view.maximumSize());
  EXPECT_EQ(view.windowTitle(), "VELK - The Twat Manager");
  EXPECT_FALSE(view.windowIcon().isNull());
  EXPECT_TRUE(view.windowIcon().availableSizes().contains(QSize(48, 48)));
}

// Walks the table against a view that has loaded nothing, which is why both counts are expected to
// read 0.
TEST(MainViewSurface, EveryControlHasItsNamePlaceCaptionAndTooltip) {
  app::MainView view;
  for (const Placed& p : kMainSurface) {
    SCOPED_TRACE(p.name);
    const QWidget* w = Child<QWidget>(view, p.name);
    // A control that is not found skips its own checks, and the loop goes on to the remaining rows
    // instead of reading through a null pointer.
    if (!w) continue;
    EXPECT_EQ(w->parentWidget(), &view);
    EXPECT_EQ(w->geometry(), QRect(p.x, p.y, p.w, p.h));
    if (p.text) {
      // Labels, buttons and line edits each have a Qt property named text, so one lookup serves
      // them without a cast to the concrete class.
      EXPECT_EQ(w->property("text").toString(), QString::fromUtf8(p.text));
    }
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(p.tooltip));
  }
  const auto* picture = Child<QLabel>(view, "Image1");
  ASSERT_TRUE(picture);
  // This is the size of the source picture, not of the control. The label is 155 by 88 pixels, so
  // without scaled contents a 299 by 144 picture would be cut off. The scale is about 0.52 across
  // and 0.61 down, so the proportions are not kept.
  EXPECT_EQ(picture->pixmap().size(), QSize(299, 144));
  EXPECT_TRUE(picture->hasScaledContents());
  EXPECT_TRUE(picture->pixmap().hasAlphaChannel());
}

TEST(MainViewSurface, FontsOfHeadingsAndArrows) {
  app::MainView view;
  for (const char* name : {"CarsInstLabel", "CarsInstNo", "CarsAvailableLabel", "CarsAvailNo"}) {
    const QFont f = Child<QWidget>(view, name)->font();
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 12.0) << name;
    EXPECT_TRUE(f.bold()) << name;
  }
  const struct {
    const char* name;
    char32_t glyph;
  } arrows[] = {{"AddCarButton", 0x25C0}, {"RemoveCarButton", 0x25B6}};
  // The size and weight checks do not show that an arrow can be drawn. The glyph test does: a font
  // without the character would give a placeholder or a substitute in place of the triangle.
  for (const auto& a : arrows) {
    const QFont f = Child<QWidget>(view, a.name)->font();
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 48.0) << a.name;
    EXPECT_TRUE(f.bold()) << a.name;
    EXPECT_TRUE(QFontMetrics(f).inFontUcs4(a.glyph)) << a.name << " in " << f.family().toStdString();
  }
  // Everything else is in the window's own font, at most condensed.
  EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 8.0);
  for (const char* name : {"DupAdd", "ExportButton", "ShortDriverNameLabel", "DriverNameBox",
                           "StatusBar", "ImportButton"}) {
    const QFont f = Child<QWidget>(view, name)->font();
    EXPECT_EQ(f.family(), view.font().family()) << name;
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 8.0) << name;
    EXPECT_FALSE(f.bold()) << name;
  }
}

// Measures each caption in the font its control really has, so a wider font or a longer caption
// fails here instead of being cut off on screen. Rows without a caption have nothing to measure.
TEST(MainViewSurface, EveryCaptionFitsItsControl) {
  app::MainView view;
  for (const Placed& p : kMainSurface) {
    if (!p.text || !*p.text) continue;
    const QWidget* w = Child<QWidget>(view, p.name);
    // A push button gives up 4 pixels of its width to its frame: DupAdd is 65 wide, so its caption
    // may take 61. Other controls may use their full width.
    const int room = qobject_cast<const QPushButton*>(w) ? p.w - 4 : p.w;
    EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(QString::fromUtf8(p.text)), room)
        << p.name;
  }
}

// ---- a window loaded with cars -------------------------------------------------

class LoadedWindow : public ScriptedTest {
 protected:
  // Leaves a started window with 20 installed and 3 available cars and no messages. Both lists
  // must be on disk before start, since the window loads them there. The last assertion lets each
  // test count its messages from zero.
  void SetUp() override {
    ScriptedTest::SetUp();
    auto installed = MakeCars("Installed", 20);
    // Bytes of the game's code page are shown decoded.
    installed[1].CarName = "Caf\xE9 Racer";
    installed[1].DriverName = "Jos\xE9";
    // The blanks around the digit must reach the detail box untouched; kInstalledCar1 expects
    // them, so trimming on load or display would show up.
    installed[1].Strength = " 3 ";
    game_.writeOpponents(installed);
    game_.writeAvailable(MakeCars("Spare", 3));
    bool started = false;
    view_ = start(game_.exe(), &started);
    ASSERT_TRUE(started);
    ASSERT_TRUE(messages().empty());
  }

  QListView& list(Side side) { return *Probe(*view_).List(side); }
  // Qt keeps the current entry apart from the selected ones, and keyboard moves start from the
  // current entry. A test that wants a list with nothing chosen has to check both.
  QModelIndex current(Side side) { return list(side).selectionModel()->currentIndex(); }

  // Declared before view_ so that it is destroyed after it: members go in reverse order, and the
  // window is gone before its game folder is.
  GameFolder game_;
  std::unique_ptr<app::MainView> view_;
};

// The texts in the order DetailTexts returns them, with the car name at index 0. The accented
// letters are UTF-8 here, while SetUp wrote them as the single byte E9.
const QStringList kInstalledCar1 = {"Café Racer", "José", "D1", "car1.txt", " 3 ", "2000", "eagle"};
const QStringList kSpare2 = {"Spare 2", "Driver Spare 2", "D2", "car2.txt", "3", "3000", "hawk"};

// Selections in the two lists are independent but share one set of boxes, so the boxes follow the
// latest click. The final click hits an entry that is already selected: a handler that reacted
// only to a changed selection would leave Spare 2 in the boxes.
TEST_F(LoadedWindow, ClickingACarFillsTheSevenBoxesAndTheOtherListReplacesThem) {
  ClickEntry(list(Side::Installed), 1);
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 1);
  EXPECT_EQ(Entries(list(Side::Installed))[1], "Café Racer");
  EXPECT_EQ(DetailTexts(*view_), kInstalledCar1);

  ClickEntry(list(Side::Available), 2);
  EXPECT_EQ(DetailTexts(*view_), kSpare2);
  // A selection in one list leaves the other's alone.
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 1);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 2);

  // Clicking the entry that is selected already shows it again.
  ClickEntry(list(Side::Installed), 1);
  EXPECT_EQ(DetailTexts(*view_), kInstalledCar1);
}

TEST_F(LoadedWindow, ClickBelowTheEntriesKeepsTheSelection) {
  QListView& spare = list(Side::Available);
  ClickEntry(spare, 1);
  // A point 40 pixels under the last of the three entries, index 2. The assertion after it makes
  // sure the point really hits no entry; otherwise the test would click a car and prove nothing.
  const QPoint below(20, spare.visualRect(spare.model()->index(2, 0)).bottom() + 40);
  ASSERT_FALSE(spare.indexAt(below).isValid());
  const QPointF global = spare.viewport()->mapToGlobal(QPointF(below));
  // Press and release go straight to the viewport, the child widget in which an item view receives
  // its mouse events. The press lists the left button as held, and the release lists none.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(below), global, Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(spare.viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(below), global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(spare.viewport(), &release);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 1);
  EXPECT_EQ(DetailTexts(*view_)[0], "Spare 1");
}

TEST_F(LoadedWindow, KeyboardSelectionShowsTheCar) {
  ClickEntry(list(Side::Available), 1);
  PressKey(list(Side::Available), Qt::Key_Down);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 2);
  EXPECT_EQ(DetailTexts(*view_), kSpare2);
}

// Shows that typing in an editable box stays in the box: the stored car keeps its driver name, and
// selecting the car again fills the box from the store.
TEST_F(LoadedWindow, TypedTextIsNeverReadAndGoesAtTheNextSelection) {
  ClickEntry(list(Side::Installed), 1);
  auto* driver = Child<QLineEdit>(*view_, "DriverNameBox");
  driver->setFocus();
  PressKey(*driver, Qt::Key_X, QStringLiteral("X"));
  // The letter lands in front because the cursor stands at position 0 after the box is filled.
  // With the cursor at the end the text would be JoséX.
  EXPECT_EQ(driver->text(), "XJosé") << "the box shows its text from the start";
  EXPECT_EQ(Probe(*view_).Store(Side::Installed).slot(1).DriverName, "Jos\xE9");
  ClickEntry(list(Side::Installed), 0);
  ClickEntry(list(Side::Installed), 1);
  EXPECT_EQ(driver->text(), "José");
}

// A text longer than its box shows its start, where the name begins.
TEST_F(ScriptedTest, DetailBoxesShowTheStartOfALongText) {
  // Uses its own folder with a single installed car in place of the LoadedWindow cars, since it
  // needs texts far wider than the 121 pixels of a box.
  GameFolder game;
  auto cars = MakeCars("Long", 1);
  cars[0].CarName = "Start of a long name " + std::string(300, 'x');
  cars[0].DriverName = "Driver " + std::string(300, 'y');
  game.writeOpponents(cars);
  bool started = false;
  auto view = start(game.exe(), &started);
  ASSERT_TRUE(started);
  ClickEntry(*Probe(*view).List(Side::Installed), 0);
  for (const char* name : {"CarNameBox", "DriverNameBox"}) {
    auto* box = Child<QLineEdit>(*view, name);
    // Shows that the box holds the long text uncut: the car name has 21 + 300 = 321 characters and
    // the driver name 7 + 300 = 307. Cursor position 0 then means that the beginning is in view.
    EXPECT_GT(box->text().size(), 300) << name;
    EXPECT_EQ(box->cursorPosition(), 0) << name;
  }
}

TEST_F(LoadedWindow, CarNameAndFileNameBoxesAreLockedButFocusable) {
  ClickEntry(list(Side::Installed), 1);
  for (const char* name : {"CarNameBox", "FileNameBox"}) {
    auto* box = Child<QLineEdit>(*view_, name);
    EXPECT_TRUE(box->isReadOnly()) << name;
    // Read-only and unfocusable are separate settings in Qt. The box must still be reachable with
    // Tab so that its text can be selected and copied.
    EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus) << name;
    const QString before = box->text();
    box->setFocus();
    // Moves the cursor behind the last character, so that Backspace would have something to
    // delete. At position 0 it would change nothing even in an editable box, and the test would
    // pass for the wrong reason.
    box->end(false);
    PressKey(*box, Qt::Key_X, QStringLiteral("X"));
    PressKey(*box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), before) << name;
  }
  for (const char* name : {"DriverNameBox", "SDriverBox", "StrengthBox", "CostToBuyBox",
                           "NetAvailabilityBox"}) {
    EXPECT_FALSE(Child<QLineEdit>(*view_, name)->isReadOnly()) << name;
  }
}

TEST_F(LoadedWindow, AppendKeepsTheSelectionAndRunsNoClick) {
  ClickEntry(list(Side::Installed), 1);
  ClickEntry(list(Side::Available), 0);
  const QStringList shown = DetailTexts(*view_);

  // A car file imported through the session: the new car is appended.
  std::string carFile = "// OPPONENT \r\n";
  const CarRecord newcomer = MakeCar("Newcomer", 40);
  // One field to a line in index order after the heading line, each ended by CR LF.
  for (int f = 0; f < CarRecord::kFieldCount; ++f) carFile += newcomer.field(f) + "\r\n";
  game_.dir().write(QStringLiteral("newcomer.C2C"), carFile);
  ASSERT_EQ(Probe(*view_).game().ImportCarFile(game_.dir().path("newcomer.C2C")).outcome,
            CarFileImport::Added);
  EXPECT_EQ(Entries(list(Side::Available)).size(), 4);
  EXPECT_EQ(Entries(list(Side::Available)).last(), "Newcomer");
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 1);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 0);
  // The boxes still show Spare 0, the last car clicked. Had the append selected the new entry or
  // run its click, Newcomer would be here.
  EXPECT_EQ(DetailTexts(*view_), shown);
}

TEST_F(LoadedWindow, RemovingTheSelectedEntryLeavesNothingSelectedOrCurrent) {
  ClickEntry(list(Side::Available), 1);
  const QStringList shown = DetailTexts(*view_);
  // Calls the session directly, so the deletion question of the button does not come up and the
  // test sees only what a removal does to the list.
  ASSERT_TRUE(Probe(*view_).game().RemoveCar(Side::Available, 1));

  EXPECT_EQ(Entries(list(Side::Available)), QStringList({"Spare 0", "Spare 2"}));
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), -1);
  EXPECT_TRUE(Probe(*view_).SelectedText(Side::Available).isEmpty());
  // By default a Qt item view moves the current entry to a neighbour when its row is removed. The
  // window must clear it along with the selection, or the next key press would start from a car
  // the player did not choose.
  EXPECT_FALSE(current(Side::Available).isValid());
  EXPECT_TRUE(list(Side::Available).selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(DetailTexts(*view_), shown) << "the boxes keep the removed car";
  // Entry k still shows slot k.
  ClickEntry(list(Side::Available), 1);
  EXPECT_EQ(DetailTexts(*view_), kSpare2);
}

// The selection must follow the car, not the row. Entry 3 is selected and entry 0 removed, so
// Installed 3 moves up to index 2 and stays selected.
TEST_F(LoadedWindow, RemovingAnotherEntryKeepsTheSelectedCarAndRunsNoClick) {
  ClickEntry(list(Side::Installed), 3);
  ClickEntry(list(Side::Available), 0);
  const QStringList shown = DetailTexts(*view_);
  ASSERT_TRUE(Probe(*view_).game().RemoveCar(Side::Installed, 0));
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 2);
  EXPECT_EQ(Probe(*view_).SelectedText(Side::Installed), "Installed 3");
  EXPECT_EQ(DetailTexts(*view_), shown);
}

TEST_F(LoadedWindow, SelectSelectsScrollsIntoViewAndRunsTheClick) {
  // Twenty cars do not fit: the last one needs a scroll.
  QListView& installed = list(Side::Installed);
  installed.show();
  // Starting from the top makes the later check meaningful: a value above 0 can then come only
  // from the scroll that Select made.
  ASSERT_EQ(installed.verticalScrollBar()->value(), 0);
  Probe(*view_).Select(Side::Installed, 19);
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 19);
  EXPECT_EQ(Probe(*view_).SelectedText(Side::Installed), "Installed 19");
  EXPECT_GT(installed.verticalScrollBar()->value(), 0);
  // Tests the whole rectangle of the entry, so a last row that is only partly in view fails.
  EXPECT_TRUE(installed.viewport()->rect().contains(
      installed.visualRect(installed.model()->index(19, 0))));
  EXPECT_EQ(DetailTexts(*view_)[0], "Installed 19");

  Probe(*view_).Select(Side::Available, 2);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 2);
  EXPECT_EQ(DetailTexts(*view_), kSpare2);
}

TEST_F(LoadedWindow, StatusAndCountsShowExactlyWhatIsSet) {
  Probe(*view_).SetStatus(QStringLiteral("  two blanks  "));
  EXPECT_EQ(Child<QLabel>(*view_, "StatusBar")->text(), "  two blanks  ");
  ASSERT_TRUE(Probe(*view_).game().RemoveCar(Side::Available, 0));
  // The list already has two entries, but RemoveCar leaves the label alone. Code that changes a
  // list through the session must call RefreshCounts itself, which then brings the label from 3 to
  // 2.
  EXPECT_EQ(Child<QLabel>(*view_, "CarsAvailNo")->text(), "3") << "counts change only when set";
  Probe(*view_).RefreshCounts();
  EXPECT_EQ(Child<QLabel>(*view_, "CarsAvailNo")->text(), "2");
  EXPECT_EQ(Child<QLabel>(*view_, "CarsInstNo")->text(), "20");
}

// ---- desktop habits beside the buttons --------------------------------------------

TEST_F(LoadedWindow, DoubleClickOrEnterOnACarMovesItAsItsArrowDoes) {
  QListView& installed = list(Side::Installed);
  const QModelIndex entry = installed.model()->index(2, 0);
  const QPoint at = installed.visualRect(entry).center();
  // A real double click begins with an ordinary click that selects the entry, so that comes first;
  // the double-click event is then sent on its own.
  ClickEntry(installed, 2);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, installed.viewport()->mapToGlobal(at),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(installed.viewport(), &dbl);
  EXPECT_EQ(Entries(installed).size(), 19);
  EXPECT_EQ(Entries(list(Side::Available)).last(), "Installed 2");
  EXPECT_EQ(Child<QLabel>(*view_, "CarsAvailNo")->text(), "4");

  ClickEntry(list(Side::Available), 0);
  PressKey(list(Side::Available), Qt::Key_Return);
  EXPECT_EQ(Entries(installed).last(), "Spare 0");
  EXPECT_EQ(Entries(list(Side::Available)),
            QStringList({"Spare 1", "Spare 2", "Installed 2"}));
  EXPECT_TRUE(messages().empty());
}

// The two lists ask at different moments. In the available list the car goes at once and the
// question concerns only the file, so No still leaves two entries. In the installed list the
// question comes before the deletion, so No keeps all 20.
TEST_F(LoadedWindow, TheDeleteKeyPressesTheListsDeleteButton) {
  ClickEntry(list(Side::Available), 1);
  tests::ScriptAnswer(host::Answer::No);
  PressKey(list(Side::Available), Qt::Key_Delete);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0].text, "Do you wish to update the AVAILABLE.TXT file?");
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({"Spare 0", "Spare 2"}));

  tests::ClearMessages();
  ClickEntry(list(Side::Installed), 0);
  tests::ScriptAnswer(host::Answer::No);
  PressKey(list(Side::Installed), Qt::Key_Delete);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].title, "DELETE Installed Car????");
  EXPECT_EQ(Entries(list(Side::Installed)).size(), 20) << "answered No";
}

TEST_F(LoadedWindow, EveryControlHasAnAccessibleName) {
  // Direct children only, because the lists bring inner widgets such as viewports and scroll bars
  // that are not controls of the window.
  for (QWidget* control : view_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
  }
  EXPECT_EQ(Child<QPushButton>(*view_, "AddCarButton")->accessibleName(), "Move to Cars Installed");
  EXPECT_EQ(Child<QPushButton>(*view_, "RemoveCarButton")->accessibleName(),
            "Move to Cars Available");
  // The button's caption ends in a blank, which the accessible name leaves out.
  EXPECT_EQ(Child<QPushButton>(*view_, "ExportButton")->accessibleName(),
            "Export Cars to Carmageddon");
}

// Assistive technology hears the counts and the status, not only what the
// labels are, and hears them change.
TEST_F(LoadedWindow, TheCountsAndTheStatusReachAssistiveTechnology) {
  // Asks the accessibility interface for the name, as a screen reader would, instead of reading
  // the widget's property. The substitute text for a missing interface turns a null pointer into a
  // plain failed comparison.
  const auto spoken = [&](const char* name) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Child<QLabel>(*view_, name));
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
  };
  EXPECT_EQ(spoken("CarsInstNo"), "Number of cars installed: 20");
  EXPECT_EQ(spoken("CarsAvailNo"), "Number of cars available: 3");
  EXPECT_EQ(spoken("StatusBar"), "Status: Cars loaded and parsed");

  ClickEntry(list(Side::Installed), 0);
  Child<QPushButton>(*view_, "RemoveCarButton")->click();
  EXPECT_EQ(spoken("CarsInstNo"), "Number of cars installed: 19");
  EXPECT_EQ(spoken("CarsAvailNo"), "Number of cars available: 4");
  Probe(*view_).SetStatus(QStringLiteral("Backed up AVAILABLE.TXT"));
  EXPECT_EQ(spoken("StatusBar"), "Status: Backed up AVAILABLE.TXT");
}

// ---- the unfinished buttons ----------------------------------------------------

class NotImplemented : public LoadedWindow, public ::testing::WithParamInterface<const char*> {};

// Takes a snapshot of selections, boxes, status and files before the press and compares each one
// afterwards, so a button that starts to do part of its work fails here even if it still shows the
// message.
TEST_P(NotImplemented, AnswersNotImplementedAndChangesNothing) {
  ClickEntry(list(Side::Installed), 4);
  ClickEntry(list(Side::Available), 1);
  const QStringList shown = DetailTexts(*view_);
  const auto files = game_.snapshot();
  const QString status = Probe(*view_).Status();

  Child<QPushButton>(*view_, GetParam())->click();

  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "Not implemented");
  EXPECT_EQ(messages()[0].title, "VELK");
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 4);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 1);
  EXPECT_EQ(Probe(*view_).InstalledCount(), 20);
  EXPECT_EQ(Probe(*view_).AvailableCount(), 3);
  EXPECT_EQ(Entries(list(Side::Installed)).size(), 20);
  EXPECT_EQ(Entries(list(Side::Available)).size(), 3);
  EXPECT_EQ(DetailTexts(*view_), shown);
  EXPECT_EQ(Probe(*view_).Status(), status);
  EXPECT_EQ(game_.snapshot(), files);
  EXPECT_EQ(tests::EndCount(), 0);
}

// Eight buttons that would move an entry within its list, the two Duplicate buttons and Restore
// Previous Data. A button that gains a real function has to leave this list.
INSTANTIATE_TEST_SUITE_P(ElevenButtons, NotImplemented,
                         ::testing::Values("InstToTopBut", "InstUpBut", "InstDownBut",
                                           "InstEndbut", "AvailTopBut", "AvailUpbut",
                                           "AvailDownBut", "AvailEndBut", "DupAdd",
                                           "DupRemove", "ResetButton"));

// ---- ending the program ----------------------------------------------------------

TEST_F(LoadedWindow, ExitEndsAtOnceAskingNothingAndClosesAbout) {
  view_->show();
  // Makes a change that is not yet on disk. Exit must still ask nothing, and the snapshot
  // comparison at the end shows that the change is dropped, not written.
  ASSERT_TRUE(Probe(*view_).game().RemoveCar(Side::Installed, 0));
  const auto files = game_.snapshot();
  Child<QPushButton>(*view_, "AboutButton")->click();
  // A QPointer becomes null when its object is deleted, so the check after Exit can accept either
  // a hidden About window or a deleted one without touching freed memory.
  QPointer<app::AboutForm> about = Probe(*view_).About();
  ASSERT_TRUE(about && about->isVisible());

  Child<QPushButton>(*view_, "QuitButton")->click();
  EXPECT_EQ(tests::EndCount(), 1);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(view_->isVisible());
  EXPECT_TRUE(!about || !about->isVisible());
  EXPECT_EQ(game_.snapshot(), files);
}

TEST_F(LoadedWindow, CtrlQEndsTheProgramAsExitDoes) {
  view_->show();
  view_->activateWindow();
  // Qt delivers a window shortcut only while its window is active, so the key press has to wait
  // for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  ASSERT_TRUE(Probe(*view_).game().RemoveCar(Side::Installed, 0));
  const auto files = game_.snapshot();
  // From the list that has the focus, as a player presses it.
  QTest::keyClick(&list(Side::Installed), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(tests::EndCount(), 1);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(view_->isVisible());
  EXPECT_EQ(game_.snapshot(), files);
}

TEST_F(LoadedWindow, ClosingTheWindowFromItsFrameEndsTheProgramToo) {
  view_->show();
  Child<QPushButton>(*view_, "AboutButton")->click();
  QPointer<app::AboutForm> about = Probe(*view_).About();
  ASSERT_TRUE(about);
  view_->close();
  EXPECT_EQ(tests::EndCount(), 1);
  EXPECT_TRUE(messages().empty());
  // Lets pending events run before the pointer is checked, as a deletion may be queued. Unlike the
  // Exit test, this one requires the About window to be deleted, not just hidden.
  ProcessEvents();
  EXPECT_TRUE(about.isNull());
}

TEST_F(LoadedWindow, FileErrorIsReportedAndTheWindowGoesOn) {
  view_->show();
  // The three parts are operation, path and reason, and the message joins them in that order.
  // Reporting does not end the program: the end count stays 0 and the window stays open.
  Probe(*view_).ReportFileError(host::FileError{QStringLiteral("write"), QStringLiteral("/x/data/OPPONENT.TXT"),
                                         QStringLiteral("No space left on device")});
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "Could not write /x/data/OPPONENT.TXT: No space left on device");
  EXPECT_EQ(messages()[0].title, "VELK");
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_EQ(tests::EndCount(), 0);
  EXPECT_TRUE(view_->isVisible());
}

// ---- focus ------------------------------------------------------------------------

TEST_F(LoadedWindow, TabWalksTheControlsInOrderStartingInTheInstalledList) {
  // The 29 controls that take focus, then the first one again to show that Tab wraps around. The
  // order does not follow the layout: InstEndbut, for example, comes directly after InstToTopBut.
  const char* const order[] = {
      "CarsInstalled",    "CarsAvailable",      "AddCarButton", "RemoveCarButton",
      "ExportButton",     "QuitButton",         "ResetButton",  "ImportButton",
      "ImportC2CFileBut", "AboutButton",        "CarNameBox",   "DriverNameBox",
      "SDriverBox",       "FileNameBox",        "StrengthBox",  "CostToBuyBox",
      "NetAvailabilityBox", "DupAdd",           "DupRemove",    "InstToTopBut",
      "InstEndbut",       "AvailUpbut",         "AvailDownBut", "AvailTopBut",
      "InstUpBut",        "InstDownBut",        "AvailEndBut",  "InstDelBut",
      "AvailDelBut",      "CarsInstalled"};
  view_->show();
  view_->activateWindow();
  // The application has no focus widget while none of its windows is active, and the loop reads
  // the focus from the application.
  QApplication::setActiveWindow(view_.get());
  ProcessEvents();
  ASSERT_TRUE(QApplication::focusWidget());
  for (const char* name : order) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    // Stops at the first wrong control, since each later name would be off as well and would hide
    // where the order broke.
    ASSERT_EQ(focus->objectName().toStdString(), name);
    PressKey(*focus, Qt::Key_Tab);
  }
  // Tabbing through the list runs no click and selects nothing.
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), -1);
  EXPECT_EQ(DetailTexts(*view_), QStringList(7, QString()));
}

}  // namespace
}  // namespace velk::tests
