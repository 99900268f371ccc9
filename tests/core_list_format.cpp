// The readers of the record layout side by side: the same damaged record
// through VELK's list reader, the check, the import scan and the car file
// reader, each meeting it as the rules of cars/ListFormat.h name.
#include "cars/CarFile.h"
#include "game/GameCheck.h"
#include "session/ImportScan.h"
#include "cars/ListFormat.h"
#include "cars/OpponentListFile.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

using velk::tests::TempDir;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string WholeRecord(const std::string& tag) {
  std::string out;
  for (int f = 1; f <= CarRecord::kFieldCount; ++f) out += tag + std::to_string(f) + "\r\n";
  return out;
}

struct Outcome {
  ListReadReport installed;
  int installedCars = 0;
  ListReadReport available;
  int availableCars = 0;
  ImportReport import;
  CarFileRead carFile;
  CheckReport check;
};

// list goes to the game's list and to an archive; car to a car file.
Outcome ReadEveryWay(const std::string& list, const std::string& car) {
  TempDir dir;
  dir.write("data/opponent.txt", list);
  dir.write("archive/data.twt", list);
  dir.write("cars/one.C2C", car);
  Outcome out;
  CarStore installed, available;
  out.installed = ReadOpponentList(dir.path("data/opponent.txt"), installed, ListVariant::Installed);
  out.installedCars = installed.count();
  out.available = ReadOpponentList(dir.path("data/opponent.txt"), available, ListVariant::Available);
  out.availableCars = available.count();
  CarStore noneInstalled, noneAvailable;
  CarRecord record;
  ImportListener quiet;
  out.import = ImportFromDataFile(dir.path("archive/data.twt"), dir.root(),
                                  ImportStores{noneInstalled, noneAvailable, record, {}, false},
                                  quiet);
  out.carFile = ReadCarFile(dir.path("cars/one.C2C"));
  out.check = CheckGame(dir.root());
  return out;
}

bool HasError(const CheckReport& report, int line, const QString& words) {
  for (const Finding& f : report.findings) {
    if (f.level == Finding::Level::Error && f.line == line && f.what.contains(words)) return true;
  }
  return false;
}

TEST(ListFormatRulesTest, ARecordCutShortByTheEndOfTheFile) {
  // A header and three of the eleven field lines.
  const Outcome o = ReadEveryWay(Lines({"1", "// OPPONENT 0", "d", "s", "c"}),
                                 Lines({"// OPPONENT ", "d", "s", "c"}));
  // VELK's reader keeps it, the missing fields empty.
  EXPECT_TRUE(o.installed.cutShort);
  EXPECT_EQ(o.installedCars, 1);
  EXPECT_TRUE(o.available.cutShort);
  EXPECT_EQ(o.availableCars, 1);
  // The check reports it at its header.
  EXPECT_TRUE(HasError(o.check, 2, QStringLiteral("cut short"))) << o.check.findings.size();
  // The scan leaves it out; a car file so short is no car.
  EXPECT_TRUE(o.import.cutShort);
  EXPECT_EQ(o.import.added, 0);
  EXPECT_TRUE(o.carFile.incomplete);
  EXPECT_FALSE(o.carFile.ok());
}

TEST(ListFormatRulesTest, ALineLongerThanTheReadersHold) {
  const std::string longLine(host::kMaxLineBytes + 1, 'x');
  // The second field of the first record is the long line; a whole record
  // follows.
  std::string first = WholeRecord("a");
  first.replace(first.find("a2"), 2, longLine);
  const Outcome o =
      ReadEveryWay("2\r\n// OPPONENT 0\r\n" + first + "// OPPONENT 1\r\n" + WholeRecord("b"),
                   Lines({"// OPPONENT ", "a1", longLine, "a3"}));
  // VELK's reader refuses the file at that line and takes no car.
  EXPECT_EQ(o.installed.longLine, 4u);
  EXPECT_EQ(o.installedCars, 0);
  EXPECT_EQ(o.available.longLine, 4u);
  EXPECT_EQ(o.availableCars, 0);
  // The check reports the line and goes on.
  EXPECT_TRUE(HasError(o.check, 4, QStringLiteral("bytes long")));
  // The scan leaves that block out and takes the next.
  EXPECT_EQ(o.import.tooLong, 1);
  EXPECT_EQ(o.import.added, 1);
  EXPECT_FALSE(o.import.cutShort);
  // The car file is refused at the line.
  EXPECT_EQ(o.carFile.tooLongLine, 3u);
  EXPECT_FALSE(o.carFile.incomplete);
}

TEST(ListFormatRulesTest, AnEmptyDriverLineIsNoRecordOnlyInTheAvailableList) {
  const Outcome o = ReadEveryWay("1\r\n// OPPONENT 0\r\n\r\n" + WholeRecord("a").substr(4),
                                 Lines({"// OPPONENT "}) + "\r\n" + WholeRecord("a").substr(4));
  EXPECT_EQ(o.installedCars, 1);
  EXPECT_EQ(o.availableCars, 0);
  EXPECT_FALSE(o.installed.cutShort);
  // The scan and the car file reader take the empty driver as it is.
  EXPECT_EQ(o.import.added, 1);
  EXPECT_TRUE(o.carFile.ok());
}

}  // namespace
}  // namespace velk
