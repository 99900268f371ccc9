// The demo game reads the way the program reads it: both lists through
// ReadOpponentList, the loose car files through ReadCarFile, and the archive
// through the import scan.
#include "cars/CarFile.h"
#include "cars/CarName.h"
#include "session/ImportScan.h"
#include "cars/OpponentListFile.h"
#include "support_core.h"
#include "tools/DemoGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

// Field by field, so a failure names the car and the field.
void ExpectSameCars(const std::vector<CarRecord>& actual, const std::vector<CarRecord>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    for (int f = 0; f < CarRecord::kFieldCount; ++f)
      EXPECT_EQ(actual[i].field(f), expected[i].field(f)) << "car " << i << ", field " << f;
}

class DemoGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = tmp.path("game/");
    ASSERT_FALSE(demo::WriteDemoGame(game).has_value());
  }

  std::vector<CarRecord> ReadList(const QString& path, ListVariant variant) {
    CarStore store;
    const ListReadReport report = ReadOpponentList(path, store, variant);
    EXPECT_FALSE(report.error.has_value());
    EXPECT_FALSE(report.cutShort) << path.toStdString();
    std::vector<CarRecord> out;
    for (int i = 0; i < store.count(); ++i) out.push_back(store.slot(i).ToRecord());
    return out;
  }

  tests::TempDir tmp;
  QString game;
};

TEST_F(DemoGameTest, ListsReadBackAsWritten) {
  const auto installed = ReadList(game + "data\\opponent.txt", ListVariant::Installed);
  const auto available = ReadList(game + "data\\available.txt", ListVariant::Available);
  ASSERT_EQ(installed.size(), 20u);
  ASSERT_EQ(available.size(), 3u);
  ExpectSameCars(installed, demo::InstalledCars());
  ExpectSameCars(available, demo::AvailableCars());

  // Every car name is its own car: no two share a key across both lists.
  std::set<std::string> keys;
  for (const auto* list : {&installed, &available})
    for (const CarRecord& car : *list) EXPECT_TRUE(keys.insert(CarKey(car.CarName)).second) << car.CarName;
}

TEST_F(DemoGameTest, GameListHasGameHeadersAndAvailableHasOurs) {
  const std::string game_list = tmp.read("game/data/opponent.txt");
  EXPECT_NE(game_list.find("\r\n20\r\n"), std::string::npos);
  EXPECT_NE(game_list.find("\r\n// OPPONENT 0\r\n"), std::string::npos);
  EXPECT_NE(game_list.find("\r\n// OPPONENT 19\r\n"), std::string::npos);
  EXPECT_EQ(game_list.find("// OPPONENT  "), std::string::npos);
  const std::string ours = "3\r\n// OPPONENT  0\r\n";
  EXPECT_EQ(tmp.read("game/data/available.txt").substr(0, ours.size()), ours);
}

TEST_F(DemoGameTest, LooseCarFilesLieInTheGameDirectory) {
  const auto loose = demo::LooseCars();
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_TRUE(host::Exists(game + "carma2.exe"));
  for (const CarRecord& car : loose) {
    const QString path = game + QString::fromStdString(TidyName(car.CarName)) + ".C2C";
    const CarFileRead read = ReadCarFile(path);
    ASSERT_FALSE(read.error.has_value()) << path.toStdString();
    EXPECT_FALSE(read.incomplete);
    ExpectSameCars({read.record}, {car});
  }
}

TEST_F(DemoGameTest, ArchiveHoldsItsListAmongBinaryBytes) {
  const std::string bytes = tmp.read("game/data.twt");
  EXPECT_EQ(bytes, demo::ArchiveBytes());
  for (char c : {'\0', '\r', '\n', '\xff'})
    EXPECT_GE(std::count(bytes.begin(), bytes.end(), c), 10) << int(c);
  // The list is neither at the start nor at the end of the archive.
  const size_t list = bytes.find("// OPPONENT 0\r\n");
  ASSERT_NE(list, std::string::npos);
  EXPECT_GT(list, 1000u);
  EXPECT_GT(bytes.size() - bytes.rfind("\r\nEND\r\n"), 1000u);

  // The import finds the list and brings in exactly the four new cars.
  CarStore installed, available;
  CarRecord work;
  ASSERT_FALSE(ReadOpponentList(game + "data\\opponent.txt", installed, ListVariant::Installed).error);
  ASSERT_FALSE(ReadOpponentList(game + "data\\available.txt", available, ListVariant::Available).error);
  ImportListener quiet;
  const ImportReport report =
      ImportFromDataFile(game + "data.twt", game, {installed, available, work}, quiet);
  ASSERT_EQ(report.outcome, ImportOutcome::Scanned);
  EXPECT_FALSE(report.cutShort);
  EXPECT_EQ(report.duplicates, demo::kArchiveDuplicates);
  EXPECT_EQ(report.added, 4);

  std::set<std::string> known;
  for (const auto& list : {demo::InstalledCars(), demo::AvailableCars()})
    for (const CarRecord& car : list) known.insert(CarKey(car.CarName));
  std::vector<CarRecord> fresh;
  for (const CarRecord& car : demo::ArchiveCars())
    if (!known.count(CarKey(car.CarName))) fresh.push_back(car);
  std::vector<CarRecord> added;
  for (int i = 3; i < available.count(); ++i) added.push_back(available.slot(i).ToRecord());
  ExpectSameCars(added, fresh);
  for (const CarRecord& car : fresh) EXPECT_TRUE(host::Exists(CarFilePath(game, car))) << car.CarName;
}

TEST(DemoGameWriteTest, SameBytesEveryRunAndNoWriteIntoAFullDirectory) {
  tests::TempDir tmp;
  ASSERT_FALSE(demo::WriteDemoGame(tmp.path("a")).has_value());
  ASSERT_FALSE(demo::WriteDemoGame(tmp.path("b")).has_value());
  const QStringList names = tmp.list("a");
  EXPECT_EQ(names, tmp.list("b"));
  for (const QString& name : {QString("carma2.exe"), QString("data.twt"), QString("data/opponent.txt"),
                              QString("data/available.txt"), QString("Lamplighter.C2C")})
    EXPECT_EQ(tmp.read("a/" + name), tmp.read("b/" + name)) << name.toStdString();

  // A second run into the same directory refuses and leaves it alone.
  tmp.write("a/data/opponent.txt", "mine");
  const host::FileStatus again = demo::WriteDemoGame(tmp.path("a"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(tmp.read("a/data/opponent.txt"), "mine");
}

}  // namespace
}  // namespace velk
