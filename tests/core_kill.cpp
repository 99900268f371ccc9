// A real process killed at random moments: Export of two 4097-car lists
// with the saved games kept in step, the Available update, and an import of
// 3000 new cars. After each kill the next start (velk-kill-driver start)
// must find the two lists and the saved games all old or all new, every
// backup complete, every car file whole, and none of the program's
// temporary files or markers left.
#include "cars/CarRecord.h"
#include "files/Files.h"
#include "tests/support_core.h"
#include "tests/support_saves.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velk::tests {
namespace {

constexpr int kCars = 4097;

std::string Fields(const std::string& tag, int n) {
  const std::string k = std::to_string(n);
  return "Driver " + tag + k + "\r\nD" + k + "\r\n" + tag + " car " + k + "\r\n" +
         std::to_string(n % 5 + 1) + "\r\n" + std::to_string(1000 + n) + "\r\n1\r\n" + tag + k +
         ".txt\r\n8\r\n9\r\n10\r\n11 " + k + "\r\n";
}

// A list file as the program writes it, of cars [first, first + count).
std::string List(const std::string& tag, int first, int count) {
  std::string out = std::to_string(count) + "\r\n";
  for (int k = 0; k < count; ++k) {
    out += "// OPPONENT  " + std::to_string(k) + "\r\n" + Fields(tag, first + k) + " \r\n \r\n";
  }
  return out + "END\r\n";
}

// Runs the driver to its end; its exit code, -1 when it did not end well.
int RunDriver(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VELK_KILL_DRIVER), args);
  if (!p.waitForFinished(60000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The driver as a child process whose standard output is a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Start(const QStringList& args) {
  const std::string program = VELK_KILL_DRIVER;
  std::vector<std::string> words{program};
  for (const QString& a : args) words.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return Child{pid, fds[0]};
}

// Waits until the driver says its command begins; false when it ended first.
bool WaitForGo(const Child& child) {
  std::string got;
  char c;
  while (::read(child.out, &c, 1) == 1) {
    if (c == '\n') return got == "go";
    got += c;
  }
  return false;
}

// Reaps the child; true when a signal ended it.
bool Reap(Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.out);
  return WIFSIGNALED(status);
}

// How long the command's own steps take, from "go" to the end, in
// microseconds.
int64_t TimeCommand(const QStringList& args) {
  Child child = Start(args);
  EXPECT_TRUE(WaitForGo(child));
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(Reap(child));
  return std::max<int64_t>(timer.nsecsElapsed() / 1000, 100);
}

// Starts the driver and kills it `after` microseconds into its command (it
// may have ended by then). True when the kill struck a running process.
bool RunAndKill(const QStringList& args, int64_t after) {
  Child child = Start(args);
  const bool began = WaitForGo(child);
  std::this_thread::sleep_for(std::chrono::microseconds(after));
  ::kill(child.pid, SIGKILL);
  return Reap(child) && began;
}

// Every name in the game and data directories that is not a game file: the
// program's temporary files and markers.
QStringList Leftovers(const TempDir& game) {
  QStringList left;
  for (const QString& sub : {QString(), QStringLiteral("data")}) {
    for (const QString& name : game.list(sub)) {
      if (host::IsTemporaryName(name) || name.startsWith(QLatin1Char('.'))) left << sub + "/" + name;
    }
  }
  return left;
}

// When kills come: uniformly within a window that starts as long as the
// command took once and shrinks whenever a kill came after the command had
// ended (a loaded machine runs it faster or slower than the timing run).
class KillWindow {
 public:
  void Start(int64_t duration) { window_ = std::max<int64_t>(duration, 100); }
  int64_t Next(std::mt19937_64& rng) const { return int64_t(rng() % uint64_t(window_)); }
  bool Struck(bool struck) {
    if (!struck) window_ = std::max<int64_t>(window_ * 3 / 4, 100);
    return struck;
  }

 private:
  int64_t window_ = 100;
};

class KillTest : public ::testing::Test {
 protected:
  // A fresh game with the two full lists (or two empty ones, with room for
  // an import) and no backups.
  void Reset(bool full = true) {
    game_ = std::make_unique<TempDir>();
    game_->write(QStringLiteral("carma2.exe"), "MZ");
    game_->write(QStringLiteral("data/opponent.txt"), full ? oldInstalled_ : "0\r\n");
    game_->write(QStringLiteral("data/available.txt"), full ? oldAvailable_ : "");
    game_->write(QStringLiteral("data/SAVEDGAMES.ARS"), oldSaves_);
  }
  std::string Read(const char* relative) const { return game_->read(QString::fromLatin1(relative)); }
  QString Dir() const { return game_->root(); }

  // How long the command runs uninterrupted on a fresh game, in
  // microseconds.
  int64_t Duration(const QString& command) {
    Reset();
    return TimeCommand({command, Dir()});
  }

  const std::string oldInstalled_ = List("In", 0, kCars);
  const std::string oldAvailable_ = List("Av", 0, kCars);
  // Saves in step with the old Installed list, and as Export leaves them
  // once its first car is gone: every place one lower, the same cars.
  const std::string kit_ = SaveRecord("In5.txt", {1, 5, 4000}, 5, "Kit");
  const std::string ada_ = SaveRecord("In4096.txt", {4096, 2}, 4096, "Ada");
  const std::string oldSaves_ = kit_ + ada_;
  const std::string newSaves_ = PatchedSave(kit_, {0, 4, 3999}, 4) + PatchedSave(ada_, {4095, 1}, 4095);
  std::unique_ptr<TempDir> game_;
  std::mt19937_64 rng_{20261222};
  KillWindow window_;
};

TEST_F(KillTest, ExportKilledAnywhereLeavesTheOldPairOrTheNewPair) {
  const std::string newInstalled = List("In", 1, kCars - 1);
  const std::string newAvailable = List("Av", 1, kCars - 1);
  const int64_t duration = Duration(QStringLiteral("export"));
  ASSERT_EQ(Read("data/opponent.txt"), newInstalled) << "the command itself";
  ASSERT_EQ(Read("data/available.txt"), newAvailable);
  ASSERT_EQ(SaveDifferences(Read("data/SAVEDGAMES.ARS"), newSaves_), "");

  int struck = 0, oldPairs = 0, newPairs = 0;
  window_.Start(duration);
  for (int i = 0; i < 400 && struck < 50; ++i) {
    Reset();
    const int64_t at = window_.Next(rng_);
    struck += window_.Struck(RunAndKill({QStringLiteral("export"), Dir()}, at));
    ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0) << "kill " << i << " at " << at;
    const std::string inst = Read("data/opponent.txt");
    const std::string avail = Read("data/available.txt");
    const std::string saves = Read("data/SAVEDGAMES.ARS");
    SCOPED_TRACE("kill " + std::to_string(i) + " at " + std::to_string(at) + " us");
    if (inst == oldInstalled_) {
      ++oldPairs;
      EXPECT_EQ(avail, oldAvailable_) << "one list old, the other new";
      EXPECT_EQ(SaveDifferences(saves, oldSaves_), "") << "the lists old, the saves new";
      EXPECT_FALSE(game_->exists(QStringLiteral("data/opponent.old")));
      EXPECT_FALSE(game_->exists(QStringLiteral("data/available.old")));
      EXPECT_FALSE(game_->exists(QStringLiteral("data/SAVEDGAMES.OLD")));
    } else {
      ++newPairs;
      EXPECT_EQ(inst, newInstalled);
      EXPECT_EQ(avail, newAvailable) << "one list new, the other old";
      EXPECT_EQ(SaveDifferences(saves, newSaves_), "") << "the lists new, the saves old";
      EXPECT_EQ(Read("data/opponent.old"), oldInstalled_);
      EXPECT_EQ(Read("data/available.old"), oldAvailable_);
      EXPECT_EQ(SaveDifferences(Read("data/SAVEDGAMES.OLD"), oldSaves_), "");
    }
    EXPECT_TRUE(Leftovers(*game_).isEmpty()) << Leftovers(*game_).join(' ').toStdString();
  }
  std::printf("export: %d kills struck a running process; %d all old, %d all new\n", struck,
              oldPairs, newPairs);
  EXPECT_GE(struck, 50);
}

// Killed right after the k-th of the commit's six renames (the two lists,
// the saved games and the three backups): the next start puts the rest in
// place, and everything is new.
TEST_F(KillTest, ExportKilledBetweenTheRenamesLeavesEverythingNewAfterTheNextStart) {
  const std::string newInstalled = List("In", 1, kCars - 1);
  const std::string newAvailable = List("Av", 1, kCars - 1);
  for (int renames = 1; renames <= 5; ++renames) {
    SCOPED_TRACE("killed after rename " + std::to_string(renames));
    Reset();
    Child child = Start({QStringLiteral("export-paced"), Dir()});
    ASSERT_TRUE(WaitForGo(child));
    std::string line;
    int seen = 0;
    char c;
    while (seen < renames && ::read(child.out, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      seen += line.rfind("renamed ", 0) == 0;
      line.clear();
    }
    ::kill(child.pid, SIGKILL);
    ASSERT_TRUE(Reap(child)) << "it ended before the kill";
    ASSERT_EQ(seen, renames);
    ASSERT_TRUE(game_->exists(QStringLiteral("data/.velk-commit"))) << "killed within the commit";

    ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
    EXPECT_EQ(Read("data/opponent.txt"), newInstalled);
    EXPECT_EQ(Read("data/available.txt"), newAvailable);
    EXPECT_EQ(SaveDifferences(Read("data/SAVEDGAMES.ARS"), newSaves_), "");
    EXPECT_EQ(Read("data/opponent.old"), oldInstalled_);
    EXPECT_EQ(Read("data/available.old"), oldAvailable_);
    EXPECT_EQ(SaveDifferences(Read("data/SAVEDGAMES.OLD"), oldSaves_), "");
    EXPECT_TRUE(Leftovers(*game_).isEmpty()) << Leftovers(*game_).join(' ').toStdString();
  }
}

TEST_F(KillTest, AvailableUpdateKilledAnywhereLeavesTheOldFileOrTheNew) {
  const std::string newAvailable = List("Av", 1, kCars - 1);
  const int64_t duration = Duration(QStringLiteral("delete"));
  ASSERT_EQ(Read("data/available.txt"), newAvailable);

  int struck = 0;
  window_.Start(duration);
  for (int i = 0; i < 400 && struck < 50; ++i) {
    Reset();
    const int64_t at = window_.Next(rng_);
    struck += window_.Struck(RunAndKill({QStringLiteral("delete"), Dir()}, at));
    ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
    SCOPED_TRACE("kill " + std::to_string(i) + " at " + std::to_string(at) + " us");
    const std::string avail = Read("data/available.txt");
    if (avail == oldAvailable_) {
      EXPECT_FALSE(game_->exists(QStringLiteral("data/available.old")));
    } else {
      EXPECT_EQ(avail, newAvailable);
      EXPECT_EQ(Read("data/available.old"), oldAvailable_);
    }
    EXPECT_EQ(Read("data/opponent.txt"), oldInstalled_);
    EXPECT_EQ(Read("data/SAVEDGAMES.ARS"), oldSaves_) << "the Available update leaves the saves";
    EXPECT_TRUE(Leftovers(*game_).isEmpty()) << Leftovers(*game_).join(' ').toStdString();
  }
  std::printf("available update: %d kills struck a running process\n", struck);
  EXPECT_GE(struck, 50);
}

TEST_F(KillTest, ImportKilledAnywhereLeavesOnlyWholeCarFiles) {
  constexpr int kNew = 3000;
  std::string data = "archive head\r\n";
  std::map<QString, std::string> carFiles;
  for (int n = 0; n < kNew; ++n) {
    data += "// OPPONENT " + std::to_string(n) + "\r\n" + Fields("New", n) + " \r\n";
    carFiles[QStringLiteral("New car %1.C2C").arg(n)] = "// OPPONENT \r\n" + Fields("New", n);
  }
  TempDir source;
  source.write(QStringLiteral("data.twt"), data);
  Reset(false);
  QStringList run{QStringLiteral("import"), Dir(), source.path(QStringLiteral("data.twt"))};
  const int64_t duration = TimeCommand(run);
  ASSERT_EQ(game_->list(QStringLiteral("data")).filter(QStringLiteral(".C2C")).size(), kNew);

  int struck = 0;
  window_.Start(duration);
  for (int i = 0; i < 200 && struck < 20; ++i) {
    Reset(false);
    run[1] = Dir();
    const int64_t at = window_.Next(rng_);
    struck += window_.Struck(RunAndKill(run, at));
    ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
    SCOPED_TRACE("kill " + std::to_string(i) + " at " + std::to_string(at) + " us");
    for (const QString& name : game_->list(QStringLiteral("data"))) {
      if (!name.endsWith(QStringLiteral(".C2C"))) continue;
      ASSERT_TRUE(carFiles.count(name)) << name.toStdString();
      EXPECT_EQ(game_->read(QStringLiteral("data/") + name), carFiles[name]) << name.toStdString();
    }
    EXPECT_TRUE(Leftovers(*game_).isEmpty()) << Leftovers(*game_).join(' ').toStdString();
  }
  std::printf("import: %d kills struck a running process\n", struck);
  EXPECT_GE(struck, 20);
}

}  // namespace
}  // namespace velk::tests
