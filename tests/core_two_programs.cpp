// One game, two programs: the session takes the game's lock for each write,
// counts a list as changed only when its bytes are not the ones it read or
// wrote, lets the player replace another program's list (kept as the
// backup), and obeys a commit marker only when it is one of its own for the
// files that stand there.
#include "session/Game.h"
#include "session/ListCommit.h"
#include "files/GameLock.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::tests {
namespace {

using Files = std::map<QString, std::string>;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Sets both times of the file to `seconds` since the epoch.
void SetTimes(const QString& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Native(path).constData(), times, 0), 0);
}

time_t ModifiedAt(const QString& path) {
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return 0;
  return st.st_mtim.tv_sec;
}

// A game with A and B installed and C available; the session has loaded it
// and moved A to "Cars Available", so that an Export has something to write.
struct TwoPrograms {
  TwoPrograms() {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("data/opponent.txt"), opponents);
    dir.write(QStringLiteral("data/available.txt"), available);
    Load(game);
    EXPECT_EQ(game.MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  }
  static void Load(Game& g, const TempDir& d) {
    EXPECT_TRUE(g.SetProgramFile(d.path(QStringLiteral("carma2.exe"))));
    EXPECT_FALSE(g.FinishInterruptedWrites());
    EXPECT_FALSE(g.LoadInstalled().report.error);
    EXPECT_FALSE(g.LoadAvailable().report.error);
  }
  void Load(Game& g) const { Load(g, dir); }
  QString path(const char* relative) const { return dir.path(QString::fromLatin1(relative)); }
  // The files after an Export of the session's lists over `before`.
  Files Exported(const Files& before) const {
    Files want = before;
    want[QStringLiteral("data/opponent.old")] = before.at(QStringLiteral("data/opponent.txt"));
    want[QStringLiteral("data/available.old")] = before.at(QStringLiteral("data/available.txt"));
    want[QStringLiteral("data/opponent.txt")] = WrittenList({kFieldsB});
    want[QStringLiteral("data/available.txt")] = WrittenList({kFieldsC, kFieldsA});
    return want;
  }

  TempDir dir;
  const std::string opponents = GameStyleList({kFieldsA, kFieldsB});
  const std::string available = GameStyleList({kFieldsC});
  Game game;
};

// ---- which bytes are the session's own --------------------------------------------

// A touch, a chmod, the same bytes under a new inode: none of them is a
// change, so Export goes through and writes the session's lists.
TEST(ListChanges, ANewStampWithTheSameBytesIsNoChange) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&, const QString&)> act;
  };
  const Case cases[] = {
      {"touch", [](const TempDir&, const QString& file) { SetTimes(file, time(nullptr) + 100); }},
      {"chmod 600, then 644",
       [](const TempDir&, const QString& file) {
         ASSERT_EQ(::chmod(Native(file).constData(), 0600), 0);
         ASSERT_EQ(::chmod(Native(file).constData(), 0644), 0);
       }},
      {"the same bytes written anew under a new inode",
       [](const TempDir& dir, const QString& file) {
         const QString relative = file.mid(dir.root().size());
         const std::string bytes = dir.read(relative);
         dir.write(QStringLiteral("data/copy.tmp"), bytes);
         ASSERT_EQ(::rename(Native(dir.path(QStringLiteral("data/copy.tmp"))).constData(),
                            Native(file).constData()),
                   0);
       }},
  };
  for (const Case& c : cases) {
    for (const char* list : {"data/opponent.txt", "data/available.txt"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + list);
      TwoPrograms bench;
      c.act(bench.dir, bench.path(list));
      const Files before = bench.dir.files();
      const ExportReport report = bench.game.Export();
      ASSERT_FALSE(report.failure) << report.failure->error.message().toStdString();
      EXPECT_TRUE(report.changedElsewhere.empty());
      EXPECT_EQ(bench.dir.files(), bench.Exported(before));
      // The files it wrote are its own too: so is a touch of them.
      SetTimes(bench.path(list), time(nullptr) + 200);
      EXPECT_FALSE(bench.game.Export().failure);
    }
  }
}

// Other bytes are a change even when the length and the modification time
// are the old ones; a list deleted is a change too. Nothing is written, and
// every changed list is named with what it holds now.
TEST(ListChanges, OtherBytesAreAChangeAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const TwoPrograms&)> act;
    std::vector<std::pair<Side, const char*>> changed;
    bool deleted = false;
  };
  const auto sameLengthOtherBytes = [](const TwoPrograms& b, const char* list) {
    const QString file = b.path(list);
    const time_t when = ModifiedAt(file);
    std::string bytes = b.dir.read(QString::fromLatin1(list));
    bytes[bytes.size() - 3] ^= 0x20;
    b.dir.write(QString::fromLatin1(list), bytes);
    SetTimes(file, when);
  };
  const Case cases[] = {
      {"the game's list, same length and time",
       [&](const TwoPrograms& b) { sameLengthOtherBytes(b, "data/opponent.txt"); },
       {{Side::Installed, "data/opponent.txt"}}},
      {"the Available list rewritten",
       [](const TwoPrograms& b) {
         b.dir.write(QStringLiteral("data/available.txt"), WrittenList({kFieldsD}));
       },
       {{Side::Available, "data/available.txt"}}},
      {"the Available list deleted",
       [](const TwoPrograms& b) {
         ASSERT_TRUE(QFile::remove(b.path("data/available.txt")));
       },
       {{Side::Available, "data/available.txt"}},
       true},
      {"both lists",
       [&](const TwoPrograms& b) {
         sameLengthOtherBytes(b, "data/opponent.txt");
         sameLengthOtherBytes(b, "data/available.txt");
       },
       {{Side::Installed, "data/opponent.txt"}, {Side::Available, "data/available.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoPrograms bench;
    c.act(bench);
    const Files before = bench.dir.files();
    const ExportReport report = bench.game.Export();
    ASSERT_TRUE(report.failure);
    EXPECT_TRUE(report.failure->error.reason.contains("another program changed it"));
    ASSERT_EQ(report.changedElsewhere.size(), c.changed.size());
    for (size_t i = 0; i < c.changed.size(); ++i) {
      EXPECT_EQ(report.changedElsewhere[i].side, c.changed[i].first);
      EXPECT_EQ(report.changedElsewhere[i].path, bench.path(c.changed[i].second));
      EXPECT_EQ(report.changedElsewhere[i].seen.exists, !c.deleted);
    }
    EXPECT_EQ(bench.dir.files(), before) << "nothing written";
    // Asked again, it says so again: the change is never taken in silence.
    EXPECT_EQ(bench.game.Export().changedElsewhere.size(), c.changed.size());
  }
}

// The player chose to replace the other program's list: it becomes the
// backup, and the session's list takes its place. A list changed once more
// after the choice is refused again.
TEST(ListChanges, AChangeReplacedByChoiceIsKeptAsTheBackup) {
  TwoPrograms bench;
  const std::string theirs = WrittenList({kFieldsD, kFieldsC});
  bench.dir.write(QStringLiteral("data/available.txt"), theirs);
  ExportReport refused = bench.game.Export();
  ASSERT_EQ(refused.changedElsewhere.size(), 1u);

  // Changed once more before the write: the choice was about other bytes.
  bench.game.AcceptChanges(refused.changedElsewhere);
  const std::string again = WrittenList({kFieldsD});
  bench.dir.write(QStringLiteral("data/available.txt"), again);
  refused = bench.game.Export();
  ASSERT_EQ(refused.changedElsewhere.size(), 1u);
  EXPECT_EQ(bench.dir.read(QStringLiteral("data/available.txt")), again);

  bench.game.AcceptChanges(refused.changedElsewhere);
  const Files before = bench.dir.files();
  const ExportReport written = bench.game.Export();
  ASSERT_FALSE(written.failure) << written.failure->error.message().toStdString();
  Files want = bench.Exported(before);
  EXPECT_EQ(want[QStringLiteral("data/available.old")], again);
  EXPECT_EQ(bench.dir.files(), want);
}

// After an Export that stopped while its files were put in place, the old
// and the new bytes are both the session's; another program's list is not,
// and the half-done write is not finished over it. Replaced by choice, the
// other program's list is the backup and no prepared file is left.
TEST(ListChanges, AfterAFailedExportAnotherProgramsListIsNeverTakenAsOurs) {
  for (const char* changed : {"data/available.txt", "data/opponent.txt"}) {
    SCOPED_TRACE(changed);
    TwoPrograms bench;
    // The game's list and its backup are in place; the Available pair waits.
    tests::InjectFault(tests::FileOp::Rename, QStringLiteral("available.old"),
                            QStringLiteral("Input/output error"));
    const ExportReport failed = bench.game.Export();
    tests::ClearFaults();
    ASSERT_TRUE(failed.failure);
    ASSERT_EQ(failed.failure->replaced.size(), 2);
    ASSERT_TRUE(bench.dir.exists(QStringLiteral("data/.velk-commit")));

    const std::string theirs = WrittenList({kFieldsD});
    bench.dir.write(QString::fromLatin1(changed), theirs);
    const Files before = bench.dir.files();
    const ExportReport refused = bench.game.Export();
    ASSERT_EQ(refused.changedElsewhere.size(), 1u);
    EXPECT_EQ(refused.changedElsewhere[0].path, bench.path(changed));
    EXPECT_EQ(bench.dir.files(), before) << "the half-done write was not finished over it";

    bench.game.AcceptChanges(refused.changedElsewhere);
    const ExportReport written = bench.game.Export();
    ASSERT_FALSE(written.failure) << written.failure->error.message().toStdString();
    const Files after = bench.dir.files();
    EXPECT_EQ(after.at(QStringLiteral("data/opponent.txt")), WrittenList({kFieldsB}));
    EXPECT_EQ(after.at(QStringLiteral("data/available.txt")), WrittenList({kFieldsC, kFieldsA}));
    const QString backup = QString::fromLatin1(changed).replace(QStringLiteral(".txt"),
                                                                 QStringLiteral(".old"));
    EXPECT_EQ(after.at(backup), theirs);
    for (const auto& [name, bytes] : after) {
      EXPECT_FALSE(name.contains(QStringLiteral(".velk-"))) << name.toStdString();
    }
  }
}

// ---- the game's lock ----------------------------------------------------------------

class LockEvents : public GameListener {
 public:
  void WaitingForLock() override { events += "waiting;"; }
  void LockWaitOver() override { events += "over;"; }
  std::string events;
};

// While another program holds the lock, a write waits, then writes nothing;
// the session keeps its lists and writes them once the lock is free. A
// write gives the lock up when done, unless the session held it before.
TEST(GameLockInTheSession, AWriteWaitsForAnotherHolderAndWritesNothingWithoutTheLock) {
  TwoPrograms bench;
  LockEvents events;
  bench.game.SetListener(&events);
  bench.game.SetLockWait(std::chrono::milliseconds(50));
  host::GameLock other;
  ASSERT_FALSE(other.Acquire(bench.dir.root()));
  const Files before = bench.dir.files();

  const ExportReport busy = bench.game.Export();
  EXPECT_TRUE(busy.lockBusy);
  ASSERT_TRUE(busy.failure);
  EXPECT_EQ(busy.failure->step, "lock the game's lists");
  EXPECT_TRUE(busy.failure->error.reason.contains("another program is changing this game's lists"));
  EXPECT_EQ(events.events, "waiting;over;");
  EXPECT_EQ(bench.dir.files(), before);
  EXPECT_FALSE(bench.game.Locked());

  other.Release();
  events.events.clear();
  ASSERT_FALSE(bench.game.Export().failure);
  EXPECT_EQ(events.events, "") << "a free lock is taken without waiting";
  EXPECT_EQ(bench.dir.files(), bench.Exported(before));
  EXPECT_FALSE(bench.game.Locked()) << "given up after the write";
  ASSERT_FALSE(other.Acquire(bench.dir.root(), std::chrono::milliseconds(0)));
  other.Release();

  // Held by the session for its whole run, as velk-cli holds it.
  ASSERT_FALSE(bench.game.Lock());
  ASSERT_FALSE(bench.game.UpdateAvailableFile());
  EXPECT_TRUE(bench.game.Locked());
  EXPECT_TRUE(other.Acquire(bench.dir.root(), std::chrono::milliseconds(0)));
  bench.game.Unlock();
}

// ---- markers that are not ours ------------------------------------------------------

// A marker that a commit of ours could not have written, or whose prepared
// files are not the ones it names, deletes and installs nothing: it is set
// aside under a name of its own, told once, and the lists load as they are.
TEST(PlantedMarkers, ChangeNothingAndAreSetAsideOnce) {
  struct Case {
    const char* name;
    std::string marker;
  };
  std::string huge = "velk-commit 2\r\n";
  while (huge.size() < (size_t(2) << 20)) huge += "delete\tavailable.txt\r\n";
  const Case cases[] = {
      {"a marker of the earlier format", "velk-commit 1\r\ndelete\topponent.txt\r\n"},
      {"deleting both lists and a backup",
       "velk-commit 2\r\ndelete\topponent.old\r\ndelete\topponent.txt\r\ndelete\tavailable.txt\r\n"},
      {"deleting the Available list without its backup", "velk-commit 2\r\ndelete\tavailable.txt\r\n"},
      {"installing a planted file it does not describe",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\topponent.old\t1\t2\t7\r\n"
       "install\t.velk-1-cd.tmp\topponent.txt\t1\t3\t7\r\n"},
      {"installing the game's list without its backup",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\topponent.txt\t1\t2\t7\r\n"},
      {"naming a file outside the data directory",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\t..%2F..%2Fcarma2.exe\t1\t2\t7\r\n"},
      {"installing something that is not a temporary file of ours",
       "velk-commit 2\r\ninstall\tcar.C2C\topponent.old\t1\t2\t7\r\n"
       "install\t.velk-1-ab.tmp\topponent.txt\t1\t2\t7\r\n"},
      {"prepared files of two runs",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\topponent.old\t1\t2\t7\r\n"
       "install\t.velk-2-cd.tmp\topponent.txt\t1\t3\t7\r\n"},
      {"steps out of order",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\topponent.txt\t1\t2\t7\r\n"
       "install\t.velk-1-cd.tmp\topponent.old\t1\t3\t7\r\n"},
      {"two megabytes of steps", huge},
      {"deleting the saved games", "velk-commit 2\r\ndelete\tSAVEDGAMES.ARS\r\n"},
      {"the saved games' backup without the saved games",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\tSAVEDGAMES.OLD\t1\t2\t7\r\n"},
      {"the saved games before the lists",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\tSAVEDGAMES.ARS\t1\t2\t7\r\n"
       "install\t.velk-1-cd.tmp\topponent.old\t1\t3\t7\r\n"
       "install\t.velk-1-ef.tmp\topponent.txt\t1\t4\t7\r\n"},
      {"the saved games put in place twice",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\tSAVEDGAMES.ARS\t1\t2\t7\r\n"
       "install\t.velk-1-cd.tmp\tsavedgames.ars\t1\t3\t7\r\n"},
      {"another of the game's files in the saves' place",
       "velk-commit 2\r\ninstall\t.velk-1-ab.tmp\tSAVEDGAMES.OLD\t1\t2\t7\r\n"
       "install\t.velk-1-cd.tmp\tSAVEDGAMES.TXT\t1\t3\t7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}));
    dir.write(QStringLiteral("data/opponent.old"), GameStyleList({kFieldsB}));
    dir.write(QStringLiteral("data/available.txt"), GameStyleList({kFieldsC}));
    dir.write(QStringLiteral("data/SAVEDGAMES.ARS"), "the player's saves");
    dir.write(QStringLiteral("data/.velk-1-ab.tmp"), "planted");
    dir.write(QStringLiteral("data/.velk-1-cd.tmp"), "planted");
    dir.write(QStringLiteral("data/.velk-commit"), c.marker);
    Files want = dir.files();
    want.erase(QStringLiteral("data/.velk-commit"));
    want[QStringLiteral("data/.velk-commit.refused")] = c.marker;

    Game game;
    ASSERT_TRUE(game.SetProgramFile(dir.path(QStringLiteral("carma2.exe"))));
    const CommandResult told = game.FinishInterruptedWrites();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->error.operation, "follow");
    EXPECT_EQ(told->error.path, dir.path(QStringLiteral("data/.velk-commit")));
    EXPECT_TRUE(told->error.reason.endsWith(
        "nothing was changed by it, and it was set aside as " +
        dir.path(QStringLiteral("data/.velk-commit.refused"))))
        << told->error.reason.toStdString();
    EXPECT_EQ(dir.files(), want);
    EXPECT_FALSE(game.FinishInterruptedWrites()) << "told once";
    EXPECT_FALSE(game.LoadInstalled().report.error);
    EXPECT_EQ(game.Count(Side::Installed), 1);
  }
}

// A marker that is no regular file is not opened: a FIFO cannot stop
// start-up, a link is not followed. A second planted marker is set aside
// beside the first.
TEST(PlantedMarkers, AFifoOrALinkIsSetAsideUnread) {
  TempDir dir;
  dir.write(QStringLiteral("carma2.exe"), "MZ");
  dir.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}));
  const QString marker = dir.path(QStringLiteral("data/.velk-commit"));
  ASSERT_EQ(::mkfifo(Native(marker).constData(), 0600), 0);
  Game game;
  ASSERT_TRUE(game.SetProgramFile(dir.path(QStringLiteral("carma2.exe"))));
  const CommandResult fifo = game.FinishInterruptedWrites();
  ASSERT_TRUE(fifo);
  EXPECT_TRUE(fifo->error.reason.startsWith("it is not a file VELK writes"));
  ASSERT_EQ(::symlink("opponent.txt", Native(marker).constData()), 0);
  ASSERT_TRUE(game.FinishInterruptedWrites());
  struct stat st;
  ASSERT_EQ(::lstat(Native(marker + ".refused").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(Native(marker + ".refused-2").constData(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.read(QStringLiteral("data/opponent.txt")), GameStyleList({kFieldsA}));
  EXPECT_FALSE(dir.exists(QStringLiteral("data/.velk-commit")));
}

// A marker of ours whose prepared file was swapped for another (the same
// length, another inode) is not obeyed at all; the one the commit prepared
// is finished by the next run.
TEST(PlantedMarkers, APreparedFileSwappedForAnotherIsNotInstalled) {
  for (bool swap : {true, false}) {
    SCOPED_TRACE(swap ? "swapped" : "as prepared");
    TwoPrograms bench;
    tests::InjectFault(tests::FileOp::Rename, QStringLiteral("opponent.txt"),
                            QStringLiteral("Input/output error"));
    ASSERT_TRUE(bench.game.Export().failure);
    tests::ClearFaults();
    QString prepared;
    for (const auto& [name, bytes] : bench.dir.files()) {
      if (name.startsWith(QStringLiteral("data/.velk-")) && name.endsWith(QStringLiteral(".tmp")) &&
          bytes == WrittenList({kFieldsB})) {
        prepared = name;
      }
    }
    ASSERT_FALSE(prepared.isEmpty());
    if (swap) {
      std::string other = WrittenList({kFieldsB});
      other[other.size() - 3] = 'X';
      bench.dir.write(QStringLiteral("data/swap"), other);
      ASSERT_EQ(::rename(Native(bench.dir.path(QStringLiteral("data/swap"))).constData(),
                         Native(bench.dir.path(prepared)).constData()),
                0);
    }
    Game next;
    ASSERT_TRUE(next.SetProgramFile(bench.path("carma2.exe")));
    const CommandResult finished = next.FinishInterruptedWrites();
    EXPECT_EQ(bool(finished), swap);
    EXPECT_EQ(bench.dir.read(QStringLiteral("data/opponent.txt")),
              swap ? bench.opponents : WrittenList({kFieldsB}));
    EXPECT_EQ(bench.dir.exists(prepared), swap);
  }
}

}  // namespace
}  // namespace velk::tests
