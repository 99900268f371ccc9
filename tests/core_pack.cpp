// The game's packs: the table read as the game lays it out, refused when
// it does not hold together, read from a file without reading the pack
// whole, written back the same; and the game's archive DATA.TWT, whose
// copies of the lists the game reads in place of the loose files.
#include "files/FileSystem.h"
#include "game/DataArchive.h"
#include "game/Pack.h"
#include "tests/support_core.h"
#include "tests/support_gamedir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velk {
namespace {

using tests::TempDir;

// The low byte comes first whatever the host's own byte order, so the tables built here by hand
// hold the same bytes on every machine: 120 gives 78 00 00 00 in hex.
std::string U32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// One table entry: a size, the 48-byte name field as given, 4 unused bytes.
std::string EntryBytes(uint32_t size, std::string nameField) {
  // resize() pads a short name with NULs and cuts a long one, so an entry is 4 + 48 + 4 = 56 bytes
  // whatever name is given and the next entry starts where the reader looks for it. A name of
  // exactly 48 bytes is left without an ending NUL, which one of the hostile cases needs.
  nameField.resize(kPackNameBytes, '\0');
  // PackBytes writes zeros here. The 0x7f bytes make a table that must be accepted, such as the
  // one of the gigabyte test, also show that the reader does not insist on zeros.
  return U32(size) + nameField + "\x7f\x7f\x7f\x7f";
}

TEST(PackTest, LayoutIsTheGames) {
  // Two files of 5 and 3 bytes: the header, two entries of 56 bytes, then
  // the bytes, each padded to a multiple of 4.
  const std::string pack = PackBytes({{"EAGLE3.TXT", "abcde"}, {"EAGLE3.ACT", "xyz"}});
  // The size in the header counts the padding: 8 + 112 + 8 + 4 = 132. The sizes in the entries do
  // not, and stay 5 and 3.
  std::string expected = U32(8 + 2 * 56 + 8 + 4) + U32(2);
  expected += U32(5) + std::string("EAGLE3.TXT") + std::string(38, '\0') + std::string(4, '\0');
  expected += U32(3) + std::string("EAGLE3.ACT") + std::string(38, '\0') + std::string(4, '\0');
  // The lengths are spelled out because the literals hold NULs; without them std::string would
  // stop at the first one and drop the padding.
  expected += std::string("abcde\0\0\0", 8) + std::string("xyz\0", 4);
  EXPECT_EQ(pack, expected);

  QString reason;
  const std::optional<PackTable> table = ReadPackTable(pack, &reason);
  ASSERT_TRUE(table) << reason.toStdString();
  EXPECT_EQ(table->totalSize, pack.size());
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries[0].name, "EAGLE3.TXT");
  // The table stores no offsets, so the reader has to add them up: the first file follows the
  // header and two entries, 8 + 2 * 56 = 120, and the second follows 5 bytes rounded up to 8, at
  // 128.
  EXPECT_EQ(table->entries[0].offset, 120u);
  EXPECT_EQ(table->entries[1].offset, 128u);
  // The bytes handed back end at the entry's own size, so the three NULs of padding after "abcde"
  // are not part of them.
  EXPECT_EQ(PackEntryBytes(pack, table->entries[0]), "abcde");
  EXPECT_EQ(PackEntryBytes(pack, table->entries[1]), "xyz");
}

TEST(PackTest, NamesAreFoundWithoutRegardToCaseAndTheFirstOfTwins) {
  const std::string pack = PackBytes({{"Eagle3.Txt", "first"}, {"EAGLE3.TXT", "second"}, {"E.MAT", ""}});
  const std::optional<PackTable> table = ReadPackTable(pack);
  ASSERT_TRUE(table);
  // Find's result is tested before it is dereferenced, since a name the table does not hold gives
  // nothing to dereference.
  ASSERT_TRUE(table->Find("eagle3.txt"));
  EXPECT_EQ(PackEntryBytes(pack, *table->Find("EAGLE3.TXT")), "first");
  ASSERT_TRUE(table->Find("e.mat"));
  // A file of no bytes is still found, so callers must tell a missing file by Find's result and
  // not by a size of 0.
  EXPECT_EQ(table->Find("e.mat")->size, 0u);
  // The whole name has to match: neither the beginning of a stored name nor a stored name with a
  // character added counts.
  EXPECT_FALSE(table->Find("EAGLE3"));
  EXPECT_FALSE(table->Find("EAGLE3.TXT2"));
}

// A pack whose table VELK refuses, and the words the reason must hold.
struct HostileCase {
  const char* what;
  std::string bytes;
  const char* reason;
};

// In the case of the entry past the end, the good file takes 120 to 124, so BIG.DAT starts at 124
// and its 9 bytes would end at 133, while the pack has 132. The count of 0x7fffffff must be
// refused for its size alone, before the reader compares the table's length with the bytes there.
std::vector<HostileCase> HostileCases() {
  // This sound entry stands first in several cases, so the reason must name file 2. That shows the
  // reader passes over a good entry and counts files from 1 in its messages.
  const std::string fine = EntryBytes(4, "GOOD.DAT");
  return {
      {"shorter than the header", "\x10\0\0", "shorter than a pack's header"},
      {"negative count", U32(64) + U32(uint32_t(-1)) + fine + "abcd", "is negative (-1)"},
      {"count past the end", U32(64) + U32(3) + fine + "abcd", "table of 3 files runs past the end"},
      {"count beyond what VELK reads", U32(64) + U32(0x7fffffff), "more than the"},
      {"entry past the end", U32(0) + U32(2) + fine + EntryBytes(9, "BIG.DAT") + "abcd" + "12345678",
       "the table's file 2, \"BIG.DAT\" (9 bytes at 124) runs past the end"},
      {"name with ..", U32(0) + U32(2) + fine + EntryBytes(0, "..\\DATA.TWT") + "abcd",
       "the table's file 2, \"..\\\\DATA.TWT\": its name holds \"\\\""},
      {"name that is ..", U32(0) + U32(1) + EntryBytes(0, "A..B"), "file 1, \"A..B\": its name holds \"..\""},
      {"name with a folder", U32(0) + U32(1) + EntryBytes(0, "CARS/X.DAT"), "its name holds \"/\""},
      {"empty name", U32(0) + U32(1) + EntryBytes(0, ""), "the table's file 1: its name is empty"},
      {"name without its NUL", U32(0) + U32(1) + EntryBytes(0, std::string(48, 'N')),
       "fills all 48 bytes without an ending NUL"},
      {"bytes after the name's NUL", U32(0) + U32(1) + EntryBytes(0, std::string("A.DAT\0junk", 10)),
       "\"A.DAT\": its name is followed by bytes other than NUL"},
  };
}

TEST(PackTest, HostileTablesAreRefusedWithTheEntryNamed) {
  TempDir dir;
  for (const HostileCase& c : HostileCases()) {
    QString reason;
    EXPECT_FALSE(ReadPackTable(c.bytes, &reason)) << c.what;
    EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << reason.toStdString();
    // The same from a file, with the same reason.
    dir.write("hostile.twt", c.bytes);
    QString fromFile;
    EXPECT_FALSE(ReadPackTableFile(dir.path("hostile.twt"), &fromFile)) << c.what;
    // The reasons must be equal to the letter, so the file reader adds no path to a fault of the
    // table itself. A failed read, tested further down, does name its file.
    EXPECT_EQ(fromFile, reason) << c.what;
  }
}

TEST(PackTest, AnEmptyPackAndAnUnpaddedLastFileAreTables) {
  // A header of 8 bytes and a count of 0 is the smallest pack there is; it has no entries but is
  // not an error.
  const std::optional<PackTable> empty = ReadPackTable(U32(8) + U32(0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  // The last file's padding may be missing: its bytes are all there.
  const std::string pack = PackBytes({{"A.DAT", "abcde"}});
  // The 5 bytes of A.DAT are padded to 8, so cutting 3 leaves exactly the file's bytes. The header
  // still gives the padded size of 72 for the 69 bytes there, and the reader must accept that.
  const std::optional<PackTable> cut = ReadPackTable(std::string_view(pack).substr(0, pack.size() - 3));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->entries[0].size, 5u);
}

// A file system that passes every call on and counts the bytes read.
class CountingFileSystem final : public host::FileSystem {
 public:
  // The file system passed in is kept by reference and not owned, so it has to outlive this
  // object.
  explicit CountingFileSystem(host::FileSystem& next) : next_(next) {}
  int Open(const QString& f, const char* p, int fl, mode_t m, int* fd, QString* r) override {
    return next_.Open(f, p, fl, m, fd, r);
  }
  int Read(const QString& f, int fd, char* b, size_t s, size_t* got, QString* r) override {
    const int err = next_.Read(f, fd, b, s, got, r);
    // The count grows by what was really read, not by the room offered in s, and a failed call
    // adds nothing because got need not be set then.
    if (!err) bytesRead += *got;
    return err;
  }
  int Write(const QString& f, int fd, const char* d, size_t s, QString* r) override { return next_.Write(f, fd, d, s, r); }
  int Sync(const QString& f, int fd, QString* r) override { return next_.Sync(f, fd, r); }
  int SyncDirectory(const QString& f, const char* d, QString* r) override { return next_.SyncDirectory(f, d, r); }
  int Copy(const QString& s, int from, const QString& f, int to, QString* r) override { return next_.Copy(s, from, f, to, r); }
  int Replace(const QString& f, const char* t, const char* g, QString* r) override { return next_.Replace(f, t, g, r); }
  int Rename(const QString& f, const char* a, const char* b, QString* r) override { return next_.Rename(f, a, b, r); }
  int RenameNoReplace(const QString& f, const char* a, const char* b, QString* r) override {
    return next_.RenameNoReplace(f, a, b, r);
  }
  int Link(const QString& f, const char* a, const char* b, QString* r) override { return next_.Link(f, a, b, r); }
  int Unlink(const QString& f, const char* p, QString* r) override { return next_.Unlink(f, p, r); }
  // This runs on across files and calls and is not reset, so a test that wants the cost of one
  // step takes the value before and after it.
  uint64_t bytesRead = 0;

 private:
  host::FileSystem& next_;
};

TEST(PackTest, AFileOfAGigabyteIsListedFromItsTableAlone) {
  TempDir dir;
  // A table of two files, the second of nearly 1 GiB; the file is sparse.
  const uint32_t big = (1u << 30) - 200;
  // The size field says 0 and the table must be accepted all the same; what the entries have to
  // fit in is the file's real length.
  std::string head = U32(0) + U32(2) + EntryBytes(6, "OPPONENT.TXT") + EntryBytes(big, "MODELS.PAK");
  head += std::string("3\r\nEND\0\0", 8);
  dir.write("DATA.TWT", head);
  const QByteArray path = QFile::encodeName(dir.path("DATA.TWT"));
  // This stretches the file to the end of MODELS.PAK without writing its bytes. Without it the
  // second entry would run past the end and the table would be refused.
  ASSERT_EQ(::truncate(path.constData(), off_t(head.size()) + big), 0);

  host::FileSystem& before = host::CurrentFileSystem();
  CountingFileSystem counting(before);
  // From here until the old file system is put back no ASSERT may stand: it would leave the
  // function, and the current file system would point at a destroyed object.
  host::UseFileSystem(&counting);
  QString reason;
  const std::optional<PackTable> table = ReadPackTableFile(dir.path("data.twt"), &reason);
  const uint64_t forTable = counting.bytesRead;
  std::string list;
  // The table is tested here without an ASSERT for the same reason. If it is missing, an empty
  // status stands in and the ASSERT below reports the failure.
  const host::FileStatus read = table ? ReadPackEntry(dir.path("DATA.TWT"), *table->Find("opponent.txt"), list)
                                      : host::FileStatus();
  host::UseFileSystem(&before);

  ASSERT_TRUE(table) << reason.toStdString();
  EXPECT_EQ(table->entries[1].size, big);
  // Exactly the header and the two entries, 120 bytes: no byte of a file's contents is read to
  // list the pack.
  EXPECT_EQ(forTable, 8u + 2 * 56);
  ASSERT_FALSE(read);
  EXPECT_EQ(list, "3\r\nEND");
  // The entry costs its own 6 bytes, without the 2 of padding, and the table is not read a second
  // time.
  EXPECT_EQ(counting.bytesRead, forTable + 6);
}

TEST(PackTest, FilesThatCannotBeReadAreNamedInTheReason) {
  TempDir dir;
  QString reason;
  EXPECT_FALSE(ReadPackTableFile(dir.path("none.twt"), &reason));
  EXPECT_TRUE(reason.contains("none.twt")) << reason.toStdString();
  EXPECT_TRUE(reason.contains("No such file")) << reason.toStdString();

  // Writing a file below X.TWT makes X.TWT itself a folder.
  dir.write("CARS/X.TWT/inside", "");
  EXPECT_FALSE(ReadPackTableFile(dir.path("cars/x.twt"), &reason));
  EXPECT_TRUE(reason.contains("a directory")) << reason.toStdString();

  dir.write("X.TWT", PackBytes({{"X.ACT", "actor"}}));
  tests::InjectFault(tests::FileOp::Read, "X.TWT", "the disk fell off");
  EXPECT_FALSE(ReadPackTableFile(dir.path("X.TWT"), &reason));
  // The fault stays set until it is cleared, and the same file has to be readable again just
  // below.
  tests::ClearFaults();
  EXPECT_TRUE(reason.contains("X.TWT") && reason.contains("the disk fell off")) << reason.toStdString();

  // A pack cut short after its table was read.
  const std::optional<PackTable> table = ReadPackTableFile(dir.path("X.TWT"));
  ASSERT_TRUE(table);
  // The table held in memory still says 5 bytes at offset 64, but the file now ends at 66. The
  // reader must report this instead of handing back the 2 bytes that are left.
  dir.write("X.TWT", PackBytes({{"X.ACT", "actor"}}).substr(0, 66));
  std::string bytes;
  const host::FileStatus cut = ReadPackEntry(dir.path("X.TWT"), table->entries[0], bytes);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->message().contains("changed")) << cut->message().toStdString();
}

TEST(PackTest, WritePackRoundTripsAndRefusesNamesAPackCannotHold) {
  TempDir dir;
  std::vector<PackMember> members = {{"CAR.TXT", "VERSION 1\r\nCAR.TXT\r\n"},
                                     {"EMPTY.MAT", ""},
                                     {"CAR.DAT", std::string("\0\1\2\3\4\5\6", 7)}};
  // This file brings the folder into being before the pack is written, and it turns up again in
  // the listing at the end.
  dir.write("data/cars/.keep", "");
  ASSERT_FALSE(WritePack(dir.path("data/cars/CAR.TWT"), members));
  const std::string bytes = dir.read("data/cars/CAR.TWT");
  EXPECT_EQ(bytes, PackBytes(members));
  const std::optional<PackTable> table = ReadPackTableFile(dir.path("DATA/CARS/car.twt"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->entries.size(), members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(table->entries[i].name, members[i].name);
    std::string back;
    ASSERT_FALSE(ReadPackEntry(dir.path("data/cars/CAR.TWT"), table->entries[i], back));
    EXPECT_EQ(back, members[i].bytes);
  }

  // The names are refused before the target is replaced: the old pack must be there afterwards,
  // byte for byte, with no half-written file beside it. The last name does not fit in the 48-byte
  // field together with its NUL.
  for (const char* bad : {"", "A/B.DAT", "..", "A\\B", "LONG_NAME_OF_FORTY_EIGHT_BYTES_IS_ONE_TOO_MANY.DAT"}) {
    const host::FileStatus refused = WritePack(dir.path("data/cars/CAR.TWT"), {{bad, "x"}});
    ASSERT_TRUE(refused) << bad;
    EXPECT_TRUE(refused->message().contains("cannot be a name in a pack")) << refused->message().toStdString();
  }
  EXPECT_EQ(dir.read("data/cars/CAR.TWT"), bytes);  // the pack there stays
  EXPECT_EQ(dir.list("data/cars"), QStringList({".keep", "CAR.TWT"}));
}

// ---- DATA.TWT ---------------------------------------------------------------------

TEST(DataArchiveTest, TheArchivesCopiesOfTheListsAreTold) {
  struct Case {
    const char* what;
    const char* game;  // a game folder description
    bool exists, readable, hidesList, hidesRaces;
  };
  // OPPONENTS.TXT in the third case differs from the list's name by one letter and must not count
  // as it. A folder called DATA.TWT is treated as no archive at all, not as one that cannot be
  // read.
  const Case cases[] = {
      {"no archive", "file data/opponent.txt=0", false, false, false, false},
      {"an archive holding the list", "pack Data.Twt; TRACKS.PAK=x; opponent.txt=2\\r\\n", true, true, true, false},
      {"an archive without the lists", "pack DATA.TWT; TRACKS.PAK=x; OPPONENTS.TXT=x", true, true, false, false},
      {"an archive holding both", "pack data.twt; OPPONENT.TXT=x; Races.Txt=races", true, true, true, true},
      {"an archive that is no pack", "file DATA.TWT=VDEMOPAK\\x1a\\x00\\x05\\xff\\xff\\xff", true, false, false, false},
      {"a folder of that name", "dir DATA.TWT; OPPONENT.TXT", false, false, false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    tests::BuildGameDir(dir.root(), c.game);
    const DataArchiveReading archive = ReadDataArchive(dir.root());
    EXPECT_EQ(archive.exists(), c.exists) << c.what;
    EXPECT_EQ(archive.readable, c.readable) << c.what;
    EXPECT_EQ(archive.hidesOpponentList(), c.hidesList) << c.what;
    EXPECT_EQ(archive.hidesRaces(), c.hidesRaces) << c.what;
    // When the archive is there but its table cannot be read, both hides answers are false without
    // meaning that the loose files are used. cannotTell() is what separates that case.
    EXPECT_EQ(archive.cannotTell(), c.exists && !c.readable) << c.what;
    if (c.exists) {
      EXPECT_TRUE(archive.path.startsWith(dir.root())) << c.what;
    }
    if (c.exists && !c.readable) {
      EXPECT_FALSE(archive.problem.isEmpty()) << c.what;
    }
    // value_or() turns missing bytes into a text no case contains, so a list that was not read
    // cannot pass for an empty one.
    EXPECT_EQ(archive.racesBytes.value_or("<none>"), c.hidesRaces ? "races" : "<none>") << c.what;
  }
}

TEST(DataArchiveTest, TheArchiveIsFoundInAnyCaseAndItsNamesAsTheTableSpellsThem) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), "pack dAtA.tWt; Opponent.Txt=x; RACES.txt=r");
  const DataArchiveReading archive = ReadDataArchive(dir.root());
  EXPECT_EQ(archive.path, dir.path("dAtA.tWt"));
  EXPECT_EQ(archive.opponentList, "Opponent.Txt");
  EXPECT_EQ(archive.races, "RACES.txt");
}

TEST(DataArchiveTest, ARaceListThatCannotBeReadIsSaid) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), "pack DATA.TWT; OPPONENT.TXT=x; RACES.TXT=races");
  // The fault has to spare the table and strike the reading of the race list, since the archive
  // must still be known to hold that list.
  tests::InjectFault(tests::FileOp::Read, "DATA.TWT", "bad sector", 2);
  const DataArchiveReading archive = ReadDataArchive(dir.root());
  tests::ClearFaults();
  EXPECT_TRUE(archive.hidesRaces());
  // That the archive holds the list and that its bytes were read are two separate facts; a caller
  // has to check the bytes even when hidesRaces() is true.
  EXPECT_FALSE(archive.racesBytes);
  EXPECT_TRUE(archive.racesProblem.contains("bad sector")) << archive.racesProblem.toStdString();
}

}  // namespace
}  // namespace velk
