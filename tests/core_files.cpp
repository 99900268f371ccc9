// File services: case-insensitive names, atomic replacement and failures
// that name what went wrong.
#include "host/Files.h"
#include "host/LineReader.h"
#include "cars/OpponentListFile.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using host::testing::FileOp;
using velk::testing::TempDir;

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { host::testing::ClearFaults(); }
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
    host::testing::InjectFault(op, "opponent.txt", "No space left on device");
    auto error = WriteOpponentList(store, store.count(), d.root() + "data\\Opponent.txt");
    ASSERT_TRUE(error) << int(op);
    EXPECT_EQ(error->reason, "No space left on device");
    EXPECT_EQ(d.read("data/opponent.txt"), "the old list\r\n") << int(op);
    EXPECT_EQ(d.list("data"), QStringList{"opponent.txt"}) << int(op);
    EXPECT_EQ(host::testing::PendingFaults(), 0);
  }
}

TEST_F(FilesTest, ACopyThatFailsLeavesTheOldBackupIntact) {
  dir.write("data/available.txt", "new\r\n");
  dir.write("data/available.old", "old backup\r\n");
  host::testing::InjectFault(FileOp::Read, "available.txt", "Input/output error");
  ASSERT_TRUE(host::CopyFile(dir.root() + "data\\available.txt", dir.root() + "data\\available.old"));
  EXPECT_EQ(dir.read("data/available.old"), "old backup\r\n");
  EXPECT_EQ(dir.list("data"), (QStringList{"available.old", "available.txt"}));
}

TEST_F(FilesTest, FaultsCanSkipOperationsFirst) {
  dir.write("a.txt", "a");
  host::testing::InjectFault(FileOp::Delete, "a.txt", "busy", 1);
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

std::vector<std::string> Lines(const QString& path, size_t buffer) {
  host::LineReader reader(buffer);
  EXPECT_FALSE(reader.Open(path));
  std::vector<std::string> out;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    out.push_back(line);
  }
  return out;
}

TEST_F(FilesTest, LinesEndAtCrLfLfOrCrWhateverTheBufferSize) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb\n\nc", {"a", "", "b", "", "c"}},
      {"\r", {""}},
      {"\r\n", {""}},
      {std::string("x\0y\r\n\x80\xFF", 7), {std::string("x\0y", 3), "\x80\xFF"}},
      {"long line here\r\nand another\r", {"long line here", "and another"}},
  };
  for (const auto& c : cases) {
    dir.write("lines.txt", c.bytes);
    for (size_t buffer : {1u, 2u, 3u, 7u, 1u << 16}) {
      EXPECT_EQ(Lines(dir.path("lines.txt"), buffer), c.lines) << buffer;
    }
  }
}

}  // namespace
}  // namespace velk
