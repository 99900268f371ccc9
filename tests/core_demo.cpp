// The demo game reads the way the program reads it: both lists through
// ReadOpponentList, the loose car files through ReadCarFile, and the archive
// through the import scan; and the game finds its cars' files and the
// archive's list as the game looks for them.
#include "cars/CarFile.h"
#include "cars/CarName.h"
#include "game/CarFiles.h"
#include "game/DataArchive.h"
#include "game/GameReading.h"
#include "game/Pack.h"
#include "session/ImportScan.h"
#include "cars/OpponentListFile.h"
#include "support_core.h"
#include "tools/DemoGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

// Field by field, so a failure names the car and the field.
void ExpectSameCars(const std::vector<CarRecord>& actual, const std::vector<CarRecord>& expected) {
  // Stops before the loop, which uses the size of actual to index expected. It ends just this
  // helper; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    for (int f = 0; f < CarRecord::kFieldCount; ++f)
      EXPECT_EQ(actual[i].field(f), expected[i].field(f)) << "car " << i << ", field " << f;
}

// Writes a fresh demo game for each test, so a test may change it, as the import does, without
// touching the others.
class DemoGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slash at the end matters: the tests build paths as game + name, with nothing between.
    game = tmp.path("game/");
    ASSERT_FALSE(demo::WriteDemoGame(game).has_value());
  }

  std::vector<CarRecord> ReadList(const QString& path, ListVariant variant) {
    CarStore store;
    const ListReadReport report = ReadOpponentList(path, store, variant);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so fit
    // only void functions.
    EXPECT_FALSE(report.error.has_value());
    EXPECT_FALSE(report.cutShort) << path.toStdString();
    std::vector<CarRecord> out;
    // ToRecord makes owned copies; a slot's fields point into the text of store, which is gone
    // once this returns.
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
  // insert reports false for a key already there, so the 20 + 3 cars must yield 23 different keys.
  for (const auto* list : {&installed, &available})
    for (const CarRecord& car : *list) EXPECT_TRUE(keys.insert(CarKey(car.CarName)).second) << car.CarName;
}

TEST_F(DemoGameTest, GameListHasGameHeadersAndAvailableHasOurs) {
  const std::string game_list = tmp.read("game/data/opponent.txt");
  EXPECT_NE(game_list.find("\r\n20\r\n"), std::string::npos);
  EXPECT_NE(game_list.find("\r\n// OPPONENT 0\r\n"), std::string::npos);
  EXPECT_NE(game_list.find("\r\n// OPPONENT 19\r\n"), std::string::npos);
  // The game's headers have one blank before the number and those in available.txt have two, so
  // the form with two must not occur here.
  EXPECT_EQ(game_list.find("// OPPONENT  "), std::string::npos);
  const std::string ours = "3\r\n// OPPONENT  0\r\n";
  EXPECT_EQ(tmp.read("game/data/available.txt").substr(0, ours.size()), ours);
}

TEST_F(DemoGameTest, LooseCarFilesLieInTheGameDirectory) {
  const auto loose = demo::LooseCars();
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_TRUE(host::Exists(game + "carma2.exe"));
  for (const CarRecord& car : loose) {
    // These files lie beside carma2.exe and not in data, where CarFilePath would put them, so the
    // path is built by hand.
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
  // Zero bytes, line ends and 0xFF must each occur at least ten times, so that the import below
  // has to pick the list out of mixed bytes.
  for (char c : {'\0', '\r', '\n', '\xff'})
    EXPECT_GE(std::count(bytes.begin(), bytes.end(), c), 10) << int(c);
  // The list is neither at the start nor at the end of the archive.
  const size_t list = bytes.find("// OPPONENT 0\r\n");
  // npos is the largest size_t, so without this stop a missing list would pass the comparison with
  // 1000 below.
  ASSERT_NE(list, std::string::npos);
  EXPECT_GT(list, 1000u);
  EXPECT_GT(bytes.size() - bytes.rfind("\r\nEND\r\n"), 1000u);

  // The import finds the list and brings in exactly the four new cars.
  CarStore installed, available;
  CarRecord work;
  // Both lists are loaded before the import, because an archive car whose key is already in either
  // of them must not be added.
  ASSERT_FALSE(ReadOpponentList(game + "data\\opponent.txt", installed, ListVariant::Installed).error);
  ASSERT_FALSE(ReadOpponentList(game + "data\\available.txt", available, ListVariant::Available).error);
  ImportListener quiet;
  const ImportReport report =
      ImportFromDataFile(game + "data.twt", game, {installed, available, work}, quiet);
  ASSERT_EQ(report.outcome, ImportOutcome::Scanned);
  EXPECT_FALSE(report.cutShort);
  EXPECT_EQ(report.duplicates, demo::kArchiveDuplicates);
  EXPECT_EQ(report.added, 4);

  // Built from the demo's own tables, since the import has by now added cars to the available
  // store.
  std::set<std::string> known;
  for (const auto& list : {demo::InstalledCars(), demo::AvailableCars()})
    for (const CarRecord& car : list) known.insert(CarKey(car.CarName));
  std::vector<CarRecord> fresh;
  for (const CarRecord& car : demo::ArchiveCars())
    if (!known.count(CarKey(car.CarName))) fresh.push_back(car);
  std::vector<CarRecord> added;
  // The store held 3 cars before the import and new ones go to the end, so the four added are
  // slots 3 to 6, in archive order.
  for (int i = 3; i < available.count(); ++i) added.push_back(available.slot(i).ToRecord());
  ExpectSameCars(added, fresh);
  // The import must also have made a car file in data for each car it added.
  for (const CarRecord& car : fresh) EXPECT_TRUE(host::Exists(CarFilePath(game, car))) << car.CarName;
}

TEST_F(DemoGameTest, ArchiveIsAPackWhoseListTheGameReadsInPlaceOfTheLoose) {
  const DataArchiveReading archive = ReadDataArchive(game);
  ASSERT_TRUE(archive.readable) << archive.problem.toStdString();
  EXPECT_TRUE(archive.hidesOpponentList());
  EXPECT_FALSE(archive.hidesRaces());
  const std::optional<PackTable> table = ReadPackTableFile(archive.path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->totalSize, tmp.read("game/data.twt").size());
  std::string list;
  ASSERT_FALSE(ReadPackEntry(archive.path, *table->Find(archive.opponentList), list));
  const GameListReading reading = ReadListAsGame(list);
  EXPECT_TRUE(reading.starts);
  ASSERT_EQ(reading.opponents.size(), demo::ArchiveCars().size());
  for (size_t i = 0; i < reading.opponents.size(); ++i)
    EXPECT_EQ(reading.opponents[i].values.FileName, demo::ArchiveCars()[i].FileName);
}

TEST_F(DemoGameTest, EveryCarButOneHasItsFilesWhereTheGameLooks) {
  CarFilesIndex index(game);
  int packs = 0, folders = 0, without = 0;
  for (const auto& list : {demo::InstalledCars(), demo::AvailableCars(), demo::ArchiveCars(), demo::LooseCars()}) {
    for (const CarRecord& car : list) {
      const CarFilesLook look = index.Look(car.FileName);
      if (car.FileName == demo::CarWithoutFiles()) {
        ++without;
        ASSERT_EQ(look.problems.size(), 1u);
        EXPECT_EQ(look.problems[0].kind, CarFileProblemKind::NoFolderOrPack);
        continue;
      }
      EXPECT_TRUE(look.problems.empty()) << car.FileName << ": " << look.problems[0].what.toStdString();
      EXPECT_EQ(look.found.size(), 4u) << car.FileName;
      packs += look.packPath.isEmpty() ? 0 : 1;
      folders += look.folderPath.isEmpty() ? 0 : 1;
    }
  }
  EXPECT_EQ(without, 1);
  EXPECT_GE(packs, 5);
  EXPECT_GE(folders, 5);
  bool available = false;
  for (const CarRecord& car : demo::AvailableCars()) available |= car.FileName == demo::CarWithoutFiles();
  EXPECT_TRUE(available);
}

// The width and height of a baseline TIFF (little-endian, one strip of
// 8-bit grey), or 0 x 0 when it is none.
std::pair<int, int> TiffSize(const std::string& bytes) {
  auto u16 = [&](size_t at) { return at + 2 <= bytes.size() ? int(uint8_t(bytes[at])) | int(uint8_t(bytes[at + 1])) << 8 : -1; };
  auto u32 = [&](size_t at) { return at + 4 <= bytes.size() ? int64_t(u16(at)) | int64_t(u16(at + 2)) << 16 : -1; };
  if (bytes.compare(0, 4, std::string("II*\0", 4)) != 0) return {0, 0};
  const size_t ifd = size_t(u32(4));
  int width = 0, height = 0, bits = 0, compression = 0;
  int64_t strip = -1, count = -1;
  for (int i = 0; i < u16(ifd); ++i) {
    const size_t e = ifd + 2 + 12 * size_t(i);
    const int tag = u16(e);
    const int64_t value = u16(e + 2) == 3 ? u16(e + 8) : u32(e + 8);
    if (tag == 256) width = int(value);
    if (tag == 257) height = int(value);
    if (tag == 258) bits = int(value);
    if (tag == 259) compression = int(value);
    if (tag == 273) strip = value;
    if (tag == 279) count = value;
  }
  if (bits != 8 || compression != 1 || count != int64_t(width) * height || strip < 0 ||
      strip + count > int64_t(bytes.size()))
    return {0, 0};
  return {width, height};
}

TEST_F(DemoGameTest, TheFirstCarHasPicturesAndTheOthersNone) {
  CarFilesIndex index(game);
  const CarRecord first = demo::InstalledCars()[0];
  const std::vector<CarPicture> pictures = index.Pictures(first.FileName, first.ShortDriverName);
  ASSERT_EQ(pictures.size(), demo::PictureNames().size());
  for (const CarPicture& picture : pictures) {
    EXPECT_TRUE(picture.found) << picture.name;
    std::string bytes;
    ASSERT_FALSE(index.ReadPicture(picture, bytes)) << picture.name;
    EXPECT_EQ(TiffSize(bytes), std::make_pair(4, 3)) << picture.name;
  }
  for (const CarRecord& car : demo::InstalledCars()) {
    if (car.FileName == first.FileName) continue;
    for (const CarPicture& picture : index.Pictures(car.FileName, car.ShortDriverName))
      EXPECT_FALSE(picture.found) << picture.name;
  }
}

TEST(DemoGameWriteTest, SameBytesEveryRunAndNoWriteIntoAFullDirectory) {
  tests::TempDir tmp;
  ASSERT_FALSE(demo::WriteDemoGame(tmp.path("a")).has_value());
  ASSERT_FALSE(demo::WriteDemoGame(tmp.path("b")).has_value());
  const QStringList names = tmp.list("a");
  EXPECT_EQ(names, tmp.list("b"));
  // Every file, the cars' files and pictures too, byte for byte.
  std::map<QString, std::string> a, b;
  for (const auto& [path, bytes] : tmp.files()) (path.startsWith("a/") ? a : b)[path.mid(2)] = bytes;
  EXPECT_GT(a.size(), 40u);
  EXPECT_EQ(a, b);

  // A second run into the same directory refuses and leaves it alone.
  tmp.write("a/data/opponent.txt", "mine");
  const host::FileStatus again = demo::WriteDemoGame(tmp.path("a"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(tmp.read("a/data/opponent.txt"), "mine");
}

}  // namespace
}  // namespace velk
