// The install's journal: its shape and bounds, and what the next start
// does with it: a failure while the files are put in place is finished,
// a journal of a run stopped while it prepared is rolled back, and a
// journal outside its bounds or not for the files and the record there is
// set aside without a file being touched.
#include "files/GameLock.h"
#include "session/CommitMarker.h"
#include "session/InstallJournal.h"
#include "session/InstallRecord.h"
#include "tests/core_addon_fixtures.h"
#include "tests/support_faults.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::tests {
namespace {

// Both prefixes are empty, so ZephyrAddon adds no entry for an enclosing folder and the car's
// folder lies at the top of the archive.
const AddonLayout kTop{"at_the_top", "", ""};

// Ends each line with CR LF, the last one too. Keeping a journal as a list of lines lets a test
// add one before turning it into the file's bytes.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Holds the values that are hardest to write as tab-separated text: a token with a space and a tab
// in it, a folder with a space, and a target with '%', the sign that also starts an escape such as
// %2F. The identity numbers 1 to 6 all differ, so a mixed-up field can be noticed.
InstallJournal FullJournal() {
  InstallJournal j;
  j.kind = JournalKind::Uninstall;
  j.phase = JournalPhase::Commit;
  j.record = 7;
  j.token = QStringLiteral("a b\tc");
  j.pid = 4242;
  j.tempFolders = QStringList{"data/CARS/Zephyr 9"};
  j.puts = {JournalPut{".velk-4242-1f.tmp", "data/CARS/Zephyr 9/z%9.txt", 1, 2, 3}};
  j.drops = {JournalDrop{"data/intrface/carimage/Z9CI/a.tif", 4, 5, 6}};
  // The inner folder comes before the one that holds it. QStringList compares by position, so the
  // round trip must keep this order as well as the names.
  j.removedFolders = QStringList{"data/intrface/carimage/Z9CI", "data/intrface"};
  return j;
}

TEST(InstallJournal, ReadsBackWhatItWrote) {
  const InstallJournal j = FullJournal();
  InstallJournal read;
  QString why;
  ASSERT_TRUE(ParseInstallJournal(Text(FormatInstallJournal(j)), read, why)) << why.toStdString();
  EXPECT_EQ(read.kind, j.kind);
  EXPECT_EQ(read.phase, j.phase);
  EXPECT_EQ(read.record, 7);
  EXPECT_EQ(read.token, j.token);
  EXPECT_EQ(read.pid, 4242);
  EXPECT_EQ(read.tempFolders, j.tempFolders);
  // Fatal on purpose: with an empty list the puts[0] below would be undefined behaviour.
  ASSERT_EQ(read.puts.size(), 1u);
  EXPECT_EQ(read.puts[0].temp, j.puts[0].temp);
  EXPECT_EQ(read.puts[0].target, j.puts[0].target);
  EXPECT_EQ(read.puts[0].size, 3);
  ASSERT_EQ(read.drops.size(), 1u);
  EXPECT_EQ(read.drops[0].inode, 5u);
  EXPECT_EQ(read.removedFolders, j.removedFolders);
}

struct BoundsCase {
  const char* label;
  const char* line;  // one line more (or in place of one) in a valid journal
};

// GoogleTest finds this overload through the namespace of BoundsCase and prints the label instead
// of the raw bytes of the two pointers.
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.label; }

class JournalBounds : public ::testing::TestWithParam<BoundsCase> {};

// The journal is parsed once without the extra line, so the later refusal can only come from that
// line. A refusal must also give its reason in why.
TEST_P(JournalBounds, AJournalOutsideThemIsRefused) {
  InstallJournal j;
  j.kind = JournalKind::Install;
  j.phase = JournalPhase::Commit;
  j.record = 3;
  j.token = QStringLiteral("t");
  // The same number as in the table's temporary names, so a put line with .velk-4242-1.tmp is
  // refused for its other fields, while .velk-77-1.tmp is refused for belonging to another run.
  j.pid = 4242;
  std::vector<std::string> lines = FormatInstallJournal(j);
  InstallJournal read;
  QString why;
  ASSERT_TRUE(ParseInstallJournal(Text(lines), read, why)) << "the journal without the line";
  lines.push_back(GetParam().line);
  EXPECT_FALSE(ParseInstallJournal(Text(lines), read, why));
  EXPECT_FALSE(why.isEmpty());
}

// A put line holds the temporary name, the target, then device, inode and size. Paths are escaped:
// %2Fetc%2Fpasswd reads as /etc/passwd, an absolute path. The target data/cars/a/../../x would
// resolve to data/x, directly in data like the accepted data/GENERAL.TXT, so the ".." steps
// themselves must be what is refused. The drop line fails because the base journal is an install,
// and the second record line because FormatInstallJournal has already written one.
INSTANTIATE_TEST_SUITE_P(
    Table, JournalBounds,
    ::testing::Values(
        BoundsCase{"target_above_the_game", "put\t.velk-4242-1.tmp\t../evil\t1\t2\t3"},
        BoundsCase{"absolute_target", "put\t.velk-4242-1.tmp\t%2Fetc%2Fpasswd\t1\t2\t3"},
        BoundsCase{"target_in_a_save_folder", "put\t.velk-4242-1.tmp\tsave/x.sav\t1\t2\t3"},
        BoundsCase{"target_the_cars_folder_itself", "put\t.velk-4242-1.tmp\tdata/cars\t1\t2\t3"},
        BoundsCase{"target_under_intrface_not_carimage",
                   "put\t.velk-4242-1.tmp\tdata/intrface/x.tif\t1\t2\t3"},
        BoundsCase{"target_deeper_in_data", "put\t.velk-4242-1.tmp\tdata/races/x\t1\t2\t3"},
        BoundsCase{"target_of_ours", "put\t.velk-4242-1.tmp\tdata/.velk-commit\t1\t2\t3"},
        BoundsCase{"parent_step_inside", "put\t.velk-4242-1.tmp\tdata/cars/a/../../x\t1\t2\t3"},
        BoundsCase{"temp_not_ours", "put\tzephyr9.txt\tdata/cars/z/z.txt\t1\t2\t3"},
        BoundsCase{"temp_of_another_run", "put\t.velk-77-1.tmp\tdata/cars/z/z.txt\t1\t2\t3"},
        BoundsCase{"temp_in_another_folder",
                   "put\tdata%2F.velk-4242-1.tmp\tdata/cars/z/z.txt\t1\t2\t3"},
        BoundsCase{"no_identity", "put\t.velk-4242-1.tmp\tdata/cars/z/z.txt"},
        BoundsCase{"an_install_that_removes", "drop\tdata/cars/z/z.txt\t1\t2\t3"},
        BoundsCase{"folder_outside", "temps\tsave"},
        BoundsCase{"folder_above", "made\tdata/cars/.."},
        BoundsCase{"a_second_record", "record\t4\tu"},
        BoundsCase{"unknown_line", "chmod\tdata/cars/z/z.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

// Letter case does not matter, and a file directly in data is a valid target. The two checks
// differ on the parents: data and data/intrface/carimage may be named as folders, since a run may
// make or remove them, but never as targets to be put in place.
TEST(InstallJournal, BoundsOfTargetsAndFolders) {
  EXPECT_TRUE(IsJournalTarget(QStringLiteral("data/cars/Z9/Z9.TXT")));
  EXPECT_TRUE(IsJournalTarget(QStringLiteral("DATA/CARS/Z9.TWT")));
  EXPECT_TRUE(IsJournalTarget(QStringLiteral("data/INTRFACE/carimage/Z9CI/Z9A.TIF")));
  EXPECT_TRUE(IsJournalTarget(QStringLiteral("data/GENERAL.TXT")));
  EXPECT_FALSE(IsJournalTarget(QStringLiteral("data")));
  EXPECT_FALSE(IsJournalTarget(QStringLiteral("carma2.exe")));
  EXPECT_FALSE(IsJournalTarget(QStringLiteral("data/intrface/carimage")));
  EXPECT_TRUE(IsJournalFolder(QStringLiteral("data")));
  EXPECT_TRUE(IsJournalFolder(QStringLiteral("data/intrface")));
  EXPECT_TRUE(IsJournalFolder(QStringLiteral("data/intrface/carimage")));
  EXPECT_TRUE(IsJournalFolder(QStringLiteral("data/cars/Z9/64X48X8")));
  EXPECT_FALSE(IsJournalFolder(QStringLiteral("data/races")));
  EXPECT_FALSE(IsJournalFolder(QStringLiteral("")));
}

// ---- the next start ---------------------------------------------------------------

class Recovery : public ::testing::Test {
 protected:
  // Acquire gives an error that tests false on success. The lock is held for the whole test, and
  // before_ is taken after it, so whatever the lock may add to the folder counts as already there.
  // The plan is made here, before a test injects a fault or writes a journal.
  void SetUp() override {
    ASSERT_FALSE(lock_.Acquire(game_.root()));
    before_ = Snapshot(game_.dir);
    archive_ = game_.archive(ArchiveKind::Zip);
    ASSERT_TRUE(WriteArchive(archive_, ArchiveKind::Zip, ZephyrAddon(kTop)));
    plan_ = PlanAddon(archive_, game_.root());
    ASSERT_TRUE(plan_.CanInstall());
  }
  // A fault is injected through a free function and not through the fixture, so one left over
  // could strike in the next test.
  void TearDown() override { ClearFaults(); }

  QString JournalFile() const { return game_.dir.path(QStringLiteral("data/.velk-install")); }
  // Reads the list from disk anew on each call, so it shows the state after the latest step. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  std::vector<InstallRecord> Records() const {
    std::vector<InstallRecord> records;
    EXPECT_FALSE(InstallRecords(game_.root()).List(records));
    return records;
  }
  // The game with the add-on in full, as a whole install leaves it.
  std::map<QString, std::string> Installed() {
    // InstallAddon takes no root of its own, only the plan, so plan_ cannot serve for a second
    // game and a new plan is made from the same archive. Snapshot's keys are relative to the root,
    // which makes the maps of two games comparable.
    AddonGame other;
    const AddonPlan plan = PlanAddon(archive_, other.root());
    host::GameLock lock;
    EXPECT_FALSE(lock.Acquire(other.root()));
    EXPECT_TRUE(InstallAddon(plan, ConflictAnswer::Keep).installed());
    return Snapshot(other.dir);
  }

  AddonGame game_;
  // Declared after game_, so it is destroyed first, while the game's folder object still exists.
  host::GameLock lock_;
  std::map<QString, std::string> before_;
  QString archive_;
  AddonPlan plan_;
};

// Once files are being put in place, a failure is not undone: the report is pending and the
// journal stays, and the next start carries the install through to the same result as one that
// never failed.
TEST_F(Recovery, AFailureWhileTheFilesArePutInPlaceIsFinishedByTheNextStart) {
  // Must come before InjectFault, or the fault on zephyr9.mat could strike this reference install
  // instead of the one under test.
  const auto installed = Installed();
  InjectFault(FileOp::Rename, QStringLiteral("zephyr9.mat"), QStringLiteral("the disk went away"));
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Keep);
  ASSERT_TRUE(report.error);
  EXPECT_TRUE(report.pending);
  EXPECT_EQ(report.error->reason.toStdString(), "the disk went away");
  EXPECT_TRUE(game_.dir.exists(QStringLiteral("data/.velk-install")));

  // No ClearFaults comes before this call, so the test relies on the injected fault no longer
  // being in force.
  const InstallRecovery recovery = FinishInterruptedInstall(game_.root());
  EXPECT_FALSE(recovery.error);
  EXPECT_TRUE(recovery.finished);
  EXPECT_EQ(Snapshot(game_.dir), installed);
  ASSERT_EQ(Records().size(), 1u);
  // Uninstalling through the record shows that a recovered install leaves a record complete enough
  // to bring back the folder as it was.
  ASSERT_FALSE(UninstallAddon(game_.root(), Records()[0].id).error);
  EXPECT_EQ(Snapshot(game_.dir), before_);
}

// The counterpart of the rename failure: while files are still being written none is in place, so
// InstallAddon cleans up by itself and leaves nothing pending.
TEST_F(Recovery, AFailureWhileAFileIsWrittenLeavesNothing) {
  InjectFault(FileOp::Write, QStringLiteral("zephyr9.mat"), QStringLiteral("no room"));
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Keep);
  ASSERT_TRUE(report.error);
  EXPECT_FALSE(report.pending);
  // The path ends with the car file's own name, not with that of a temporary file.
  EXPECT_TRUE(report.error->path.endsWith(QStringLiteral("zephyr9.mat")));
  EXPECT_EQ(Snapshot(game_.dir), before_);
  EXPECT_TRUE(Records().empty());
}

// A half-done uninstall is also carried forward: recovery removes the rest of the car and its
// record and does not put back what was already deleted.
TEST_F(Recovery, AnUninstallThatFailedHalfWayIsFinishedByTheNextStart) {
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Keep);
  ASSERT_TRUE(report.installed());
  InjectFault(FileOp::Delete, QStringLiteral("zephyr9.dat"), QStringLiteral("busy"));
  const UninstallReport out = UninstallAddon(game_.root(), report.record);
  ASSERT_TRUE(out.error);
  EXPECT_TRUE(out.pending);
  const InstallRecovery recovery = FinishInterruptedInstall(game_.root());
  EXPECT_TRUE(recovery.finished);
  EXPECT_EQ(recovery.kind, JournalKind::Uninstall);
  EXPECT_EQ(Snapshot(game_.dir), before_);
  EXPECT_TRUE(Records().empty());
}

TEST_F(Recovery, ARunStoppedWhileItPreparedIsRolledBack) {
  // What a run killed while it streamed leaves: its journal, the folders it
  // made, its temporary files in them, and a record it had begun.
  const int64_t pid = 999999;
  // Kind and phase keep their defaults. The rollback expected below shows that a default phase
  // counts as still preparing.
  InstallJournal j;
  j.record = 5;
  j.token = QStringLiteral("abc");
  j.pid = pid;
  j.tempFolders = QStringList{"data/CARS/zephyr9"};
  j.madeFolders = QStringList{"data/CARS/zephyr9"};
  // The journal has no put line for this file, so it can be found only through tempFolders and the
  // pid 999999 in its name. It has to go before its folder can be removed as empty.
  game_.dir.write(QStringLiteral("data/CARS/zephyr9/.velk-999999-7.tmp"), "half");
  InstallRecord record;
  record.id = 5;
  record.token = QStringLiteral("abc");
  InstallRecords records(game_.root());
  ASSERT_FALSE(records.Write(record));
  // The record of another install with the same id's neighbour stays.
  InstallRecord other;
  other.id = 6;
  other.token = QStringLiteral("someone else's");
  ASSERT_FALSE(records.Write(other));
  game_.dir.write(QStringLiteral("data/.velk-install"), Text(FormatInstallJournal(j)));

  const InstallRecovery recovery = FinishInterruptedInstall(game_.root());
  EXPECT_FALSE(recovery.error);
  EXPECT_TRUE(recovery.rolledBack);
  // This holds although record 6 is still listed, so the install records do not show up in a
  // Snapshot.
  EXPECT_EQ(Snapshot(game_.dir), before_);
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].id, 6);
}

TEST_F(Recovery, AJournalNotForTheFilesThereIsSetAsideUnobeyed) {
  // A prepared file the journal names, but not the file it names (another
  // size), and a file that would be replaced.
  game_.dir.write(QStringLiteral("data/CARS/EAGLE3/.velk-4242-1.tmp"), "planted");
  const FileIdentity temp =
      IdentityOf(game_.dir.path(QStringLiteral("data/CARS/EAGLE3/.velk-4242-1.tmp")));
  // The record has the journal's id and token and lists its target, so the first refusal comes
  // from the identity of the prepared file alone.
  InstallRecord record;
  record.id = 1;
  record.token = QStringLiteral("t");
  record.written = {RecordedFile{"data/CARS/EAGLE3/EAGLE3.TXT", QString(64, QLatin1Char('0')), 7, {}, 0}};
  ASSERT_FALSE(InstallRecords(game_.root()).Write(record));
  InstallJournal j;
  j.phase = JournalPhase::Commit;
  j.record = 1;
  j.token = QStringLiteral("t");
  j.pid = 4242;
  // Device and inode are the real ones and only the size is off: "planted" has 7 bytes and the
  // journal says 8.
  j.puts = {JournalPut{".velk-4242-1.tmp", "data/CARS/EAGLE3/EAGLE3.TXT", temp.device, temp.inode,
                       temp.size + 1}};
  const std::string text = Text(FormatInstallJournal(j));
  game_.dir.write(QStringLiteral("data/.velk-install"), text);
  const auto planted = Snapshot(game_.dir);

  InstallRecovery recovery = FinishInterruptedInstall(game_.root());
  EXPECT_FALSE(recovery.finished);
  EXPECT_EQ(recovery.refusal.toStdString(), "the files it names are not the ones it was written for");
  EXPECT_TRUE(recovery.setAside.endsWith(QStringLiteral("data/.velk-install.refused")));
  auto now = Snapshot(game_.dir);
  // Erasing one entry also proves that it was there. With the journal taken out of the other map,
  // the two must match, so the only change allowed is the journal's new name.
  EXPECT_EQ(now.erase(QStringLiteral("data/.velk-install.refused")), 1u);
  auto was = planted;
  was.erase(QStringLiteral("data/.velk-install"));
  EXPECT_EQ(now, was) << "no file was touched";

  // The same journal with the right identity, but another token than the
  // record's: not obeyed either.
  j.puts[0].size = temp.size;
  j.token = QStringLiteral("u");
  // The .refused file of the first journal is still in place when this one is refused.
  game_.dir.write(QStringLiteral("data/.velk-install"), Text(FormatInstallJournal(j)));
  recovery = FinishInterruptedInstall(game_.root());
  EXPECT_EQ(recovery.refusal.toStdString(), "the record of its install is not there");
  EXPECT_EQ(game_.dir.read(QStringLiteral("data/CARS/EAGLE3/EAGLE3.TXT")),
            "VERSION 1\r\nEAGLE3.TXT\r\n");
}

TEST_F(Recovery, AJournalThatIsNoneOfOursIsSetAside) {
  // The first line is a proper header, but the put line has one field where five are needed. The
  // test asks only for some reason, not for its wording.
  game_.dir.write(QStringLiteral("data/.velk-install"), "velk-install 1\r\nput\tx\r\n");
  const InstallRecovery recovery = FinishInterruptedInstall(game_.root());
  EXPECT_FALSE(recovery.refusal.isEmpty());
  EXPECT_TRUE(game_.dir.exists(QStringLiteral("data/.velk-install.refused")));
  EXPECT_FALSE(game_.dir.exists(QStringLiteral("data/.velk-install")));
}

// A header alone is enough to block an install. The plan was made before the journal appeared, so
// InstallAddon must look for one itself, and it leaves the waiting journal as it is.
TEST_F(Recovery, NoInstallBeginsWhileAJournalWaits) {
  game_.dir.write(QStringLiteral("data/.velk-install"), "velk-install 1\r\n");
  const auto waiting = Snapshot(game_.dir);
  const AddonInstallReport report = InstallAddon(plan_, ConflictAnswer::Keep);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(Snapshot(game_.dir), waiting);
}

}  // namespace
}  // namespace velk::tests
