// velk-cli install, uninstall and installed on add-ons made by the tests
// with libarchive's writer: zip, 7z and tar.gz, the car's folder at the
// archive's top, under data/cars/ and under a top folder, its names in
// lower case where the game's folder is data/CARS/. An install puts the
// files in place and the car in "Cars Available" (check finds nothing
// amiss with it); an uninstall leaves the game folder as it was, the .old
// backups aside. What would stop the game, a file of other bytes and a car
// without its files are refused unless the player says so.
#include "game/Pack.h"
#include "tests/core_addon_fixtures.h"

#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

// velk-cli run as a process in the test's environment. (tests/cli_support.h
// has the same, but its name for a folder's files is the add-on fixtures'
// Snapshot too.)
struct CliRun {
  // Stays -1 unless the process ended normally, so a test that expects 0, 1 or 2 also fails when
  // the run crashed or hung.
  int status = -1;
  std::string out;
  std::string err;
};

// Starts velk-cli, waits up to 120 seconds and then takes its exit code and both output streams. A
// run that cannot start, crashes or takes too long comes back with status -1, an empty out and a
// fixed message in err, so tests print err to tell what went wrong.
CliRun RunCli(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(VELK_CLI_PATH), arguments);
  CliRun run;
  // The exit status is asked for as well because waitForFinished is also true for a process that
  // crashed, whose exit code means nothing.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
    // kill does not wait for the end, so the second wait lets the process go before the QProcess
    // is destroyed at the return.
    process.kill();
    process.waitForFinished();
    run.err = "velk-cli did not finish";
    return run;
  }
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// The game folder as it stands, without the lists' .old backups.
std::map<QString, std::string> WithoutBackups(const TempDir& dir) {
  // Works on a copy of the files and their bytes, so two of these maps compare equal only when the
  // same names hold the same contents.
  std::map<QString, std::string> all = Snapshot(dir);
  for (auto it = all.begin(); it != all.end();) {
    // erase hands back the next entry, so the iterator is stepped only when an entry is kept;
    // stepping in both cases would skip one. The suffix is compared without case, so AVAILABLE.OLD
    // goes as well as available.old.
    it = it->first.endsWith(QLatin1String(".old"), Qt::CaseInsensitive) ? all.erase(it) : ++it;
  }
  return all;
}

// Ties one game folder to the runs made on it: Make writes an archive, Run calls velk-cli on the
// folder, and Read looks at what the run left there. A test that needs a fresh game makes another
// object.
struct CliAddon : AddonGame {
  CliRun Run(const QStringList& arguments) const {
    // --game and the folder go ahead of the test's arguments, so that a test writes only the
    // command and its own options.
    return RunCli(QStringList{QStringLiteral("--game"), root()} + arguments);
  }
  // The add-on written as an archive of kind; its path.
  QString Make(const std::vector<ArchiveItem>& items, ArchiveKind kind = ArchiveKind::Zip,
               const std::string& stem = "addon") const {
    // With the default stem a TarGz archive is called addon.tar.gz, the name the test of the
    // records expects to read back.
    const QString path = archive(kind, stem);
    // Throws because gtest's ASSERT macros work only in functions that return void; gtest reports
    // the exception as a failure of the running test.
    if (!WriteArchive(path, kind, items)) throw std::runtime_error("cannot write the archive");
    return path;
  }
  std::string Read(const char* relative) const { return dir.read(QString::fromLatin1(relative)); }
};

struct CliAddonCase {
  ArchiveKind kind;
  AddonLayout layout;
};

// gtest allows only letters, digits and underscores in these names and wants each one unique, so
// KindName and the layout's name must keep to that.
std::string CaseName(const ::testing::TestParamInfo<CliAddonCase>& info) {
  return std::string(KindName(info.param.kind)) + "_" + info.param.layout.name;
}

// Pairs each of three archive kinds with the first three layouts, which gives nine cases.
// AddonLayouts() must therefore hold at least three entries.
std::vector<CliAddonCase> Cases() {
  std::vector<CliAddonCase> cases;
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz}) {
    for (int i = 0; i < 3; ++i) cases.push_back({kind, AddonLayouts()[size_t(i)]});
  }
  return cases;
}

class CliAddonTable : public ::testing::TestWithParam<CliAddonCase> {};

// Follows one add-on through its whole life: install, list, check, uninstall and installed, all on
// the same game folder. Each step relies on the state the one before it left, so the install and
// the uninstall are asserted and end the test if they fail.
TEST_P(CliAddonTable, InstallsIntoTheGameAndUninstallsToTheGameAsItWas) {
  CliAddon game;
  const std::vector<ArchiveItem> items = ZephyrAddon(GetParam().layout);
  const QString archive = game.Make(items, GetParam().kind);
  // Taken after the archive is made and before the install, so only what velk-cli does can make a
  // difference in the comparison at the end.
  const auto before = WithoutBackups(game.dir);

  const CliRun install = game.Run({QStringLiteral("install"), archive});
  ASSERT_EQ(install.status, 0) << install.err;
  // The item is looked up by the end of its path, so one expectation serves all layouts whatever
  // folders they put in front.
  EXPECT_EQ(game.Read("data/CARS/zephyr9/zephyr9.dat"), BytesEnding(items, "zephyr9.dat"));
  // Two items end in zephyr9.txt. The "8/" picks the one in 64x48x8, while "9/zephyr9.txt" would
  // pick the car file in zephyr9.
  EXPECT_EQ(game.Read("data/CARS/zephyr9/64x48x8/zephyr9.txt"), BytesEnding(items, "8/zephyr9.txt"));
  EXPECT_EQ(game.Read("data/intrface/carimage/zephyr9ci/drivr64.tif"),
            BytesEnding(items, "drivr64.tif"));
  // A file that belongs to no car is named on the error stream but does not fail the install: the
  // status above is still 0.
  EXPECT_NE(install.err.find("readme.txt: a file of no car"), std::string::npos) << install.err;
  const CliRun list = game.Run({QStringLiteral("list"), QStringLiteral("available")});
  EXPECT_NE(list.out.find("Zephyr Nine"), std::string::npos) << list.out;
  const CliRun check = game.Run({QStringLiteral("check")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // A status of 0 still allows warnings, so the report is also searched for the car's name.
  EXPECT_EQ(check.out.find("ZEPHYR9"), std::string::npos) << check.out;

  // The name is given in lower case on purpose: the car is found without regard to case and
  // reported as the list spells it.
  const CliRun uninstall = game.Run({QStringLiteral("uninstall"), QStringLiteral("zephyr nine")});
  ASSERT_EQ(uninstall.status, 0) << uninstall.err;
  EXPECT_NE(uninstall.out.find("took \"Zephyr Nine\" from \"Cars Available\""), std::string::npos)
      << uninstall.out;
  // Compares bytes as well as names, so a list that was not restored exactly, or a list file the
  // install created and the uninstall left behind, fails here.
  EXPECT_EQ(WithoutBackups(game.dir), before);
  // The record of the add-on must go along with its files.
  EXPECT_NE(game.Run({QStringLiteral("installed")}).out.find("no add-on is installed"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Archives, CliAddonTable, ::testing::ValuesIn(Cases()), CaseName);

// The layout with no folder in front of the car's. Tests that compare whole item paths, such as
// "zephyr9/zephyr9.act", depend on it.
const AddonLayout& Top() { return AddonLayouts()[0]; }

TEST(CliAddon, DryRunListsEveryFileItWouldWriteAndWritesNothing) {
  CliAddon game;
  const QString archive = game.Make(ZephyrAddon(Top()));
  // The full snapshot is used here, backups included, because a dry run that made even an .old
  // file would have written something.
  const auto before = Snapshot(game.dir);
  const CliRun run = game.Run({QStringLiteral("install"), QStringLiteral("--dry-run"), archive});
  ASSERT_EQ(run.status, 0) << run.err;
  // These seven are the add-on's files for the game; the JSON test counts the same seven as
  // written and as removed.
  for (const char* file :
       {"data/CARS/zephyr9/zephyr9.txt", "data/CARS/zephyr9/zephyr9.act",
        "data/CARS/zephyr9/zephyr9.dat", "data/CARS/zephyr9/zephyr9.mat",
        "data/CARS/zephyr9/64x48x8/zephyr9.txt", "data/intrface/carimage/zephyr9ci/zephyr9a.tif",
        "data/intrface/carimage/zephyr9ci/drivr64.tif"}) {
    // The line break at the end is part of the search, so a longer path that merely begins with
    // this one does not count.
    EXPECT_NE(run.out.find(std::string("would write ") + file + "\n"), std::string::npos)
        << file << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("dry run: nothing written"), std::string::npos);
  EXPECT_EQ(Snapshot(game.dir), before);
}

TEST(CliAddon, AFileOfOtherBytesIsReplacedOnlyWithReplaceAndUninstallPutsItBack) {
  CliAddon game;
  // The player's file is in upper case while the archive's is in lower case, so the install has to
  // see that both mean the same file.
  game.dir.write(QStringLiteral("data/CARS/ZEPHYR9/ZEPHYR9.MAT"), "the player's own material");
  const QString archive = game.Make(ZephyrAddon(Top()));
  const auto before = WithoutBackups(game.dir);

  const CliRun refused = game.Run({QStringLiteral("install"), archive});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("data/CARS/ZEPHYR9/ZEPHYR9.MAT is there already with other bytes"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--replace"), std::string::npos);
  // The refusal covers the whole add-on, not just the file in dispute: none of the other files may
  // have been placed either.
  EXPECT_EQ(WithoutBackups(game.dir), before);

  const CliRun replaced = game.Run({QStringLiteral("install"), QStringLiteral("--replace"), archive});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  // The new bytes are found under the old upper-case name, so replacing keeps the spelling on
  // disk.
  EXPECT_EQ(game.Read("data/CARS/ZEPHYR9/ZEPHYR9.MAT"), Binary("zephyr9.mat"));

  const CliRun uninstall = game.Run({QStringLiteral("uninstall"), QStringLiteral("Zephyr Nine")});
  ASSERT_EQ(uninstall.status, 0) << uninstall.err;
  // Uninstalling means more than deleting here: the install must have kept the bytes it replaced,
  // and they come back under the same name.
  EXPECT_EQ(game.Read("data/CARS/ZEPHYR9/ZEPHYR9.MAT"), "the player's own material");
  EXPECT_EQ(WithoutBackups(game.dir), before);
}

// A car the game would stop at is named, and installed only with --force.
struct RaceCase {
  const char* name;
  const char* drop;      // the item left out of the add-on, or nullptr
  const char* carFile;   // the car file's bytes instead, or nullptr
  const char* expected;  // in the warning
};

class CliAddonRacing : public ::testing::TestWithParam<RaceCase> {};

// Runs the same faulty archive twice, first without --force and then with it. Both runs must name
// the fault; only the second may write.
TEST_P(CliAddonRacing, ANewErrorOfTheCarIsNamedAndStopsTheInstallWithoutForce) {
  const RaceCase& c = GetParam();
  CliAddon game;
  std::vector<ArchiveItem> items = ZephyrAddon(Top());
  if (c.drop) {
    const std::string drop = c.drop;
    // Matches the whole path. A path that fits no item would remove nothing, and the add-on would
    // then be complete and not refused.
    std::erase_if(items, [&](const ArchiveItem& i) { return i.path == drop; });
  }
  // ItemEnding gives access to the item inside items, so the assignment changes what Make writes.
  // "9/zephyr9.txt" is the car file, not the 64x48x8 one.
  if (c.carFile) ItemEnding(items, "9/zephyr9.txt").bytes = c.carFile;
  const QString archive = game.Make(items);
  const auto before = Snapshot(game.dir);

  const CliRun refused = game.Run({QStringLiteral("install"), archive});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(c.expected), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  // Compared with backups included: a refused install must not even have started on the lists.
  EXPECT_EQ(Snapshot(game.dir), before);

  const CliRun forced = game.Run({QStringLiteral("install"), QStringLiteral("--force"), archive});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find(c.expected), std::string::npos) << forced.err;
  EXPECT_TRUE(game.dir.exists(QStringLiteral("data/CARS/zephyr9/zephyr9.txt")));
}

// In the third row the line GIRL is passed over and ZEPHYR8.TXT is taken as the name, which
// differs from ZEPHYR9.TXT. In the fourth only a comment follows the version line, so no name is
// reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliAddonRacing,
    ::testing::Values(
        RaceCase{"no_actor", "zephyr9/zephyr9.act", nullptr, "its actor ZEPHYR9.ACT"},
        RaceCase{"no_model", "zephyr9/zephyr9.dat", nullptr, "no model (a .DAT file)"},
        RaceCase{"name_line_differs", nullptr, "VERSION 1\r\nGIRL\r\nZEPHYR8.TXT\r\n",
                 "names the car \"ZEPHYR8.TXT\" where the game expects ZEPHYR9.TXT"},
        RaceCase{"name_line_missing", nullptr, "VERSION 1\r\n// nothing more\r\n",
                 "ends before the line that names the car"}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST(CliAddon, WhatTheGameFindsAfterwardsCountsTheFilesOnDiskToo) {
  // The add-on brings no actor, but the car's folder on disk holds one:
  // the game finds it, so the install is no error.
  CliAddon game;
  // Stands in the upper-case folder ZEPHYR9, while the archive's folder is zephyr9; the two must
  // be taken as one.
  game.dir.write(QStringLiteral("data/CARS/ZEPHYR9/ZEPHYR9.ACT"), "the actor on disk");
  std::vector<ArchiveItem> items = ZephyrAddon(Top());
  std::erase_if(items, [](const ArchiveItem& i) { return i.path == "zephyr9/zephyr9.act"; });
  const CliRun run = game.Run({QStringLiteral("install"), game.Make(items)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("its actor"), std::string::npos) << run.err;
  EXPECT_EQ(game.Read("data/CARS/ZEPHYR9/ZEPHYR9.ACT"), "the actor on disk");
  // The new file joins the folder already there, whose spelling stays, but keeps its own
  // lower-case name.
  EXPECT_TRUE(game.dir.exists(QStringLiteral("data/CARS/ZEPHYR9/zephyr9.dat")));
}

TEST(CliAddon, ACarWhoseFilesTheArchiveLacksStopsTheInstallWithoutForce) {
  CliAddon game;
  std::vector<ArchiveItem> items = ZephyrAddon(Top());
  // Adds a second car that has only its list entry; no item of the archive is GHOST7.TXT or
  // belongs to it.
  items.push_back(ArchiveItem::MakeFile("Ghost.C2C", AddonCarFile("Ghost Seven", "GHOST7.TXT")));
  const QString archive = game.Make(items);
  const auto before = Snapshot(game.dir);
  const CliRun refused = game.Run({QStringLiteral("install"), archive});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot be placed: the car \"Ghost Seven\""), std::string::npos)
      << refused.err;
  // Zephyr Nine is complete, yet it is not installed either: one car that cannot be placed holds
  // back the whole archive.
  EXPECT_EQ(Snapshot(game.dir), before);

  const CliRun forced = game.Run({QStringLiteral("install"), QStringLiteral("--force"), archive});
  ASSERT_EQ(forced.status, 0) << forced.err;
  // The list's name may be in either case on disk, so both spellings are read and joined. Where
  // both reach the same file the text is merely doubled, which does not matter to the searches.
  const std::string available = game.Read("data/AVAILABLE.TXT") + game.Read("data/available.txt");
  EXPECT_NE(available.find("Zephyr Nine"), std::string::npos);
  // --force installs what can be placed and leaves the other car out of the list, rather than
  // adding an entry without files.
  EXPECT_EQ(available.find("Ghost Seven"), std::string::npos);
}

TEST(CliAddon, UninstallKeepsAndNamesAFileChangedSinceTheInstall) {
  CliAddon game;
  ASSERT_EQ(game.Run({QStringLiteral("install"), game.Make(ZephyrAddon(Top()))}).status, 0);
  // Overwrites an installed file, so its bytes no longer match what the add-on put there.
  game.dir.write(QStringLiteral("data/CARS/zephyr9/zephyr9.mat"), "changed by the player");
  const CliRun run = game.Run({QStringLiteral("uninstall"), QStringLiteral("ZEPHYR NINE")});
  // Keeping a changed file is no failure: the status is 0 and the file is named on the error
  // stream.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("data/CARS/zephyr9/zephyr9.mat was changed since the add-on installed "
                         "it: it was kept"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(game.Read("data/CARS/zephyr9/zephyr9.mat"), "changed by the player");
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/CARS/zephyr9/zephyr9.dat")));
  // With its files gone, the folder the install made for the pictures must go too.
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/intrface")));
}

// Without --to the car joins "Cars Available"; with "--to installed" it goes to data/opponent.txt,
// and the uninstall must find it in that list without being told which.
TEST(CliAddon, ToInstalledPutsTheCarInTheGamesListAndUninstallTakesItOut) {
  CliAddon game;
  const CliRun run = game.Run({QStringLiteral("install"), QStringLiteral("--to"),
                               QStringLiteral("installed"), game.Make(ZephyrAddon(Top()))});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(game.Read("data/opponent.txt").find("Zephyr Nine"), std::string::npos);
  EXPECT_NE(run.out.find("added \"Zephyr Nine\" to \"Cars Installed\""), std::string::npos);
  const CliRun uninstall = game.Run({QStringLiteral("uninstall"), QStringLiteral("Zephyr Nine")});
  ASSERT_EQ(uninstall.status, 0) << uninstall.err;
  EXPECT_EQ(game.Read("data/opponent.txt").find("Zephyr Nine"), std::string::npos);
  EXPECT_NE(uninstall.out.find("took \"Zephyr Nine\" from \"Cars Installed\""), std::string::npos);
}

TEST(CliAddon, JsonAndInstalledTellTheRecord) {
  CliAddon game;
  const QString archive = game.Make(ZephyrAddon(Top()), ArchiveKind::TarGz);
  const CliRun run = game.Run({QStringLiteral("install"), QStringLiteral("--json"), archive});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(doc.value(QStringLiteral("command")).toString(), QStringLiteral("install"));
  const QJsonObject addon = doc.value(QStringLiteral("addons")).toArray().at(0).toObject();
  EXPECT_EQ(addon.value(QStringLiteral("cars")).toArray(), QJsonArray{QStringLiteral("Zephyr Nine")});
  // Counts the add-on's own files only; the car list that was changed is not among them.
  EXPECT_EQ(addon.value(QStringLiteral("written")).toArray().size(), 7);
  // toInt gives 0 for a missing key, so a value above 0 also shows that the record's number is
  // there.
  EXPECT_GT(addon.value(QStringLiteral("record")).toInt(), 0);

  const CliRun installed = game.Run({QStringLiteral("installed"), QStringLiteral("--json")});
  const QJsonArray records = QJsonDocument::fromJson(QByteArray::fromStdString(installed.out)).array();
  // Asserted because the lines below index the first record.
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].toObject().value(QStringLiteral("archive")).toString(),
            QStringLiteral("addon.tar.gz"));
  // The number the install reports and the id that installed lists are the same, so a caller can
  // match the two outputs.
  EXPECT_EQ(records[0].toObject().value(QStringLiteral("id")).toInt(),
            addon.value(QStringLiteral("record")).toInt());

  const CliRun uninstall =
      game.Run({QStringLiteral("uninstall"), QStringLiteral("--json"), QStringLiteral("Zephyr Nine")});
  ASSERT_EQ(uninstall.status, 0) << uninstall.err;
  const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(uninstall.out)).object();
  EXPECT_EQ(out.value(QStringLiteral("command")).toString(), QStringLiteral("uninstall"));
  const QJsonObject gone = out.value(QStringLiteral("uninstalled")).toObject();
  EXPECT_EQ(gone.value(QStringLiteral("removed")).toArray().size(), 7);
  EXPECT_TRUE(gone.value(QStringLiteral("changed")).toArray().isEmpty());
  // The list file is deleted, not rewritten, since the install had created it for this one car.
  EXPECT_EQ(out.value(QStringLiteral("files")).toObject().value(QStringLiteral("deleted")).toArray(),
            QJsonArray{QStringLiteral("data/available.txt")});
}

TEST(CliAddon, UninstallOfACarNoAddonHoldsChangesNothing) {
  CliAddon game;
  const auto before = Snapshot(game.dir);
  const CliRun run = game.Run({QStringLiteral("uninstall"), QStringLiteral("Eagle 3")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no add-on installed by VELK holds a car \"Eagle 3\""), std::string::npos)
      << run.err;
  // Backups count here too, so the lists may not be rewritten even with the same contents.
  EXPECT_EQ(Snapshot(game.dir), before);
}

// Tells the two kinds of failure apart: 2 for a command line that makes no sense, 1 for a proper
// command that could not be carried out.
TEST(CliAddon, TheCommandLineIsChecked) {
  CliAddon game;
  EXPECT_EQ(game.Run({QStringLiteral("install")}).status, 2);
  // a.zip need not exist: the unknown list name already gives 2, where a failure to read an
  // archive would give 1.
  EXPECT_EQ(game.Run({QStringLiteral("install"), QStringLiteral("--to"), QStringLiteral("nowhere"),
                      QStringLiteral("a.zip")})
                .status,
            2);
  EXPECT_EQ(game.Run({QStringLiteral("uninstall")}).status, 2);
  EXPECT_EQ(game.Run({QStringLiteral("installed"), QStringLiteral("extra")}).status, 2);
  // The command line is in order here; it is the file that is no archive, hence 1.
  const CliRun notArchive = game.Run({QStringLiteral("install"), game.dir.path("carma2.exe")});
  EXPECT_EQ(notArchive.status, 1);
  EXPECT_NE(notArchive.err.find("nothing was installed"), std::string::npos) << notArchive.err;
}

}  // namespace
}  // namespace velk::tests

namespace velk::tests {
namespace {

// The car's files as a pack ZEPHYR9.TWT instead of a folder.
std::vector<ArchiveItem> PackedZephyr(std::vector<PackMember> members) {
  return {ArchiveItem::MakeFile("data/cars/zephyr9.twt", PackBytes(members)),
          ArchiveItem::MakeFile("Zephyr Nine.C2C", AddonCarFile("Zephyr Nine", "ZEPHYR9.TXT"))};
}

// The order matters to the test below, which changes member 0, the car file, and removes member 2,
// the model.
std::vector<PackMember> ZephyrMembers() {
  return {{"ZEPHYR9.TXT", "VERSION 1\r\nZEPHYR9.TXT\r\n"},
          {"ZEPHYR9.ACT", Binary("act")},
          {"ZEPHYR9.DAT", Binary("dat", 9000)},
          {"ZEPHYR9.MAT", Binary("mat")}};
}

TEST(CliAddon, APackIsLookedIntoAsTheGameLooksIntoIt) {
  CliAddon whole;
  const CliRun run = whole.Run({QStringLiteral("install"), whole.Make(PackedZephyr(ZephyrMembers()))});
  ASSERT_EQ(run.status, 0) << run.err;
  // The pack is placed whole, as one file with unchanged bytes, and not unpacked into a folder.
  EXPECT_EQ(whole.Read("data/CARS/zephyr9.twt"), PackBytes(ZephyrMembers()));

  std::vector<PackMember> wrong = ZephyrMembers();
  wrong[0].bytes = "VERSION 1\r\nBOY\r\nZEPHYR0.TXT\r\n";
  // Index 2 is ZEPHYR9.DAT. One refusal must then name both faults, so looking into the pack does
  // not stop at the first.
  wrong.erase(wrong.begin() + 2);  // no model
  CliAddon game;
  const CliRun refused = game.Run({QStringLiteral("install"), game.Make(PackedZephyr(wrong))});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("no model (a .DAT file)"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("names the car \"ZEPHYR0.TXT\""), std::string::npos) << refused.err;
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/CARS/zephyr9.twt")));
}

TEST(CliAddon, AJournalNotOursIsSetAsideAtStartUpAndTold) {
  CliAddon game;
  game.dir.write(QStringLiteral("data/.velk-install"), "not a journal of ours\n");
  // The car's name is of no importance, as any command would do to start the program. The status
  // is not checked because uninstalling an unknown car fails anyway.
  const CliRun run = game.Run({QStringLiteral("uninstall"), QStringLiteral("Nobody")});
  EXPECT_NE(run.err.find("the journal of an add-on's install was not followed"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no file was changed"), std::string::npos) << run.err;
  // Once set aside it no longer stands under the journal's name, so the next start does not meet
  // it again.
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/.velk-install")));
}

}  // namespace
}  // namespace velk::tests

namespace velk::tests {
namespace {

// --force lets an install go on without a car that cannot be placed, but here nothing else is left
// to install, so it still fails with 1.
TEST(CliAddon, AnArchiveOfLinesWithoutFilesNamesTheCarAndInstallsNothing) {
  CliAddon game;
  const auto before = Snapshot(game.dir);
  const CliRun run = game.Run({QStringLiteral("install"), QStringLiteral("--force"),
                               game.Make({ArchiveItem::MakeFile(
                                   "Ghost.C2C", AddonCarFile("Ghost Seven", "GHOST7.TXT"))})});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot be placed: the car \"Ghost Seven\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was installed"), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(game.dir), before);
}

}  // namespace
}  // namespace velk::tests
