// The game session's commands on real disks: a full disk swept page by page
// under Export, the Available update, an import and the archive move; a
// read-only game; a game on NTFS and on exFAT; list files with case twins;
// and links a hostile mod pack may plant. Every game file is compared byte
// for byte with what it must hold, and nothing outside the game may change.
#include "session/Game.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"
#include "tests/support_mounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// QStrings in failure messages as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace velk::tests {
namespace {

// ---- invented cars -------------------------------------------------------------

// Installed cars are numbered from 0, Available ones from 100, the import's
// new cars from 200.
std::string Number(int id) {
  std::string n = std::to_string(id);
  return std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
}

std::string CarName(int id) { return "Racer " + Number(id); }

// The eleven field lines of car id, CR LF after each: some 300 bytes, as
// long as a real car's.
std::string CarFields(int id) {
  const std::string n = Number(id);
  std::string out = "Driver " + n + "\r\nD" + n + "\r\n" + CarName(id) + "\r\n" +
                    std::to_string(id % 5 + 1) + "\r\n" + std::to_string(120000 + id) +
                    "\r\n1\r\nracer" + n + ".txt\r\n";
  for (int line = 8; line <= 11; ++line) {
    out += "Line " + std::to_string(line) + " of the invented car " + n +
           ", written out to the length of a real one\r\n";
  }
  return out;
}

std::vector<std::string> FieldsOf(const std::vector<int>& ids) {
  std::vector<std::string> fields;
  for (int id : ids) fields.push_back(CarFields(id));
  return fields;
}

std::vector<int> Range(int first, int count) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

// A list file as the tool writes it, and as other tools leave it.
std::string Written(const std::vector<int>& ids) { return WrittenList(FieldsOf(ids)); }
std::string Loose(const std::vector<int>& ids) { return GameStyleList(FieldsOf(ids)); }

// A game data file: a line of junk, the start line, the blocks of ids and a
// last line that is never examined.
std::string DataFile(const std::vector<int>& ids) {
  std::string out = "TWT archive of the invented league\r\n";
  for (size_t k = 0; k < ids.size(); ++k) {
    out += "// OPPONENT " + std::to_string(k) + "\r\n" + CarFields(ids[k]);
  }
  return out + "end of archive\r\n";
}

// A car file as the import writes it, by its name in the data directory.
std::string CarFileBytes(int id) { return "// OPPONENT \r\n" + CarFields(id); }
QString CarFileKey(int id) { return QString::fromStdString("data/" + CarName(id) + ".C2C"); }

std::vector<std::string> NamesOf(const std::vector<int>& ids) {
  std::vector<std::string> names;
  for (int id : ids) names.push_back(CarName(id));
  return names;
}

std::vector<std::string> StoreNames(const Game& game, Side side) {
  std::vector<std::string> names;
  for (int i = 0; i < game.Count(side); ++i) names.emplace_back(game.Car(side, i).CarName);
  return names;
}

// The two lists by car number, changed as the session changes its stores.
struct Lists {
  std::vector<int> installed;
  std::vector<int> available;
};

// Each change is made to the session's stores and to the lists; a null
// session changes the lists alone.
void Move(Game* game, Lists& lists, Side from, int index) {
  if (game) {
    ASSERT_EQ(game->MoveCar(from, index), MoveOutcome::Moved);
  }
  auto& source = from == Side::Installed ? lists.installed : lists.available;
  auto& target = from == Side::Installed ? lists.available : lists.installed;
  target.push_back(source[size_t(index)]);
  source.erase(source.begin() + index);
}

void Delete(Game* game, Lists& lists, Side side, int index) {
  if (game) {
    ASSERT_TRUE(game->RemoveCar(side, index));
  }
  auto& list = side == Side::Installed ? lists.installed : lists.available;
  list.erase(list.begin() + index);
}

// ---- files -----------------------------------------------------------------------

// Every entry under a directory by its path relative to it: a file's bytes,
// a link's target (never followed), a directory as "<dir>". Hidden files
// (ours, the marker) included.
using Files = std::map<QString, std::string>;

Files Snapshot(const QString& dir) {
  Files files;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString key = path.mid(dir.size());
    const QFileInfo info(path);
    if (info.isSymLink()) {
      char target[4096];
      const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
      files[key] = "<link to " + std::string(target, size_t(std::max<ssize_t>(n, 0))) + ">";
    } else if (info.isDir()) {
      files[key] = "<dir>";
    } else {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) {
        files[key] = "<unreadable>";
        continue;
      }
      const QByteArray all = f.readAll();
      files[key] = std::string(all.constData(), size_t(all.size()));
    }
  }
  return files;
}

// Writes each file of a set (directories made as needed).
void WriteFiles(const QString& dir, const Files& files) {
  for (const auto& [key, bytes] : files) {
    if (bytes == "<dir>") continue;
    const QString path = dir + key;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
  }
}

void Link(const QString& target, const QString& at) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()),
            0)
      << at.toStdString();
}

// Runs start-up's steps on the game in root as the window does; each must
// succeed. loads receives the two list paths as found on disk.
void StartUp(Game& game, const QString& root, QStringList* loads = nullptr) {
  ASSERT_TRUE(game.SetProgramFile(root + "carma2.exe"));
  const CommandResult finished = game.FinishInterruptedWrites();
  ASSERT_FALSE(finished) << finished->error.message().toStdString();
  EXPECT_EQ(game.RemoveStaleTemporaryFiles(), 0) << "no run left a temporary file";
  ASSERT_TRUE(game.HasOpponentList());
  const ListLoad installed = game.LoadInstalled();
  ASSERT_FALSE(installed.report.error) << installed.report.error->message().toStdString();
  const ListLoad available = game.LoadAvailable();
  ASSERT_FALSE(available.report.error) << available.report.error->message().toStdString();
  if (loads) *loads = {installed.path, available.path};
}

// A fresh session's start-up on the game reads these lists.
void ExpectStartReads(const QString& root, const Lists& lists) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartUp(game, root));
  EXPECT_EQ(StoreNames(game, Side::Installed), NamesOf(lists.installed));
  EXPECT_EQ(StoreNames(game, Side::Available), NamesOf(lists.available));
}

// Records the import's car file events.
class CarFileEvents : public GameListener {
 public:
  void CarFileExists(const CarRecord&, const QString& path) override { exists << path; }
  void CarFileFailed(const CarRecord&, const host::FileError& error) override {
    failed.push_back(error);
  }
  QStringList exists;
  std::vector<host::FileError> failed;
};

// ---- a full disk -----------------------------------------------------------------

constexpr qint64 kPage = 4096;

qint64 FreeBytes(const QString& dir) {
  struct statvfs st;
  if (::statvfs(QFile::encodeName(dir).constData(), &st) != 0) return -1;
  return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Takes bytes of the disk with a file of allocated (not sparse) space:
// posix_fallocate where the file system has it, else written blocks.
void Take(const QString& path, qint64 bytes) {
  if (bytes <= 0) return;
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  int err = ::posix_fallocate(fd, 0, bytes);
  if (err == EOPNOTSUPP || err == EINVAL || err == ENOSYS) {
    const std::string block(size_t(kPage), 'f');
    err = 0;
    for (qint64 left = bytes; left > 0 && err == 0; left -= kPage) {
      if (::write(fd, block.data(), size_t(std::min(left, kPage))) < 0) err = errno;
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
  }
  ::close(fd);
  ASSERT_EQ(err, 0) << "filling the disk: " << std::strerror(err);
}

// The game every sweep starts from: a hundred cars in each list, older
// backups, and an archive holding eight cars the lists have and 64 new
// ones.
const Lists kStartLists{Range(0, 100), Range(100, 100)};
const std::vector<int> kNewCars = Range(200, 64);

Files SweepGame() {
  std::vector<int> archive = {0, 1, 2, 3, 4, 100, 101, 102};
  archive.insert(archive.end(), kNewCars.begin(), kNewCars.end());
  return {
      {"carma2.exe", "MZ invented program"},
      {"data", "<dir>"},
      {"data/opponent.txt", Loose(kStartLists.installed)},
      {"data/available.txt", Loose(kStartLists.available)},
      {"data/opponent.old", Written(Range(0, 10))},
      {"data/available.old", Loose(Range(100, 5))},
      {"data.twt", DataFile(archive)},
  };
}

// What one level's run came to.
enum class Outcome { FailedCleanly, Succeeded };

// One command run on a fresh game in root with the disk full; release()
// frees the disk.
using LevelRun = std::function<Outcome(const QString& root, const std::function<void()>& release)>;

class FullDiskSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = std::make_unique<TestMount>(Kind(), Kind() == TestMount::Kind::Tmpfs ? 768 : 8192);
    if (!disk_->ok()) GTEST_SKIP() << "no disk to fill: " << disk_->why();
  }
  virtual TestMount::Kind Kind() const { return TestMount::Kind::Tmpfs; }

  // Runs the command on a fresh copy of the game with 0, 1, 2, ... pages
  // free, until it has succeeded at four levels in a row; prints and checks
  // the tally. Once the command succeeds it must succeed with more room.
  void Sweep(const char* command, const Files& game, const LevelRun& run) {
    const QString root = disk_->root() + "game/";
    const QString filler = disk_->root() + "filler";
    int levels = 0, failed = 0, succeeded = 0;
    for (qint64 leave = 0; succeeded < 4; leave += kPage) {
      ASSERT_TRUE(QDir(root).removeRecursively());
      QFile::remove(filler);
      ASSERT_NO_FATAL_FAILURE(WriteFiles(root, game));
      const qint64 free = FreeBytes(disk_->root());
      ASSERT_GE(free, leave) << command << ": the disk is too small for the sweep";
      ASSERT_NO_FATAL_FAILURE(Take(filler, free - leave));
      ASSERT_EQ(FreeBytes(disk_->root()), leave);

      SCOPED_TRACE(std::string(command) + " with " + std::to_string(leave) + " bytes free");
      const Outcome outcome = run(root, [&] { QFile::remove(filler); });
      if (HasFatalFailure()) return;
      ++levels;
      if (outcome == Outcome::FailedCleanly) {
        EXPECT_EQ(succeeded, 0) << "failed with more room than a run that succeeded";
        ++failed;
      } else {
        ++succeeded;
      }
    }
    std::printf("%s: %d free-space levels, %d failed cleanly, %d succeeded\n", command, levels,
                failed, succeeded);
    EXPECT_GT(failed, 0);
    EXPECT_GT(succeeded, 0);
  }

  // The import of the archive's new cars, swept.
  void SweepImport();

  static void ExpectNoSpace(const host::FileError& error, const QString& root) {
    EXPECT_EQ(error.reason, "No space left on device") << error.message().toStdString();
    EXPECT_TRUE(error.path.startsWith(root)) << error.path.toStdString();
  }

  std::unique_ptr<TestMount> disk_;
};

// Both lists changed: cars moved each way and one deleted from each.
void ChangeBoth(Game* game, Lists& lists) {
  Move(game, lists, Side::Installed, 5);
  Move(game, lists, Side::Installed, 20);
  Move(game, lists, Side::Available, 0);
  Delete(game, lists, Side::Installed, 0);
  Delete(game, lists, Side::Available, 50);
}

TEST_F(FullDiskSweep, ExportLeavesTheOldSetOrTheNewSet) {
  const Files before = SweepGame();
  Lists changed = kStartLists;
  ChangeBoth(nullptr, changed);
  Files after = before;
  after["data/opponent.old"] = before.at("data/opponent.txt");
  after["data/available.old"] = before.at("data/available.txt");
  after["data/opponent.txt"] = Written(changed.installed);
  after["data/available.txt"] = Written(changed.available);

  Sweep("export", before, [&](const QString& root, const std::function<void()>& release) {
    Game game;
    Lists lists = kStartLists;
    StartUp(game, root);
    ChangeBoth(&game, lists);
    const ExportReport report = game.Export();
    if (!report.failure) {
      EXPECT_EQ(Snapshot(root), after);
      ExpectStartReads(root, changed);
      return Outcome::Succeeded;
    }
    ExpectNoSpace(report.failure->error, root);
    EXPECT_TRUE(report.failure->replaced.isEmpty());
    EXPECT_EQ(Snapshot(root), before);
    ExpectStartReads(root, kStartLists);
    // With room again the same session's Export does it all.
    release();
    EXPECT_FALSE(game.Export().failure);
    EXPECT_EQ(Snapshot(root), after);
    return Outcome::FailedCleanly;
  });
}

TEST_F(FullDiskSweep, TheAvailableUpdateLeavesTheOldSetOrTheNewSet) {
  const Files before = SweepGame();
  Lists changed = kStartLists;
  changed.available.erase(changed.available.begin() + 40);
  Files after = before;
  after["data/available.old"] = before.at("data/available.txt");
  after["data/available.txt"] = Written(changed.available);

  Sweep("available update", before,
        [&](const QString& root, const std::function<void()>& release) {
          Game game;
          Lists lists = kStartLists;
          StartUp(game, root);
          Delete(&game, lists, Side::Available, 40);
          const CommandResult failure = game.UpdateAvailableFile();
          if (!failure) {
            EXPECT_EQ(Snapshot(root), after);
            ExpectStartReads(root, changed);
            return Outcome::Succeeded;
          }
          ExpectNoSpace(failure->error, root);
          EXPECT_TRUE(failure->replaced.isEmpty());
          EXPECT_EQ(Snapshot(root), before);
          ExpectStartReads(root, kStartLists);
          release();
          EXPECT_FALSE(game.UpdateAvailableFile());
          EXPECT_EQ(Snapshot(root), after);
          return Outcome::FailedCleanly;
        });
}

// The import of the archive's new cars: every car file it leaves is whole,
// and each one it could not write failed for want of room.
void FullDiskSweep::SweepImport() {
  const Files before = SweepGame();
  Sweep("import", before, [&](const QString& root, const std::function<void()>&) {
    Game game;
    CarFileEvents events;
    StartUp(game, root);
    game.SetListener(&events);
    const ImportReport report = game.ImportDataFile(root + "data.twt");
    EXPECT_EQ(report.outcome, ImportOutcome::Scanned);
    EXPECT_EQ(report.added, int(kNewCars.size()));
    EXPECT_EQ(report.duplicates, 8);
    EXPECT_EQ(report.carFilesFailed, int(events.failed.size()));
    for (const host::FileError& error : events.failed) ExpectNoSpace(error, root + "data/");

    // The game as it was, and each car file that is there whole.
    const Files now = Snapshot(root);
    Files want = before;
    int present = 0;
    for (int id : kNewCars) {
      if (now.count(CarFileKey(id))) {
        want[CarFileKey(id)] = CarFileBytes(id);
        ++present;
      }
    }
    EXPECT_EQ(now, want);
    EXPECT_EQ(present, int(kNewCars.size()) - report.carFilesFailed);
    ExpectStartReads(root, kStartLists);  // an import writes no list
    if (report.carFilesFailed == 0) return Outcome::Succeeded;
    EXPECT_TRUE(report.firstCarFileError);
    if (report.firstCarFileError) ExpectNoSpace(*report.firstCarFileError, root + "data/");
    return Outcome::FailedCleanly;
  });
}

TEST_F(FullDiskSweep, AnImportLeavesOnlyWholeCarFiles) { SweepImport(); }

// The same on NTFS, whose small files live in the file table.
class FullNtfsSweep : public FullDiskSweep {
 protected:
  TestMount::Kind Kind() const override { return TestMount::Kind::Ntfs; }
};

// ntfs-3g on a full disk answers EEXIST for a new name that is free: the
// failure must still say the disk is full, not that a car file exists.
TEST_F(FullNtfsSweep, AnImportLeavesOnlyWholeCarFiles) { SweepImport(); }

TEST_F(FullDiskSweep, TheArchiveMoveLeavesTheArchiveUnderOneOfItsNames) {
  Files before = SweepGame();
  std::string archive;
  for (int i = 0; i < 100 * 1024; ++i) archive += char((i * 7919 + i / 253) & 0xFF);
  before["data.twt"] = archive;
  Files after = before;
  after.erase("data.twt");
  after["data.old"] = archive;

  Sweep("archive move", before, [&](const QString& root, const std::function<void()>& release) {
    Game game;
    EXPECT_TRUE(game.SetProgramFile(root + "carma2.exe"));
    EXPECT_TRUE(game.HasArchive());
    const CommandResult failure = game.MoveArchiveAside();
    if (!failure) {
      EXPECT_EQ(Snapshot(root), after);
      ExpectStartReads(root, kStartLists);
      return Outcome::Succeeded;
    }
    EXPECT_EQ(failure->step, "copy DATA.TWT to DATA.OLD");
    ExpectNoSpace(failure->error, root);
    EXPECT_EQ(Snapshot(root), before) << "the archive whole and no part of data.old";
    EXPECT_TRUE(game.HasArchive());
    ExpectStartReads(root, kStartLists);
    release();
    EXPECT_FALSE(game.MoveArchiveAside());
    EXPECT_EQ(Snapshot(root), after);
    return Outcome::FailedCleanly;
  });
}

// ---- a small game for the other disks -------------------------------------------------

// Five cars installed, three available, older backups, and an archive with
// three cars the lists have and six new ones.
const Lists kSmallLists{Range(0, 5), Range(100, 3)};
const std::vector<int> kSmallNewCars = Range(200, 6);

Files SmallGame(const QString& opponentName = "opponent.txt",
                const QString& availableName = "available.txt") {
  std::vector<int> archive = {0, 1, 100};
  archive.insert(archive.end(), kSmallNewCars.begin(), kSmallNewCars.end());
  return {
      {"carma2.exe", "MZ invented program"},
      {"data", "<dir>"},
      {"data/" + opponentName, Loose(kSmallLists.installed)},
      {"data/" + availableName, Loose(kSmallLists.available)},
      {"data.twt", DataFile(archive)},
  };
}

// ---- a read-only game ------------------------------------------------------------------

TEST(GameOnDisks, EveryCommandOnAReadOnlyGameNamesTheFileAndChangesNothing) {
  TestMount disk(TestMount::Kind::ReadOnlyBind);
  if (!disk.ok()) GTEST_SKIP() << "no read-only bind mount: " << disk.why();
  Files game = SmallGame();
  game["data/opponent.old"] = Written(Range(0, 2));
  game["data/available.old"] = Written(Range(100, 1));
  // A temporary file of a run long gone: it cannot be removed here.
  game["data/.velk-2147483646-1f.tmp"] = "half a list";
  ASSERT_NO_FATAL_FAILURE(WriteFiles(disk.source(), game));
  const QString root = disk.root();
  const QString readOnly = QStringLiteral("Read-only file system");

  Game session;
  CarFileEvents events;
  session.SetListener(&events);
  ASSERT_TRUE(session.SetProgramFile(root + "carma2.exe"));
  EXPECT_FALSE(session.FinishInterruptedWrites());
  EXPECT_EQ(session.RemoveStaleTemporaryFiles(), 0);
  ASSERT_FALSE(session.LoadInstalled().report.error);
  ASSERT_FALSE(session.LoadAvailable().report.error);
  Lists lists = kSmallLists;
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Installed, 0));

  const ExportReport exported = session.Export();
  ASSERT_TRUE(exported.failure);
  EXPECT_EQ(exported.failure->step, "back up OPPONENT.TXT");
  EXPECT_EQ(exported.failure->error.path, root + "data/opponent.old");
  EXPECT_EQ(exported.failure->error.reason, readOnly);

  ASSERT_NO_FATAL_FAILURE(Delete(&session, lists, Side::Available, 2));  // not in the archive
  const CommandResult updated = session.UpdateAvailableFile();
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->step, "back up AVAILABLE.TXT");
  EXPECT_EQ(updated->error.path, root + "data/available.old");
  EXPECT_EQ(updated->error.reason, readOnly);

  const ImportReport imported = session.ImportDataFile(root + "data.twt");
  EXPECT_EQ(imported.added, 6);
  EXPECT_EQ(imported.carFilesFailed, 6);
  ASSERT_TRUE(imported.firstCarFileError);
  EXPECT_EQ(imported.firstCarFileError->path, root + CarFileKey(200));
  EXPECT_EQ(imported.firstCarFileError->reason, readOnly);
  ASSERT_EQ(events.failed.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(events.failed[i].path, root + CarFileKey(kSmallNewCars[i]));
    EXPECT_EQ(events.failed[i].reason, readOnly);
  }

  const CommandResult moved = session.MoveArchiveAside();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->step, "copy DATA.TWT to DATA.OLD");
  EXPECT_EQ(moved->error.path, root + "data.old");
  EXPECT_EQ(moved->error.reason, readOnly);

  EXPECT_EQ(Snapshot(disk.source()), game);
  ExpectStartReads(root, kSmallLists);
}

// The Available list is created at start-up when it is missing; on a
// read-only game that fails, naming the file and the reason.
TEST(GameOnDisks, AMissingAvailableListOnAReadOnlyGameCannotBeCreated) {
  TestMount disk(TestMount::Kind::ReadOnlyBind);
  if (!disk.ok()) GTEST_SKIP() << "no read-only bind mount: " << disk.why();
  Files game = SmallGame();
  game.erase("data/available.txt");
  ASSERT_NO_FATAL_FAILURE(WriteFiles(disk.source(), game));
  Game session;
  ASSERT_TRUE(session.SetProgramFile(disk.root() + "carma2.exe"));
  EXPECT_FALSE(session.FinishInterruptedWrites());
  ASSERT_FALSE(session.LoadInstalled().report.error);
  EXPECT_EQ(StoreNames(session, Side::Installed), NamesOf(kSmallLists.installed));
  const ListLoad available = session.LoadAvailable();
  ASSERT_TRUE(available.report.error);
  EXPECT_EQ(available.report.error->path, disk.root() + "data/available.txt");
  EXPECT_EQ(available.report.error->reason, "Read-only file system");
  EXPECT_EQ(Snapshot(disk.source()), game);
}

// A write stopped while its files were put in place, and the game's disk is
// read-only at the next start: the finish fails and says so, and start-up
// still reads the lists, which are the old pair.
TEST(GameOnDisks, AHalfDoneWriteOnAGameNowReadOnlyIsReportedAndTheListsStillLoad) {
  TestMount disk(TestMount::Kind::ReadOnlyBind);
  if (!disk.ok()) GTEST_SKIP() << "no read-only bind mount: " << disk.why();
  ASSERT_NO_FATAL_FAILURE(WriteFiles(disk.source(), SmallGame()));
  {
    Game writer;
    Lists lists = kSmallLists;
    ASSERT_NO_FATAL_FAILURE(StartUp(writer, disk.source()));
    ASSERT_NO_FATAL_FAILURE(Move(&writer, lists, Side::Installed, 0));
    tests::InjectFault(tests::FileOp::Rename, QStringLiteral("opponent.txt"),
                            QStringLiteral("Input/output error"));
    const ExportReport report = writer.Export();
    tests::ClearFaults();
    ASSERT_TRUE(report.failure);
    ASSERT_EQ(report.failure->notReplaced.size(), 3);
  }
  const Files left = Snapshot(disk.source());
  ASSERT_TRUE(left.count("data/.velk-commit"));

  const QString root = disk.root();
  Game session;
  ASSERT_TRUE(session.SetProgramFile(root + "carma2.exe"));
  const CommandResult finished = session.FinishInterruptedWrites();
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->error.path, root + "data/opponent.txt");
  EXPECT_EQ(finished->error.reason, "Read-only file system");
  EXPECT_EQ(session.RemoveStaleTemporaryFiles(), 0);
  ASSERT_FALSE(session.LoadInstalled().report.error);
  ASSERT_FALSE(session.LoadAvailable().report.error);
  EXPECT_EQ(StoreNames(session, Side::Installed), NamesOf(kSmallLists.installed));
  EXPECT_EQ(StoreNames(session, Side::Available), NamesOf(kSmallLists.available));
  EXPECT_EQ(Snapshot(disk.source()), left);
}

// ---- NTFS and exFAT ------------------------------------------------------------------

// Start-up, a move and Export, the Available update, an import and the same
// import in a later session, on a game whose list files are spelled
// data/OPPONENT.TXT and data/Available.Txt. With links, data/opponent.old is
// a link out of the game at first.
void CheckSession(const QString& base, bool links) {
  const QString root = base + "game/";
  const QString outside = base + "outside/";
  Files game = SmallGame("OPPONENT.TXT", "Available.Txt");
  ASSERT_NO_FATAL_FAILURE(WriteFiles(root, game));
  const Files elsewhere = {{"keep.txt", "not the game's"}};
  ASSERT_NO_FATAL_FAILURE(WriteFiles(outside, elsewhere));
  if (links) {
    ASSERT_NO_FATAL_FAILURE(Link(outside + "keep.txt", root + "data/opponent.old"));
  }

  Game session;
  CarFileEvents events;
  session.SetListener(&events);
  QStringList loads;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, root, &loads));
  EXPECT_EQ(loads, (QStringList{root + "data/OPPONENT.TXT", root + "data/Available.Txt"}));
  Lists lists = kSmallLists;
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Installed, 0));
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Available, 1));

  const ExportReport exported = session.Export();
  ASSERT_FALSE(exported.failure) << exported.failure->error.message().toStdString();
  Files want = game;
  want["data/opponent.old"] = game["data/OPPONENT.TXT"];
  want["data/available.old"] = game["data/Available.Txt"];
  want["data/OPPONENT.TXT"] = Written(lists.installed);
  want["data/Available.Txt"] = Written(lists.available);
  EXPECT_EQ(Snapshot(root), want) << "the names keep their letter case";

  ASSERT_NO_FATAL_FAILURE(Delete(&session, lists, Side::Available, 1));  // not in the archive
  ASSERT_FALSE(session.UpdateAvailableFile());
  want["data/available.old"] = want["data/Available.Txt"];
  want["data/Available.Txt"] = Written(lists.available);
  EXPECT_EQ(Snapshot(root), want);

  const ImportReport first = session.ImportDataFile(root + "data.twt");
  EXPECT_EQ(first.added, 6);
  EXPECT_EQ(first.duplicates, 3);
  EXPECT_EQ(first.carFilesFailed, 0);
  EXPECT_TRUE(events.exists.isEmpty());
  for (int id : kSmallNewCars) want[CarFileKey(id)] = CarFileBytes(id);
  EXPECT_EQ(Snapshot(root), want);

  // The import wrote no list: a later session finds the cars new again and
  // their car files there already.
  Game later;
  CarFileEvents again;
  ASSERT_NO_FATAL_FAILURE(StartUp(later, root));
  EXPECT_EQ(StoreNames(later, Side::Installed), NamesOf(lists.installed));
  EXPECT_EQ(StoreNames(later, Side::Available), NamesOf(lists.available));
  later.SetListener(&again);
  const ImportReport second = later.ImportDataFile(root + "data.twt");
  EXPECT_EQ(second.added, 6);
  EXPECT_EQ(second.carFilesFailed, 0);
  QStringList existing;
  for (int id : kSmallNewCars) existing << root + CarFileKey(id);
  EXPECT_EQ(again.exists, existing);
  EXPECT_EQ(Snapshot(root), want);
  EXPECT_EQ(Snapshot(outside), elsewhere);
}

TEST(GameOnDisks, NtfsThroughNtfs3g) {
  TestMount disk(TestMount::Kind::Ntfs, 8192);
  if (!disk.ok()) GTEST_SKIP() << "no NTFS: " << disk.why();
  CheckSession(disk.root(), /*links=*/true);
}

TEST(GameOnDisks, ExfatThroughExfatFuse) {
  TestMount disk(TestMount::Kind::Exfat, 8192);
  if (!disk.ok()) GTEST_SKIP() << "no exFAT: " << disk.why();
  CheckSession(disk.root(), /*links=*/false);
}

// Export after Export with "Cars Available" emptied: the first deletes
// available.txt, the second finds nothing to back up or delete, and neither
// it nor a later one takes the lists for another program's (a file system
// that numbers or times its files anew is no other program). A later
// session loads what the last one wrote.
void CheckExportsAfterTheAvailableListWasDeleted(const QString& base) {
  const QString root = base + "game/";
  const Files game = SmallGame();
  ASSERT_NO_FATAL_FAILURE(WriteFiles(root, game));
  Game session;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, root));
  Lists lists = kSmallLists;
  while (!lists.available.empty()) {
    ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Available, 0));
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const ExportReport exported = session.Export();
    ASSERT_FALSE(exported.failure) << exported.failure->error.message().toStdString();
    EXPECT_TRUE(exported.availableDeleted);
    EXPECT_TRUE(exported.changedElsewhere.empty());
  }
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Installed, 0));
  const ExportReport last = session.Export();
  ASSERT_FALSE(last.failure) << last.failure->error.message().toStdString();
  const Files now = Snapshot(root);
  EXPECT_EQ(now.at("data/opponent.txt"), Written(lists.installed));
  EXPECT_EQ(now.at("data/AVAILABLE.TXT"), Written(lists.available));
  EXPECT_EQ(now.at("data/available.old"), game.at("data/available.txt"));

  Game later;
  ASSERT_NO_FATAL_FAILURE(StartUp(later, root));
  EXPECT_EQ(StoreNames(later, Side::Installed), NamesOf(lists.installed));
  EXPECT_EQ(StoreNames(later, Side::Available), NamesOf(lists.available));
}

TEST(GameOnDisks, ExportsAfterTheAvailableListWasDeletedOnExfatAndNtfs) {
  for (TestMount::Kind kind : {TestMount::Kind::Exfat, TestMount::Kind::Ntfs}) {
    const bool exfat = kind == TestMount::Kind::Exfat;
    SCOPED_TRACE(exfat ? "exFAT" : "NTFS");
    TestMount disk(kind, 8192);
    if (!disk.ok()) {
      std::cout << "skipped " << (exfat ? "exFAT" : "NTFS") << ": " << disk.why() << "\n";
      continue;
    }
    CheckExportsAfterTheAvailableListWasDeleted(disk.root());
  }
}

// ---- case twins ------------------------------------------------------------------------

TEST(GameCaseTwins, TheExactSpellingIsReadBackedUpAndWritten) {
  TempDir dir;
  const QString root = dir.root();
  const Files game = {
      {"carma2.exe", "MZ"},
      {"data/opponent.txt", Loose(Range(0, 5))},
      {"data/OPPONENT.TXT", Loose(Range(10, 2))},
      {"data/available.txt", Loose(Range(100, 2))},
  };
  ASSERT_NO_FATAL_FAILURE(WriteFiles(root, game));

  Game session;
  ASSERT_TRUE(session.SetProgramFile(root + "carma2.exe"));
  const std::vector<CaseTwinFinding> twins = session.FindCaseTwins();
  ASSERT_EQ(twins.size(), 1u);
  QStringList names = twins[0].names;
  names.sort();
  EXPECT_EQ(names, (QStringList{root + "data/OPPONENT.TXT", root + "data/opponent.txt"}));
  EXPECT_EQ(twins[0].used, root + "data/opponent.txt");

  QStringList loads;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, root, &loads));
  EXPECT_EQ(loads[0], root + "data/opponent.txt");
  Lists lists{Range(0, 5), Range(100, 2)};
  EXPECT_EQ(StoreNames(session, Side::Installed), NamesOf(lists.installed));
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Installed, 0));
  ASSERT_FALSE(session.Export().failure);

  Files want = game;
  want["data"] = "<dir>";
  want["data/opponent.old"] = game.at("data/opponent.txt");
  want["data/available.old"] = game.at("data/available.txt");
  want["data/opponent.txt"] = Written(lists.installed);
  want["data/available.txt"] = Written(lists.available);
  EXPECT_EQ(Snapshot(root), want) << "data/OPPONENT.TXT byte for byte as it was";
  ExpectStartReads(root, lists);
}

// Without the exact spelling the first twin in directory order is the list,
// for the read, the backup and the write alike; each order is tried.
TEST(GameCaseTwins, WithoutTheExactSpellingTheFirstInDirectoryOrderIsUsedThroughout) {
  for (bool upperFirst : {true, false}) {
    SCOPED_TRACE(upperFirst ? "OPPONENT.TXT made first" : "Opponent.txt made first");
    TempDir dir;
    const QString root = dir.root();
    const QString data = root + "data/";
    ASSERT_NO_FATAL_FAILURE(WriteFiles(root, {{"carma2.exe", "MZ"},
                                              {"data/available.txt", Loose(Range(100, 2))}}));
    const std::pair<QString, std::vector<int>> made[2] = {{"OPPONENT.TXT", Range(0, 4)},
                                                          {"Opponent.txt", Range(10, 3)}};
    for (int k : upperFirst ? std::vector<int>{0, 1} : std::vector<int>{1, 0}) {
      ASSERT_NO_FATAL_FAILURE(WriteFiles(root, {{"data/" + made[k].first, Loose(made[k].second)}}));
    }
    const QStringList order = host::CaseTwins(data, QStringLiteral("opponent.txt"));
    ASSERT_EQ(order.size(), 2);
    const QString used = order[0];
    const QString other = order[1];
    const std::vector<int>& usedCars = made[0].first == used ? made[0].second : made[1].second;
    const Files game = Snapshot(root);

    Game session;
    ASSERT_TRUE(session.SetProgramFile(root + "carma2.exe"));
    const std::vector<CaseTwinFinding> twins = session.FindCaseTwins();
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0].names, (QStringList{data + used, data + other}));
    EXPECT_EQ(twins[0].used, data + used);
    QStringList loads;
    ASSERT_NO_FATAL_FAILURE(StartUp(session, root, &loads));
    EXPECT_EQ(loads[0], data + used);
    Lists lists{usedCars, Range(100, 2)};
    EXPECT_EQ(StoreNames(session, Side::Installed), NamesOf(lists.installed));
    ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Installed, 1));
    ASSERT_FALSE(session.Export().failure);

    Files want = game;
    want["data/opponent.old"] = game.at("data/" + used);
    want["data/available.old"] = game.at("data/available.txt");
    want["data/" + used] = Written(lists.installed);
    want["data/available.txt"] = Written(lists.available);
    EXPECT_EQ(Snapshot(root), want) << "the other twin byte for byte as it was";

    // The next start finds the same twin first and reads what was written.
    EXPECT_EQ(host::CaseTwins(data, QStringLiteral("opponent.txt")), order);
    ExpectStartReads(root, lists);
  }
}

// ---- links planted in the game ---------------------------------------------------------

class HostileLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WriteFiles(game_.root(), SmallGame()));
    ASSERT_NO_FATAL_FAILURE(WriteFiles(outside_.root(), elsewhere_));
  }
  QString Root() const { return game_.root(); }
  QString Outside(const char* name) const { return outside_.path(QString::fromLatin1(name)); }
  // Nothing outside the game was made or changed.
  void ExpectOutsideUntouched() const { EXPECT_EQ(Snapshot(outside_.root()), elsewhere_); }

  TempDir game_;
  TempDir outside_;
  const Files elsewhere_ = {{"keep.txt", "not the game's"}, {"archive.keep", "their archive"}};
};

TEST_F(HostileLinks, BackupLinksAreReplacedByTheBackups) {
  ASSERT_NO_FATAL_FAILURE(Link(Outside("keep.txt"), Root() + "data/opponent.old"));
  ASSERT_NO_FATAL_FAILURE(Link(Outside("made.txt"), Root() + "data/available.old"));
  const Files before = Snapshot(Root());
  Game session;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, Root()));
  Lists lists = kSmallLists;
  ASSERT_NO_FATAL_FAILURE(Move(&session, lists, Side::Available, 2));
  ASSERT_FALSE(session.Export().failure);

  Files want = before;
  want["data/opponent.old"] = before.at("data/opponent.txt");
  want["data/available.old"] = before.at("data/available.txt");
  want["data/opponent.txt"] = Written(lists.installed);
  want["data/available.txt"] = Written(lists.available);
  EXPECT_EQ(Snapshot(Root()), want) << "regular files where the links were";
  ExpectOutsideUntouched();
}

TEST_F(HostileLinks, TheAvailableUpdateReplacesADanglingBackupLink) {
  ASSERT_NO_FATAL_FAILURE(Link(Outside("made.txt"), Root() + "data/available.old"));
  const Files before = Snapshot(Root());
  Game session;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, Root()));
  Lists lists = kSmallLists;
  ASSERT_NO_FATAL_FAILURE(Delete(&session, lists, Side::Available, 1));
  ASSERT_FALSE(session.UpdateAvailableFile());

  Files want = before;
  want["data/available.old"] = before.at("data/available.txt");
  want["data/available.txt"] = Written(lists.available);
  EXPECT_EQ(Snapshot(Root()), want);
  ExpectOutsideUntouched();
}

TEST_F(HostileLinks, TheArchiveMoveReplacesALinkAtDataOld) {
  for (const char* target : {"archive.keep", "nowhere.twt"}) {
    SCOPED_TRACE(target);
    QFile::remove(Root() + "data.old");
    ASSERT_NO_FATAL_FAILURE(WriteFiles(Root(), SmallGame()));
    ASSERT_NO_FATAL_FAILURE(Link(Outside(target), Root() + "data.old"));
    const Files before = Snapshot(Root());
    Game session;
    ASSERT_TRUE(session.SetProgramFile(Root() + "carma2.exe"));
    ASSERT_FALSE(session.MoveArchiveAside());
    Files want = before;
    want.erase("data.twt");
    want["data.old"] = before.at("data.twt");
    EXPECT_EQ(Snapshot(Root()), want);
    ExpectOutsideUntouched();
  }
}

TEST_F(HostileLinks, ACarFileNameThatIsADanglingLinkIsLeftAloneAndReported) {
  ASSERT_NO_FATAL_FAILURE(Link(Outside("made.C2C"), Root() + CarFileKey(201)));
  const Files before = Snapshot(Root());
  Game session;
  CarFileEvents events;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, Root()));
  session.SetListener(&events);
  const ImportReport report = session.ImportDataFile(Root() + "data.twt");
  EXPECT_EQ(report.added, 6);
  EXPECT_EQ(report.carFilesFailed, 0);
  EXPECT_EQ(events.exists, QStringList{Root() + CarFileKey(201)});

  Files want = before;
  for (int id : kSmallNewCars) {
    if (id != 201) want[CarFileKey(id)] = CarFileBytes(id);
  }
  EXPECT_EQ(Snapshot(Root()), want) << "the link as it was";
  ExpectOutsideUntouched();
}

// An emptied Available list deletes its file: a link there is removed, not
// the file it leads to.
TEST_F(HostileLinks, AnEmptiedAvailableListRemovesALinkNotItsTarget) {
  ASSERT_TRUE(QFile::remove(Root() + "data/available.txt"));
  ASSERT_NO_FATAL_FAILURE(Link(Outside("keep.txt"), Root() + "data/available.txt"));
  const Files before = Snapshot(Root());
  Game session;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, Root()));
  EXPECT_EQ(session.Count(Side::Available), 0) << "keep.txt holds no car";
  const ExportReport report = session.Export();
  ASSERT_FALSE(report.failure);
  EXPECT_TRUE(report.availableDeleted);

  Files want = before;
  want.erase("data/available.txt");
  want["data/available.old"] = elsewhere_.at("keep.txt");
  want["data/opponent.old"] = before.at("data/opponent.txt");
  want["data/opponent.txt"] = Written(kSmallLists.installed);
  EXPECT_EQ(Snapshot(Root()), want);
  ExpectOutsideUntouched();
}

// A link under the name of a temporary file of a run long gone is not
// followed by the clean-up at start-up.
TEST_F(HostileLinks, AStaleTemporaryNameThatIsALinkIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(Link(Outside("keep.txt"), Root() + "data/.velk-2147483646-ab.tmp"));
  ASSERT_NO_FATAL_FAILURE(Link(Outside("keep.txt"), Root() + ".velk-2147483646-cd.tmp"));
  const Files before = Snapshot(Root());
  Game session;
  ASSERT_NO_FATAL_FAILURE(StartUp(session, Root()));
  EXPECT_EQ(session.RemoveStaleTemporaryFiles(), 0);
  EXPECT_EQ(Snapshot(Root()), before);
  ExpectOutsideUntouched();
}

}  // namespace
}  // namespace velk::tests
