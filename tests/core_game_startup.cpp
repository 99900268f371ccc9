// Opening a game (session/GameStartUp.h): the steps in their order for the
// window and for velk-cli, the questions asked only of the window and never
// while the session holds the game's lock, the lock kept for velk-cli's run.
#include "session/GameStartUp.h"
#include "files/GameLock.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <string>
#include <vector>

namespace velk::tests {
namespace {

// Records what start-up asks and tells, and whether another program could
// take the game's lock at that moment.
class Recorder : public StartUpListener {
 public:
  explicit Recorder(const TempDir& dir) : dir_(dir) {}

  bool WaitForLockAgain() override {
    Record("wait again?");
    if (onWait) onWait();
    return waitAgain;
  }
  bool MoveArchiveAside(const QString& question, const QString& title) override {
    Record("archive? " + title.toStdString());
    EXPECT_TRUE(question.contains(QStringLiteral("DATA.TWT to DATA.OLD")));
    return moveArchive;
  }
  void Notice(const QString& text) override { Record("notice: " + text.left(20).toStdString()); }

  std::vector<std::string> events;
  // Whether the lock was free at each event.
  std::vector<bool> lockFree;
  bool waitAgain = false;
  bool moveArchive = false;
  std::function<void()> onWait;

 private:
  void Record(const std::string& event) {
    events.push_back(event);
    host::GameLock other;
    lockFree.push_back(!other.Acquire(dir_.root(), std::chrono::milliseconds(0)));
    other.Release();
  }
  const TempDir& dir_;
};

// A game whose archive is still there, whose list has a case twin, and
// which has no Available list yet.
struct AGame {
  AGame() {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA, kFieldsB}));
    dir.write(QStringLiteral("data/OPPONENT.TXT"), GameStyleList({kFieldsC}));
    dir.write(QStringLiteral("data.twt"), "archive");
  }
  QString exe() const { return dir.path(QStringLiteral("carma2.exe")); }
  TempDir dir;
  Game game;
};

TEST(OpenGame, TheWindowAsksInOrderAndNeverWhileItHoldsTheLock) {
  AGame setup;
  Recorder recorder(setup.dir);
  recorder.moveArchive = true;
  const StartUpOutcome outcome =
      OpenGame(setup.game, setup.exe(), StartUpOptions::Window(), recorder);
  ASSERT_TRUE(outcome.opened) << outcome.endText.toStdString();
  const std::vector<std::string> want{"notice: These names differ o",
                                      "archive? Setting up"};
  EXPECT_EQ(recorder.events, want);
  EXPECT_EQ(recorder.lockFree, std::vector<bool>(want.size(), true));
  EXPECT_FALSE(setup.game.Locked()) << "the window gives the lock up after reading the lists";
  EXPECT_EQ(setup.game.Count(Side::Installed), 2);
  const auto files = setup.dir.files();
  EXPECT_TRUE(files.count(QStringLiteral("data.old")));
  EXPECT_FALSE(files.count(QStringLiteral("data.twt")));
  EXPECT_TRUE(files.count(QStringLiteral("data/available.txt"))) << "created empty";
}

// While another program holds the lock the window asks whether to wait
// again (the session holding nothing); No ends start-up with nothing more
// to show, Yes tries once more. velk-cli asks nothing and fails with the
// reason.
TEST(OpenGame, ABusyLockIsAskedAboutByTheWindowAndFailsVelkCli) {
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again);
    AGame setup;
    setup.game.SetLockWait(std::chrono::milliseconds(20));
    host::GameLock other;
    ASSERT_FALSE(other.Acquire(setup.dir.root()));
    Recorder recorder(setup.dir);
    recorder.waitAgain = again;
    recorder.onWait = [&] {
      if (again) other.Release();
    };
    const StartUpOutcome outcome =
        OpenGame(setup.game, setup.exe(), StartUpOptions::Window(), recorder);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front(), "wait again?");
    EXPECT_EQ(outcome.opened, again);
    if (!again) {
      EXPECT_TRUE(outcome.endText.isEmpty());
      EXPECT_EQ(recorder.events.size(), 1u);
      EXPECT_EQ(setup.game.Count(Side::Installed), 0);
    }
  }

  AGame setup;
  setup.game.SetLockWait(std::chrono::milliseconds(20));
  host::GameLock other;
  ASSERT_FALSE(other.Acquire(setup.dir.root()));
  Recorder recorder(setup.dir);
  const StartUpOutcome outcome =
      OpenGame(setup.game, setup.exe(), StartUpOptions::CommandLine(true, true), recorder);
  EXPECT_FALSE(outcome.opened);
  EXPECT_TRUE(outcome.endText.contains(QStringLiteral("another program is changing")))
      << outcome.endText.toStdString();
  EXPECT_TRUE(recorder.events.empty());
}

// velk-cli: no question, the archive's warning before the case twins', the
// lock kept for the run when it writes (not taken when it only reads), a
// missing Available list left missing.
TEST(OpenGame, VelkCliAsksNothingAndKeepsTheLockForItsRun) {
  for (const bool changes : {true, false}) {
    SCOPED_TRACE(changes);
    AGame setup;
    Recorder recorder(setup.dir);
    const StartUpOutcome outcome = OpenGame(
        setup.game, setup.exe(), StartUpOptions::CommandLine(changes, true), recorder);
    ASSERT_TRUE(outcome.opened) << outcome.endText.toStdString();
    std::vector<std::string> want;
    if (changes) want.push_back("notice: data.twt is still in");
    want.push_back("notice: " + setup.dir.path(QStringLiteral("data/")).left(20).toStdString());
    EXPECT_EQ(recorder.events, want);
    // velk-cli's notices are warnings, told while it holds the lock.
    EXPECT_EQ(recorder.lockFree, std::vector<bool>(want.size(), !changes));
    EXPECT_EQ(setup.game.Locked(), changes);
    EXPECT_FALSE(outcome.hadAvailable);
    EXPECT_EQ(setup.game.Count(Side::Installed), 2);
    const auto files = setup.dir.files();
    EXPECT_TRUE(files.count(QStringLiteral("data.twt")));
    EXPECT_FALSE(files.count(QStringLiteral("data/available.txt")));
    setup.game.Unlock();
  }
}

// Each front end's own end for a game whose data is not unpacked, and
// velk-cli's check stops before the lists.
TEST(OpenGame, EndsWithTheFrontEndsTextWhenTheDataIsNotUnpacked) {
  AGame setup;
  ASSERT_TRUE(QFile::remove(setup.dir.path(QStringLiteral("data/opponent.txt"))));
  ASSERT_TRUE(QFile::remove(setup.dir.path(QStringLiteral("data/OPPONENT.TXT"))));
  Recorder recorder(setup.dir);
  Game window;
  const StartUpOutcome shown = OpenGame(window, setup.exe(), StartUpOptions::Window(), recorder);
  EXPECT_FALSE(shown.opened);
  EXPECT_TRUE(shown.endText.endsWith(QStringLiteral("please see README.TXT")));
  Game cli;
  const StartUpOutcome said =
      OpenGame(cli, setup.exe(), StartUpOptions::CommandLine(true, true), recorder);
  EXPECT_FALSE(said.opened);
  EXPECT_TRUE(said.endText.contains(QStringLiteral("(no data/opponent.txt in ")));
  EXPECT_FALSE(cli.Locked()) << "velk-cli checks the data before it takes the lock";
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace velk::tests
