// Add-ons from archives made here with libarchive's writer: zip, 7z and
// tar.gz, the car's folder at the archive's top, under data/cars/ and
// under a top folder, its names in another letter case than the game's
// folders. Each is planned, installed (the files in place, the record kept)
// and uninstalled (the game folder as it was before, byte for byte and
// folder for folder).
#include "files/GameLock.h"
#include "session/InstallRecord.h"
#include "tests/core_addon_fixtures.h"

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

struct AddonCase {
  ArchiveKind kind;
  AddonLayout layout;
};

std::string CaseName(const ::testing::TestParamInfo<AddonCase>& info) {
  return std::string(KindName(info.param.kind)) + "_" + info.param.layout.name;
}

std::vector<AddonCase> AllCases() {
  std::vector<AddonCase> cases;
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz}) {
    for (const AddonLayout& layout : AddonLayouts()) cases.push_back({kind, layout});
  }
  return cases;
}

class AddonTable : public ::testing::TestWithParam<AddonCase> {};

TEST_P(AddonTable, InstallsIntoTheGamesFoldersAndUninstallsToTheGameAsItWas) {
  const AddonCase& c = GetParam();
  AddonGame game;
  const std::vector<ArchiveItem> items = ZephyrAddon(c.layout);
  const QString archive = game.archive(c.kind);
  ASSERT_TRUE(WriteArchive(archive, c.kind, items));

  const AddonPlan plan = PlanAddon(archive, game.root());
  ASSERT_FALSE(plan.error) << plan.error->message().toStdString();
  ASSERT_TRUE(plan.CanInstall());
  ASSERT_EQ(plan.cars.size(), 1u);
  EXPECT_EQ(plan.cars[0].record.CarName, "Zephyr Nine");
  EXPECT_TRUE(plan.cars[0].placed()) << plan.cars[0].notPlaced.toStdString();
  EXPECT_EQ(plan.notOfACar, QStringList{QString::fromStdString(c.layout.cars + "readme.txt")});

  // The car's folder goes into the game's data\CARS\ as it is spelled on
  // disk; the pictures' folders are made.
  const std::map<QString, std::string> expected{
      {"data/CARS/zephyr9/zephyr9.txt", items[1].bytes},
      {"data/CARS/zephyr9/zephyr9.act", items[2].bytes},
      {"data/CARS/zephyr9/zephyr9.dat", items[3].bytes},
      {"data/CARS/zephyr9/zephyr9.mat", items[4].bytes},
      {"data/CARS/zephyr9/64x48x8/zephyr9.txt", items[5].bytes},
      {"data/intrface/carimage/zephyr9ci/zephyr9a.tif", items[6].bytes},
      {"data/intrface/carimage/zephyr9ci/drivr64.tif", items[7].bytes},
  };
  std::map<QString, std::string> planned;
  for (const AddonFile& f : plan.files) {
    EXPECT_EQ(f.state, TargetState::New) << f.target.toStdString();
    planned[f.target] = expected.count(f.target) ? expected.at(f.target) : "<not expected>";
  }
  EXPECT_EQ(planned, expected);

  const auto before = Snapshot(game.dir);
  host::GameLock lock;
  ASSERT_FALSE(lock.Acquire(game.root()));
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed()) << (report.error ? report.error->message().toStdString() : "");
  for (const auto& [path, bytes] : expected) EXPECT_EQ(game.dir.read(path), bytes) << path.toStdString();
  EXPECT_EQ(report.written.size(), expected.size());
  ASSERT_EQ(report.cars.size(), 1u);
  EXPECT_EQ(report.cars[0], plan.cars[0].record);
  EXPECT_EQ(report.madeFolders,
            (QStringList{"data/CARS/zephyr9", "data/CARS/zephyr9/64x48x8", "data/intrface",
                         "data/intrface/carimage", "data/intrface/carimage/zephyr9ci"}));
  EXPECT_TRUE(Leftovers(game.dir).isEmpty()) << Joined(Leftovers(game.dir));

  std::vector<InstallRecord> records;
  ASSERT_FALSE(InstallRecords(game.root()).List(records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, report.record);
  EXPECT_EQ(records[0].written.size(), expected.size());
  EXPECT_EQ(records[0].archive, QFileInfo(archive).fileName());

  const UninstallReport out = UninstallAddon(game.root(), report.record);
  ASSERT_FALSE(out.error) << out.error->message().toStdString();
  EXPECT_EQ(out.removed.size(), expected.size());
  EXPECT_TRUE(out.changed.isEmpty());
  EXPECT_EQ(Snapshot(game.dir), before);
  ASSERT_FALSE(InstallRecords(game.root()).List(records));
  EXPECT_TRUE(records.empty());
}

INSTANTIATE_TEST_SUITE_P(Archives, AddonTable, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace velk::tests
