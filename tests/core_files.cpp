// File services: case-insensitive names, atomic replacement and failures
// that name what went wrong.
#include "host/Files.h"
#include "cars/CarFile.h"
#include "cars/OpponentListFile.h"
#include "tests/support_core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include <gtest/gtest.h>

namespace velk {
namespace {

using host::seam::FileOp;
using velk::tests::TempDir;

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { host::seam::ClearFaults(); }
  TempDir dir;
};

TEST_F(FilesTest, ExistsIgnoresCaseAndBackslashes) {
  dir.write("DATA/OPPONENT.TXT", "0\r\n");
  EXPECT_TRUE(host::Exists(dir.root() + "data\\opponent.txt"));
  EXPECT_TRUE(host::Exists(dir.root() + "Data\\Opponent.Txt"));
  EXPECT_FALSE(host::Exists(dir.root() + "data\\opponent.old"));
  EXPECT_FALSE(host::Exists(dir.root() + "data"));   // a directory is no file
  EXPECT_FALSE(host::Exists(dir.root() + "DATA\\"));
  EXPECT_FALSE(host::Exists(""));
}

TEST_F(FilesTest, ResolvePrefersTheExactNameThenTheFirstMatchInNameOrder) {
  dir.write("data/b.txt", "x");
  dir.write("data/B.TXT", "y");
  dir.write("data/Mixed.Txt", "z");
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\b.txt"), dir.path("data/b.txt"));
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\B.TXT"), dir.path("data/B.TXT"));
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\b.Txt"), dir.path("data/B.TXT"));  // 'B' sorts first
  EXPECT_EQ(host::ResolvePath(dir.root() + "DATA\\mixed.txt"), dir.path("data/Mixed.Txt"));
  // A name that is not there keeps its spelling under the resolved directory.
  EXPECT_EQ(host::ResolvePath(dir.root() + "DATA\\New.C2C"), dir.path("data/New.C2C"));
}

TEST_F(FilesTest, WritingAnotherCaseReplacesTheFileUnderItsOwnName) {
  dir.write("DATA/OPPONENT.TXT", "old content\r\n");
  CarStore store;
  CarRecord r;
  r.CarName = "New";
  AppendCar(store, r);
  ASSERT_FALSE(WriteOpponentList(store, 1, dir.root() + "data\\Opponent.txt"));
  EXPECT_EQ(dir.list(), QStringList{"DATA"});
  EXPECT_EQ(dir.list("DATA"), QStringList{"OPPONENT.TXT"});
  EXPECT_EQ(dir.read("DATA/OPPONENT.TXT").substr(0, 19), "1\r\n// OPPONENT  0\r\n");
}

TEST_F(FilesTest, CopyReplacesTheDestinationUnderItsOwnName) {
  dir.write("data/opponent.txt", "new\r\n");
  dir.write("data/OPPONENT.OLD", "previous backup\r\n");
  ASSERT_FALSE(host::CopyFile(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old"));
  EXPECT_EQ(dir.list("data"), (QStringList{"OPPONENT.OLD", "opponent.txt"}));
  EXPECT_EQ(dir.read("data/OPPONENT.OLD"), "new\r\n");
}

TEST_F(FilesTest, CopyOfALargeFileIsExact) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) ^ (i >> 9));
  dir.write("data.twt", big);
  ASSERT_FALSE(host::CopyFile(dir.root() + "data.twt", dir.root() + "data.old"));
  EXPECT_EQ(dir.read("data.old"), big);
}

TEST_F(FilesTest, DeleteRemovesAndAnAbsentFileIsNoFailure) {
  dir.write("data/AVAILABLE.TXT", "0\r\n");
  EXPECT_FALSE(host::DeleteFile(dir.root() + "data\\available.txt"));
  EXPECT_FALSE(dir.exists("data/AVAILABLE.TXT"));
  EXPECT_FALSE(host::DeleteFile(dir.root() + "data\\available.txt"));
}

TEST_F(FilesTest, FailuresNameTheOperationThePathAndTheReason) {
  dir.write("data/x.txt", "x");
  auto copy = host::CopyFile(dir.root() + "data\\missing.txt", dir.root() + "data\\x.old");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->message().contains("missing.txt"));
  EXPECT_TRUE(copy->message().contains("x.old"));
  EXPECT_TRUE(copy->message().contains("No such file"));

  auto write = WriteOpponentList(CarStore{}, 0, dir.root() + "nodir\\list.txt");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->operation, "create");
  EXPECT_TRUE(write->path.endsWith("nodir/list.txt"));

  auto del = host::DeleteFile(dir.root() + "data");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->operation, "delete");
}

// Each injected fault strikes a replacement part-way; the old file must
// stay whole and no temporary file may be left behind.
TEST_F(FilesTest, AReplacementThatFailsLeavesTheOldFileIntact) {
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Commit};
  for (FileOp op : ops) {
    TempDir d;
    d.write("data/opponent.txt", "the old list\r\n");
    CarStore store;
    for (int i = 0; i < 2000; ++i) AppendCar(store, CarRecord{});
    host::seam::InjectFault(op, "opponent.txt", "No space left on device");
    auto error = WriteOpponentList(store, store.count(), d.root() + "data\\Opponent.txt");
    ASSERT_TRUE(error) << int(op);
    EXPECT_EQ(error->reason, "No space left on device");
    EXPECT_EQ(d.read("data/opponent.txt"), "the old list\r\n") << int(op);
    EXPECT_EQ(d.list("data"), QStringList{"opponent.txt"}) << int(op);
    EXPECT_EQ(host::seam::PendingFaults(), 0);
  }
}

TEST_F(FilesTest, ACopyThatFailsLeavesTheOldBackupIntact) {
  dir.write("data/available.txt", "new\r\n");
  dir.write("data/available.old", "old backup\r\n");
  host::seam::InjectFault(FileOp::Read, "available.txt", "Input/output error");
  ASSERT_TRUE(host::CopyFile(dir.root() + "data\\available.txt", dir.root() + "data\\available.old"));
  EXPECT_EQ(dir.read("data/available.old"), "old backup\r\n");
  EXPECT_EQ(dir.list("data"), (QStringList{"available.old", "available.txt"}));
}

TEST_F(FilesTest, FaultsCanSkipOperationsFirst) {
  dir.write("a.txt", "a");
  host::seam::InjectFault(FileOp::Delete, "a.txt", "busy", 1);
  dir.write("b/a.txt", "a");
  EXPECT_FALSE(host::DeleteFile(dir.root() + "a.txt"));  // skipped
  auto error = host::DeleteFile(dir.root() + "b\\a.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "busy");
  EXPECT_TRUE(dir.exists("b/a.txt"));
}

TEST_F(FilesTest, EmptyFileIsCreatedWithLengthZero) {
  QDir().mkpath(dir.path("data"));
  ASSERT_FALSE(host::WriteEmptyFile(dir.root() + "data\\available.txt"));
  EXPECT_TRUE(dir.exists("data/available.txt"));
  EXPECT_EQ(dir.read("data/available.txt"), "");
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

class NewFileTest : public ::testing::Test {
 protected:
  void TearDown() override { host::seam::ClearFaults(); }
  velk::tests::TempDir dir;
};

TEST_F(NewFileTest, ACarFileNeverOverwritesAFileOfThatNameInAnyCase) {
  dir.write("data/BIGBUS.C2C", "the player's own file\r\n");
  CarRecord car;
  car.CarName = "BigBus";
  auto error = WriteCarFile(dir.root() + "data\\BigBus.C2C", car);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->reason.contains("exists"));
  EXPECT_EQ(dir.read("data/BIGBUS.C2C"), "the player's own file\r\n");
  EXPECT_EQ(dir.list("data"), QStringList{"BIGBUS.C2C"});
}

TEST_F(NewFileTest, ANewFileWhoseWriteFailsIsNotLeftHalfWritten) {
  QDir().mkpath(dir.path("data"));
  for (FileOp op : {FileOp::Write, FileOp::Commit}) {
    host::seam::InjectFault(op, "Tank.C2C", "No space left on device");
    CarRecord car;
    car.CarName = "Tank";
    ASSERT_TRUE(WriteCarFile(dir.root() + "data\\Tank.C2C", car));
    EXPECT_EQ(dir.list("data"), QStringList{}) << int(op);
  }
}

// A directory's times tell that it changed. A file system with a coarse
// clock may give two changes within one tick the same time; the test moves
// the time on itself so that it checks the lookup, not the clock.
void MoveTimesOn(const QString& dirPath) {
  static int step = 0;
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += 10 + ++step;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dirPath).constData(), times, 0), 0);
}

// The case-insensitive lookup keeps what it read of a directory; changes
// made by others, and by this program, must still be seen.
TEST_F(NewFileTest, LookupsSeeEveryChangeToTheDirectory) {
  dir.write("data/a.txt", "a");
  EXPECT_FALSE(host::Exists(dir.root() + "data\\NEW.TXT"));  // the directory is read

  dir.write("data/New.Txt", "made by another program");
  MoveTimesOn(dir.path("data"));
  EXPECT_TRUE(host::Exists(dir.root() + "data\\NEW.TXT"));

  CarRecord car;
  car.CarName = "Made Here";
  ASSERT_FALSE(WriteCarFile(dir.root() + "data\\Made Here.C2C", car));
  EXPECT_TRUE(host::Exists(dir.root() + "data\\MADE HERE.c2c"));
  ASSERT_FALSE(host::CopyFile(dir.root() + "data\\a.txt", dir.root() + "data\\copy.old"));
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\COPY.OLD"), dir.path("data/copy.old"));

  ASSERT_FALSE(host::DeleteFile(dir.root() + "data\\new.txt"));
  EXPECT_FALSE(host::Exists(dir.root() + "data\\NEW.TXT"));
  QFile::remove(dir.path("data/copy.old"));  // removed behind the program's back
  MoveTimesOn(dir.path("data"));
  EXPECT_FALSE(host::Exists(dir.root() + "data\\COPY.OLD"));
}

}  // namespace
}  // namespace velk
