// Deleting cars from either list, with the update of the tool's own list
// file when a car leaves "Cars Available".
#include "tests/gui_commands_fixtures.h"

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::ScriptAnswer;

// Both strings are compared in full with the first box that InstDelBut shows, so a change of
// wording in the program has to be matched here.
const QString kInstalledWarning = QStringLiteral(
    "Are you *SURE* you wish to delete this car - it WILL be gone forever unless you have a "
    "backup!");
const QString kInstalledTitle = QStringLiteral("DELETE Installed Car????");

// Adds nothing to CommandTest and only gives these tests their own suite name. They share one
// path: AvailDelBut takes the selected car out of the list in memory, and the answer to the
// question decides whether the file follows.
class DeleteAvailable : public CommandTest {};

TEST_F(DeleteAvailable, NothingSelectedSaysSoAndAsksNothing) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsB, kFieldsC}));
  const auto files = game_.snapshot();
  // Window and files are both captured before the press, so a press that only shows a message must
  // leave the two equal.
  const WindowState before = Capture(*view_);
  press("AvailDelBut");
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kNoCarSelected, kVelk, 0);
  ExpectSameWindow(Capture(*view_), before);
  EXPECT_EQ(game_.snapshot(), files);
}

TEST_F(DeleteAvailable, MiddleOfThreeAnsweredYesRewritesTheFileAfterItsBackup) {
  const std::string original = GameStyleList({kFieldsA, kFieldsB, kFieldsC});
  startWith(GameStyleList({kFieldsD}), original);
  const std::string opponents = file("data/opponent.txt");
  // Rows count from 0, so row 1 is B, and A and C must close up around it.
  ClickEntry(list(Side::Available), 1);
  const QStringList details = DetailTexts(*view_);

  // The answer has to be scripted before the press, because the question is shown and answered
  // while press runs.
  ScriptAnswer(Answer::Yes);
  press("AvailDelBut");

  ASSERT_EQ(messages().size(), 1u) << "no closing message";
  expectMessage(0, kUpdateQuestion, kUpdateTitle, 20);
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameA, kNameC}));
  EXPECT_EQ(label("CarsAvailNo"), "2");
  EXPECT_EQ(label("CarsInstNo"), "1");
  ExpectAligned(*view_);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), -1);
  EXPECT_EQ(DetailTexts(*view_), details) << "the boxes keep the deleted car";
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");

  EXPECT_EQ(file("data/available.old"), original);
  EXPECT_EQ(file("data/available.txt"), kWrittenAAndC);
  EXPECT_EQ(file("data/opponent.txt"), opponents);
  // The whole folder is listed, so a leftover temporary file or an opponent.old would fail here:
  // this update backs up only the tool's own list.
  EXPECT_EQ(dataFiles(), QStringList({"available.old", "available.txt", "opponent.txt"}));

  // Nothing is selected after the deletion, so a second press answers at
  // once and asks nothing.
  tests::ClearMessages();
  press("AvailDelBut");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, kNoCarSelected);
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameA, kNameC}));

  // Entry k still shows slot k: the second entry is C.
  ClickEntry(list(Side::Available), 1);
  EXPECT_EQ(DetailTexts(*view_)[1], "Cy Crank");
}

// Deleting the last car leaves no list to write, so the file itself goes once its content is in
// available.old.
TEST_F(DeleteAvailable, OnlyCarAnsweredYesRemovesTheFile) {
  const std::string original = GameStyleList({kFieldsB});
  startWith(GameStyleList({kFieldsD}), original);
  // The earlier backup differs from the list, so finding the list's text in available.old
  // afterwards proves that the backup was replaced.
  game_.dir().write(QStringLiteral("data/available.old"), "an earlier backup\r\n");
  ClickEntry(list(Side::Available), 0);

  ScriptAnswer(Answer::Yes);
  press("AvailDelBut");

  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kUpdateQuestion, kUpdateTitle, 20);
  EXPECT_TRUE(Entries(list(Side::Available)).isEmpty());
  EXPECT_EQ(label("CarsAvailNo"), "0");
  ExpectAligned(*view_);
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  EXPECT_EQ(file("data/available.old"), original);
  EXPECT_FALSE(exists("data/available.txt"));
  EXPECT_EQ(dataFiles(), QStringList({"available.old", "opponent.txt"}));
}

// The answer decides only about the file. With No the car still leaves the list, and a second box
// follows the question.
TEST_F(DeleteAvailable, AnsweredNoRemovesTheCarInMemoryOnly) {
  startWith(GameStyleList({kFieldsD}), GameStyleList({kFieldsA, kFieldsB, kFieldsC}));
  const auto files = game_.snapshot();
  ClickEntry(list(Side::Available), 0);
  const QStringList details = DetailTexts(*view_);

  ScriptAnswer(Answer::No);
  press("AvailDelBut");

  ASSERT_EQ(messages().size(), 2u);
  expectMessage(0, kUpdateQuestion, kUpdateTitle, 20);
  expectMessage(1, kNotUpdatedNote, kVelk, 0);
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameB, kNameC}));
  EXPECT_EQ(label("CarsAvailNo"), "2");
  ExpectAligned(*view_);
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), -1);
  EXPECT_EQ(DetailTexts(*view_), details);
  // The status still shows the text from loading, so not even the backup step was begun.
  EXPECT_EQ(Probe(*view_).Status(), "Cars loaded and parsed");
  EXPECT_EQ(game_.snapshot(), files);
}

// The warning comes first, whatever is selected; only Yes goes on.
struct InstalledCase {
  // Also becomes the test's name through the lambda at the end of the instantiation, so it must be
  // unique and hold only characters that GoogleTest accepts in names.
  const char* label;
  int row;  // -1: nothing selected
  Answer answer;
  QStringList wantMessages;  // after the warning
  QStringList wantInstalled;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InstalledCase. Without it, a failure would print the struct's raw bytes.
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.label; }

class DeleteInstalled : public CommandTest,
                        public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(DeleteInstalled, WarnsFirstThenRemovesInMemoryOnly) {
  const InstalledCase& c = GetParam();
  startWith(GameStyleList({kFieldsA, kFieldsB, kFieldsC}), GameStyleList({kFieldsD}));
  const auto files = game_.snapshot();
  // Row -1 skips the click, which leaves the list without a selection.
  if (c.row >= 0) ClickEntry(list(Side::Installed), c.row);
  const QStringList details = DetailTexts(*view_);

  ScriptAnswer(c.answer);
  press("InstDelBut");

  // The warning counts as one. With nothing selected and Yes, the total is 1 + 1 = 2; in the other
  // cases it is 1.
  ASSERT_EQ(messages().size(), 1u + c.wantMessages.size());
  expectMessage(0, kInstalledWarning, kInstalledTitle, 276);
  for (int n = 0; n < c.wantMessages.size(); ++n) {
    expectMessage(1 + n, c.wantMessages[n], kVelk, 0);
  }
  EXPECT_EQ(Entries(list(Side::Installed)), c.wantInstalled);
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameD}));
  ExpectAligned(*view_);
  EXPECT_EQ(DetailTexts(*view_), details);
  EXPECT_EQ(Probe(*view_).Status(), "Cars loaded and parsed");
  EXPECT_EQ(game_.snapshot(), files) << "deleting an installed car writes nothing";
}

// The cases pair selection with answer: No keeps all three cars with or without a selection, and
// Yes removes one only when a row is selected. Rows 0 and 2 cover both ends of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteInstalled,
    ::testing::Values(
        InstalledCase{"NothingSelectedAnsweredNo", -1, Answer::No, {},
                      {kNameA, kNameB, kNameC}},
        InstalledCase{"SelectedAnsweredNo", 1, Answer::No, {}, {kNameA, kNameB, kNameC}},
        InstalledCase{"NothingSelectedAnsweredYes", -1, Answer::Yes, {kNoCarSelected},
                      {kNameA, kNameB, kNameC}},
        InstalledCase{"FirstAnsweredYes", 0, Answer::Yes, {}, {kNameB, kNameC}},
        InstalledCase{"LastAnsweredYes", 2, Answer::Yes, {}, {kNameA, kNameB}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CommandTest, DeletedInstalledCarIsGoneFromTheNextExport) {
  startWith(GameStyleList({kFieldsA, kFieldsB, kFieldsC}), GameStyleList({kFieldsD}));
  ClickEntry(list(Side::Installed), 1);
  ScriptAnswer(Answer::Yes);
  press("InstDelBut");
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), -1);
  // Right after, the warning is asked again before "No car selected".
  ScriptAnswer(Answer::Yes);
  press("InstDelBut");
  // Messages are not cleared between the presses: one warning from the first, then a warning and
  // the refusal from the second, make three.
  ASSERT_EQ(messages().size(), 3u);
  EXPECT_EQ(messages()[1].text, kInstalledWarning);
  EXPECT_EQ(messages()[2].text, kNoCarSelected);

  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  // The deletion itself wrote nothing, so Export is what carries it to the game's file, with A and
  // C in their old order.
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA, kFieldsC}));
}

}  // namespace
}  // namespace velk::tests
