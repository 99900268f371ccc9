// Where the player meets a car the game could not race: the warning mark
// beside its name once the window is on screen, its tooltip and accessible
// name, the status line when it moves into Cars Installed, and the Export
// box, which names it with the game's archive still in the way.
#include "game/Pack.h"
#include "tests/gui_commands_fixtures.h"
#include "tests/support_gamedir.h"

#include <gmock/gmock.h>

#include <QIcon>

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::ScriptAnswer;

// A car whose FileName echo.txt has no folder and no pack.
const std::string kFieldsE =
    "Ed Echo\r\nEcho\r\nEcho Eagle\r\n2\r\n9000\r\nall\r\necho.txt\r\nl8e\r\nl9e\r\nl10e\r\nl11e\r\n";
const QString kNameE = QStringLiteral("Echo Eagle");
const QString kEchoMissing =
    QStringLiteral("its folder data/cars/echo/ (or its pack data/cars/echo.TWT) is missing");

class RaceMarks : public CommandTest {
 protected:
  QModelIndex entry(Side side, int row) { return list(side).model()->index(row, 0); }
  bool marked(Side side, int row) {
    return !entry(side, row).data(Qt::DecorationRole).value<QIcon>().isNull();
  }
  // Shows the window and lets its first paint and what follows it run.
  void showWindow() {
    view_->show();
    for (int i = 0; i < 3; ++i) ProcessEvents();
  }
};

TEST_F(RaceMarks, ACarWithoutFilesIsMarkedOnceTheWindowIsOnScreen) {
  startWith(WrittenList({kFieldsA, kFieldsC}), WrittenList({kFieldsB, kFieldsE}));
  // Start-up does not wait for the marks: they come after the first paint.
  EXPECT_FALSE(Probe(*view_).MarksLooked(Side::Available));
  EXPECT_FALSE(marked(Side::Available, 1));
  showWindow();
  EXPECT_TRUE(Probe(*view_).MarksLooked(Side::Installed));
  EXPECT_TRUE(Probe(*view_).MarksLooked(Side::Available));

  EXPECT_TRUE(marked(Side::Available, 1));
  const QModelIndex e = entry(Side::Available, 1);
  const QString tip = QStringLiteral("The game cannot race this car: ") + kEchoMissing + '.';
  // The tooltip: the name, and under it what is missing (a line of its own).
  EXPECT_EQ(e.data(Qt::ToolTipRole).toString(), kNameE + QStringLiteral("<br>") + tip);
  EXPECT_EQ(e.data(Qt::AccessibleDescriptionRole).toString(), tip);
  EXPECT_EQ(e.data(Qt::AccessibleTextRole).toString(),
            kNameE + QStringLiteral(" (the game cannot race it: ") + kEchoMissing + ')');
  // The name stays as it is.
  EXPECT_EQ(e.data(Qt::DisplayRole).toString(), kNameE);
  // Cars with their files carry nothing of it.
  for (const auto& [side, row] : {std::pair{Side::Installed, 0}, {Side::Installed, 1},
                                  {Side::Available, 0}}) {
    EXPECT_FALSE(marked(side, row)) << row;
    EXPECT_FALSE(entry(side, row).data(Qt::ToolTipRole).toString().contains("cannot race"));
    EXPECT_FALSE(entry(side, row).data(Qt::AccessibleTextRole).isValid());
    EXPECT_FALSE(entry(side, row).data(Qt::AccessibleDescriptionRole).isValid());
  }
}

TEST_F(RaceMarks, MovingItIntoCarsInstalledSaysWhatIsMissingAndTheMarkGoesWithIt) {
  startWith(WrittenList({kFieldsA}), WrittenList({kFieldsE, kFieldsB}));
  showWindow();
  const QString status = Probe(*view_).Status();

  // A car the game races: the status line is left alone.
  ClickEntry(list(Side::Available), 1);
  press("AddCarButton");
  EXPECT_EQ(Probe(*view_).Status(), status);
  EXPECT_FALSE(marked(Side::Installed, 1));
  EXPECT_TRUE(marked(Side::Available, 0));

  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  EXPECT_EQ(Probe(*view_).Status(), QStringLiteral("\"Echo Eagle\" cannot race: ") + kEchoMissing);
  EXPECT_TRUE(marked(Side::Installed, 2));
  EXPECT_FALSE(marked(Side::Installed, 0));
  EXPECT_FALSE(marked(Side::Installed, 1));
  EXPECT_EQ(list(Side::Available).model()->rowCount(), 0);

  // Moved back out: nothing is said, the mark goes with it.
  ClickEntry(list(Side::Installed), 2);
  press("RemoveCarButton");
  EXPECT_TRUE(marked(Side::Available, 0));
  EXPECT_TRUE(messages().empty());
}

TEST_F(RaceMarks, TheExportBoxNamesItAndTheMarkGoesOnceItsFilesAreThere) {
  startWith(WrittenList({kFieldsA}), WrittenList({kFieldsE}));
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  // Even before the window was painted, the move looked.
  EXPECT_EQ(Probe(*view_).Status(), QStringLiteral("\"Echo Eagle\" cannot race: ") + kEchoMissing);
  const auto files = game_.snapshot();

  ScriptAnswer(Answer::No);
  press("ExportButton");
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, messages()[0].text, kExportTitle, 308);
  EXPECT_THAT(messages()[0].text.toStdString(),
              ::testing::HasSubstr("\u2022 car \"Echo Eagle\": neither its folder data/cars/echo/ "
                                   "nor its pack data/cars/echo.TWT is there: a race with the car "
                                   "stops the game"));
  EXPECT_EQ(game_.snapshot(), files) << "No writes nothing";

  EXPECT_TRUE(marked(Side::Installed, 1));
  // The player copies the car's folder in: Export asks only its question.
  GiveCarsTheirFiles(game_.dir().root(), {"echo.txt"});
  tests::ClearMessages();
  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  // (Cars Available is empty now: its file goes, with no closing box.)
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kExportQuestion, kExportTitle, 276);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA, kFieldsE}));
  EXPECT_FALSE(marked(Side::Installed, 1));
}

TEST_F(RaceMarks, TheExportBoxSaysTheGameIgnoresTheListWhileTheArchiveHoldsOne) {
  game_.dir().write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsA}));
  game_.dir().write(QStringLiteral("data/available.txt"), WrittenList({kFieldsB}));
  game_.dir().write(QStringLiteral("DATA.TWT"),
                    PackBytes({{"OPPONENT.TXT", WrittenList({kFieldsC})}, {"INTRO.TXT", "x"}}));
  ScriptAnswer(Answer::No);  // the archive stays where it is
  bool started = false;
  view_ = start(game_.exe(), &started);
  ASSERT_TRUE(started);
  tests::ClearMessages();

  ScriptAnswer(Answer::No);
  press("ExportButton");
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, messages()[0].text, kExportTitle, 308);
  EXPECT_THAT(messages()[0].text.toStdString(),
              ::testing::HasSubstr("\u2022 the game reads DATA.TWT's copy of OPPONENT.TXT and "
                                   "ignores data/opponent.txt"));
}

}  // namespace
}  // namespace velk::tests
