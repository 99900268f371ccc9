// File services: case-insensitive names, atomic replacement and failures
// that name what went wrong.
#include "files/Files.h"
#include "files/FileText.h"
#include "cars/CarFile.h"
#include "cars/OpponentListFile.h"
#include "tests/support_core.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velk {
namespace {

using tests::FileOp;
using velk::tests::TempDir;

class FilesTest : public ::testing::Test {
 protected:
  // Injected faults live outside the fixture. TearDown runs even after a failed ASSERT, so a fault
  // that was not used up cannot strike the next test.
  void TearDown() override { tests::ClearFaults(); }
  TempDir dir;
};

TEST_F(FilesTest, ExistsIgnoresCaseAndBackslashes) {
  dir.write("DATA/OPPONENT.TXT", "0\r\n");
  // root() ends with a separator, so the game's own style of relative path, with backslashes, is
  // simply appended.
  EXPECT_TRUE(host::Exists(dir.root() + "data\\opponent.txt"));
  EXPECT_TRUE(host::Exists(dir.root() + "Data\\Opponent.Txt"));
  EXPECT_FALSE(host::Exists(dir.root() + "data\\opponent.old"));
  EXPECT_FALSE(host::Exists(dir.root() + "data"));   // a directory is no file
  // A separator at the end names a directory, which is refused even in the right letter case.
  EXPECT_FALSE(host::Exists(dir.root() + "DATA\\"));
  EXPECT_FALSE(host::Exists(""));
}

// The names in a directory in the order the directory returns them.
QStringList DirectoryOrder(const QString& dirPath) {
  QStringList names;
  DIR* d = ::opendir(QFile::encodeName(dirPath).constData());
  // A directory that cannot be opened gives an empty list; the callers compare the size or the
  // names, so that shows as a failure.
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const QString n = QFile::decodeName(e->d_name);
    if (n != "." && n != "..") names << n;
  }
  ::closedir(d);
  return names;
}

TEST_F(FilesTest, ResolveTakesTheExactNameThenTheFirstMatchInDirectoryOrder) {
  // Enough twins that name order and directory order differ.
  const QStringList twins = {"b.txt", "B.TXT", "b.TXT", "B.txt", "B.tXt", "b.tXT"};
  // Each twin holds its own name. The six differ only in letter case, so the test needs a file
  // system that tells case apart.
  for (const QString& t : twins) dir.write("data/" + t, t.toStdString());
  dir.write("data/Mixed.Txt", "z");
  // The expected order is taken from the directory itself, since it differs between file systems
  // and cannot be written down here.
  QStringList order;
  for (const QString& n : DirectoryOrder(dir.path("data"))) {
    if (n.compare("b.txt", Qt::CaseInsensitive) == 0) order << n;
  }
  // On a disk that ignores case the twins would fall together into one file. The check also guards
  // order[0] below.
  ASSERT_EQ(order.size(), twins.size());
  for (const QString& t : twins) {
    // An exact spelling wins wherever it stands in the directory.
    EXPECT_EQ(host::ResolvePath(dir.root() + "data\\" + t), dir.path("data/" + t));
  }
  // b.Txt is none of the six spellings, so the first twin in directory order is taken. CaseTwins
  // returns all of them, in that same order.
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\b.Txt"), dir.path("data/" + order[0]));
  EXPECT_EQ(host::CaseTwins(dir.path("data"), "B.txT"), order);
  EXPECT_EQ(host::CaseTwins(dir.path("data"), "mixed.txt"), QStringList{"Mixed.Txt"});
  EXPECT_EQ(host::CaseTwins(dir.path("data"), "none.txt"), QStringList{});
  // The folder and the file are both spelled differently from the disk, so each part of the path
  // is looked up in turn.
  EXPECT_EQ(host::ResolvePath(dir.root() + "DATA\\mixed.txt"), dir.path("data/Mixed.Txt"));
  // A name that is not there keeps its spelling under the resolved directory.
  EXPECT_EQ(host::ResolvePath(dir.root() + "DATA\\New.C2C"), dir.path("data/New.C2C"));
}

TEST_F(FilesTest, ADirectoryListingIsReadOnceAndTakesTheCallersNewNames) {
  dir.write("data/b.txt", "x");
  dir.write("data/B.TXT", "y");
  host::DirectoryListing listing(dir.root() + "data");
  EXPECT_FALSE(listing.error());
  const QString first = DirectoryOrder(dir.path("data"))[0];
  // With twins present the listing follows the rule of ResolvePath: exact spelling first, then the
  // first one read.
  EXPECT_EQ(listing.Find("b.txt"), "b.txt");
  EXPECT_EQ(listing.Find("B.TXT"), "B.TXT");
  EXPECT_EQ(listing.Find("b.Txt"), first);
  // An empty string means that no such name is known.
  EXPECT_EQ(listing.Find("new.c2c"), "");
  dir.write("data/later.txt", "made after the read");
  EXPECT_EQ(listing.Find("LATER.TXT"), "");  // read once
  // The caller must report the names it creates, because the listing does not look at the disk
  // again.
  listing.Add("New.C2C");
  EXPECT_EQ(listing.Find("NEW.c2c"), "New.C2C");
  listing.Add("b.TXT");  // never hides the twin read first
  EXPECT_EQ(listing.Find("B.txt"), first);

  // Letters beyond ASCII are folded too.
  dir.write("data/Caf\u00e9 \u00c4.c2c", "x");
  host::DirectoryListing accented(dir.root() + "data");
  // The e is folded from capital to small and the a from small to capital, so folding works in
  // both directions and not just for ASCII.
  EXPECT_EQ(accented.Find("CAF\u00c9 \u00e4.C2C"), "Caf\u00e9 \u00c4.c2c");
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\caf\u00c9 \u00c4.C2C"), dir.path("data/Caf\u00e9 \u00c4.c2c"));

  host::DirectoryListing missing(dir.root() + "nowhere");
  // A directory that cannot be read is told through error(); Find then answers as if the directory
  // were empty, so callers have to ask for the error first.
  ASSERT_TRUE(missing.error());
  EXPECT_TRUE(missing.error()->message().contains("No such file or directory"));
  EXPECT_EQ(missing.Find("x"), "");
}

// New files made in batches: none takes its name before Place, a name taken
// in any letter case is refused at once, a flush that fails costs that file
// only, and a batch dropped unplaced leaves nothing behind.
TEST_F(FilesTest, ANewFileBatchPlacesWholeFilesOnlyAfterTheBatchIsFlushed) {
  dir.write("data/Taken.C2C", "old");
  host::DirectoryListing listing(dir.root() + "data");
  std::vector<std::pair<uint64_t, QString>> failed;
  {
    // The callback gets the tag given to Add, so the caller can tell which file failed after Add
    // itself has succeeded. The last argument is the batch size: full() is true after two files.
    host::NewFileBatch batch(listing, [&](uint64_t tag, const host::FileError& error) {
      failed.emplace_back(tag, error.message());
    }, 2);
    // Refused by Add itself. The message names the spelling on disk, and tag 9 does not reach the
    // callback, as the count of failures at the end shows.
    const std::optional<host::FileError> taken = batch.Add("TAKEN.c2c", "new", 9);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message(), "Could not create " + dir.path("data/Taken.C2C") + ": File exists");
    // The file calls return an error or nothing, so ASSERT_FALSE here, as in the rest of these
    // tests, asks for success.
    ASSERT_FALSE(batch.Add("A.C2C", "a\r\n", 0));
    // The fault waits for the flush. Add only writes, so adding B still succeeds and the failure
    // comes out in Place.
    tests::InjectFault(FileOp::Sync, "data/B.C2C", "Flush refused");
    ASSERT_FALSE(batch.Add("B.C2C", "b\r\n", 1));
    EXPECT_TRUE(batch.full());
    // Written, not yet in place: only temporary files of ours.
    QStringList names = dir.list("data");
    // With the old file taken out of the list, two names remain, one for each file added.
    names.removeOne("Taken.C2C");
    ASSERT_EQ(names.size(), 2);
    for (const QString& n : names) EXPECT_TRUE(host::IsTemporaryName(n)) << n.toStdString();
    EXPECT_EQ(listing.Find("b.c2c"), "B.C2C");  // the name counts as taken at once
    // B fails its flush and is dropped along with its temporary file, while A takes its name. One
    // failure does not hold back the others.
    batch.Place();
    EXPECT_EQ(dir.list("data"), (QStringList{"A.C2C", "Taken.C2C"}));
    EXPECT_EQ(dir.read("data/A.C2C"), "a\r\n");
    EXPECT_EQ(batch.placed(), 1);

    ASSERT_FALSE(batch.Add("C.C2C", "c", 2));
    // This fault is meant for the flush of the directory, not of C. Finish places what is still
    // waiting and returns the directory's failure, with C in place all the same.
    tests::InjectFault(FileOp::Sync, "data/", "Directory flush refused");
    const std::optional<host::FileError> synced = batch.Finish();
    ASSERT_TRUE(synced);
    EXPECT_TRUE(synced->message().contains("data/: Directory flush refused"))
        << synced->message().toStdString();
    EXPECT_EQ(dir.read("data/C.C2C"), "c");

    // Never placed: the end of the block destroys the batch, and the listing below shows neither
    // the name nor a temporary file.
    ASSERT_FALSE(batch.Add("Dropped.C2C", "d", 3));
  }
  // Only B is in the list. The name already taken and the directory's flush were returned to the
  // caller instead.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].first, 1u);
  EXPECT_EQ(failed[0].second, "Could not write " + dir.path("data/B.C2C") + ": Flush refused");
  EXPECT_EQ(dir.list("data"), (QStringList{"A.C2C", "C.C2C", "Taken.C2C"}));
  EXPECT_EQ(tests::PendingFaults(), 0);
}

TEST_F(FilesTest, WritingAnotherCaseReplacesTheFileUnderItsOwnName) {
  dir.write("DATA/OPPONENT.TXT", "old content\r\n");
  CarStore store;
  CarRecord r;
  r.CarName = "New";
  AppendCar(store, r);
  // The path says Opponent.txt and the disk says OPPONENT.TXT. The existing spelling is kept, so
  // no second list appears beside the first.
  ASSERT_FALSE(WriteOpponentList(store, 1, dir.root() + "data\\Opponent.txt"));
  EXPECT_EQ(dir.list(), QStringList{"DATA"});
  EXPECT_EQ(dir.list("DATA"), QStringList{"OPPONENT.TXT"});
  // Nineteen bytes are the count line (3) and the first car's heading (16), both with their CR LF.
  EXPECT_EQ(dir.read("DATA/OPPONENT.TXT").substr(0, 19), "1\r\n// OPPONENT  0\r\n");
}

TEST_F(FilesTest, CopyReplacesTheDestinationUnderItsOwnName) {
  dir.write("data/opponent.txt", "new\r\n");
  dir.write("data/OPPONENT.OLD", "previous backup\r\n");
  // The destination follows the same rule as a written list: it is found in any letter case and
  // keeps the name it has.
  ASSERT_FALSE(host::CopyFile(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old"));
  EXPECT_EQ(dir.list("data"), (QStringList{"OPPONENT.OLD", "opponent.txt"}));
  EXPECT_EQ(dir.read("data/OPPONENT.OLD"), "new\r\n");
}

TEST_F(FilesTest, CopyOfALargeFileIsExact) {
  // The odd 17 bytes make the length no multiple of a usual block size, so the copy must handle a
  // short last piece.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The shift changes the pattern every 512 bytes: byte 0 is 0 and byte 512 is 1. Neighbouring
  // blocks written twice or in the wrong order would therefore show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) ^ (i >> 9));
  dir.write("data.twt", big);
  ASSERT_FALSE(host::CopyFile(dir.root() + "data.twt", dir.root() + "data.old"));
  EXPECT_EQ(dir.read("data.old"), big);
}

TEST_F(FilesTest, DeleteRemovesAndAnAbsentFileIsNoFailure) {
  dir.write("data/AVAILABLE.TXT", "0\r\n");
  EXPECT_FALSE(host::DeleteFile(dir.root() + "data\\available.txt"));
  EXPECT_FALSE(dir.exists("data/AVAILABLE.TXT"));
  // The file is gone by now. The caller wanted it absent and it is, so this counts as success.
  EXPECT_FALSE(host::DeleteFile(dir.root() + "data\\available.txt"));
}

TEST_F(FilesTest, FailuresNameTheOperationThePathAndTheReason) {
  dir.write("data/x.txt", "x");
  // A copy involves two files, so its message has to name both, along with the system's reason.
  auto copy = host::CopyFile(dir.root() + "data\\missing.txt", dir.root() + "data\\x.old");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->message().contains("missing.txt"));
  EXPECT_TRUE(copy->message().contains("x.old"));
  EXPECT_TRUE(copy->message().contains("No such file"));

  // The folder is missing, so the failure comes when the file is created, before any line is
  // written. The path is reported with forward slashes, as used on the host.
  auto write = WriteOpponentList(CarStore{}, 0, dir.root() + "nodir\\list.txt");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->operation, "create");
  EXPECT_TRUE(write->path.endsWith("nodir/list.txt"));

  // Unlike an absent file, a directory at the name is a failure.
  auto del = host::DeleteFile(dir.root() + "data");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->operation, "delete");
}

// Each injected fault strikes a replacement part-way; the old file must
// stay whole and no temporary file may be left behind.
TEST_F(FilesTest, AReplacementThatFailsLeavesTheOldFileIntact) {
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Commit};
  for (FileOp op : ops) {
    // A new folder for each step, so what one failure leaves cannot affect the check of the next.
    TempDir d;
    d.write("data/opponent.txt", "the old list\r\n");
    CarStore store;
    // Two thousand cars make a long list, where the other tests of failed replacements write an
    // empty one.
    for (int i = 0; i < 2000; ++i) AppendCar(store, CarRecord{});
    // The fault is aimed at the name of the target, though the bytes go to a temporary file until
    // the commit.
    tests::InjectFault(op, "opponent.txt", "No space left on device");
    auto error = WriteOpponentList(store, store.count(), d.root() + "data\\Opponent.txt");
    ASSERT_TRUE(error) << int(op);
    EXPECT_EQ(error->reason, "No space left on device");
    EXPECT_EQ(d.read("data/opponent.txt"), "the old list\r\n") << int(op);
    EXPECT_EQ(d.list("data"), QStringList{"opponent.txt"}) << int(op);
    // Shows that the fault really struck; without this the error could have come from somewhere
    // else.
    EXPECT_EQ(tests::PendingFaults(), 0);
  }
}

TEST_F(FilesTest, ACopyThatFailsLeavesTheOldBackupIntact) {
  dir.write("data/available.txt", "new\r\n");
  dir.write("data/available.old", "old backup\r\n");
  // The source fails while it is read, when the backup's temporary file may already exist. The
  // listing at the end shows that none stays behind.
  tests::InjectFault(FileOp::Read, "available.txt", "Input/output error");
  ASSERT_TRUE(host::CopyFile(dir.root() + "data\\available.txt", dir.root() + "data\\available.old"));
  EXPECT_EQ(dir.read("data/available.old"), "old backup\r\n");
  EXPECT_EQ(dir.list("data"), (QStringList{"available.old", "available.txt"}));
}

TEST_F(FilesTest, FaultsCanSkipOperationsFirst) {
  dir.write("a.txt", "a");
  // The last argument lets one matching operation pass first. The name fits a.txt in both folders,
  // so the first delete uses up the skip and the second one is struck.
  tests::InjectFault(FileOp::Delete, "a.txt", "busy", 1);
  dir.write("b/a.txt", "a");
  EXPECT_FALSE(host::DeleteFile(dir.root() + "a.txt"));  // skipped
  auto error = host::DeleteFile(dir.root() + "b\\a.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "busy");
  EXPECT_TRUE(dir.exists("b/a.txt"));
}

// The whole of a file in one piece, bounded: one byte past the limit tells
// that the file is longer, a file that grew after it was opened is read to
// its end, and a read failure keeps what came before it.
TEST_F(FilesTest, ReadAllReadsToTheEndButNoMoreThanOnePastTheLimit) {
  // Ten bytes against different limits. Limit 4 gives five bytes and limit 9 all ten, one more
  // than allowed, which tells the caller that the file is too long. With limit 10 the same ten
  // bytes are within bounds, so the caller has to compare the size with the limit.
  const std::string bytes = "0123456789";
  dir.write("f.bin", bytes);
  struct Case {
    size_t limit;
    std::string got;
  } cases[] = {{0, "0"}, {4, "01234"}, {9, bytes}, {10, bytes}, {100, bytes}};
  for (const auto& c : cases) {
    host::InputFile file;
    ASSERT_FALSE(file.Open(dir.path("f.bin")));
    // Filled beforehand to show that ReadAll replaces the text and does not append to it.
    host::FileText out = "left over";
    EXPECT_FALSE(file.ReadAll(out, c.limit)) << "limit " << c.limit;
    EXPECT_EQ(std::string_view(out), c.got) << "limit " << c.limit;
  }

  host::InputFile growing;
  ASSERT_FALSE(growing.Open(dir.path("f.bin")));
  // Added after the file was opened, so a size taken at opening would cut the text off after ten
  // bytes.
  const std::string more(100000, 'm');
  {
    // A separate handle in append mode, as another program would use; the open InputFile is not
    // touched.
    std::FILE* f = std::fopen(dir.path("f.bin").toLocal8Bit().constData(), "ab");
    ASSERT_TRUE(f);
    std::fwrite(more.data(), 1, more.size(), f);
    std::fclose(f);
  }
  host::FileText all;
  EXPECT_FALSE(growing.ReadAll(all, size_t(1) << 20));
  EXPECT_EQ(std::string_view(all), bytes + more);

  host::InputFile failing;
  ASSERT_FALSE(failing.Open(dir.path("f.bin")));
  // The fault strikes the first read, so nothing came before it and the text stays empty.
  tests::InjectFault(FileOp::Read, "f.bin", "Input/output error");
  host::FileText none;
  const host::FileStatus error = failing.ReadAll(none, size_t(1) << 20);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->message().contains(QStringLiteral("Input/output error"))) << error->message().toStdString();
  EXPECT_TRUE(none.empty());
}

// A file's text changes between heap memory and whole pages as it grows and
// shrinks past the size where pages are used; each block goes back the way
// it came (a wrong way is a crash, or a report under the address sanitizer),
// and a text in pages starts at a page.
TEST(FileTextTest, ATextKeepsItsBytesAcrossTheChangeToPagesAndBack) {
  // Taken from the code under test, so the loop still crosses the boundary if the size is changed.
  const size_t paged = host::page_memory::kPagedBytes;
  std::string expected;
  host::FileText text;
  // The pieces grow as 1, 10, 37, 118 and so on, each with its own letter, so the text passes the
  // threshold at an uneven size and misplaced bytes would show.
  for (size_t step = 1; expected.size() < 3 * paged; step = step * 3 + 7) {
    const std::string piece(step, char('a' + step % 26));
    text.append(piece);
    expected.append(piece);
    ASSERT_EQ(std::string_view(text), expected);
  }
  // A remainder of 0 means that the text begins exactly at a page.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text.data()) % uintptr_t(::sysconf(_SC_PAGESIZE)), 0u);

  host::FileText small = "short";
  host::FileText copy = text;
  // The two texts keep their memory in different ways, and swap must hand over the way of freeing
  // together with the block.
  small.swap(copy);
  EXPECT_EQ(std::string_view(small), expected);
  EXPECT_EQ(std::string_view(copy), "short");
  // Ten bytes need no pages any more, so shrink_to_fit can move the text back to the small form;
  // the ten bytes must survive the move.
  small.resize(10);
  small.shrink_to_fit();
  EXPECT_EQ(std::string_view(small), expected.substr(0, 10));
  text = std::move(copy);
  EXPECT_EQ(std::string_view(text), "short");
}

TEST_F(FilesTest, EmptyFileIsCreatedWithLengthZero) {
  // The folder has to be made first, since writing a file does not create it.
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
  void TearDown() override { tests::ClearFaults(); }
  velk::tests::TempDir dir;
};

TEST_F(NewFileTest, ACarFileNeverOverwritesAFileOfThatNameInAnyCase) {
  dir.write("data/BIGBUS.C2C", "the player's own file\r\n");
  CarRecord car;
  car.CarName = "BigBus";
  // Unlike the opponent list, which replaces what is there, a car file is created only under a
  // free name, and BIGBUS.C2C occupies BigBus.C2C too.
  auto error = WriteCarFile(dir.root() + "data\\BigBus.C2C", car);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->reason.contains("exists"));
  EXPECT_EQ(dir.read("data/BIGBUS.C2C"), "the player's own file\r\n");
  EXPECT_EQ(dir.list("data"), QStringList{"BIGBUS.C2C"});
}

TEST_F(NewFileTest, ANewFileWhoseWriteFailsIsNotLeftHalfWritten) {
  QDir().mkpath(dir.path("data"));
  // Both rounds use the same folder, which works because each must leave it empty.
  for (FileOp op : {FileOp::Write, FileOp::Commit}) {
    tests::InjectFault(op, "Tank.C2C", "No space left on device");
    CarRecord car;
    car.CarName = "Tank";
    ASSERT_TRUE(WriteCarFile(dir.root() + "data\\Tank.C2C", car));
    // An empty listing rules out both a partial Tank.C2C and a forgotten temporary file.
    EXPECT_EQ(dir.list("data"), QStringList{}) << int(op);
  }
}

// Changes made to a directory by others, and by this program, are seen by
// the next lookup at once.
TEST_F(NewFileTest, LookupsSeeEveryChangeToTheDirectory) {
  dir.write("data/a.txt", "a");
  EXPECT_FALSE(host::Exists(dir.root() + "data\\NEW.TXT"));  // the directory is read

  dir.write("data/New.Txt", "made by another program");
  // The answer given before the file was made must not be remembered: a lookup that found nothing
  // is as short-lived as one that found something.
  EXPECT_TRUE(host::Exists(dir.root() + "data\\NEW.TXT"));

  CarRecord car;
  car.CarName = "Made Here";
  // Files made by this program go the same way: a car file, a copy and then a deletion, each
  // followed by a lookup in another spelling.
  ASSERT_FALSE(WriteCarFile(dir.root() + "data\\Made Here.C2C", car));
  EXPECT_TRUE(host::Exists(dir.root() + "data\\MADE HERE.c2c"));
  ASSERT_FALSE(host::CopyFile(dir.root() + "data\\a.txt", dir.root() + "data\\copy.old"));
  EXPECT_EQ(host::ResolvePath(dir.root() + "data\\COPY.OLD"), dir.path("data/copy.old"));

  ASSERT_FALSE(host::DeleteFile(dir.root() + "data\\new.txt"));
  EXPECT_FALSE(host::Exists(dir.root() + "data\\NEW.TXT"));
  QFile::remove(dir.path("data/copy.old"));  // removed behind the program's back
  EXPECT_FALSE(host::Exists(dir.root() + "data\\COPY.OLD"));
}

// ---- what stands at a name, temporary files and the steps of a write ---------

class SafeWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { tests::ClearFaults(); }
  // The system calls below take bytes in the file system's encoding, not a QString.
  QByteArray native(const QString& relative) const { return QFile::encodeName(dir.path(relative)); }
  TempDir dir;
  TempDir outside;  // stands for the world beyond the game directory
};

// A car with nothing but a name is enough for WriteCarFile.
CarRecord Named(const char* name) {
  CarRecord car;
  car.CarName = name;
  return car;
}

TEST_F(SafeWriteTest, ALinkAtTheBackupsNameIsReplacedNotWrittenThrough) {
  dir.write("data/opponent.txt", "the list\r\n");
  outside.write("precious.txt", "not the game's\r\n");
  // The link has the very name the backup will get. A copy that opened that name for writing would
  // change the file outside the game's folder.
  ASSERT_EQ(::symlink(QFile::encodeName(outside.path("precious.txt")).constData(),
                      native("data/opponent.old").constData()), 0);
  ASSERT_FALSE(host::CopyFile(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old"));
  EXPECT_EQ(outside.read("precious.txt"), "not the game's\r\n");
  struct stat st;
  // lstat looks at the name itself. stat would follow a link and report a regular file even if the
  // link were still there.
  ASSERT_EQ(::lstat(native("data/opponent.old").constData(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir.read("data/opponent.old"), "the list\r\n");

  // A replaced list the same way.
  ASSERT_EQ(::symlink(QFile::encodeName(outside.path("precious.txt")).constData(),
                      native("data/available.txt").constData()), 0);
  ASSERT_FALSE(WriteOpponentList(CarStore{}, 0, dir.root() + "data\\AVAILABLE.TXT"));
  EXPECT_EQ(outside.read("precious.txt"), "not the game's\r\n");
  // A store without cars still gives a whole list: the count 0 and the END line.
  EXPECT_EQ(dir.read("data/available.txt"), "0\r\nEND\r\n");
}

TEST_F(SafeWriteTest, ADanglingLinkAtANewFilesNameCountsAsAFile) {
  QDir().mkpath(dir.path("data"));
  const QString where = outside.path("made-through-the-link.C2C");
  ASSERT_EQ(::symlink(QFile::encodeName(where).constData(), native("data/Tank.C2C").constData()), 0);
  // The link points at nothing, so a check that follows it would call the name free. The name
  // itself is what counts, here again in another letter case.
  auto error = WriteCarFile(dir.root() + "data\\TANK.c2c", Named("Tank"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "File exists");
  // Nothing was created at the far end of the link.
  EXPECT_FALSE(QFileInfo::exists(where));
  // DirectoryOrder reads the names without following them, so it shows a broken link like any
  // other entry.
  EXPECT_EQ(DirectoryOrder(dir.path("data")), QStringList{"Tank.C2C"});
}

TEST_F(SafeWriteTest, AReplacedFileKeepsItsPermissionBits) {
  dir.write("data/opponent.txt", "old\r\n");
  // 0640 differs from what a new file would get under the usual umask, so the bits must have been
  // copied from the old file.
  ASSERT_EQ(::chmod(native("data/opponent.txt").constData(), 0640), 0);
  ASSERT_FALSE(WriteOpponentList(CarStore{}, 0, dir.root() + "data\\opponent.txt"));
  struct stat st;
  ASSERT_EQ(::stat(native("data/opponent.txt").constData(), &st), 0);
  // The mask 07777 drops the file type and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new file gets 0666 less the umask.
  const mode_t mask = ::umask(022);
  ASSERT_FALSE(WriteCarFile(dir.root() + "data\\New.C2C", Named("New")));
  ::umask(mask);
  ASSERT_EQ(::stat(native("data/New.C2C").constData(), &st), 0);
  // The umask was set to 022 for this check and put back afterwards, since it holds for the whole
  // process. 0666 without those bits is 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A failure at any step of a replacement leaves the old file whole, no
// temporary file, and the system's words for the call that failed.
TEST_F(SafeWriteTest, EveryStepOfAReplacementCanFailCleanly) {
  // Rename is among the steps, because a replacement takes its place by a rename over the old
  // file.
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Sync, FileOp::Commit, FileOp::Rename};
  for (FileOp op : ops) {
    TempDir d;
    d.write("data/opponent.txt", "the old list\r\n");
    tests::InjectErrno(op, "opponent.txt", ENOSPC);
    auto error = WriteOpponentList(CarStore{}, 0, d.root() + "data\\opponent.txt");
    ASSERT_TRUE(error) << int(op);
    // The operation is taken from the error, since it differs from step to step. The path must be
    // the file the user knows, not the temporary one.
    EXPECT_EQ(error->message(), "Could not " + error->operation + " " + d.path("data/opponent.txt") +
                                    ": No space left on device") << int(op);
    EXPECT_EQ(d.read("data/opponent.txt"), "the old list\r\n") << int(op);
    EXPECT_EQ(d.list("data"), QStringList{"opponent.txt"}) << int(op);
    EXPECT_EQ(tests::PendingFaults(), 0) << int(op);
  }
}

// The directory is flushed after the rename: when that fails the new file
// is in place, and the failure is still told.
TEST_F(SafeWriteTest, AFailedDirectoryFlushIsReportedWithTheNewFileInPlace) {
  dir.write("data/opponent.txt", "the old list\r\n");
  tests::InjectErrno(FileOp::Sync, "opponent.txt", EIO, /*skip=*/1);  // the file's own flush passes
  const auto error = WriteOpponentList(CarStore{}, 0, dir.root() + "data\\opponent.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "Input/output error");
  EXPECT_EQ(tests::PendingFaults(), 0);
  // So an error from a write does not prove that the old file is still there: in this one case the
  // new text already is.
  EXPECT_EQ(dir.read("data/opponent.txt"), "0\r\nEND\r\n");
  EXPECT_EQ(dir.list("data"), QStringList{"opponent.txt"});
}

TEST_F(SafeWriteTest, EveryStepOfANewFileCanFailCleanly) {
  // Link stands here in place of Rename. A new file gets its name by a hard link, which fails when
  // the name exists, so no file can be replaced by accident.
  const FileOp ops[] = {FileOp::Open, FileOp::Write, FileOp::Sync, FileOp::Commit, FileOp::Link};
  for (FileOp op : ops) {
    TempDir d;
    QDir().mkpath(d.path("data"));
    tests::InjectErrno(op, "Tank.C2C", EIO);
    auto error = WriteCarFile(d.root() + "data\\Tank.C2C", Named("Tank"));
    ASSERT_TRUE(error) << int(op);
    EXPECT_EQ(error->reason, "Input/output error") << int(op);
    // There was no old file, so nothing at all may remain in the folder.
    EXPECT_EQ(d.list("data"), QStringList{}) << int(op);
  }
}

// Where hard links are refused (exFAT, FAT), the file goes in place by a
// rename that cannot replace; where that is refused too, by a rename once
// the name is seen to be free in any spelling.
TEST_F(SafeWriteTest, ANewFileFallsBackWhenLinksAreRefused) {
  struct Case {
    const char* name;
    // Each row gives the error for one step of the fallback, so a row with two errors drives the
    // code to its last way.
    int linkErr;
    int renameErr;  // for renameat2; 0 when it works
  } cases[] = {
      {"no links", EPERM, 0},
      {"no links, no RENAME_NOREPLACE", EPERM, EINVAL},
      {"links not supported, renameat2 missing", EOPNOTSUPP, ENOSYS},
  };
  for (const auto& c : cases) {
    for (bool taken : {false, true}) {
      TempDir d;
      QDir().mkpath(d.path("data"));
      host::TextWriter writer;
      // The name is free when the writer opens, so any clash can be found only at the commit.
      ASSERT_FALSE(writer.Open(d.root() + "data\\Tank.C2C", host::WriteMode::CreateNew));
      writer.WriteLine("mine");
      // Another program takes the name, in another spelling, meanwhile.
      if (taken) d.write("data/TANK.C2C", "theirs");
      tests::InjectErrno(FileOp::Link, "Tank.C2C", c.linkErr);
      // A fault strikes once. It uses up the rename that cannot replace, and the plain rename
      // after it goes through.
      if (c.renameErr) tests::InjectErrno(FileOp::Rename, "Tank.C2C", c.renameErr);
      const auto error = writer.Commit();
      // Both ways were tried and refused; a fault left over would mean that the fallback took
      // another path.
      EXPECT_EQ(tests::PendingFaults(), 0) << c.name;
      tests::ClearFaults();
      // Last way: the name is looked up in any spelling before the plain rename, so TANK.C2C stops
      // Tank.C2C and the writer's file is dropped.
      if (taken && c.renameErr) {
        // Only the checked rename sees the twin on this case-sensitive disk.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->reason, "File exists") << c.name;
        EXPECT_EQ(d.list("data"), QStringList{"TANK.C2C"}) << c.name;
        EXPECT_EQ(d.read("data/TANK.C2C"), "theirs") << c.name;
      } else {
        ASSERT_FALSE(error) << c.name << (taken ? ", taken" : "");
        EXPECT_EQ(d.read("data/Tank.C2C"), "mine\r\n") << c.name;
        // A rename that refuses to replace compares exact names only, so Tank.C2C and TANK.C2C end
        // up side by side, two files, each with its own text.
        EXPECT_EQ(d.list("data").size(), taken ? 2 : 1) << c.name;
      }
    }
  }
}

TEST_F(SafeWriteTest, ANameTakenWhileTheFileIsWrittenIsNeverReplaced) {
  QDir().mkpath(dir.path("data"));
  host::TextWriter writer;
  ASSERT_FALSE(writer.Open(dir.root() + "data\\Tank.C2C", host::WriteMode::CreateNew));
  writer.WriteLine("mine");
  // This time the same spelling is taken after Open has found it free. The step that puts the file
  // in place has to refuse by itself, as an earlier check cannot see this.
  dir.write("data/Tank.C2C", "theirs");
  const auto error = writer.Commit();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "File exists");
  EXPECT_EQ(dir.read("data/Tank.C2C"), "theirs");
  EXPECT_EQ(dir.list("data"), QStringList{"Tank.C2C"});
}

TEST_F(SafeWriteTest, PreparedFilesWaitUntilInstalledOrDiscarded) {
  dir.write("data/opponent.txt", "old list\r\n");
  dir.write("data/opponent.old", "old backup\r\n");
  host::PreparedFile list, backup;
  host::TextWriter writer;
  ASSERT_FALSE(writer.Open(dir.root() + "data\\OPPONENT.TXT"));
  writer.WriteLine("new list");
  // Prepare finishes the temporary file and hands it over with its target; the caller then has to
  // rename or discard it.
  ASSERT_FALSE(writer.Prepare(list));
  // The new list is still waiting, so this copy is made from the old one, as a backup should be.
  ASSERT_FALSE(host::PrepareCopy(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old", backup));
  // The target already carries the spelling on disk, although the writer was opened with
  // OPPONENT.TXT.
  EXPECT_EQ(list.target, dir.path("data/opponent.txt"));
  EXPECT_EQ(backup.target, dir.path("data/opponent.old"));
  EXPECT_EQ(dir.read("data/opponent.txt"), "old list\r\n");
  EXPECT_EQ(dir.read("data/opponent.old"), "old backup\r\n");
  // The two old files and the two that wait.
  EXPECT_EQ(dir.list("data").size(), 4);
  EXPECT_TRUE(host::IsTemporaryName(QFileInfo(list.temp).fileName()));

  // The backup goes first, so after each rename the old list still stands under at least one of
  // the two names.
  ASSERT_FALSE(host::RenameFile(backup.temp, backup.target));
  ASSERT_FALSE(host::RenameFile(list.temp, list.target));
  EXPECT_EQ(dir.read("data/opponent.old"), "old list\r\n");
  EXPECT_EQ(dir.read("data/opponent.txt"), "new list\r\n");
  EXPECT_EQ(dir.list("data"), (QStringList{"opponent.old", "opponent.txt"}));

  ASSERT_FALSE(host::PrepareCopy(dir.root() + "data\\opponent.txt", dir.root() + "data\\x.old", backup));
  // Removes the waiting file only; x.old was never made.
  host::Discard(backup);
  EXPECT_EQ(dir.list("data"), (QStringList{"opponent.old", "opponent.txt"}));

  // A rename that fails leaves the target, and the prepared file waits
  // (the lists' commit puts it in place later).
  ASSERT_FALSE(host::PrepareCopy(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old", backup));
  tests::InjectErrno(FileOp::Rename, "opponent.old", EROFS);
  const auto error = host::RenameFile(backup.temp, backup.target);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "Read-only file system");
  EXPECT_EQ(dir.read("data/opponent.old"), "old list\r\n");
  // The two files and the prepared copy, which a failed rename does not delete, so the caller can
  // try again or discard it.
  EXPECT_EQ(dir.list("data").size(), 3);
  host::Discard(backup);
  EXPECT_EQ(dir.list("data"), (QStringList{"opponent.old", "opponent.txt"}));
}

TEST_F(SafeWriteTest, RenameReplacesAndNamesBothFilesOnFailure) {
  dir.write("data/a.txt", "a");
  dir.write("data/b.txt", "b");
  // The source is found in any letter case, and a file at the new name is replaced without a
  // question.
  ASSERT_FALSE(host::RenameFile(dir.root() + "data\\A.TXT", dir.root() + "data\\b.txt"));
  EXPECT_EQ(dir.list("data"), QStringList{"b.txt"});
  EXPECT_EQ(dir.read("data/b.txt"), "a");
  const auto error = host::RenameFile(dir.root() + "data\\gone.txt", dir.root() + "data\\b.txt");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Could not rename " + dir.path("data/gone.txt") + " to " +
                                  dir.path("data/b.txt") + ": No such file or directory");
  // Flushing a directory that exists succeeds; one that does not exist gives an error and is not
  // passed over.
  EXPECT_FALSE(host::SyncDirectory(dir.root() + "data"));
  ASSERT_TRUE(host::SyncDirectory(dir.root() + "nowhere"));
}

TEST_F(SafeWriteTest, TemporaryNamesAreOursAlone) {
  // The form is a dot, velk, a process number in decimal, a part such as 9f0a in digits and small
  // letters, and .tmp at the very end. Each refused row breaks one point of it, because what
  // passes here may later be deleted.
  struct Case {
    const char* name;
    bool ours;
    int64_t pid;
  } cases[] = {
      {".velk-1234-9f0a.tmp", true, 1234},
      {".velk-1-0.tmp", true, 1},
      {"velk-1234-9f0a.tmp", false, 0},
      {".velk-1234-9f0a.tmp.txt", false, 0},
      {".velk-1234-9F0A.tmp", false, 0},
      {".velk--9f0a.tmp", false, 0},
      {".velk-12a-9f0a.tmp", false, 0},
      {"opponent.txt", false, 0},
      {".velk-1234-9f0a.C2C", false, 0},
  };
  for (const auto& c : cases) {
    // Set to 0 for each row, and the refused names must leave 0 there.
    int64_t pid = 0;
    EXPECT_EQ(host::IsTemporaryName(c.name, &pid), c.ours) << c.name;
    EXPECT_EQ(pid, c.pid) << c.name;
  }
}

TEST_F(SafeWriteTest, OnlyTheTemporariesOfDeadProcessesAreRemoved) {
  // A child that has ended and been reaped: its number is free.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running exit handlers or flushing output buffers inherited from
  // the test program.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an ended child keeps its process number and could pass for a live one.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);

  const QString dead = QStringLiteral(".velk-%1-ab12.tmp").arg(child);
  const QString mine = QStringLiteral(".velk-%1-cd34.tmp").arg(::getpid());
  // Process 1 runs as long as the system does, so a file with its number must stay, whoever owns
  // that process.
  const QString init = QStringLiteral(".velk-1-ef56.tmp");  // a live process not ours
  for (const QString& n : {dead, mine, init, QStringLiteral("opponent.txt"),
                           QStringLiteral("Tank.C2C"), QStringLiteral(".velk-x.tmp")}) {
    dir.write("data/" + n, "x");
  }
  // The name has the right form and its number is above what Linux gives out, so only being a
  // directory keeps it.
  QDir().mkpath(dir.path("data/.velk-999999999-aa.tmp"));  // a directory is never ours
  // The result is the number of files removed: just the one of the ended child.
  EXPECT_EQ(host::RemoveStaleTemporaries(dir.root() + "data"), 1);
  EXPECT_FALSE(dir.exists("data/" + dead));
  for (const QString& n : {mine, init, QStringLiteral("opponent.txt"), QStringLiteral("Tank.C2C"),
                           QStringLiteral(".velk-x.tmp"), QStringLiteral(".velk-999999999-aa.tmp")}) {
    EXPECT_TRUE(dir.exists("data/" + n)) << n.toStdString();
  }
}

// ---- opening for reading -------------------------------------------------------

TEST_F(SafeWriteTest, OnlyRegularFilesAreOpenedAndAFifoNeverBlocks) {
  QDir().mkpath(dir.path("data"));
  ASSERT_EQ(::mkfifo(native("data/opponent.txt").constData(), 0600), 0);
  // Without a writer an ordinary open of the FIFO would wait for ever; the
  // guard gives the open a writer after a while so that the test ends.
  auto open = std::async(std::launch::async, [&] {
    // Opened in another thread, so that the test can stop waiting if the call does not return.
    host::InputFile in;
    return in.Open(dir.root() + "data\\opponent.txt");
  });
  // Ten seconds is far more than a refusal takes, so a slow machine should not fail here.
  if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "opening a FIFO blocked";
    // With O_NONBLOCK this open cannot hang either: it succeeds if a reader is waiting and fails
    // at once if there is none.
    const int fd = ::open(native("data/opponent.txt").constData(), O_WRONLY | O_NONBLOCK);
    // The reader has to finish before the writer's end is closed. Returning without letting it go
    // would hang too, as the future of std::async waits in its destructor.
    open.wait();
    if (fd >= 0) ::close(fd);
    return;
  }
  const host::FileStatus error = open.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Could not open " + dir.path("data/opponent.txt") + ": not a regular file");

  // The list reader and the copy meet the same refusal.
  CarStore store;
  // The list reader does not return the error directly but puts it in its report.
  const ListReadReport report = ReadOpponentList(dir.root() + "data\\opponent.txt", store, ListVariant::Installed);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->reason, "not a regular file");
  EXPECT_TRUE(host::CopyFile(dir.root() + "data\\opponent.txt", dir.root() + "data\\opponent.old"));
  // A refused source must not leave even an empty backup.
  EXPECT_FALSE(dir.exists("data/opponent.old"));

  host::InputFile in;
  const auto directory = in.Open(dir.root() + "data");
  ASSERT_TRUE(directory);
  // A directory gets a reason of its own, since it is the likelier mistake; devices share the
  // plain wording with the FIFO.
  EXPECT_EQ(directory->reason, "not a regular file (a directory)");
  const auto device = in.Open("/dev/null");
  ASSERT_TRUE(device);
  EXPECT_EQ(device->reason, "not a regular file");
}

}  // namespace
}  // namespace velk
