// Opponent list files: the exact bytes written, what a reader takes, and
// the cases a damaged or oversized file brings.
#include "cars/OpponentListFile.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace velk {
namespace {

using velk::tests::TempDir;

// Each field holds the tag and its own one-based number, so field(0) of tag "a" is "a1" and
// field(10) is "a11". A line that slips by one place on the way through a file then shows up as a
// wrong number.
CarRecord Numbered(const std::string& tag) {
  CarRecord r;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) r.field(f) = tag + std::to_string(f + 1);
  return r;
}

std::string Block(const std::string& header, const std::string& tag) {
  std::string out = header + "\r\n";
  for (int f = 1; f <= 11; ++f) out += tag + std::to_string(f) + "\r\n";
  return out;
}

// The thirty lines are one count line, two records of fourteen (a header, eleven fields, two lines
// of a single blank) and END. The text is compared whole, so a change to any byte of the layout
// fails here, including the two blanks before the header number.
TEST(WriteOpponentListTest, TwoRecordsGiveTheThirtyLines) {
  TempDir dir;
  CarStore store;
  AppendCar(store, Numbered("a"));
  AppendCar(store, Numbered("b"));
  ASSERT_FALSE(WriteOpponentList(store, 2, dir.path("list.txt")));
  const std::string expected =
      "2\r\n"
      "// OPPONENT  0\r\n"
      "a1\r\na2\r\na3\r\na4\r\na5\r\na6\r\na7\r\na8\r\na9\r\na10\r\na11\r\n"
      " \r\n \r\n"
      "// OPPONENT  1\r\n"
      "b1\r\nb2\r\nb3\r\nb4\r\nb5\r\nb6\r\nb7\r\nb8\r\nb9\r\nb10\r\nb11\r\n"
      " \r\n \r\n"
      "END\r\n";
  EXPECT_EQ(dir.read("list.txt"), expected);
}

// With no cars the count line still stands first and END follows it at once, with no header or
// blank line between them.
TEST(WriteOpponentListTest, EmptyStoreWritesTheCountLineAndEnd) {
  TempDir dir;
  CarStore store;
  ASSERT_FALSE(WriteOpponentList(store, 0, dir.path("list.txt")));
  EXPECT_EQ(dir.read("list.txt"), "0\r\nEND\r\n");
}

// The input claims nine records and numbers its two 7 and 3. The output must say 2 and number them
// 0 and 1, so neither the count nor the header numbers are carried over from the file read.
TEST(WriteOpponentListTest, HeaderNumbersFollowStoreOrderWhateverWasRead) {
  TempDir dir;
  dir.write("in.txt", "9\r\n" + Block("// OPPONENT 7", "x") + Block("// opponent 3", "y"));
  CarStore store;
  ASSERT_FALSE(ReadOpponentList(dir.path("in.txt"), store, ListVariant::Installed).error);
  ASSERT_FALSE(WriteOpponentList(store, store.count(), dir.path("out.txt")));
  const std::string out = dir.read("out.txt");
  // The 21 bytes are three for "2" and its line end, fourteen for the header, two for its line end
  // and two for "x1".
  EXPECT_EQ(out.substr(0, 21), "2\r\n// OPPONENT  0\r\nx1");
  EXPECT_NE(out.find("\r\n// OPPONENT  1\r\ny1\r\n"), std::string::npos);
}

TEST(OpponentListRoundTripTest, EveryByteOfEveryFieldSurvives) {
  TempDir dir;
  CarStore store;
  CarRecord odd;
  odd.DriverName = " \tlead and trail\t ";
  odd.ShortDriverName = "";
  odd.CarName = "Caf\xE9 \x80\x9F\xFF";
  // The length is given because a plain literal would end at the NUL: three bytes, the NUL and six
  // more make ten.
  odd.Strength = std::string("nul\0inside", 10);
  odd.CostToBuy = "\t";
  odd.NetAvailability = "   ";
  // This comes back as a field only because the reader takes the eleven lines after a header as
  // they are, without testing them for a header.
  odd.FileName = "// OPPONENT  1";  // a field that looks like a header
  odd.Line8 = std::string(host::kMaxLineBytes, 'L');  // the longest line kept
  odd.Line9 = "x";
  odd.Line10 = "";
  odd.Line11 = " ";
  AppendCar(store, odd);
  AppendCar(store, Numbered("z"));
  ASSERT_FALSE(WriteOpponentList(store, 2, dir.path("list.txt")));

  CarStore back;
  const ListReadReport report = ReadOpponentList(dir.path("list.txt"), back, ListVariant::Installed);
  EXPECT_FALSE(report.error);
  EXPECT_FALSE(report.cutShort);
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.slot(0), odd);
  EXPECT_EQ(back.slot(1), Numbered("z"));
}

// The lines of one blank and the END line are not kept as fields, so the second write has to
// produce them afresh. Reading as Available drops nothing here, as all three drivers have text.
TEST(OpponentListRoundTripTest, ACrLfFileReadAndWrittenBackIsByteIdentical) {
  TempDir dir;
  CarStore store;
  for (const char* t : {"p", "q", "r"}) AppendCar(store, Numbered(t));
  ASSERT_FALSE(WriteOpponentList(store, 3, dir.path("one.txt")));
  CarStore back;
  ReadOpponentList(dir.path("one.txt"), back, ListVariant::Available);
  ASSERT_FALSE(WriteOpponentList(back, back.count(), dir.path("two.txt")));
  EXPECT_EQ(dir.read("one.txt"), dir.read("two.txt"));
}

struct HeaderCase {
  const char* name;
  std::string file;
  ListVariant variant;
  std::string expectedDrivers;  // DriverName of each record read, joined by '|'
};

// The bar goes before every driver but the first, so three records with driver "d" give "d|d|d"
// and an empty store gives an empty string.
std::string Drivers(const CarStore& s) {
  std::string out;
  for (int i = 0; i < s.count(); ++i) out += std::string(i ? "|" : "") + std::string(s.slot(i).DriverName);
  return out;
}

// A record starts at a line whose first bytes are "// OP" in any case; what follows on that line
// does not matter, nor does the number on the count line. Each case also has to read without an
// error and without being cut short, so each record started here has all its lines, unless it is
// dropped for its empty driver.
TEST(ReadOpponentListTest, WhichLinesStartARecord) {
  const std::string eleven = "d\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n";
  const HeaderCase cases[] = {
      {"two blanks", "1\r\n// OPPONENT  0\r\n" + eleven, ListVariant::Installed, "d"},
      {"one blank", "// OPPONENT 0\r\n" + eleven, ListVariant::Installed, "d"},
      {"lower case", "// opponent 0\r\n" + eleven, ListVariant::Installed, "d"},
      {"just the prefix", "// Op\r\n" + eleven, ListVariant::Installed, "d"},
      {"no blank after slashes", "//OPPONENT 0\r\n" + eleven, ListVariant::Installed, ""},
      {"short line", "// O\r\n" + eleven, ListVariant::Installed, ""},
      {"blank before", " // OPPONENT 0\r\n" + eleven, ListVariant::Installed, ""},
      {"empty file", "", ListVariant::Installed, ""},
      {"count line only", "0\r\n", ListVariant::Installed, ""},
      {"count says 3, five headers",
       "3\r\n" + std::string("// OP\r\n") + eleven + "// OP\r\n" + eleven + "// OP\r\n" + eleven +
           "// OP\r\n" + eleven + "// OP\r\n" + eleven,
       ListVariant::Installed, "d|d|d|d|d"},
      {"count says 5, one header", "5\r\n// OP\r\n" + eleven, ListVariant::Installed, "d"},
      {"a field looking like a header is a field",
       "// OP\r\n// OP\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       ListVariant::Installed, "// OP"},
      {"installed keeps an empty driver", "// OP\r\n\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       ListVariant::Installed, ""},
      {"available drops an empty driver",
       "// OP\r\n\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n// OP\r\n" + eleven,
       ListVariant::Available, "d"},
      {"available keeps a driver of blanks", "// OP\r\n \r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       ListVariant::Available, " "},
      {"header among the lines after a dropped record",
       "// OP\r\n\r\nx\r\n// OPPONENT 1\r\nnext\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       ListVariant::Available, "next"},
      {"lone LF and lone CR end lines too",
       "1\n// OP\rd\n2\r3\r\n4\n5\r6\n7\r8\n9\r10\n11", ListVariant::Installed, "d"},
  };
  // In the case with a header after a dropped record, the search must go on right after the empty
  // driver line: "x" is passed over and "// OPPONENT 1" starts the record of "next". If the
  // dropped record used up its eleven lines, that header would be swallowed as a field and no car
  // would be found.
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("list.txt", c.file);
    CarStore store;
    AppendCar(store, Numbered("old"));  // whatever was there is replaced
    const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, c.variant);
    EXPECT_FALSE(report.error) << c.name;
    EXPECT_FALSE(report.cutShort) << c.name;
    EXPECT_EQ(Drivers(store), c.expectedDrivers) << c.name;
  }
}

// CR LF must count as one line end here: taken as two, the pair after "3" would add an empty field
// and move all later ones down. The loop starts at index 1 because field(0) is the driver "d"; the
// last field, "11", ends with the file and not with a line end.
TEST(ReadOpponentListTest, FieldsOfAMixedLineEndFileAreWhole) {
  TempDir dir;
  dir.write("list.txt", "// OP\rd\n2\r3\r\n4\n5\r6\n7\r8\n9\r10\n11");
  CarStore store;
  ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  ASSERT_EQ(store.count(), 1);
  for (int f = 1; f < CarRecord::kFieldCount; ++f) {
    EXPECT_EQ(store.slot(0).field(f), std::to_string(f + 1));
  }
}

TEST(ReadOpponentListTest, ARecordCutShortIsKeptWithEmptyFieldsAndReported) {
  TempDir dir;
  dir.write("list.txt", Block("// OP", "a") + "// OP\r\nb1\r\nb2\r\nb3");
  CarStore store;
  // The two old cars fill the same slots the file will fill. If slot 1 were not cleared, its
  // fields from index 3 on would still read "y4" to "y11".
  AppendCar(store, Numbered("x"));  // slot 1 must not keep leftovers
  AppendCar(store, Numbered("y"));
  const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  EXPECT_TRUE(report.cutShort);
  EXPECT_FALSE(report.tooMany);
  ASSERT_EQ(store.count(), 2);
  // "b3" has no line end but is still a whole field, so only the eight fields after it are
  // missing.
  EXPECT_EQ(store.slot(1).CarName, "b3");
  for (int f = 3; f < CarRecord::kFieldCount; ++f) EXPECT_EQ(store.slot(1).field(f), "") << f;

  // A later write is well-formed: every record has its eleven lines.
  ASSERT_FALSE(WriteOpponentList(store, store.count(), dir.path("out.txt")));
  CarStore back;
  const ListReadReport again = ReadOpponentList(dir.path("out.txt"), back, ListVariant::Installed);
  EXPECT_FALSE(again.cutShort);
  EXPECT_EQ(back.count(), 2);
  EXPECT_EQ(back.slot(1), store.slot(1));
}

// With no line after the header, all eleven fields are empty. The Installed variant keeps such a
// record and reports it as cut short, giving two cars.
TEST(ReadOpponentListTest, AHeaderOnTheLastLineIsAnEmptyRecordCutShort) {
  TempDir dir;
  dir.write("list.txt", Block("// OP", "a") + "// OP");
  CarStore installed, available;
  EXPECT_TRUE(ReadOpponentList(dir.path("list.txt"), installed, ListVariant::Installed).cutShort);
  EXPECT_EQ(installed.count(), 2);
  // The Available list drops it for its empty driver: nothing is lost.
  EXPECT_FALSE(ReadOpponentList(dir.path("list.txt"), available, ListVariant::Available).cutShort);
  EXPECT_EQ(available.count(), 1);
}

// The store takes 4097 records, so the file with 4098 has one too many. The first 4097 are kept
// and the rest is reported through tooMany, not through error.
TEST(ReadOpponentListTest, MoreRecordsThanSlotsAreReportedAndNotReadPastCapacity) {
  TempDir dir;
  std::string file = "4098\r\n";
  // The underscore keeps the record and field numbers apart: without it, field 11 of record 1 and
  // field 1 of record 11 would both be "c111".
  for (int i = 0; i < 4098; ++i) file += Block("// OPPONENT " + std::to_string(i), "c" + std::to_string(i) + "_");
  dir.write("list.txt", file);
  CarStore store;
  const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  EXPECT_TRUE(report.tooMany);
  EXPECT_EQ(store.count(), 4097);
  EXPECT_EQ(store.slot(4096).DriverName, "c4096_1");

  // Exactly 4097 is no error.
  std::string exact = "4097\r\n";
  for (int i = 0; i < 4097; ++i) exact += Block("// OP", "e");
  dir.write("exact.txt", exact);
  const ListReadReport ok = ReadOpponentList(dir.path("exact.txt"), store, ListVariant::Installed);
  EXPECT_FALSE(ok.tooMany);
  EXPECT_EQ(store.count(), 4097);
}

// A store reads the next list into the memory of the last one's text: what
// the last list held must not show through, whichever of the two is longer.
TEST(ReadOpponentListTest, ASecondListReadIntoTheSameStoreHoldsOnlyItsOwnCars) {
  // The three thousand long records and the two short ones differ in text size, record count and
  // tags, so anything left from the other list shows in one of the checks below.
  TempDir dir;
  std::string longList = "3000\r\n";
  for (int i = 0; i < 3000; ++i) longList += Block("// OPPONENT " + std::to_string(i), "long" + std::to_string(i) + "_");
  const std::string shortList = "2\r\n" + Block("// OPPONENT 0", "a") + Block("// OPPONENT 1", "b");
  dir.write("long.txt", longList);
  dir.write("short.txt", shortList);

  // The name serves both as the file to read and as the trace shown on failure.
  struct Case {
    const char* name;
    const std::string* bytes;
    int count;
    const char* lastField;
  };
  const Case longOne{"long.txt", &longList, 3000, "long2999_11"};
  const Case shortOne{"short.txt", &shortList, 2, "b11"};
  // The two orders make the store shrink and then grow, and grow and then shrink.
  for (const auto& order : {std::vector<Case>{longOne, shortOne, longOne},
                            std::vector<Case>{shortOne, longOne, shortOne}}) {
    // One store lives through a whole order; made inside the inner loop, it would be new for each
    // read and nothing could be left over.
    CarStore store;
    for (const Case& c : order) {
      SCOPED_TRACE(c.name);
      const ListReadReport report = ReadOpponentList(dir.path(c.name), store, ListVariant::Installed);
      ASSERT_FALSE(report.error);
      // The store's text must equal the file byte for byte, count line and headers included, with
      // no tail of a longer list behind it.
      EXPECT_EQ(store.text(), *c.bytes);
      ASSERT_EQ(store.count(), c.count);
      EXPECT_EQ(store.slot(c.count - 1).field(10), c.lastField);
    }
  }
}

// The store must end up empty even though no file was opened, so the old car cannot be taken for
// the content of the missing list. The path is given with a backslash and must be reported with a
// slash.
TEST(ReadOpponentListTest, AMissingFileIsAnErrorNamingIt) {
  TempDir dir;
  CarStore store;
  AppendCar(store, Numbered("x"));
  const ListReadReport report = ReadOpponentList(dir.path("data\\nothing.txt"), store, ListVariant::Installed);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->operation, "open");
  EXPECT_TRUE(report.error->path.endsWith("data/nothing.txt"));
  EXPECT_FALSE(report.error->reason.isEmpty());
  EXPECT_EQ(store.count(), 0);
}

TEST(ReadOpponentListTest, AReadFailureIsReported) {
  TempDir dir;
  dir.write("list.txt", Block("// OP", "a"));
  tests::InjectFault(tests::FileOp::Read, "list.txt", "Input/output error");
  CarStore store;
  const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  // The faults are cleared before the checks because a failed ASSERT leaves the test at once and
  // would skip a clearing placed after it.
  tests::ClearFaults();
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->operation, "read");
  EXPECT_EQ(report.error->reason, "Input/output error");
}

// A list whose line is over the cap is no list the program wrote or the
// game reads: it is refused whole, wherever the line lies, in both variants.
TEST(ReadOpponentListTest, ALineOverTheCapRefusesTheFileAndNamesTheLine) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t line;
  } cases[] = {
      {"in a field", "1\r\n// OPPONENT  0\r\nd\r\n" + std::string(40000, 'x') + "\r\n", 4},
      {"as the driver", "1\r\n// OPPONENT  0\r\n" + std::string(40000, 'x') + "\r\n", 3},
      {"between records", Block("// OP", "a") + std::string(40000, ' ') + "\r\n" + Block("// OP", "b"), 13},
      {"the last line, no end", Block("// OP", "a") + std::string(40000, '/'), 13},
  };
  TempDir dir;
  for (const auto& c : cases) {
    dir.write("list.txt", c.bytes);
    for (ListVariant variant : {ListVariant::Installed, ListVariant::Available}) {
      CarStore store;
      // A refused file must also empty the store, so a car from before is put in to see it go.
      AppendCar(store, Numbered("before"));
      const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, variant);
      EXPECT_FALSE(report.error) << c.name;
      EXPECT_EQ(report.longLine, c.line) << c.name;
      EXPECT_EQ(store.count(), 0) << c.name;
    }
  }
  // A line of exactly the cap is accepted, even outside a record, and longLine stays 0, which
  // means that no line was too long.
  dir.write("list.txt", Block("// OP", "a") + std::string(host::kMaxLineBytes, ' ') + "\r\n");
  CarStore store;
  const ListReadReport ok = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  EXPECT_EQ(ok.longLine, 0u);
  EXPECT_EQ(store.count(), 1);
}

TEST(ReadOpponentListTest, AFileOverTheSizeLimitIsRefusedUnread) {
  TempDir dir;
  dir.write("list.txt", Block("// OP", "a"));
  // Sparse: 65 MiB long without a byte written.
  ASSERT_EQ(::truncate(QFile::encodeName(dir.path("list.txt")).constData(), 65 << 20), 0);
  // The fault is a tripwire: a read of the file would set it off. That it is still pending after
  // the call shows the size was checked before any byte was read.
  tests::InjectFault(tests::FileOp::Read, "list.txt", "read although refused");
  CarStore store;
  AppendCar(store, Numbered("before"));
  const ListReadReport report = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Available);
  EXPECT_EQ(tests::PendingFaults(), 1);
  // The clearing also has to come before the second half of the test, where the file is really
  // read and the waiting fault would make that fail.
  tests::ClearFaults();
  EXPECT_FALSE(report.error);
  EXPECT_TRUE(report.tooLarge);
  EXPECT_EQ(report.fileBytes, int64_t(65) << 20);
  EXPECT_EQ(store.count(), 0);

  // Exactly the limit is read: to its NUL bytes, one line far over the cap.
  ASSERT_EQ(::truncate(QFile::encodeName(dir.path("list.txt")).constData(), kMaxListFileBytes), 0);
  const ListReadReport read = ReadOpponentList(dir.path("list.txt"), store, ListVariant::Installed);
  EXPECT_FALSE(read.tooLarge);
  EXPECT_EQ(read.longLine, 13u);
}

}  // namespace
}  // namespace velk
