// Car files: exact bytes, the name rule and short files.
#include "cars/CarFile.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using velk::tests::TempDir;

// Gives each field a value of its own, f1 for field 0 up to f11 for field 10, so that a swapped,
// skipped or shifted line shows in a comparison. Field f stands on line f + 2 of a car file, since
// the header takes the first line.
CarRecord Numbered() {
  CarRecord r;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) r.field(f) = "f" + std::to_string(f + 1);
  return r;
}

TEST(CarFileTest, WritesTheBareHeaderAndElevenFields) {
  TempDir dir;
  // The writer returns an error, which is false on success.
  ASSERT_FALSE(WriteCarFile(dir.path("car.C2C"), Numbered()));
  EXPECT_EQ(dir.read("car.C2C"),
            "// OPPONENT \r\nf1\r\nf2\r\nf3\r\nf4\r\nf5\r\nf6\r\nf7\r\nf8\r\nf9\r\nf10\r\nf11\r\n");
}

TEST(CarFileTest, AnEmptyRecordIs36Bytes) {
  TempDir dir;
  ASSERT_FALSE(WriteCarFile(dir.path("e.C2C"), CarRecord{}));
  // The 22 blanks are all replaced, leaving eleven bare line ends, one for each empty field.
  EXPECT_EQ(dir.read("e.C2C"), "// OPPONENT \r\n" + std::string(22, ' ').replace(0, 22, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
  // 14 bytes of header with its line end, and 11 times 2 bytes for the fields.
  EXPECT_EQ(dir.read("e.C2C").size(), 36u);
}

TEST(CarFileTest, RoundTripKeepsBlanksTabsAndHighBytes) {
  TempDir dir;
  CarRecord r = Numbered();
  // Blanks and tabs are dropped when the file's path is made, not from the record, which must come
  // back byte for byte.
  r.CarName = " \tBig\tBus ";
  r.DriverName = "\xC4rger \x80";
  // An empty last field still gets its line end, so the file keeps its twelve lines and does not
  // read as incomplete.
  r.Line11 = "";
  ASSERT_FALSE(WriteCarFile(dir.path("x.C2C"), r));
  const CarFileRead back = ReadCarFile(dir.path("x.C2C"));
  EXPECT_FALSE(back.error);
  EXPECT_FALSE(back.incomplete);
  EXPECT_EQ(back.record, r);
}

TEST(CarFileTest, AnyFirstLineIsAcceptedAndLinesAfterTheTwelfthIgnored) {
  struct Case {
    const char* name;
    std::string first;
  } cases[] = {{"empty", ""}, {"list block header", "// OPPONENT  7"}, {"junk", "hello"}};
  for (const auto& c : cases) {
    TempDir dir;
    std::string file = c.first + "\r\n";
    for (int f = 1; f <= 11; ++f) file += "f" + std::to_string(f) + "\r\n";
    file += "extra\r\nmore\r\n";
    dir.write("c.C2C", file);
    const CarFileRead back = ReadCarFile(dir.path("c.C2C"));
    EXPECT_FALSE(back.incomplete) << c.name;
    EXPECT_EQ(back.record, Numbered()) << c.name;
  }
}

TEST(CarFileTest, AFileShorterThanTwelveLinesIsIncompleteAndGivesNoRecord) {
  // Runs from an empty file to one of eleven lines, which lacks just the last field.
  for (int lines = 0; lines < 12; ++lines) {
    TempDir dir;
    std::string file;
    for (int i = 0; i < lines; ++i) file += "line" + std::to_string(i) + "\r\n";
    dir.write("short.C2C", file);
    const CarFileRead back = ReadCarFile(dir.path("short.C2C"));
    EXPECT_FALSE(back.error) << lines;
    EXPECT_TRUE(back.incomplete) << lines;
    // The fields that were read before the end are not handed out: the record stays empty.
    EXPECT_EQ(back.record, CarRecord{}) << lines;
  }
  // Twelve lines without a final line end are complete.
  TempDir dir;
  dir.write("ok.C2C", "h\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11");
  EXPECT_FALSE(ReadCarFile(dir.path("ok.C2C")).incomplete);
  EXPECT_EQ(ReadCarFile(dir.path("ok.C2C")).record.Line11, "11");
}

TEST(CarFilePathTest, TidiedNameInTheDataDirectory) {
  // The tab inside " Big\tBus " goes as well as the blanks at its ends, giving BigBus. A name of
  // nothing but blanks and tabs leaves the bare ending .C2C.
  struct Case {
    std::string carName;
    QString path;
  } cases[] = {
      {" Big\tBus ", "G/data\\BigBus.C2C"},
      {"Eagle", "G/data\\Eagle.C2C"},
      {" \t ", "G/data\\.C2C"},
      {"Caf\xE9", QString::fromUtf8("G/data\\Caf\xC3\xA9.C2C")},  // decoded from Windows-1252
      {"\x80uro", QString::fromUtf8("G/data\\\xE2\x82\xACuro.C2C")},
  };
  for (const auto& c : cases) {
    CarRecord r;
    r.CarName = c.carName;
    EXPECT_EQ(CarFilePath("G/", r), c.path) << c.carName;
  }
}

TEST(CarFilePathTest, NamesDifferingInCaseTabsOrEndBlanksNameOneFile) {
  TempDir dir;
  QDir().mkpath(dir.path("data"));
  CarRecord a, b;
  a.CarName = "Big Bus";
  b.CarName = "\tbig BUS ";
  ASSERT_FALSE(WriteCarFile(CarFilePath(dir.root(), a), a));
  // The second path differs in case from the file on disk, so the question goes to host::Exists: a
  // plain lookup on a file system that tells case apart would not find it.
  EXPECT_TRUE(host::Exists(CarFilePath(dir.root(), b)));
}

TEST(CarFileTest, ALineOverTheCapRefusesTheFile) {
  struct Case {
    const char* name;
    int longAt;  // 1-based line number of the long line
    // 0 means that the file is taken.
    uint64_t refusedAt;
  } cases[] = {{"the header", 1, 1}, {"a field", 5, 5}, {"the last field", 12, 12},
               {"after the twelfth", 13, 0}};
  for (const auto& c : cases) {
    TempDir dir;
    std::string file;
    for (int n = 1; n <= 14; ++n) {
      file += (n == c.longAt ? std::string(40000, 'L') : n == 1 ? "// OPPONENT " : "f" + std::to_string(n - 1));
      file += "\r\n";
    }
    dir.write("c.C2C", file);
    const CarFileRead read = ReadCarFile(dir.path("c.C2C"));
    EXPECT_FALSE(read.error) << c.name;
    // A line that is too long is an outcome of its own, neither an error nor an incomplete file,
    // so callers have to look at tooLongLine or ok() as well.
    EXPECT_FALSE(read.incomplete) << c.name;
    EXPECT_EQ(read.tooLongLine, c.refusedAt) << c.name;
    EXPECT_EQ(read.ok(), c.refusedAt == 0) << c.name;
    EXPECT_EQ(read.record, c.refusedAt ? CarRecord{} : Numbered()) << c.name;
  }
}

// A file of one endless line is refused at the first block that shows the
// line too long: nothing after it is read (a second read would strike the
// fault waiting for it).
TEST(CarFileTest, AnEndlessFirstLineIsRefusedWithoutReadingOn) {
  TempDir dir;
  dir.write("big.C2C", std::string(8 << 20, 'L'));
  // The final 1 lets one read pass before the fault strikes.
  tests::InjectFault(tests::FileOp::Read, "big.C2C", "read on", 1);
  const CarFileRead read = ReadCarFile(dir.path("big.C2C"));
  // Counted before the faults are cleared, or it would be 0 whatever was read. Clearing them ahead
  // of the checks keeps the fault from reaching later tests.
  const int pending = tests::PendingFaults();
  tests::ClearFaults();
  EXPECT_FALSE(read.error) << read.error->message().toStdString();
  EXPECT_EQ(read.tooLongLine, 1u);
  EXPECT_EQ(pending, 1) << "the file was read beyond its first block";
}

// A car file's bytes taken out of an archive are read as the file is: the
// same record, the same refusals.
TEST(CarFileTest, ItsBytesInMemoryReadAsTheFileDoes) {
  std::string twelve = "// OPPONENT \r\n";
  for (int f = 1; f <= 11; ++f) twelve += "f" + std::to_string(f) + "\r\n";
  std::string lone = twelve;
  // Each CR LF pair becomes two LF bytes, which leaves a text with no CR in it.
  for (char& c : lone) c = c == '\r' ? '\n' : c;
  // The last two cases put a line of exactly kMaxLineBytes, and then one byte more, in third
  // place: both readers must draw the limit at the same byte.
  const std::string cases[] = {
      twelve,
      twelve + "extra\r\nmore\r\n",
      twelve.substr(0, twelve.size() - 2),
      "h\r1\n2\r\n3\r4\r5\n6\n7\n8\n9\n10\n11\r",
      lone,
      "",
      "// OPPONENT \r\nonly\r\nthree\r\n",
      std::string(40000, 'L') + "\r\n" + twelve,
      "// OPPONENT \r\nf1\r\n" + std::string(host::kMaxLineBytes, 'x') + "\r\n" + twelve,
      "// OPPONENT \r\nf1\r\n" + std::string(host::kMaxLineBytes + 1, 'x') + "\r\n" + twelve,
  };
  int n = 0;
  for (const std::string& bytes : cases) {
    TempDir dir;
    dir.write("c.C2C", bytes);
    const CarFileRead file = ReadCarFile(dir.path("c.C2C"));
    // No expected values are written here. The two readers are held against each other, and the
    // tests above fix what reading a file gives.
    const CarFileRead text = ReadCarFileText(bytes);
    EXPECT_FALSE(file.error);
    EXPECT_FALSE(text.error);
    EXPECT_EQ(text.ok(), file.ok()) << "case " << n;
    EXPECT_EQ(text.incomplete, file.incomplete) << "case " << n;
    EXPECT_EQ(text.tooLongLine, file.tooLongLine) << "case " << n;
    EXPECT_EQ(text.record, file.record) << "case " << n;
    ++n;
  }
}

}  // namespace
}  // namespace velk
