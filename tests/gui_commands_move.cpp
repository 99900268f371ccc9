// Moving cars between the lists with the two arrow buttons.
#include "tests/gui_commands_fixtures.h"

namespace velk::tests {
namespace {

using app::Side;

// Drives the two arrow buttons on a window started from list files, and checks both lists, their
// stores, the labels and the game folder after each press. A button acts on the entry selected in
// its source list, so a test clicks an entry first and then presses. The moved car goes to the
// last slot of the other store, and the cars behind it in the source close up by one. Files are
// compared by snapshot, because a move changes the window and leaves the disk alone until an
// export.
class Move : public CommandTest {};

TEST_F(Move, NothingSelectedDoesNothingAndShowsNothing) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);
  press("AddCarButton");
  press("RemoveCarButton");
  EXPECT_TRUE(messages().empty());
  ExpectSameWindow(Capture(*view_), before);
  EXPECT_EQ(game_.snapshot(), files);
}

// One move from a fresh window: which list, which entry, and what both lists
// show afterwards.
struct MoveCase {
  const char* label;
  std::vector<std::string> installed, available;  // the files' cars
  const char* button;
  Side from;
  int row;
  QStringList wantInstalled, wantAvailable;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its label
// and not by a dump of the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class MoveOne : public CommandTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveOne, CopiesAllFieldsToTheEndAndKeepsListsAligned) {
  const MoveCase& c = GetParam();
  startWith(GameStyleList(c.installed), GameStyleList(c.available));
  const auto files = game_.snapshot();
  const Side to = c.from == Side::Installed ? Side::Available : Side::Installed;
  // The record is taken before the press: afterwards this slot holds the next car or none at all.
  const CarRecord moved = Probe(*view_).Store(c.from).slot(c.row).ToRecord();

  // A selection in the target list stays as it is.
  const bool targetHasCars = Probe(*view_).Store(to).count() > 0;
  // The target is clicked before the source, because the detail boxes follow the last click and
  // have to show the car that is about to move. An empty target has no entry 0 to click, so its
  // selection is expected to stay at -1.
  if (targetHasCars) ClickEntry(list(to), 0);
  ClickEntry(list(c.from), c.row);
  const QStringList details = DetailTexts(*view_);
  Probe(*view_).SetStatus(QStringLiteral("before the move"));

  press(c.button);

  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Entries(list(Side::Installed)), c.wantInstalled);
  EXPECT_EQ(Entries(list(Side::Available)), c.wantAvailable);
  ExpectAligned(*view_);
  const CarStore& target = Probe(*view_).Store(to);
  EXPECT_TRUE(target.slot(target.count() - 1) == moved) << "every field goes with the car";
  EXPECT_EQ(Probe(*view_).SelectedIndex(c.from), -1);
  EXPECT_EQ(Probe(*view_).SelectedIndex(to), targetHasCars ? 0 : -1);
  EXPECT_EQ(DetailTexts(*view_), details) << "the boxes still show the moved car";
  EXPECT_EQ(Probe(*view_).Status(), "before the move");
  EXPECT_EQ(game_.snapshot(), files) << "a move writes nothing";

  // The same button again: nothing is selected in the source any more.
  const WindowState after = Capture(*view_);
  press(c.button);
  EXPECT_TRUE(messages().empty());
  ExpectSameWindow(Capture(*view_), after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveOne,
    ::testing::Values(
        MoveCase{"OnlyAvailableCarToInstalled", {kFieldsA, kFieldsB}, {kFieldsC},
                 "AddCarButton", Side::Available, 0, {kNameA, kNameB, kNameC}, {}},
        MoveCase{"OnlyInstalledCarToEmptyAvailable", {kFieldsD}, {}, "RemoveCarButton",
                 Side::Installed, 0, {}, {kNameD}},
        MoveCase{"FirstOfThreeInstalled", {kFieldsA, kFieldsB, kFieldsC}, {kFieldsD},
                 "RemoveCarButton", Side::Installed, 0, {kNameB, kNameC}, {kNameD, kNameA}},
        MoveCase{"FirstOfThreeAvailable", {kFieldsD}, {kFieldsA, kFieldsB, kFieldsC},
                 "AddCarButton", Side::Available, 0, {kNameD, kNameA}, {kNameB, kNameC}},
        MoveCase{"LastOfThreeAvailable", {kFieldsD}, {kFieldsA, kFieldsB, kFieldsC},
                 "AddCarButton", Side::Available, 2, {kNameD, kNameC}, {kNameA, kNameB}},
        MoveCase{"NameAlreadyInTargetGivesTwoEntries", {kFieldsA, kFieldsB}, {kFieldsA},
                 "AddCarButton", Side::Available, 0, {kNameA, kNameB, kNameA}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Move, ThereAndBackLandsAtTheEnd) {
  startWith(GameStyleList({kFieldsD}), GameStyleList({kFieldsA, kFieldsB, kFieldsC}));
  // Available is A, B, C. Moving entry 0 gives Installed D, A and Available B, C; A then stands at
  // entry 1 of Installed, and sending it back appends it, giving B, C, A rather than its old first
  // place.
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  EXPECT_EQ(Entries(list(Side::Installed)), QStringList({kNameD}));
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameB, kNameC, kNameA}));
  ExpectAligned(*view_);

  // Slot k shows its own car after the moves: clicking entry 2 shows A.
  ClickEntry(list(Side::Available), 2);
  EXPECT_EQ(DetailTexts(*view_).first(), kNameA);
  EXPECT_EQ(DetailTexts(*view_)[1], "Anna Axe");
}

// A target that holds as many cars as a store has slots takes no more.
class MoveIntoFull : public CommandTest, public ::testing::WithParamInterface<Side> {};

TEST_P(MoveIntoFull, ChangesNothingAndSaysTheListIsFull) {
  const Side to = GetParam();
  const Side from = to == Side::Installed ? Side::Available : Side::Installed;
  const std::string full = ListFileBytes(MakeCars("Full", CarStore::kCapacity));
  const std::string one = GameStyleList({kFieldsA});
  startWith(to == Side::Installed ? full : one, to == Side::Installed ? one : full);
  // This proves that the file filled every slot. With even one car fewer loaded, the move would
  // succeed and the test would say nothing about a full list.
  ASSERT_EQ(Probe(*view_).Store(to).count(), CarStore::kCapacity);

  ClickEntry(list(from), 0);
  // Captured after the click, so the comparison at the end also shows that the refused car is
  // still selected in its own list and still in the detail boxes.
  const WindowState before = Capture(*view_);
  press(to == Side::Installed ? "AddCarButton" : "RemoveCarButton");

  const QString caption = to == Side::Installed ? "Cars Installed" : "Cars Available";
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, caption + " is full: it holds 4097 cars, so no car can be moved into it.",
                kVelk, 0);
  ExpectSameWindow(Capture(*view_), before);
}

INSTANTIATE_TEST_SUITE_P(Sides, MoveIntoFull,
                         ::testing::Values(Side::Installed, Side::Available),
                         [](const auto& info) {
                           // The suffix becomes part of the test's name, so it has to be unique
                           // within the suite.
                           return info.param == Side::Installed ? "Installed" : "Available";
                         });

}  // namespace
}  // namespace velk::tests
