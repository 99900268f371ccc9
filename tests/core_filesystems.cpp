// The writers on real file systems: a full disk, a read-only one, and the
// NTFS and exFAT disks games are often kept on (through their FUSE drivers),
// with their own answers to links, renames and letter case.
#include "cars/CarFile.h"
#include "cars/OpponentListFile.h"
#include "files/Files.h"
#include "tests/support_mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velk {
namespace {

using tests::TestMount;

std::string Read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  const QByteArray all = f.readAll();
  return std::string(all.constData(), size_t(all.size()));
}

bool Write(const QString& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
         f.flush();
}

// Every name in the directory, hidden ones and links included, in name order.
QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Name);
}

// Writes a list of count cars whose fields are made of fill.
host::FileStatus WriteCars(int count, char fill, const QString& path) {
  auto store = std::make_unique<CarStore>();
  for (int i = 0; i < count; ++i) {
    CarRecord r;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) r.field(f) = std::string(30, fill) + std::to_string(i);
    AppendCar(*store, r);
  }
  return WriteOpponentList(*store, count, path);
}

CarRecord Named(const char* name) {
  CarRecord car;
  car.CarName = name;
  car.DriverName = "driver";
  return car;
}

qint64 FreeBytes(const QString& dir) {
  struct statvfs st;
  if (::statvfs(QFile::encodeName(dir).constData(), &st) != 0) return 0;
  return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Takes space with a filler file until about `leave` bytes are free.
void Fill(const QString& path, qint64 leave) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (FreeBytes(QFileInfo(path).path()) > leave) {
    if (::write(fd, block.data(), block.size()) <= 0) break;
  }
  ::close(fd);
}

// A small disk filled to many levels: every write either completes or
// leaves the old file whole, and never leaves a temporary file; the failure
// is the system's "No space left on device" for the file written.
TEST(FileSystemTest, AFullDiskNeverCostsTheOldFile) {
  TestMount disk(TestMount::Kind::Tmpfs, 512);
  if (!disk.ok()) GTEST_SKIP() << "no tmpfs: " << disk.why();
  const QString data = disk.root() + "data/";
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_FALSE(WriteCars(100, 'o', disk.root() + "data\\opponent.txt"));
  ASSERT_FALSE(host::CopyFile(disk.root() + "data\\opponent.txt", disk.root() + "data\\opponent.old"));
  const std::string oldList = Read(data + "opponent.txt");
  int completed = 0, refused = 0;
  for (qint64 leave = 0; leave <= 256 * 1024; leave += 8 * 1024) {
    Fill(disk.root() + "filler", leave);
    const auto list = WriteCars(400, 'n', disk.root() + "data\\opponent.txt");
    const auto copy = host::CopyFile(disk.root() + "data\\opponent.txt", disk.root() + "data\\opponent.old");
    const auto car = WriteCarFile(disk.root() + "data\\Tank.C2C", Named("Tank"));
    const std::string trail = "free " + std::to_string(leave);
    for (const auto* error : {&list, &copy, &car}) {
      if (*error) {
        EXPECT_EQ((*error)->reason, "No space left on device") << trail;
        EXPECT_TRUE((*error)->path.startsWith(data)) << trail;
        ++refused;
      } else {
        ++completed;
      }
    }
    const std::string nowList = Read(data + "opponent.txt");
    if (list) {
      EXPECT_EQ(nowList, oldList) << trail;
    } else {
      EXPECT_EQ(nowList.substr(0, 5), "400\r\n") << trail;
    }
    // The backup is a whole copy of the list as it was then, or the old one.
    EXPECT_EQ(Read(data + "opponent.old"), copy ? oldList : nowList) << trail;
    if (car) {
      EXPECT_FALSE(QFileInfo::exists(data + "Tank.C2C")) << trail;
    } else {
      EXPECT_EQ(Read(data + "Tank.C2C").substr(0, 14), "// OPPONENT \r\n") << trail;
    }
    QStringList want = {"opponent.old", "opponent.txt"};
    if (!car) want.prepend("Tank.C2C");
    EXPECT_EQ(Names(data), want) << trail;

    // Back to the start for the next level.
    ASSERT_TRUE(QFile::remove(disk.root() + "filler"));
    QFile::remove(data + "Tank.C2C");
    ASSERT_FALSE(WriteCars(100, 'o', disk.root() + "data\\opponent.txt"));
    ASSERT_FALSE(host::CopyFile(disk.root() + "data\\opponent.txt", disk.root() + "data\\opponent.old"));
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(refused, 0);
}

TEST(FileSystemTest, AReadOnlyDiskIsReadAndEveryWriteNamesTheFile) {
  TestMount disk(TestMount::Kind::ReadOnlyBind);
  if (!disk.ok()) GTEST_SKIP() << "no read-only bind mount: " << disk.why();
  ASSERT_TRUE(Write(disk.source() + "data/OPPONENT.TXT", "0\r\n"));
  const QString data = disk.root() + "data/";
  CarStore store;
  EXPECT_FALSE(ReadOpponentList(disk.root() + "data\\opponent.txt", store, ListVariant::Installed).error);

  const host::FileStatus errors[] = {
      WriteOpponentList(store, 0, disk.root() + "data\\opponent.txt"),
      host::CopyFile(disk.root() + "data\\opponent.txt", disk.root() + "data\\opponent.old"),
      WriteCarFile(disk.root() + "data\\Tank.C2C", Named("Tank")),
      host::WriteEmptyFile(disk.root() + "data\\available.txt"),
      host::DeleteFile(disk.root() + "data\\opponent.txt"),
  };
  const char* names[] = {"OPPONENT.TXT", "opponent.old", "Tank.C2C", "available.txt", "OPPONENT.TXT"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(errors[i]) << i;
    EXPECT_EQ(errors[i]->path, data + names[i]) << i;
    EXPECT_EQ(errors[i]->reason, "Read-only file system") << i;
  }
  EXPECT_EQ(Names(disk.source() + "data"), QStringList{"OPPONENT.TXT"});
  EXPECT_EQ(Read(disk.source() + "data/OPPONENT.TXT"), "0\r\n");
}

// What the writers must do on any disk a game may lie on.
void CheckWriters(const QString& root, bool symlinks, bool caseInsensitive) {
  const QString data = root + "data/";
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(Write(data + "OPPONENT.TXT", "old list\r\n"));

  // A replacement under another spelling keeps the name on disk.
  ASSERT_FALSE(WriteCars(3, 'a', root + "data\\Opponent.txt"));
  EXPECT_EQ(Names(data), QStringList{"OPPONENT.TXT"});
  EXPECT_EQ(Read(data + "OPPONENT.TXT").substr(0, 3), "3\r\n");
  EXPECT_TRUE(host::Exists(root + "DATA\\opponent.TXT"));
  EXPECT_FALSE(host::Exists(root + "data\\opponent.old"));

  // A backup copy, then its replacement.
  ASSERT_FALSE(host::CopyFile(root + "data\\opponent.txt", root + "data\\Opponent.Old"));
  ASSERT_FALSE(host::CopyFile(root + "data\\opponent.txt", root + "data\\OPPONENT.OLD"));
  EXPECT_EQ(Names(data), (QStringList{"OPPONENT.TXT", "Opponent.Old"}));

  // New files: made once, never over a file in any spelling.
  ASSERT_FALSE(WriteCarFile(root + "data\\Tank.C2C", Named("Tank")));
  const auto again = WriteCarFile(root + "data\\TANK.c2c", Named("Tank"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->reason, "File exists");
  EXPECT_EQ(Read(data + "Tank.C2C").substr(0, 22), "// OPPONENT \r\ndriver\r\n");

  // A name taken by another program, in another spelling, while the file
  // is written.
  host::TextWriter writer;
  ASSERT_FALSE(writer.Open(root + "data\\Bus.C2C", host::WriteMode::CreateNew));
  writer.WriteLine("mine");
  ASSERT_TRUE(Write(data + "BUS.C2C", "theirs"));
  const auto taken = writer.Commit();
  if (caseInsensitive) {
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->reason, "File exists");
    EXPECT_EQ(Read(data + "BUS.C2C"), "theirs");
  } else {
    // A case-sensitive disk holds both; the game's layer sees the first.
    EXPECT_FALSE(taken);
  }

  if (symlinks) {
    const QString outside = root + "outside.txt";
    ASSERT_TRUE(Write(outside, "not the game's"));
    ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(data + "available.txt").constData()), 0);
    ASSERT_FALSE(host::WriteEmptyFile(root + "data\\available.txt"));
    EXPECT_EQ(Read(outside), "not the game's");
    EXPECT_FALSE(QFileInfo(data + "available.txt").isSymLink());
    ASSERT_EQ(::symlink("../nowhere.C2C", QFile::encodeName(data + "Van.C2C").constData()), 0);
    ASSERT_TRUE(WriteCarFile(root + "data\\Van.C2C", Named("Van")));
    EXPECT_FALSE(QFileInfo::exists(root + "nowhere.C2C"));
  }
  for (const QString& n : Names(data)) EXPECT_FALSE(host::IsTemporaryName(n)) << n.toStdString();
}

TEST(FileSystemTest, NtfsThroughNtfs3g) {
  TestMount disk(TestMount::Kind::Ntfs, 8192);
  if (!disk.ok()) GTEST_SKIP() << "no NTFS: " << disk.why();
  CheckWriters(disk.root(), /*symlinks=*/true, /*caseInsensitive=*/false);
}

TEST(FileSystemTest, ExfatThroughExfatFuse) {
  TestMount disk(TestMount::Kind::Exfat, 8192);
  if (!disk.ok()) GTEST_SKIP() << "no exFAT: " << disk.why();
  // exFAT has no links of either kind and takes every spelling of a name.
  EXPECT_NE(::symlink("x", QFile::encodeName(disk.root() + "probe").constData()), 0);
  CheckWriters(disk.root(), /*symlinks=*/false, /*caseInsensitive=*/true);
}

}  // namespace
}  // namespace velk
