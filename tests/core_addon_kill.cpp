// A real process killed at random moments while it installs an add-on of
// some hundreds of files (one of them replacing a file of other bytes), and
// while it uninstalls it. After each kill the next start
// (velk-addon-kill-driver start) must find the game without the add-on or
// with all of it, never half, with a record exactly when the add-on is
// there, and none of the program's temporary files or journals left. The
// same for the unpack of the game's own archive into a game that has no
// data folder yet.
#include "game/Pack.h"
#include "session/InstallRecord.h"
#include "tests/core_addon_fixtures.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velk::tests {
namespace {

constexpr int kFiles = 400;

int RunDriver(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VELK_ADDON_KILL_DRIVER), args);
  if (!p.waitForFinished(60000)) return -1;
  if (p.exitStatus() != QProcess::NormalExit) return -1;
  if (p.exitCode() != 0) std::fprintf(stderr, "%s", p.readAllStandardError().constData());
  return p.exitCode();
}

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Start(const QStringList& args) {
  const std::string program = VELK_ADDON_KILL_DRIVER;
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

// Waits until the driver prints the line given; false when it ended first.
bool WaitFor(const Child& child, const std::string& line = "go") {
  std::string got;
  char c;
  while (::read(child.out, &c, 1) == 1) {
    if (c != '\n') {
      got += c;
      continue;
    }
    if (got == line) return true;
    got.clear();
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

// The command's own steps, from the line given to its end, in
// microseconds.
int64_t TimeCommand(const QStringList& args, const std::string& from = "go") {
  Child child = Start(args);
  EXPECT_TRUE(WaitFor(child, from));
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(Reap(child));
  return std::max<int64_t>(timer.nsecsElapsed() / 1000, 100);
}

// Starts the driver and kills it `after` microseconds after it printed the
// line given. True when the kill struck a running process.
bool RunAndKill(const QStringList& args, int64_t after, const std::string& from = "go") {
  Child child = Start(args);
  const bool began = WaitFor(child, from);
  std::this_thread::sleep_for(std::chrono::microseconds(after));
  ::kill(child.pid, SIGKILL);
  return Reap(child) && began;
}

// Kills come uniformly within a window as long as the command took once; it
// shrinks whenever a kill came after the command had ended.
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

class AddonKill : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<ArchiveItem> items;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "kill7/part" + std::to_string(i) + ".pix";
      items.push_back(ArchiveItem::MakeFile(name, Binary(name, 8000)));
    }
    items.push_back(ArchiveItem::MakeFile("kill7/kill7.txt", "VERSION 1\r\nKILL7.TXT\r\n"));
    items.push_back(ArchiveItem::MakeFile("kill7ci/kill7a.tif", Binary("picture")));
    items.push_back(ArchiveItem::MakeFile("Kill Seven.C2C", AddonCarFile("Kill Seven", "KILL7.TXT")));
    archive_ = scratch_.path(QStringLiteral("kill.zip"));
    ASSERT_TRUE(WriteArchive(archive_, ArchiveKind::Zip, items));
  }

  // A fresh game holding one of the add-on's files with other bytes.
  void Reset() {
    game_ = std::make_unique<AddonGame>();
    game_->dir.write(QStringLiteral("data/CARS/kill7/part7.pix"), "the player's own part 7");
  }
  QString Dir() const { return game_->root(); }
  size_t Installs() const {
    std::vector<InstallRecord> records;
    EXPECT_FALSE(InstallRecords(Dir()).List(records));
    return records.size();
  }

  // The game as it must be after a kill and a start: without the add-on or
  // with all of it; true for the latter.
  bool CheckWholeOrNone(const std::map<QString, std::string>& without,
                        const std::map<QString, std::string>& with) {
    const auto now = Snapshot(game_->dir);
    EXPECT_TRUE(Leftovers(game_->dir).isEmpty()) << Joined(Leftovers(game_->dir));
    if (now == without) {
      EXPECT_EQ(Installs(), 0u) << "a record of an add-on that is not there";
      return false;
    }
    EXPECT_EQ(now.size(), with.size());
    EXPECT_TRUE(now == with) << "neither the game without the add-on nor with all of it";
    EXPECT_EQ(Installs(), 1u);
    return true;
  }

  TempDir scratch_;
  QString archive_;
  std::unique_ptr<AddonGame> game_;
  std::mt19937_64 rng_{20261229};
  KillWindow window_;
};

TEST_F(AddonKill, AnInstallKilledAnywhereLeavesAllOfTheAddonOrNone) {
  Reset();
  const auto without = Snapshot(game_->dir);
  const QStringList install{QStringLiteral("install"), Dir(), archive_};
  const int64_t duration = TimeCommand(install);
  const auto with = Snapshot(game_->dir);
  ASSERT_EQ(with.size(), without.size() + kFiles + 4) << "the add-on's files and new folders";
  ASSERT_EQ(Installs(), 1u);
  Reset();
  // The renames into place are quick beside the writing before them: half
  // the kills are timed from the moment every file is written.
  const int64_t renaming = TimeCommand({QStringLiteral("install"), Dir(), archive_}, "streamed");

  for (const char* from : {"go", "streamed"}) {
    int struck = 0, none = 0, all = 0;
    window_.Start(std::string(from) == "go" ? duration : renaming);
    for (int i = 0; i < 300 && struck < 40; ++i) {
      Reset();
      const int64_t at = window_.Next(rng_);
      struck += window_.Struck(
          RunAndKill({QStringLiteral("install"), Dir(), archive_}, at, from));
      SCOPED_TRACE(std::string("kill ") + std::to_string(i) + " at " + std::to_string(at) +
                   " us after " + from);
      ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
      (CheckWholeOrNone(without, with) ? all : none) += 1;
      if (HasFailure()) return;
    }
    std::printf("install, kills timed from \"%s\": %d struck a running process; %d left the "
                "game without the add-on, %d with it\n", from, struck, none, all);
    EXPECT_GE(struck, 40);
  }
}

TEST_F(AddonKill, AnUninstallKilledAnywhereLeavesAllOfTheAddonOrNone) {
  Reset();
  const auto without = Snapshot(game_->dir);
  ASSERT_EQ(RunDriver({QStringLiteral("install"), Dir(), archive_}), 0);
  const auto with = Snapshot(game_->dir);
  const int64_t duration = TimeCommand({QStringLiteral("uninstall"), Dir()});
  ASSERT_EQ(Snapshot(game_->dir), without);

  int struck = 0, none = 0, all = 0;
  window_.Start(duration);
  for (int i = 0; i < 300 && struck < 40; ++i) {
    Reset();
    ASSERT_EQ(RunDriver({QStringLiteral("install"), Dir(), archive_}), 0);
    const int64_t at = window_.Next(rng_);
    struck += window_.Struck(RunAndKill({QStringLiteral("uninstall"), Dir()}, at));
    SCOPED_TRACE("kill " + std::to_string(i) + " at " + std::to_string(at) + " us");
    ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
    (CheckWholeOrNone(without, with) ? all : none) += 1;
    if (HasFailure()) break;
  }
  std::printf("uninstall: %d kills struck a running process; %d without the add-on, %d with it\n",
              struck, none, all);
  EXPECT_GE(struck, 40);
}

// A game folder holding only the program and its archive of some hundreds
// of files.
class UnpackKill : public AddonKill {
 protected:
  void SetUp() override {
    members_.push_back({"OPPONENT.TXT", "0\r\nEND\r\n"});
    members_.push_back({"RACES.TXT", "// invented races\r\n"});
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "PART" + std::to_string(i) + ".PIX";
      members_.push_back({name, Binary(name, 8000)});
    }
  }
  void ResetPacked() {
    game_ = std::make_unique<AddonGame>();
    ASSERT_TRUE(QDir(Dir() + QStringLiteral("data")).removeRecursively());
    ASSERT_FALSE(WritePack(Dir() + QStringLiteral("DATA.TWT"), members_));
  }
  std::vector<PackMember> members_;
};

TEST_F(UnpackKill, AnUnpackKilledAnywhereLeavesAllOfTheFilesOrNone) {
  ResetPacked();
  const auto without = Snapshot(game_->dir);
  // A kill between the making of the data folder and its journal leaves
  // the folder, empty: no file of the pack is there.
  auto emptyData = without;
  emptyData[QStringLiteral("data/")] = "";
  const auto unpack = [&] { return QStringList{QStringLiteral("unpack"), Dir()}; };
  const int64_t duration = TimeCommand(unpack());
  const auto with = Snapshot(game_->dir);
  ASSERT_EQ(with.size(), without.size() + members_.size() + 1) << "the files and data/";
  for (const PackMember& m : members_) {
    ASSERT_EQ(game_->dir.read(QStringLiteral("data/") + QString::fromStdString(m.name)), m.bytes);
  }
  ResetPacked();
  const int64_t renaming = TimeCommand(unpack(), "streamed");

  for (const char* from : {"go", "streamed"}) {
    int struck = 0, none = 0, all = 0;
    window_.Start(std::string(from) == "go" ? duration : renaming);
    for (int i = 0; i < 300 && struck < 30; ++i) {
      ResetPacked();
      const int64_t at = window_.Next(rng_);
      struck += window_.Struck(RunAndKill(unpack(), at, from));
      SCOPED_TRACE(std::string("kill ") + std::to_string(i) + " at " + std::to_string(at) +
                   " us after " + from);
      ASSERT_EQ(RunDriver({QStringLiteral("start"), Dir()}), 0);
      const auto now = Snapshot(game_->dir);
      EXPECT_TRUE(Leftovers(game_->dir).isEmpty()) << Joined(Leftovers(game_->dir));
      if (now == without || now == emptyData) {
        EXPECT_EQ(Installs(), 0u) << "a record of files that are not there";
        ++none;
      } else {
        EXPECT_TRUE(now == with) << "neither none of the pack's files nor all of them";
        EXPECT_EQ(Installs(), 1u);
        ++all;
      }
      if (HasFailure()) return;
    }
    std::printf("unpack, kills timed from \"%s\": %d struck a running process; %d left none "
                "of the files, %d all of them\n", from, struck, none, all);
    EXPECT_GE(struck, 30);
  }
}

}  // namespace
}  // namespace velk::tests
