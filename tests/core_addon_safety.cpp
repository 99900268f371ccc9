// Hostile add-ons: names that leave the game's folders, links, devices,
// names no file of the game can have, the game's own files, and archives
// built to fill the disk (gigabytes of zeros, tens of thousands of
// entries). None of them writes anything.
#include "files/GameLock.h"
#include "session/AddonArchive.h"
#include "session/InstallRecord.h"
#include "tests/core_addon_fixtures.h"

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

// Each ZephyrAddon archive in this file is built with this one layout. The tests start from the
// same sound add-on and then add an entry, set a limit or change the kind of archive, so what a
// plan refuses or stops at comes from that change and not from the layout.
const AddonLayout kTop{"at_the_top", "", ""};

// ---- the rules for names ---------------------------------------------------------

struct NameCase {
  const char* path;
  // None means that the name is taken. A path with several faults is listed with the one that
  // CheckEntryName must report first.
  EntryFault fault;
};

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, AreTakenOrRefusedByTheirFirstFault) {
  QStringList parts;
  // The split parts are handed back through the second argument and are not compared here: the
  // table fixes the fault and nothing about the parts.
  EXPECT_EQ(CheckEntryName(QString::fromUtf8(GetParam().path), parts), GetParam().fault);
}

// These strings must stay in this order, because objects at namespace scope are built from top to
// bottom and kTooLong is made from kLongPart. They live until the program ends, so the table can
// hold bare pointers into them.
const std::string kLongPart(256, 'x');
// The limit is on one part of a path and not on the whole: this path has 8 + 255 = 263 characters
// and is still taken.
const std::string kLongestPart = "zephyr9/" + std::string(255, 'x');
// One character more in the last part, 256 instead of 255, turns the answer from None to
// Unholdable.
const std::string kTooLong = "zephyr9/" + kLongPart;

// Many cases stand in pairs around the edge of a rule. A colon after a single first letter makes a
// path absolute (c:x.txt), but further in it is only a character that no name can hold (a:b.txt).
// COM9 is a device and COM10 is not; con.txt is refused in spite of its ending, console.txt is
// taken. opponent.old is the game's file, opponent.txt.bak is not. Capitals make no difference to
// the device, game and .velk names. The literal with \x01 is split in two because the b after it
// would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNames,
    ::testing::Values(
        NameCase{"zephyr9/zephyr9.txt", EntryFault::None},
        NameCase{"./zephyr9//zephyr9.txt", EntryFault::None},
        NameCase{"Zephyr Nine v2/data/cars/zephyr9/64x48x8/zephyr9.txt", EntryFault::None},
        NameCase{"/etc/passwd", EntryFault::Absolute},
        NameCase{"\\windows\\win.ini", EntryFault::Absolute},
        NameCase{"C:\\games\\x.txt", EntryFault::Absolute},
        NameCase{"c:x.txt", EntryFault::Absolute},
        NameCase{"../x.txt", EntryFault::ParentStep},
        NameCase{"zephyr9/../../x.txt", EntryFault::ParentStep},
        NameCase{"zephyr9\\..\\..\\x.txt", EntryFault::ParentStep},
        NameCase{"zephyr9/a\x01" "b.txt", EntryFault::Unholdable},
        NameCase{"zephyr9/a:b.txt", EntryFault::Unholdable},
        NameCase{"zephyr9/a*.txt", EntryFault::Unholdable},
        NameCase{"zephyr9/a?.txt", EntryFault::Unholdable},
        NameCase{"zephyr9/a|b<c>.txt", EntryFault::Unholdable},
        NameCase{"zephyr9/ends in a dot.", EntryFault::Unholdable},
        NameCase{"zephyr9/ends in a blank ", EntryFault::Unholdable},
        NameCase{kLongestPart.c_str(), EntryFault::None},
        NameCase{kTooLong.c_str(), EntryFault::Unholdable},
        NameCase{"", EntryFault::Unholdable},
        NameCase{"CON", EntryFault::DeviceName},
        NameCase{"zephyr9/con.txt", EntryFault::DeviceName},
        NameCase{"zephyr9/Lpt1.dat", EntryFault::DeviceName},
        NameCase{"aux/zephyr9.txt", EntryFault::DeviceName},
        NameCase{"zephyr9/COM9", EntryFault::DeviceName},
        NameCase{"zephyr9/COM10", EntryFault::None},
        NameCase{"zephyr9/console.txt", EntryFault::None},
        NameCase{"data/OPPONENT.TXT", EntryFault::GameFile},
        NameCase{"zephyr9/opponent.old", EntryFault::GameFile},
        NameCase{"Races.txt", EntryFault::GameFile},
        NameCase{"data/SavedGames.ars", EntryFault::GameFile},
        NameCase{"data/SAVEDGAMES.OLD", EntryFault::GameFile},
        NameCase{"data/available.txt", EntryFault::GameFile},
        NameCase{"data/opponent.txt.bak", EntryFault::None},
        NameCase{".velk-install", EntryFault::OursName},
        NameCase{"data/.velk-commit", EntryFault::OursName},
        NameCase{"zephyr9/.VELK-12-ab.tmp", EntryFault::OursName},
        NameCase{".velkish/zephyr9.txt", EntryFault::OursName}));

TEST(EntryTypes, OnlyFilesAndFoldersAreTaken) {
  EXPECT_EQ(CheckEntryType(ArchiveEntryType::File), EntryFault::None);
  EXPECT_EQ(CheckEntryType(ArchiveEntryType::Directory), EntryFault::None);
  EXPECT_EQ(CheckEntryType(ArchiveEntryType::SymbolicLink), EntryFault::Link);
  EXPECT_EQ(CheckEntryType(ArchiveEntryType::HardLink), EntryFault::Link);
  // Other is refused together with the named special types, so an entry of a kind that has no name
  // of its own is not unpacked as if it were a plain file.
  for (ArchiveEntryType t : {ArchiveEntryType::Device, ArchiveEntryType::Fifo,
                             ArchiveEntryType::Socket, ArchiveEntryType::Other}) {
    EXPECT_EQ(CheckEntryType(t), EntryFault::Special);
  }
}

// ---- hostile archives ------------------------------------------------------------

// The installs that a test leaves: none, when nothing was installed.
size_t Installs(const AddonGame& game) {
  std::vector<InstallRecord> records;
  // List answers with an error, which is false when the reading went well. Without this check a
  // failed reading could pass for a game with no installs.
  EXPECT_FALSE(InstallRecords(game.root()).List(records));
  return records.size();
}

// Plans the archive and tries to install it all the same: nothing may
// change in the game, and no install may be recorded.
AddonPlan PlanAndTry(AddonGame& game, const QString& archive,
                     const AddonLimits& limits = AddonLimits{}) {
  // Taken before the plan is made, so that a file written by the planning itself would show up as
  // well as one written by the install.
  const auto before = Snapshot(game.dir);
  AddonPlan plan = PlanAddon(archive, game.root(), limits);
  // The lock is taken between the plan and the install and is still held at the second snapshot.
  // Whatever it keeps in the game's folder must therefore not show in Snapshot.
  host::GameLock lock;
  EXPECT_FALSE(lock.Acquire(game.root()));
  // The plan goes in without a look at CanInstall, so InstallAddon has to turn it down by itself.
  // Replace is the answer that permits overwriting, and even that must not let anything through.
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Replace);
  EXPECT_FALSE(report.installed());
  EXPECT_EQ(Snapshot(game.dir), before);
  EXPECT_EQ(Installs(game), 0u);
  // Callers go on to check the reason, which can be a refused entry or a stop of the whole plan.
  return plan;
}

struct HostileCase {
  // Becomes the last part of the test's name through CaseLabel, so it must be unique in the table
  // and made of letters, digits and underscores.
  const char* label;
  ArchiveKind kind;
  ArchiveItem item;
  const char* why;  // the refusal's words
};

// GoogleTest finds this function by the type of its argument. Without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class HostileEntries : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileEntries, AreRefusedByNameAndNothingIsWritten) {
  const HostileCase& c = GetParam();
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  // The bad entry goes between good ones, so the plan has to carry on behind it to find the rest.
  // This needs at least three items from ZephyrAddon.
  items.insert(items.begin() + 3, c.item);
  const QString archive = game.archive(c.kind);
  ASSERT_TRUE(WriteArchive(archive, c.kind, items));
  // The file still counts as an add-on archive: the refusal must come from the plan's look at the
  // entry and not from a failure to open the archive.
  EXPECT_TRUE(IsAddonArchive(archive));
  const AddonPlan plan = PlanAndTry(game, archive);
  EXPECT_FALSE(plan.CanInstall());
  ASSERT_EQ(plan.refused.size(), 1u);
  // The entry is reported with the name that the archive gives it, not a tidied one: "../evil.txt"
  // comes back with its two dots.
  EXPECT_EQ(plan.refused[0].entry.toStdString(), c.item.path);
  // The case holds a few telling words, and the reason may say more around them.
  EXPECT_TRUE(plan.refused[0].why.contains(QString::fromUtf8(c.why)))
      << plan.refused[0].why.toStdString();
  // Everything else is found as it would be without it.
  EXPECT_EQ(plan.files.size(), 7u);
  EXPECT_TRUE(game.scratch.list().size() == 1) << "nothing is unpacked beside the archive";
}

std::string CaseLabel(const ::testing::TestParamInfo<HostileCase>& info) {
  return info.param.label;
}

// For a link, bytes holds the target instead of contents. The last field is the length of a Zeros
// item, and it stays 0 here because the items made by this function carry their own bytes.
ArchiveItem Item(std::string path, ArchiveItem::Type type, std::string bytes = "x") {
  return {std::move(path), std::move(bytes), type, 0};
}

// The links, the device and the FIFO have names that would be taken, so their type alone must get
// them refused. The path in parent_steps_inside starts in a proper folder and then climbs three
// steps, which ends two levels above the root: a check of the first part alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileEntries,
    ::testing::Values(
        HostileCase{"parent_step", ArchiveKind::Tar, Item("../evil.txt", ArchiveItem::File), "\"..\""},
        HostileCase{"parent_steps_inside", ArchiveKind::Zip,
                    Item("zephyr9/../../../evil.txt", ArchiveItem::File), "\"..\""},
        HostileCase{"absolute_path", ArchiveKind::Tar, Item("/tmp/evil.txt", ArchiveItem::File),
                    "root of a disk"},
        HostileCase{"symbolic_link_zip", ArchiveKind::Zip,
                    Item("zephyr9/zephyr9.pix", ArchiveItem::SymbolicLink, "/etc/passwd"), "a link"},
        HostileCase{"symbolic_link_7z", ArchiveKind::SevenZip,
                    Item("zephyr9/zephyr9.pix", ArchiveItem::SymbolicLink, "../../.."), "a link"},
        HostileCase{"hard_link", ArchiveKind::Tar,
                    Item("zephyr9/zephyr9.pix", ArchiveItem::HardLink, "zephyr9/zephyr9.txt"),
                    "a link"},
        HostileCase{"device", ArchiveKind::Tar, Item("zephyr9/zephyr9.pix", ArchiveItem::Device),
                    "a device"},
        HostileCase{"fifo", ArchiveKind::TarGz, Item("zephyr9/zephyr9.pix", ArchiveItem::Fifo),
                    "a FIFO"},
        HostileCase{"device_name", ArchiveKind::Zip, Item("zephyr9/CON.TXT", ArchiveItem::File),
                    "for a device"},
        HostileCase{"games_own_file", ArchiveKind::Zip,
                    Item("data/OPPONENT.TXT", ArchiveItem::File), "the game's own files"},
        HostileCase{"velks_own_file", ArchiveKind::SevenZip,
                    Item("data/.velk-install", ArchiveItem::File), "VELK's own files"},
        HostileCase{"control_character", ArchiveKind::Tar,
                    Item("zephyr9/zephyr9\x1b.pix", ArchiveItem::File), "cannot be a name"}),
    CaseLabel);

TEST(HostileArchives, AFileOfTwoAndAHalfGibibytesOfZerosStopsThePlanAtItsHeader) {
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  // 5 << 29 is 2,684,354,560 bytes, five times the 512 MiB allowed for one file. The cast comes
  // first because the shifted value does not fit a 32-bit int.
  items.insert(items.begin() + 2, ArchiveItem{"zephyr9/zephyr9.pix", "", ArchiveItem::Zeros,
                                              int64_t(5) << 29});
  const QString archive = game.archive(ArchiveKind::TarZst);
  ASSERT_TRUE(WriteArchive(archive, ArchiveKind::TarZst, items));
  // Guards the test itself: the archive must stay under 1 MiB, so that its own size cannot be what
  // gives the large entry away.
  ASSERT_LT(QFileInfo(archive).size(), 1 << 20) << "a small archive";
  const AddonPlan plan = PlanAndTry(game, archive);
  EXPECT_EQ(plan.stop, AddonStop::FileTooLarge);
  EXPECT_EQ(plan.stopEntry, QStringLiteral("zephyr9/zephyr9.pix"));
  // No limits were passed to PlanAndTry, so the text also pins the default limit for one file.
  EXPECT_EQ(DescribeStop(plan.stop, plan.stopEntry, plan.limits).toStdString(),
            "zephyr9/zephyr9.pix is larger than 512 MiB");
}

TEST(HostileArchives, ThirtyThousandEntriesStopThePlan) {
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  for (int i = 0; i < 30000; ++i) {
    items.push_back(ArchiveItem::MakeFile("zephyr9/many/" + std::to_string(i) + ".pix", ""));
  }
  const QString archive = game.archive(ArchiveKind::TarGz);
  ASSERT_TRUE(WriteArchive(archive, ArchiveKind::TarGz, items));
  const AddonPlan plan = PlanAndTry(game, archive);
  EXPECT_EQ(plan.stop, AddonStop::TooManyEntries);
  // The count ends at the first entry over the limit of 20000. The archive holds more than 30000,
  // and those left are not counted.
  EXPECT_EQ(plan.entries, 20001);
}

TEST(HostileArchives, FilesThatComeToMoreThanTheLimitInAllStopThePlan) {
  AddonGame game;
  const QString archive = game.archive(ArchiveKind::Zip);
  ASSERT_TRUE(WriteArchive(archive, ArchiveKind::Zip, ZephyrAddon(kTop)));
  AddonLimits limits;
  // Only the sum is lowered. The limit for a single file keeps its default, so the stop must be
  // TooLargeInAll and not FileTooLarge.
  limits.maxTotalBytes = 20000;
  const AddonPlan plan = PlanAndTry(game, archive, limits);
  EXPECT_EQ(plan.stop, AddonStop::TooLargeInAll);
}

// An archive whose files unpack to thousands of bytes per byte read: the
// plan passes (the sizes are within the limits), the install stops while it
// streams, and every temporary file goes.
class Expanding : public ::testing::TestWithParam<ArchiveKind> {};

TEST_P(Expanding, StopsTheInstallWhileItStreams) {
  AddonGame game;
  std::vector<ArchiveItem> items = ZephyrAddon(kTop);
  // 64 << 20 is 64 MiB, well below the 512 MiB for one file, so the plan has no reason to stop at
  // it.
  items.insert(items.begin() + 4, ArchiveItem{"zephyr9/zephyr9.pix", "", ArchiveItem::Zeros,
                                              int64_t(64) << 20});
  const QString archive = game.archive(GetParam());
  ASSERT_TRUE(WriteArchive(archive, GetParam(), items));
  const auto before = Snapshot(game.dir);
  // PlanAndTry does not fit here, since it hides the report, and this test needs the report's stop
  // and entry.
  const AddonPlan plan = PlanAddon(archive, game.root());
  ASSERT_TRUE(plan.CanInstall());
  host::GameLock lock;
  ASSERT_FALSE(lock.Acquire(game.root()));
  const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
  EXPECT_EQ(report.stop, AddonStop::Expands);
  EXPECT_EQ(report.stopEntry, QStringLiteral("zephyr9/zephyr9.pix"));
  EXPECT_FALSE(report.installed());
  // On a failure the message lists the leftovers, which tells a forgotten temporary file from a
  // change to the game's own files.
  EXPECT_EQ(Snapshot(game.dir), before) << Joined(Leftovers(game.dir));
  EXPECT_EQ(Installs(game), 0u);
}

// Zip packs each entry by itself, while the two tar kinds pack the whole archive as one stream.
// The expansion has to be noticed in both arrangements.
INSTANTIATE_TEST_SUITE_P(Kinds, Expanding,
                         ::testing::Values(ArchiveKind::Zip, ArchiveKind::TarXz,
                                           ArchiveKind::TarZst),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// The sizes are counted as the bytes come, whatever the headers declared.
TEST(HostileArchives, TheLimitsAreCountedWhileTheInstallStreams) {
  // Each round lowers one limit to 10000 bytes after the plan has passed and leaves the other
  // alone, so the kind of stop shows which of the two counts was reached.
  for (const bool perFile : {true, false}) {
    AddonGame game;
    const QString archive = game.archive(ArchiveKind::SevenZip);
    ASSERT_TRUE(WriteArchive(archive, ArchiveKind::SevenZip, ZephyrAddon(kTop)));
    AddonPlan plan = PlanAddon(archive, game.root());
    ASSERT_TRUE(plan.CanInstall());
    // As if the headers had declared less than the entries hold.
    (perFile ? plan.limits.maxFileBytes : plan.limits.maxTotalBytes) = 10000;
    const auto before = Snapshot(game.dir);
    host::GameLock lock;
    ASSERT_FALSE(lock.Acquire(game.root()));
    const AddonInstallReport report = InstallAddon(plan, ConflictAnswer::Keep);
    EXPECT_EQ(report.stop, perFile ? AddonStop::FileTooLarge : AddonStop::TooLargeInAll);
    EXPECT_EQ(Snapshot(game.dir), before);
    EXPECT_EQ(Installs(game), 0u);
  }
}

TEST(HostileArchives, AFileThatIsNoArchiveIsNoAddon) {
  AddonGame game;
  // A sound car file, so it is refused for not being an archive and not for damaged contents.
  game.scratch.write(QStringLiteral("car.C2C"), AddonCarFile("Zephyr Nine", "ZEPHYR9.TXT"));
  game.scratch.write(QStringLiteral("empty.zip"), "");
  EXPECT_FALSE(IsAddonArchive(game.scratch.path(QStringLiteral("car.C2C"))));
  EXPECT_FALSE(IsAddonArchive(game.scratch.path(QStringLiteral("empty.zip"))));
  EXPECT_FALSE(IsAddonArchive(game.scratch.path(QStringLiteral("missing.zip"))));
  const AddonPlan plan = PlanAddon(game.scratch.path(QStringLiteral("car.C2C")), game.root());
  // What cannot be opened as an archive is reported as an error with its path, apart from the
  // refused entries and the stops.
  ASSERT_TRUE(plan.error);
  EXPECT_TRUE(plan.error->path.endsWith(QStringLiteral("car.C2C")));
}

}  // namespace
}  // namespace velk::tests
