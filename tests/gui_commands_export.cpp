// Export: both lists written back with their backups.
#include "tests/gui_commands_fixtures.h"

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::ScriptAnswer;

class Export : public CommandTest {
 protected:
  // Answers Yes and exports.
  void exportYes() {
    ScriptAnswer(Answer::Yes);
    press("ExportButton");
  }
};

TEST_F(Export, AnsweredNoTouchesNothing) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsB}));
  ClickEntry(list(Side::Installed), 0);
  press("RemoveCarButton");  // a change in memory that must not reach a file
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);

  ScriptAnswer(Answer::No);
  press("ExportButton");

  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kExportQuestion, kExportTitle, 276);
  EXPECT_EQ(game_.snapshot(), files);
  ExpectSameWindow(Capture(*view_), before);
}

// Another program (velk-cli, an editor) changed a list while the window was
// open: Export asks whether to replace it; No replaces nothing and the lists
// stay as shown (tests/gui_two_programs.cpp has the rest).
TEST_F(Export, AListChangedByAnotherProgramIsNeverOverwritten) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  ClickEntry(list(Side::Installed), 0);
  press("RemoveCarButton");
  game_.dir().write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsD}));
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);

  // Their list starts with another car than the one Export would write.
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Cancel);
  press("ExportButton");
  ASSERT_EQ(messages().size(), 3u);
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("new games will start with")))
      << messages()[0].text.toStdString();
  const QString text = messages()[2].text;
  EXPECT_TRUE(text.startsWith("Another program changed this list since VELK read or wrote it:"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(game_.dir().path(QStringLiteral("data/opponent.txt"))));
  EXPECT_EQ(messages()[2].style, int(host::MessageStyle::ReplaceCancel));
  EXPECT_EQ(game_.snapshot(), files) << "their list and every other file stay";
  ExpectSameWindow(Capture(*view_), before);
}

// The history of the lists cannot be written once it holds their first
// versions (its manifest cannot be replaced): Export writes both lists as
// ever, and the status line says why the lists were not kept.
TEST_F(Export, AHistoryThatCannotBeWrittenIsToldOnTheStatusLineAndExportGoesOn) {
  const std::string opponents = GameStyleList({kFieldsA, kFieldsB});
  startWith(opponents, GameStyleList({kFieldsC}));
  exportYes();
  // The second car: the first stays first, and no box asks about it.
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  tests::InjectFault(tests::FileOp::Commit, QStringLiteral("manifest.json"),
                     QStringLiteral("Read-only file system"));
  exportYes();
  tests::ClearFaults();

  ASSERT_EQ(messages().size(), 4u);
  expectMessage(3, kExportDone, kVelk, 0);
  const QString status = Probe(*view_).Status();
  EXPECT_TRUE(status.startsWith("The lists were not kept in the history: Could not replace "))
      << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("manifest.json: Read-only file system")));
  EXPECT_EQ(file("data/opponent.old"), WrittenList({kFieldsA, kFieldsB}));
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
}

// While the history holds no first version of the lists, a write that
// cannot keep them asks first: No writes nothing and puts the status line
// back, Yes writes without the history.
class HistoryRefused : public Export, public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryRefused, ExportAsksWhetherToWriteWithoutTheHistory) {
  const bool writeAnyway = GetParam();
  const std::string opponents = GameStyleList({kFieldsA, kFieldsB});
  startWith(opponents, GameStyleList({kFieldsC}));
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  const QString statusBefore = Probe(*view_).Status();
  const auto files = game_.snapshot();
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  TempDir elsewhere;
  elsewhere.write(QStringLiteral("not-a-folder"), "");
  qputenv("XDG_DATA_HOME", elsewhere.path(QStringLiteral("not-a-folder")).toLocal8Bit());
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(writeAnyway ? Answer::Yes : Answer::No);
  press("ExportButton");
  qputenv("XDG_DATA_HOME", dataHome);

  ASSERT_GE(messages().size(), 2u);
  EXPECT_EQ(messages()[1].title, QStringLiteral("History not kept"));
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::YesNoWarningDefaultNo));
  EXPECT_TRUE(messages()[1].text.contains(QStringLiteral("not-a-folder")))
      << messages()[1].text.toStdString();
  if (writeAnyway) {
    ASSERT_EQ(messages().size(), 3u);
    expectMessage(2, kExportDone, kVelk, 0);
    EXPECT_EQ(file("data/opponent.old"), opponents);
    EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
  } else {
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(game_.snapshot(), files);
    EXPECT_EQ(Probe(*view_).Status(), statusBefore);
  }
  EXPECT_EQ(tests::UnansweredQuestions(), 0);
}

INSTANTIATE_TEST_SUITE_P(YesOrNo, HistoryRefused, ::testing::Values(true, false),
                         [](const auto& info) {
                           return info.param ? std::string("WrittenAnyway")
                                             : std::string("NothingWritten");
                         });

TEST_F(Export, BothListsAreBackedUpAndWrittenInListOrder) {
  const std::string opponents = GameStyleList({kFieldsA, kFieldsB, kFieldsC});
  const std::string available = GameStyleList({kFieldsD});
  startWith(opponents, available);
  // B goes to the end of "Cars Available"; C is selected and shown.
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  ClickEntry(list(Side::Installed), 1);
  const WindowState before = Capture(*view_);

  exportYes();

  ASSERT_EQ(messages().size(), 2u);
  expectMessage(0, kExportQuestion, kExportTitle, 276);
  expectMessage(1, kExportDone, kVelk, 0);
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  EXPECT_EQ(file("data/opponent.old"), opponents);
  EXPECT_EQ(file("data/available.old"), available);
  EXPECT_EQ(file("data/opponent.txt"), kWrittenAAndC);
  EXPECT_EQ(file("data/available.txt"),
            "2\r\n"
            "// OPPONENT  0\r\n"
            "Di Dent\r\nDent\r\nDelta Dozer\r\n4\r\n45000\r\nnever\r\ndelta.txt\r\nl8d\r\nl9d\r\n"
            "l10d\r\nl11d\r\n"
            " \r\n \r\n"
            "// OPPONENT  1\r\n"
            "Bo Bolt\r\nBolt\r\nBeta \xE9" "clair\r\n5\r\n30000\r\neagle\r\nbeta.txt\r\nl8b\r\n"
            "l9b\r\nl10b\r\nl11b\r\n"
            " \r\n \r\n"
            "END\r\n");
  EXPECT_EQ(dataFiles(),
            QStringList({"available.old", "available.txt", "opponent.old", "opponent.txt"}));

  // Export changes nothing in memory but the status line.
  WindowState want = before;
  want.status = "Backed up AVAILABLE.TXT";
  ExpectSameWindow(Capture(*view_), want);
}

TEST_F(Export, EmptyInstalledListWritesTheCountLineAndEnd) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsB}));
  ClickEntry(list(Side::Installed), 0);
  press("RemoveCarButton");

  exportYes();

  EXPECT_EQ(file("data/opponent.txt"), "0\r\nEND\r\n");
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsB, kFieldsA}));
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].text, kExportDone);
}

TEST_F(Export, EmptyAvailableListIsBackedUpThenDeletedWithoutClosingMessage) {
  const std::string available = GameStyleList({kFieldsB});
  startWith(GameStyleList({kFieldsA}), available);
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");

  exportYes();

  ASSERT_EQ(messages().size(), 1u) << "no closing message";
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA, kFieldsB}));
  EXPECT_EQ(file("data/available.old"), available);
  EXPECT_FALSE(exists("data/available.txt"));

  // A second Export meets no file to back up and none to delete: no
  // failure, and the earlier backup stays.
  tests::ClearMessages();
  exportYes();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(tests::EndCount(), 0);
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  EXPECT_EQ(file("data/available.old"), available);
  EXPECT_EQ(file("data/opponent.old"), WrittenList({kFieldsA, kFieldsB}));
  EXPECT_EQ(dataFiles(), QStringList({"available.old", "opponent.old", "opponent.txt"}));
}

TEST_F(Export, TwoInARowWriteTheSameFilesAndBackUpTheFirst) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  exportYes();
  const std::string firstOpponents = file("data/opponent.txt");
  const std::string firstAvailable = file("data/available.txt");
  EXPECT_EQ(firstOpponents, WrittenList({kFieldsA, kFieldsB}));
  EXPECT_EQ(firstAvailable, WrittenList({kFieldsC}));

  tests::ClearMessages();
  exportYes();
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].text, kExportDone);
  EXPECT_EQ(file("data/opponent.txt"), firstOpponents);
  EXPECT_EQ(file("data/available.txt"), firstAvailable);
  EXPECT_EQ(file("data/opponent.old"), firstOpponents);
  EXPECT_EQ(file("data/available.old"), firstAvailable);
}

TEST_F(Export, AfterADeletionRemovedTheAvailableFileTheEarlierBackupStays) {
  const std::string available = GameStyleList({kFieldsC});
  startWith(GameStyleList({kFieldsA, kFieldsB}), available);
  ClickEntry(list(Side::Available), 0);
  ScriptAnswer(Answer::Yes);
  press("AvailDelBut");
  ASSERT_FALSE(exists("data/available.txt"));
  ASSERT_EQ(file("data/available.old"), available);

  // A car goes to "Cars Available" again, so Export has a list to write
  // but no file to back up.
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  tests::ClearMessages();
  exportYes();

  ASSERT_EQ(messages().size(), 2u);
  expectMessage(1, kExportDone, kVelk, 0);
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  EXPECT_EQ(file("data/available.old"), available);
  // The list is created anew under the name it is written by.
  EXPECT_EQ(file("data/AVAILABLE.TXT"), WrittenList({kFieldsB}));
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
  EXPECT_EQ(dataFiles(),
            QStringList({"AVAILABLE.TXT", "available.old", "opponent.old", "opponent.txt"}));
}

TEST_F(Export, TheFilesKeepTheirNamesAsTheyStandOnDisk) {
  game_.dir().write(QStringLiteral("DATA/OPPONENT.TXT"), GameStyleList({kFieldsA}));
  game_.dir().write(QStringLiteral("DATA/Available.Txt"), GameStyleList({kFieldsB}));
  bool started = false;
  view_ = start(game_.exe(), &started);
  ASSERT_TRUE(started);
  ASSERT_EQ(Probe(*view_).InstalledCount(), 1);
  ASSERT_EQ(Probe(*view_).AvailableCount(), 1);

  exportYes();

  EXPECT_EQ(game_.dir().list(QStringLiteral("DATA")),
            QStringList({"Available.Txt", "OPPONENT.TXT", "available.old", "opponent.old"}));
  EXPECT_EQ(game_.dir().read(QStringLiteral("DATA/OPPONENT.TXT")), WrittenList({kFieldsA}));
  EXPECT_EQ(game_.dir().read(QStringLiteral("DATA/Available.Txt")), WrittenList({kFieldsB}));
  EXPECT_EQ(game_.dir().read(QStringLiteral("DATA/opponent.old")), GameStyleList({kFieldsA}));
}

}  // namespace
}  // namespace velk::tests
