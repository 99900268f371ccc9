// The saved games written by the session's commit of the lists: kept in
// step with the new places, backed up to SAVEDGAMES.OLD and kept in the
// history; planned again under the lock from the file as it stands then; a
// file VELK cannot follow and a save out of step never written; a failure
// anywhere leaves lists and saves as they were, and a write stopped between
// its renames is finished with the saves.
#include "session/Game.h"
#include "session/ListHistory.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"
#include "tests/support_saves.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace velk::tests {
namespace {

using Files = std::map<QString, std::string>;

// The numbered cars 0 to 19 without the car at place 5.
std::vector<int> Without5() {
  std::vector<int> numbers = Numbers(20);
  numbers.erase(numbers.begin() + 5);
  return numbers;
}

class SavesWriteTest : public ::testing::Test {
 protected:
  SavesWriteTest() : savedDataHome_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", dataHome_.root().chopped(1).toLocal8Bit());
    dir_.write(QStringLiteral("carma2.exe"), "MZ");
    dir_.write(QStringLiteral("data/opponent.txt"), list_);
    dir_.write(QStringLiteral("data/available.txt"), WrittenList({}));
  }
  ~SavesWriteTest() override {
    ClearFaults();
    qputenv("XDG_DATA_HOME", savedDataHome_);
  }

  // The session, started on the game as it is now.
  Game& start() {
    game_ = std::make_unique<Game>();
    EXPECT_TRUE(game_->SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
    EXPECT_FALSE(game_->FinishInterruptedWrites());
    EXPECT_FALSE(game_->LoadInstalled().report.error);
    EXPECT_FALSE(game_->LoadAvailable().report.error);
    return *game_;
  }
  void saves(const std::string& bytes, const char* name = "data/SAVEDGAMES.ARS") {
    dir_.write(QString::fromLatin1(name), bytes);
  }
  std::string read(const char* relative) const { return dir_.read(QString::fromLatin1(relative)); }
  HistoryLog log() const {
    HistoryLog log;
    EXPECT_FALSE(ListHistory(dir_.root()).Read(log));
    return log;
  }
  // The saves a group of the history kept.
  std::string kept(const HistoryGroup& group) const {
    host::FileText bytes;
    EXPECT_TRUE(group.saves.has_value());
    if (!group.saves) return "<none>";
    EXPECT_FALSE(ListHistory(dir_.root()).ReadSaves(*group.saves, bytes));
    return std::string(bytes.data(), bytes.size());
  }

  const std::string list_ = WrittenList(NumberedCars(Numbers(20)));
  // What deleting the car at place 5 does to the two saves.
  const std::string kitAfter_ = PatchedSave(KitSave(), {3, 6, 11}, 6);
  const std::string adaAfter_ = PatchedSave(AdaSave(), {0}, 0, "CAR0.TXT");
  QByteArray savedDataHome_;
  TempDir dataHome_;
  TempDir dir_;
  std::unique_ptr<Game> game_;
};

TEST_F(SavesWriteTest, KeptInStepTheyChangeWithTheListsAreBackedUpAndKeptInTheHistory) {
  saves(KitSave() + AdaSave());
  Game& game = start();
  game.RemoveCar(Side::Installed, 5);
  const SavesPlan asked = game.PlanSaves();
  ASSERT_TRUE(asked.rewrites());

  const ExportReport report = game.Export(SavesWrite::KeepInStep(asked));
  ASSERT_FALSE(report.failure) << report.failure->error.message().toStdString();
  EXPECT_TRUE(report.savesWritten);
  EXPECT_EQ(report.savesBackup, dir_.path(QStringLiteral("data/SAVEDGAMES.OLD")));
  ASSERT_TRUE(report.saves);
  EXPECT_EQ(report.saves->texts(), asked.texts());
  EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.ARS"), kitAfter_ + adaAfter_), "");
  EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.OLD"), KitSave() + AdaSave()), "");
  EXPECT_EQ(read("data/opponent.txt"), WrittenList(NumberedCars(Without5())));
  const HistoryLog history = log();
  ASSERT_EQ(history.groups.size(), 1u);
  EXPECT_EQ(SaveDifferences(kept(history.groups[0]), KitSave() + AdaSave()), "");
  EXPECT_EQ(history.FirstSaves(), &history.groups[0]);

  // A write that does not change the saves keeps none of them.
  game.MoveCar(Side::Installed, 18);
  ASSERT_FALSE(game.Export(SavesWrite::KeepInStep()).failure);
  EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.ARS"), kitAfter_ + adaAfter_), "");
  ASSERT_EQ(log().groups.size(), 2u);
  EXPECT_FALSE(log().groups[1].saves.has_value());
}

TEST_F(SavesWriteTest, LeftAsTheyAreOrOnlyTheAvailableListWrittenTheyAreNotTouched) {
  saves(KitSave() + AdaSave());
  Game& game = start();
  game.RemoveCar(Side::Installed, 5);
  const ExportReport left = game.Export(SavesWrite::Leave());
  ASSERT_FALSE(left.failure);
  EXPECT_FALSE(left.savesWritten);
  EXPECT_EQ(read("data/SAVEDGAMES.ARS"), KitSave() + AdaSave());
  EXPECT_FALSE(dir_.exists(QStringLiteral("data/SAVEDGAMES.OLD")));
  EXPECT_FALSE(log().groups.back().saves.has_value());

  // The Available list names no places.
  Game& again = start();
  again.MoveCar(Side::Installed, 0);
  again.RemoveCar(Side::Available, 0);
  ASSERT_FALSE(again.WriteLists(ListSet{false, true}, SavesWrite::KeepInStep()).failure);
  EXPECT_EQ(read("data/SAVEDGAMES.ARS"), KitSave() + AdaSave());
}

// The names are found in any letter case; a backup that is not there yet
// is "SAVEDGAMES.OLD".
TEST_F(SavesWriteTest, TheSavesAndTheirBackupAreWrittenUnderTheNamesFoundInAnyLetterCase) {
  saves(KitSave(), "data/savedgames.ars");
  saves("an older backup", "data/SavedGames.Old");
  Game& game = start();
  game.RemoveCar(Side::Installed, 5);
  ASSERT_FALSE(game.Export(SavesWrite::KeepInStep()).failure);
  EXPECT_EQ(SaveDifferences(read("data/savedgames.ars"), kitAfter_), "");
  EXPECT_EQ(read("data/SavedGames.Old"), KitSave());
  // (The empty Available list's file is deleted.)
  EXPECT_EQ(dir_.list(QStringLiteral("data")).join(' ').toStdString(),
            "SavedGames.Old available.old opponent.old opponent.txt savedgames.ars");
}

// The game saves while the question is open: the plan asked about is not
// written; asked again, the appended record is kept and follows the same
// rules. velk-cli's write, which asks nothing, follows the file as it is.
TEST_F(SavesWriteTest, ARecordAppendedAfterTheQuestionIsAskedAboutAgainAndKept) {
  saves(KitSave());
  Game& game = start();
  game.RemoveCar(Side::Installed, 5);
  const SavesPlan asked = game.PlanSaves();
  const std::string appended = SaveRecord("CAR12.TXT", {12, 19}, 12, "Lou");
  saves(KitSave() + appended);
  const Files before = dir_.files();

  const ExportReport stopped = game.Export(SavesWrite::KeepInStep(asked));
  ASSERT_TRUE(stopped.failure);
  EXPECT_EQ(stopped.failure->step, "update SAVEDGAMES.ARS");
  ASSERT_TRUE(stopped.savesAgain);
  EXPECT_EQ(stopped.savesAgain->texts().size(), 2u);
  EXPECT_EQ(dir_.files(), before) << "nothing written";

  const ExportReport done = game.Export(SavesWrite::KeepInStep(*stopped.savesAgain));
  ASSERT_FALSE(done.failure);
  const std::string lou = PatchedSave(appended, {11, 18}, 11);
  EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.ARS"), kitAfter_ + lou), "");

  // Without a question the commit takes the file as it stands then.
  saves(kitAfter_ + lou + appended);
  Game& cli = start();
  cli.RemoveCar(Side::Installed, 0);
  ASSERT_FALSE(cli.Export(SavesWrite::KeepInStep()).failure);
  EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.ARS"), PatchedSave(kitAfter_, {2, 5, 10}, 5) +
                                                         PatchedSave(lou, {10, 17}, 10) +
                                                         appended),
            "")
      << "the record out of step stays as it is";
}

TEST_F(SavesWriteTest, AFileVelkCannotFollowAndASaveOutOfStepAreNeverWritten) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"half a record", KitSave() + "half"},
      {"no mark", [] {
         std::string r = KitSave();
         r[0] = 'X';
         return r;
       }()},
      {"drives a car the list does not hold there", SaveRecord("ELSEWHERE.TXT", {3, 7}, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    saves(c.bytes);
    Game& game = start();
    game.RemoveCar(Side::Installed, 5);
    const ExportReport report = game.Export(SavesWrite::KeepInStep(game.PlanSaves()));
    ASSERT_FALSE(report.failure);
    EXPECT_FALSE(report.savesWritten);
    EXPECT_EQ(read("data/SAVEDGAMES.ARS"), c.bytes);
    EXPECT_FALSE(dir_.exists(QStringLiteral("data/SAVEDGAMES.OLD")));
    dir_.write(QStringLiteral("data/opponent.txt"), list_);
  }
}

// Everything that needs room on the disk is written before any file is
// put in place: a failure staging the saves changes neither them nor the
// lists.
TEST_F(SavesWriteTest, AFailureStagingTheSavesChangesNoFileAndNamesTheStep) {
  const struct {
    FileOp op;
    const char* file;
    const char* step;
  } cases[] = {
      {FileOp::Write, "SAVEDGAMES.OLD", "back up SAVEDGAMES.ARS"},
      {FileOp::Write, "SAVEDGAMES.ARS", "write SAVEDGAMES.ARS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    saves(KitSave());
    Game& game = start();
    game.RemoveCar(Side::Installed, 5);
    const Files before = dir_.files();
    InjectFault(c.op, QString::fromLatin1(c.file), QStringLiteral("No space left on device"));
    const ExportReport report = game.Export(SavesWrite::KeepInStep());
    EXPECT_EQ(PendingFaults(), 0) << "the fault never struck";
    ClearFaults();
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->step, c.step);
    EXPECT_TRUE(report.failure->error.message().contains(QString::fromLatin1(c.file)));
    EXPECT_EQ(dir_.files(), before);
  }
}

// Stopped while the files are put in place: the saves wait beside their
// name with the lists, and the next start puts them all in place.
TEST_F(SavesWriteTest, AWriteStoppedBetweenItsRenamesIsFinishedWithTheSaves) {
  for (const char* failing : {"opponent.txt", "SAVEDGAMES.OLD", "SAVEDGAMES.ARS"}) {
    SCOPED_TRACE(failing);
    dir_.write(QStringLiteral("data/opponent.txt"), list_);
    QFile::remove(dir_.path(QStringLiteral("data/SAVEDGAMES.OLD")));
    saves(KitSave() + AdaSave());
    Game& game = start();
    game.RemoveCar(Side::Installed, 5);
    InjectFault(FileOp::Rename, QString::fromLatin1(failing), QStringLiteral("Input/output error"));
    const ExportReport report = game.Export(SavesWrite::KeepInStep());
    ClearFaults();
    ASSERT_TRUE(report.failure);
    EXPECT_TRUE(report.failure->notReplaced.contains(dir_.path(QStringLiteral("data/SAVEDGAMES.ARS"))));
    EXPECT_EQ(read("data/SAVEDGAMES.ARS"), KitSave() + AdaSave()) << "not in place yet";

    start();
    EXPECT_EQ(read("data/opponent.txt"), WrittenList(NumberedCars(Without5())));
    EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.ARS"), kitAfter_ + adaAfter_), "");
    EXPECT_EQ(SaveDifferences(read("data/SAVEDGAMES.OLD"), KitSave() + AdaSave()), "");
    EXPECT_FALSE(dir_.exists(QStringLiteral("data/.velk-commit")));
    EXPECT_EQ(SaveDifferences(kept(log().groups.back()), KitSave() + AdaSave()), "");
  }
}

// A restore of kept saves puts their bytes back by the same commit, the
// lists untouched; one that VELK cannot follow is never replaced.
TEST_F(SavesWriteTest, KeptSavesArePutBackThroughTheCommitAndAnUnfollowableFileIsNot) {
  saves(kitAfter_ + adaAfter_);
  Game& game = start();
  const ExportReport report =
      game.RestoreLists(std::nullopt, std::nullopt, SavesWrite::PutBack(KitSave() + AdaSave()));
  ASSERT_FALSE(report.failure);
  EXPECT_TRUE(report.savesWritten);
  EXPECT_EQ(read("data/SAVEDGAMES.ARS"), KitSave() + AdaSave());
  EXPECT_EQ(read("data/SAVEDGAMES.OLD"), kitAfter_ + adaAfter_);
  EXPECT_EQ(read("data/opponent.txt"), list_);
  EXPECT_EQ(SaveDifferences(kept(log().groups.back()), kitAfter_ + adaAfter_), "");

  saves(KitSave() + "half");
  const Files before = dir_.files();
  const ExportReport refused =
      start().RestoreLists(std::nullopt, std::nullopt, SavesWrite::PutBack(KitSave()));
  ASSERT_TRUE(refused.failure);
  EXPECT_TRUE(refused.failure->error.reason.contains("not one VELK can follow"))
      << refused.failure->error.reason.toStdString();
  EXPECT_EQ(dir_.files(), before);
}

}  // namespace
}  // namespace velk::tests
