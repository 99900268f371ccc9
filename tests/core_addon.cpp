// Add-ons from archives made here with libarchive's writer (zip, 7z and
// tar.gz) and by hand (rar, its files stored), the car's folder at the archive's top, under data/cars/ and
// under a top folder, its names in another letter case than the game's
// folders. Each is planned, installed (the files in place, the record kept)
// and uninstalled (the game folder as it was before, byte for byte and
// folder for folder).
#include "files/GameLock.h"
#include "session/InstallRecord.h"

#include <QFile>
#include <QFileInfo>
#include "tests/core_addon_fixtures.h"

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

// The tests follow one path: PlanAddon reads an archive against a game folder, InstallAddon
// carries the plan out and returns a record number, and UninstallAddon undoes the install with
// that number. Installing and uninstalling need the game's lock, which the test itself holds.
// AddonTable walks the whole path for each archive kind and layout, the AddonPlan tests look
// mainly at what the plan says, and the AddonOnDisk tests add files, changes and other installs
// that get in the way. Snapshots of the folder before and after are compared, so a leftover folder
// fails a test as a wrong byte does.
struct AddonCase {
  ArchiveKind kind;
  AddonLayout layout;
};

// GoogleTest accepts only ASCII letters, digits and underscores in these names and needs each one
// to be different, so a new kind or layout must have a name that keeps to that.
std::string CaseName(const ::testing::TestParamInfo<AddonCase>& info) {
  return std::string(KindName(info.param.kind)) + "_" + info.param.layout.name;
}

// Pairs each of the four kinds with each layout, so a layout added to AddonLayouts is tested in
// all four without a change here.
std::vector<AddonCase> AllCases() {
  std::vector<AddonCase> cases;
  for (ArchiveKind kind :
       {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::Rar}) {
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
  // The readme belongs to no car, so the plan reports it by its path inside the archive, with the
  // layout's folder in front, and gives it no target.
  EXPECT_EQ(plan.notOfACar, QStringList{QString::fromStdString(c.layout.cars + "readme.txt")});

  // The car's folder goes into the game's data\CARS\ as it is spelled on
  // disk; the pictures' folders are made.
  const std::map<QString, std::string> expected{
      {"data/CARS/zephyr9/zephyr9.txt", BytesEnding(items, "9/zephyr9.txt")},
      {"data/CARS/zephyr9/zephyr9.act", BytesEnding(items, "zephyr9.act")},
      {"data/CARS/zephyr9/zephyr9.dat", BytesEnding(items, "zephyr9.dat")},
      {"data/CARS/zephyr9/zephyr9.mat", BytesEnding(items, "zephyr9.mat")},
      {"data/CARS/zephyr9/64x48x8/zephyr9.txt", BytesEnding(items, "8/zephyr9.txt")},
      {"data/intrface/carimage/zephyr9ci/zephyr9a.tif", BytesEnding(items, "zephyr9a.tif")},
      {"data/intrface/carimage/zephyr9ci/drivr64.tif", BytesEnding(items, "drivr64.tif")},
  };
  // The bytes here come from expected, not from the plan, so this comparison is about targets. A
  // target too many shows as "<not expected>" and a missing one as an absent key, and one failure
  // message shows both.
  std::map<QString, std::string> planned;
  for (const AddonFile& f : plan.files) {
    EXPECT_EQ(f.state, TargetState::New) << f.target.toStdString();
    planned[f.target] = expected.count(f.target) ? expected.at(f.target) : "<not expected>";
  }
  EXPECT_EQ(planned, expected);

  const auto before = Snapshot(game.dir);
  // Held to the end of the test, because the uninstall below needs the lock as much as the install
  // does.
  host::GameLock lock;
  ASSERT_FALSE(lock.Acquire(game.root()));
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed()) << (report.error ? report.error->message().toStdString() : "");
  // Two items end in "zephyr9.txt", so expected picks them with one more character of their
  // folder: "9/" for the car's own file and "8/" for the one in 64x48x8. A mix-up of the two would
  // show here.
  for (const auto& [path, bytes] : expected) EXPECT_EQ(game.dir.read(path), bytes) << path.toStdString();
  EXPECT_EQ(report.written.size(), expected.size());
  ASSERT_EQ(report.cars.size(), 1u);
  EXPECT_EQ(report.cars[0], plan.cars[0].record);
  // Parents come before the folders inside them. data and data/CARS are not listed because the
  // game already had them; data/intrface is, so the uninstall has to remove it again.
  EXPECT_EQ(report.madeFolders,
            (QStringList{"data/CARS/zephyr9", "data/CARS/zephyr9/64x48x8", "data/intrface",
                         "data/intrface/carimage", "data/intrface/carimage/zephyr9ci"}));
  EXPECT_TRUE(Leftovers(game.dir).isEmpty()) << Joined(Leftovers(game.dir));

  std::vector<InstallRecord> records;
  // Read back through a new InstallRecords, so this checks what was stored and not just what the
  // report says.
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
  // The vector still holds the entry from the first call, so the check below also relies on List
  // replacing what it is given instead of adding to it.
  ASSERT_FALSE(InstallRecords(game.root()).List(records));
  EXPECT_TRUE(records.empty());
}

INSTANTIATE_TEST_SUITE_P(Archives, AddonTable, ::testing::ValuesIn(AllCases()), CaseName);

// ---- what the plan finds -------------------------------------------------------------

const AddonLayout kTop{"at_the_top", "", ""};

// Writes the items as an archive and plans it against the game as it is at that moment, so files
// that should count as already there must be written first. Two archives in one game need
// different stems, or the second is written over the first. The check is an EXPECT because a
// GoogleTest ASSERT cannot be used in a function that returns a value.
AddonPlan Plan(AddonGame& game, const std::vector<ArchiveItem>& items,
               ArchiveKind kind = ArchiveKind::Zip, const std::string& stem = "addon") {
  const QString archive = game.archive(kind, stem);
  EXPECT_TRUE(WriteArchive(archive, kind, items));
  return PlanAddon(archive, game.root());
}

// The comparison is exact in letter case, which lets tests check how a folder is spelled. The
// pointer goes into plan.files and is good only while that plan is unchanged; it is null when no
// file has the target.
const AddonFile* FileTo(const AddonPlan& plan, const QString& target) {
  for (const AddonFile& f : plan.files) {
    if (f.target == target) return &f;
  }
  return nullptr;
}

QStringList Targets(const AddonPlan& plan) {
  QStringList targets;
  for (const AddonFile& f : plan.files) targets << f.target;
  return targets;
}

// Both packs are matched to FileName ZEPHYR9.TXT by its stem whatever the letter case, the
// pictures' pack with CI added. They are placed as packs, not unpacked: the archive's folder Stuff
// is dropped, and the pack keeps its own spelling.
TEST(AddonPlan, PacksOfTheCarAndOfItsPicturesArePlacedBesideTheFolders) {
  AddonGame game;
  const AddonPlan plan =
      Plan(game, {ArchiveItem::MakeFile("Stuff/Zephyr9.twt", Binary("pack")),
                  ArchiveItem::MakeFile("Stuff/ZEPHYR9CI.TWT", Binary("pictures")),
                  ArchiveItem::MakeFile("Zephyr.C2C", AddonCarFile("Zephyr", "ZEPHYR9.TXT"))});
  ASSERT_TRUE(plan.CanInstall());
  ASSERT_EQ(plan.cars.size(), 1u);
  EXPECT_EQ(plan.cars[0].pack, QStringLiteral("Stuff/Zephyr9.twt"));
  EXPECT_EQ(plan.cars[0].picturesPack, QStringLiteral("Stuff/ZEPHYR9CI.TWT"));
  EXPECT_EQ(Targets(plan), (QStringList{"data/CARS/Zephyr9.twt",
                                        "data/intrface/carimage/ZEPHYR9CI.TWT"}));
}

TEST(AddonPlan, ALineFileInVelksLayoutGivesItsCarsAndWhatHasNoFilesIsNamed) {
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  // Left in, the readme would appear in notOfACar beside ghost77/notes.txt.
  items.pop_back();  // no readme
  // The fields of a car file, after its header line.
  const auto fields = [](const std::string& carFile) { return carFile.substr(carFile.find('\n') + 1); };
  // Each car file's own header line is cut off and a numbered one put in its place, so the count
  // of 2 is followed by blocks 0 and 1.
  const std::string lists = "2\r\n// OPPONENT  0\r\n" + fields(AddonCarFile("Zephyr Nine", "ZEPHYR9.TXT")) +
                            "// OPPONENT  1\r\n" + fields(AddonCarFile("Ghost", "GHOST77.TXT")) +
                            "END\r\n";
  items.push_back(ArchiveItem::MakeFile("cars.txt", lists));
  items.push_back(ArchiveItem::MakeFile("Lonely.C2C", AddonCarFile("Lonely", "LONELY1.TXT")));
  items.push_back(ArchiveItem::MakeFile("short.C2C", "// OPPONENT\r\nonly two lines\r\n"));
  items.push_back(ArchiveItem::MakeFile("ghost77/notes.txt", "not the car's file\r\n"));
  const AddonPlan plan = Plan(game, items);
  ASSERT_FALSE(plan.error);
  // The same car from the .C2C and the list is one car.
  ASSERT_EQ(plan.cars.size(), 3u);
  EXPECT_EQ(plan.cars[0].record.CarName, "Zephyr Nine");
  EXPECT_TRUE(plan.cars[0].placed());
  EXPECT_EQ(plan.cars[1].record.CarName, "Ghost");
  EXPECT_EQ(plan.cars[1].source, QStringLiteral("cars.txt"));
  EXPECT_EQ(plan.cars[1].notPlaced.toStdString(),
            "the archive holds no folder GHOST77 with GHOST77.TXT in it and no pack GHOST77.TWT");
  EXPECT_EQ(plan.cars[2].record.CarName, "Lonely");
  EXPECT_FALSE(plan.cars[2].placed());
  // Ghost and Lonely: both are still listed as cars, each without files to place.
  EXPECT_EQ(plan.carsNotPlaced(), 2);
  // A folder named as a car's, without its FileName, is no car's folder.
  EXPECT_EQ(plan.notOfACar, QStringList{"ghost77/notes.txt"});
  EXPECT_EQ(plan.notCarFiles, QStringList{"short.C2C: it holds fewer than twelve lines"});
  // The car that has its files can be installed all the same.
  EXPECT_TRUE(plan.CanInstall());
}

TEST(AddonPlan, AFileNameTooShortForTheGameIsNamed) {
  AddonGame game;
  // The archive does hold the folder x with x.tx in it, so the four characters of "X.TX" are the
  // one thing that stops the car.
  const AddonPlan plan = Plan(game, {ArchiveItem::MakeFile("x/x.tx", "1"),
                                     ArchiveItem::MakeFile("x.C2C", AddonCarFile("X", "X.TX"))});
  ASSERT_EQ(plan.cars.size(), 1u);
  EXPECT_EQ(plan.cars[0].notPlaced.toStdString(), "its FileName \"X.TX\" is shorter than 5 characters");
  EXPECT_FALSE(plan.CanInstall()) << "nothing to place";
}

TEST(AddonPlan, ACarFolderOnDiskInAnotherCaseTakesTheFilesAndStays) {
  AddonGame game;
  // The archive spells these folders in lower case. The plan must take the spelling on disk, or a
  // file system that tells case apart would end up with two folders for one car.
  QDir().mkpath(game.dir.path(QStringLiteral("data/CARS/ZEPHYR9/64X48X8")));
  QDir().mkpath(game.dir.path(QStringLiteral("data/INTRFACE/CARIMAGE")));
  const auto before = Snapshot(game.dir);
  const AddonPlan plan = Plan(game, ZephyrAddon(kTop));
  ASSERT_TRUE(plan.CanInstall());
  EXPECT_TRUE(FileTo(plan, QStringLiteral("data/CARS/ZEPHYR9/zephyr9.txt")));
  EXPECT_TRUE(FileTo(plan, QStringLiteral("data/CARS/ZEPHYR9/64X48X8/zephyr9.txt")));
  EXPECT_TRUE(FileTo(plan, QStringLiteral("data/INTRFACE/CARIMAGE/zephyr9ci/drivr64.tif")));
  host::GameLock lock;
  ASSERT_FALSE(lock.Acquire(game.root()));
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed());
  // The pictures' folder was the only one missing, so it is the only one the uninstall may remove;
  // the empty folders made above must outlive it.
  EXPECT_EQ(report.madeFolders, QStringList{"data/INTRFACE/CARIMAGE/zephyr9ci"});
  ASSERT_FALSE(UninstallAddon(game.root(), report.record).error);
  EXPECT_EQ(Snapshot(game.dir), before) << "the folders that were there stay";
}

TEST(AddonPlan, EntriesThatDifferInLetterCaseAloneAreRefused) {
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  // A file system that ignores case can hold only one of the two. The later entry is the one
  // named, and a single refused entry is enough to block the whole plan.
  items.push_back(ArchiveItem::MakeFile("zephyr9/ZEPHYR9.ACT", "twin"));
  const AddonPlan plan = Plan(game, items, ArchiveKind::Tar);
  ASSERT_EQ(plan.refused.size(), 1u);
  EXPECT_EQ(plan.refused[0].entry, QStringLiteral("zephyr9/ZEPHYR9.ACT"));
  EXPECT_FALSE(plan.CanInstall());
}

// ---- files already there ---------------------------------------------------------

class AddonOnDisk : public ::testing::Test {
 protected:
  // Taken before each test body, since InstallAddon and UninstallAddon return an error without it.
  // A failed ASSERT here keeps the body from running.
  void SetUp() override { ASSERT_FALSE(lock_.Acquire(game_.root())); }
  // Plans and installs in one step and leaves the plan in plan_, where a test can look up a file's
  // state afterwards. A further call replaces that plan, and pointers from FileTo with it.
  AddonInstallReport Install(const std::vector<ArchiveItem>& items, ConflictAnswer answer,
                             const std::string& stem = "addon") {
    plan_ = Plan(game_, items, ArchiveKind::Zip, stem);
    EXPECT_TRUE(plan_.CanInstall());
    return InstallAddon(plan_, answer);
  }

  AddonGame game_;
  // Declared after game_, so it is destroyed first and the lock goes while the game object still
  // exists.
  host::GameLock lock_;
  AddonPlan plan_;
  const QString act_ = QStringLiteral("data/CARS/zephyr9/zephyr9.act");
};

TEST_F(AddonOnDisk, AFileWithTheSameBytesIsFoundAndStaysAfterTheUninstall) {
  const std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  game_.dir.write(act_, BytesEnding(items, "zephyr9.act"));
  // Taken after the player's file is written, so the file counts as part of the game that the
  // uninstall must leave.
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport report = Install(items, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed());
  EXPECT_EQ(FileTo(plan_, act_)->state, TargetState::Same);
  EXPECT_EQ(report.found, QStringList{act_});
  EXPECT_FALSE(report.written.contains(act_));
  ASSERT_FALSE(UninstallAddon(game_.root(), report.record).error);
  EXPECT_EQ(Snapshot(game_.dir), before);
}

TEST_F(AddonOnDisk, AFileWithOtherBytesIsKeptUnlessThePlayerSaysReplace) {
  const std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  game_.dir.write(act_, "the player's own actor, same length? no");
  const auto before = Snapshot(game_.dir);
  // A conflict answered with Keep does not fail the install: the other files go in, and the
  // uninstall must leave alone the one it did not write.
  const AddonInstallReport kept = Install(items, ConflictAnswer::Keep);
  EXPECT_EQ(plan_.conflicts(), 1);
  EXPECT_EQ(FileTo(plan_, act_)->state, TargetState::Differs);
  ASSERT_TRUE(kept.installed());
  EXPECT_EQ(kept.kept, QStringList{act_});
  EXPECT_EQ(game_.dir.read(act_), "the player's own actor, same length? no");
  ASSERT_FALSE(UninstallAddon(game_.root(), kept.record).error);
  EXPECT_EQ(Snapshot(game_.dir), before);

  const AddonInstallReport replaced = Install(items, ConflictAnswer::Replace, "again");
  ASSERT_TRUE(replaced.installed());
  EXPECT_EQ(replaced.replaced, QStringList{act_});
  EXPECT_EQ(game_.dir.read(act_), BytesEnding(items, "zephyr9.act"));
  // Replacing has to save the old bytes with the install, because this is where they come back
  // from; the file is reported as restored.
  const UninstallReport out = UninstallAddon(game_.root(), replaced.record);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.restored, QStringList{act_});
  EXPECT_EQ(Snapshot(game_.dir), before) << "the old bytes are back";
}

TEST_F(AddonOnDisk, AFileOfTheSameLengthWithOtherBytesIsAConflictToo) {
  const std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  std::string other = BytesEnding(items, "zephyr9.act");
  // One flipped bit at index 100 leaves the length as it was, so a comparison by size alone would
  // call the files the same.
  other[100] = char(other[100] ^ 1);
  game_.dir.write(act_, other);
  const AddonInstallReport report = Install(items, ConflictAnswer::Keep);
  EXPECT_EQ(FileTo(plan_, act_)->state, TargetState::Differs);
  EXPECT_EQ(report.kept, QStringList{act_});
  EXPECT_EQ(game_.dir.read(act_), other);
}

TEST_F(AddonOnDisk, AFileChangedSinceTheInstallIsKeptAndNamed) {
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport report = Install(ZephyrAddon(kTop), ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed());
  // The uninstall must notice that the bytes are no longer those it installed, and leave the
  // player's work where it is.
  game_.dir.write(act_, "tuned by the player");
  const UninstallReport out = UninstallAddon(game_.root(), report.record);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.changed, QStringList{act_});
  EXPECT_EQ(game_.dir.read(act_), "tuned by the player");
  EXPECT_FALSE(out.removedFolders.contains(QStringLiteral("data/CARS/zephyr9")));
  // The changed file and the folder that holds it are all that may remain. Folders have a trailing
  // slash in a snapshot; with these two entries taken out, the rest must equal the start, so the
  // 64x48x8 folder has to be gone.
  auto now = Snapshot(game_.dir);
  EXPECT_EQ(now.erase(act_), 1u);
  EXPECT_EQ(now.erase(QStringLiteral("data/CARS/zephyr9/")), 1u);
  EXPECT_EQ(now, before) << "all else is as it was";
}

TEST_F(AddonOnDisk, AFileTwoInstallsHoldStaysUntilTheLastOfThemGoes) {
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport first = Install(ZephyrAddon(kTop), ConflictAnswer::Keep, "first");
  ASSERT_TRUE(first.installed());
  // A second add-on with the same car: every file is found there.
  const AddonInstallReport second = Install(ZephyrAddon(kTop), ConflictAnswer::Keep, "second");
  ASSERT_TRUE(second.installed());
  // The seven files of the add-on: the second install finds them all and writes none, yet it now
  // has a claim on each.
  EXPECT_EQ(second.found.size(), 7);
  EXPECT_TRUE(second.written.isEmpty());
  const auto installed = Snapshot(game_.dir);

  const UninstallReport out = UninstallAddon(game_.root(), first.record);
  ASSERT_FALSE(out.error);
  EXPECT_EQ(out.shared.size(), 7);
  EXPECT_TRUE(out.removed.isEmpty());
  EXPECT_EQ(Snapshot(game_.dir), installed);
  // The second install wrote nothing itself, but with the first gone it is the last holder, so it
  // must remove the seven files and also the folders that the first install made.
  ASSERT_FALSE(UninstallAddon(game_.root(), second.record).error);
  EXPECT_EQ(Snapshot(game_.dir), before) << "the last install takes the files out";
}

TEST_F(AddonOnDisk, AnInstallThatReplacedAnotherInstallsFileGivesItBackFirst) {
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport first = Install(ZephyrAddon(kTop), ConflictAnswer::Keep, "first");
  std::vector<ArchiveItem> newer = ZephyrAddon(kTop);
  // ItemEnding gives access to the item inside the list, so this changes one file of the add-on
  // and leaves the other six with the same bytes.
  ItemEnding(newer, "zephyr9.act").bytes = Binary("a newer actor");
  const AddonInstallReport second = Install(newer, ConflictAnswer::Replace, "second");
  ASSERT_TRUE(second.installed());
  EXPECT_EQ(second.replaced, QStringList{act_});
  // Out in the order they came, and in the other order.
  ASSERT_FALSE(UninstallAddon(game_.root(), second.record).error);
  EXPECT_EQ(game_.dir.read(act_), BytesEnding(ZephyrAddon(kTop), "zephyr9.act"));
  ASSERT_FALSE(UninstallAddon(game_.root(), first.record).error);
  EXPECT_EQ(Snapshot(game_.dir), before);

  const AddonInstallReport third = Install(ZephyrAddon(kTop), ConflictAnswer::Keep, "third");
  const AddonInstallReport fourth = Install(newer, ConflictAnswer::Replace, "fourth");
  ASSERT_TRUE(fourth.installed());
  // Third goes out before fourth: six files are shared because fourth found them, and the actor
  // because fourth replaced it, which makes seven.
  const UninstallReport out = UninstallAddon(game_.root(), third.record);
  EXPECT_EQ(out.shared.size(), 7) << "the files the fourth found, and the one it replaced";
  EXPECT_EQ(game_.dir.read(act_), BytesEnding(newer, "zephyr9.act"));
  // Fourth replaced third's actor, but third is gone, so putting those bytes back would leave a
  // file the game never had. The snapshot has no actor, so the file must be removed instead.
  ASSERT_FALSE(UninstallAddon(game_.root(), fourth.record).error);
  EXPECT_EQ(Snapshot(game_.dir), before);
}

TEST_F(AddonOnDisk, AFileThatAppearedSinceThePlanStopsTheInstall) {
  plan_ = Plan(game_, ZephyrAddon(kTop));
  ASSERT_TRUE(plan_.CanInstall());
  // The plan has this target as new. The Replace answer below covers conflicts the plan found, not
  // a file that came later, so the install must stop even with that answer.
  game_.dir.write(act_, "written by another program meanwhile");
  // Includes the other program's file, which has to survive the failed install with its bytes
  // unchanged.
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Replace);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->reason.toStdString(), "it changed since the archive was read");
  EXPECT_EQ(Snapshot(game_.dir), before) << "nothing of the add-on is written";
  std::vector<InstallRecord> records;
  ASSERT_FALSE(InstallRecords(game_.root()).List(records));
  EXPECT_TRUE(records.empty());
}

TEST_F(AddonOnDisk, AnArchiveChangedSinceThePlanIsNotInstalled) {
  plan_ = Plan(game_, ZephyrAddon(kTop));
  ASSERT_TRUE(plan_.CanInstall());
  std::vector<ArchiveItem> other = ZephyrAddon(kTop);
  // Drops the third item and writes the archive again under the same path, so the plan now
  // describes content that is no longer there.
  other.erase(other.begin() + 2);
  ASSERT_TRUE(WriteArchive(plan_.archive, ArchiveKind::Zip, other));
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Keep);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->reason.toStdString(), "the archive changed since it was read");
  EXPECT_EQ(Snapshot(game_.dir), before);
}

// A plain TEST, because the fixture would take the lock in SetUp.
TEST(AddonLock, NothingIsInstalledOrUninstalledWithoutTheGamesLock) {
  AddonGame game;
  const AddonPlan plan = Plan(game, ZephyrAddon(kTop));
  const auto before = Snapshot(game.dir);
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->reason.toStdString(), "the game's lock is not held (a fault of VELK)");
  EXPECT_EQ(Snapshot(game.dir), before);
  int id = 0;
  {
    // The lock lasts only for this block. The id is therefore that of a real install, and the
    // uninstall below can fail only for want of the lock, not for an unknown record.
    host::GameLock lock;
    ASSERT_FALSE(lock.Acquire(game.root()));
    id = InstallAddon(plan, ConflictAnswer::Keep).record;
  }
  const auto installed = Snapshot(game.dir);
  EXPECT_TRUE(UninstallAddon(game.root(), id).error);
  EXPECT_EQ(Snapshot(game.dir), installed);
}

TEST_F(AddonOnDisk, NothingIsWrittenWhenTheRecordCannotBeKept) {
  const QString root = InstallRecords::Root();
  // The records' folder has to go first, since a link cannot be made where something exists; its
  // parent is then made in case it is not there yet.
  QDir(root).removeRecursively();
  QDir().mkpath(QFileInfo(root).path());
  TempDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.root(), root));
  const auto before = Snapshot(game_.dir);
  const AddonInstallReport report = Install(ZephyrAddon(kTop), ConflictAnswer::Keep);
  // Removed before the checks: a failed ASSERT leaves the test at once, and the link would stay in
  // the way of later tests. This removes the link itself, not the folder it points to.
  QFile::remove(root);
  ASSERT_TRUE(report.error);
  EXPECT_TRUE(report.error->reason.contains(QStringLiteral("is a link")))
      << report.error->message().toStdString();
  EXPECT_EQ(Snapshot(game_.dir), before);
  EXPECT_TRUE(elsewhere.files().empty()) << "nothing is written through the link";
}

}  // namespace
}  // namespace velk::tests
