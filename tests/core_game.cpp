// The game session without a window: start-up's steps, moving, both
// deletions, Export and both imports on a temporary game directory, with a
// listener that records what a front end would be told. Files are compared
// byte for byte.
#include "session/Game.h"

#include "tests/support_cars.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velk::tests {
namespace {

// Every call the session makes, in order, as one line each.
class Recorder : public GameListener {
 public:
  void StatusChanged(const QString& text) override { add("status " + text.toStdString()); }
  void CarAboutToBeAppended(Side side, int row) override { add("before append", side, row); }
  void CarAppended(Side side, int row) override { add("appended", side, row); }
  void CarAboutToBeRemoved(Side side, int row) override { add("before remove", side, row); }
  void CarRemoved(Side side, int row) override { add("removed", side, row); }
  // The -1 marks a call about a whole list; add leaves the row out of the line for it, so this
  // gives "before reload installed" with no number.
  void ListAboutToBeReloaded(Side side) override { add("before reload", side, -1); }
  void ListReloaded(Side side) override { add("reloaded", side, -1); }
  void ScanStarted() override { add("scan started"); }
  void CarAdded(const CarRecord& car) override { add("added " + car.CarName); }
  // The path is dropped here, as the error is in CarFileFailed, so a comparison of events shows
  // which car was reported but not the file or the reason.
  void CarFileExists(const CarRecord& car, const QString&) override {
    add("exists " + car.CarName);
  }
  void CarFileNameRefused(const CarRecord& car) override { add("refused " + car.CarName); }
  void CarFileFailed(const CarRecord& car, const host::FileError&) override {
    add("failed " + car.CarName);
  }

  // Public so that tests can compare the whole sequence. It grows until a test clears it, so an
  // expected list must cover everything since the last clear.
  std::vector<std::string> events;

 private:
  void add(const std::string& line) { events.push_back(line); }
  // Builds the line for calls about one list, then hands it to the other overload. For example,
  // "removed" with Side::Installed and row 0 becomes "removed installed 0".
  void add(const char* what, Side side, int row) {
    std::string line = std::string(what) + (side == Side::Installed ? " installed" : " available");
    if (row >= 0) line += " " + std::to_string(row);
    add(line);
  }
};

// Joins the names of one list in index order with commas and no trimming. A trailing space in a
// name therefore shows up before the comma, as in "Gamma Grinder ,Alpha Arrow", and an empty list
// gives an empty string.
std::string Names(const Game& game, Side side) {
  std::string out;
  for (int i = 0; i < game.Count(side); ++i) out += std::string(i ? "," : "") + std::string(game.Car(side, i).CarName);
  return out;
}

class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    dir_.write(QStringLiteral("carma2.exe"), "MZ");
    // The constructor body runs after all members exist, so the recorder is already built when its
    // address is handed over, although it is declared after the game.
    game_.SetListener(&recorder_);
  }

  // Writes the two list files (no available.txt for nullopt) and runs
  // start-up's steps.
  void start(const std::string& opponents, const std::optional<std::string>& available) {
    // Both files must be on disk before the loads below. A failed ASSERT in this helper returns
    // from start() only; the calling test goes on, with the failure recorded.
    dir_.write(QStringLiteral("data/opponent.txt"), opponents);
    if (available) dir_.write(QStringLiteral("data/available.txt"), *available);
    ASSERT_TRUE(game_.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
    ASSERT_TRUE(game_.HasOpponentList());
    ASSERT_FALSE(game_.LoadInstalled().report.error);
    ASSERT_FALSE(game_.LoadAvailable().report.error);
    // Drops what start-up reported, so that a test's expected events begin with its own first
    // action.
    recorder_.events.clear();
  }

  std::string file(const char* relative) const { return dir_.read(QString::fromLatin1(relative)); }

  TempDir dir_;
  Game game_;
  Recorder recorder_;
};

// ---- start-up ------------------------------------------------------------------

TEST_F(GameTest, ProgramFileGivesTheGameDirectoryByItsLength) {
  // The directory is what remains once the last ten characters, the length of "carma2.exe", are
  // taken off. "short.exe" has nine, so it is refused and the directory stays empty;
  // "/games/c2/CARMA2.EXE" has twenty, which leaves the ten of "/games/c2/".
  EXPECT_FALSE(game_.SetProgramFile(QStringLiteral("short.exe")));
  EXPECT_TRUE(game_.GameDir().isEmpty());
  ASSERT_TRUE(game_.SetProgramFile(QStringLiteral("/games/c2/CARMA2.EXE")));
  EXPECT_EQ(game_.GameDir(), "/games/c2/");
  ASSERT_TRUE(game_.SetProgramFile(QStringLiteral("/games/c2/other.file")));
  EXPECT_EQ(game_.GameDir(), "/games/c2/") << "the name itself is never compared";
}

TEST_F(GameTest, StartUpLoadsBothListsAndCreatesAMissingAvailableFile) {
  dir_.write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA, kFieldsB}));
  ASSERT_TRUE(game_.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
  EXPECT_FALSE(game_.HasArchive());

  // Loading needs the game directory, so SetProgramFile comes first. The report's error is empty
  // on success, and the path in the result is the full path of the list file.
  const ListLoad installed = game_.LoadInstalled();
  EXPECT_FALSE(installed.report.error);
  EXPECT_EQ(installed.path, dir_.path(QStringLiteral("data/opponent.txt")));
  const ListLoad available = game_.LoadAvailable();
  EXPECT_FALSE(available.report.error);

  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the "c" of "clair" is one. Joined up, it would be read as one escape too large for a char.
  EXPECT_EQ(Names(game_, Side::Installed), "Alpha Arrow,Beta \xE9" "clair");
  EXPECT_EQ(game_.Count(Side::Available), 0);
  EXPECT_EQ(file("data/available.txt"), "") << "created empty";
  // The comparison is exact, so it also shows what is not told: creating the missing available.txt
  // gives no event, and nothing follows the reload of the available list.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"status Loading in default DATA.TWT",
                                      "before reload installed", "reloaded installed",
                                      "status Cars loaded and parsed", "before reload available",
                                      "reloaded available"}));
}

TEST_F(GameTest, TheArchiveIsMovedAsideWhole) {
  const std::string archive = "TWT\0\x01\x02 binary" + std::string(5000, '\xFF');
  dir_.write(QStringLiteral("data.twt"), archive);
  dir_.write(QStringLiteral("data/opponent.txt"), "0\r\n");
  ASSERT_TRUE(game_.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
  ASSERT_TRUE(game_.HasArchive());
  // The commands return an optional failure, so false means success here and in the other tests.
  // HasArchive looks at the present state: it is true before this call and false after it.
  EXPECT_FALSE(game_.MoveArchiveAside());
  EXPECT_FALSE(dir_.exists(QStringLiteral("data.twt")));
  EXPECT_EQ(file("data.old"), archive);
  EXPECT_FALSE(game_.HasArchive());
}

TEST_F(GameTest, AnArchiveThatCannotBeCopiedStaysWhereItIs) {
  dir_.write(QStringLiteral("data.twt"), "archive");
  dir_.write(QStringLiteral("data/opponent.txt"), "0\r\n");
  ASSERT_TRUE(game_.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
  // The fault is picked by operation and target name, so it strikes the copy to data.old. The
  // source may be removed only once that copy is complete; otherwise a full disk would cost the
  // user the archive.
  tests::InjectFault(tests::FileOp::Copy, QStringLiteral("data.old"),
                          QStringLiteral("No space left on device"));
  const CommandResult failure = game_.MoveArchiveAside();
  // Cleared before the assertions, because a failed ASSERT leaves the test at once and a fault
  // still set would carry over into later tests of the same process.
  tests::ClearFaults();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error.reason, "No space left on device");
  EXPECT_EQ(file("data.twt"), "archive");
  EXPECT_FALSE(dir_.exists(QStringLiteral("data.old")));
}

// ---- moving --------------------------------------------------------------------

TEST_F(GameTest, AMoveAppendsToTheOtherListBeforeItRemoves) {
  start(GameStyleList({kFieldsA, kFieldsB}), WrittenList({kFieldsC}));
  // Taken as a separate record before the move, because Beta slides from index 1 to index 0 when
  // Alpha leaves. The comparison further down shows that the shift kept all that record equality
  // looks at.
  const CarRecord b = game_.Car(Side::Installed, 1).ToRecord();
  ASSERT_EQ(game_.MoveCar(Side::Installed, 0), MoveOutcome::Moved);
  EXPECT_EQ(Names(game_, Side::Installed), "Beta \xE9" "clair");
  EXPECT_EQ(Names(game_, Side::Available), "Gamma Grinder ,Alpha Arrow");
  // With the append first, the car is in at least one list at every notification. The rows are
  // positions in each list: available held one car, so the new one gets row 1, while the removal
  // names row 0, where Alpha stood.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"before append available 1", "appended available 1",
                                      "before remove installed 0", "removed installed 0"}));
  EXPECT_TRUE(game_.Car(Side::Installed, 0) == b);

  recorder_.events.clear();
  // Alpha is now at index 1 of the available list. It returns to the end of the installed list and
  // not to its old place, so a round trip changes the order.
  ASSERT_EQ(game_.MoveCar(Side::Available, 1), MoveOutcome::Moved);
  EXPECT_EQ(Names(game_, Side::Installed), "Beta \xE9" "clair,Alpha Arrow");
  EXPECT_EQ(recorder_.events.front(), "before append installed 1");
}

TEST_F(GameTest, AMoveWithNothingToMoveOrIntoAFullListChangesNothing) {
  // The same car repeated up to the capacity. The count checked below shows that loading keeps
  // duplicates, so repeats are enough to fill a list.
  std::vector<std::string> many(CarStore::kCapacity, kFieldsD);
  start(WrittenList(many), WrittenList({kFieldsC}));
  // With one car in the list, -1 and 1 are the indexes just outside the valid range on either
  // side. Index 0 is valid, so the next call gets as far as the room in the target list.
  EXPECT_EQ(game_.MoveCar(Side::Available, -1), MoveOutcome::NothingToMove);
  EXPECT_EQ(game_.MoveCar(Side::Available, 1), MoveOutcome::NothingToMove);
  EXPECT_EQ(game_.MoveCar(Side::Available, 0), MoveOutcome::TargetFull);
  EXPECT_EQ(game_.Count(Side::Installed), CarStore::kCapacity);
  EXPECT_EQ(game_.Count(Side::Available), 1);
  // Not even a "before append" was sent, so both refusals are decided before the listener hears
  // anything. A front end that had been told of a coming row would otherwise wait for one that
  // never arrives.
  EXPECT_TRUE(recorder_.events.empty());
  // The other way round there is room.
  EXPECT_EQ(game_.MoveCar(Side::Installed, 0), MoveOutcome::Moved);
}

// ---- deleting ---------------------------------------------------------------------

TEST_F(GameTest, DeletingFromAvailableAndUpdatingItsFileBacksUpFirst) {
  const std::string before = GameStyleList({kFieldsA, kFieldsB, kFieldsC});
  start(WrittenList({kFieldsD}), before);
  // Removing index 1 of Alpha, Beta and Gamma takes out the middle car, so the file written later
  // also shows that the cars on both sides keep their order.
  ASSERT_TRUE(game_.RemoveCar(Side::Available, 1));
  EXPECT_EQ(file("data/available.txt"), before) << "memory only until the file is updated";
  EXPECT_FALSE(game_.UpdateAvailableFile());
  // The backup holds the bytes that were on disk, in the game's own style, and is not the old list
  // written out again. Only the new available.txt has the writer's form.
  EXPECT_EQ(file("data/available.old"), before);
  EXPECT_EQ(file("data/available.txt"), kWrittenAAndC);
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"before remove available 1", "removed available 1",
                                      "status Backing up AVAILABLE.TXT",
                                      "status Backed up AVAILABLE.TXT"}));
}

TEST_F(GameTest, AnEmptiedAvailableListRemovesItsFileAndAMissingFileIsNoFailure) {
  const std::string before = WrittenList({kFieldsC});
  start(WrittenList({kFieldsD}), before);
  ASSERT_TRUE(game_.RemoveCar(Side::Available, 0));
  // With no cars left, the file is backed up and then deleted instead of being written as a list
  // of none.
  EXPECT_FALSE(game_.UpdateAvailableFile());
  EXPECT_FALSE(dir_.exists(QStringLiteral("data/available.txt")));
  EXPECT_EQ(file("data/available.old"), before);
  // Again with the file gone: nothing to back up, the backup stays.
  EXPECT_FALSE(game_.UpdateAvailableFile());
  EXPECT_EQ(file("data/available.old"), before);
  EXPECT_FALSE(game_.RemoveCar(Side::Available, 0)) << "no car at that index";
}

TEST_F(GameTest, DeletingFromInstalledWritesNothing) {
  const std::string before = GameStyleList({kFieldsA, kFieldsB});
  // With nullopt, start() writes no available.txt and LoadAvailable creates it empty, so the only
  // list with content is the installed one.
  start(before, std::nullopt);
  ASSERT_TRUE(game_.RemoveCar(Side::Installed, 0));
  EXPECT_EQ(Names(game_, Side::Installed), "Beta \xE9" "clair");
  EXPECT_EQ(file("data/opponent.txt"), before);
  EXPECT_FALSE(dir_.exists(QStringLiteral("data/opponent.old")));
}

// ---- Export ------------------------------------------------------------------------

TEST_F(GameTest, ExportBacksUpAndWritesBothLists) {
  const std::string opponents = GameStyleList({kFieldsA, kFieldsD});
  const std::string available = GameStyleList({kFieldsB, kFieldsC});
  start(opponents, available);
  // Starting from A,D installed and B,C available, the steps give A and B,C,D; then A,B and C,D;
  // then A and C,D; and last A,C and D. The indexes count only at the moment of each call, so the
  // steps cannot be reordered.
  ASSERT_EQ(game_.MoveCar(Side::Installed, 1), MoveOutcome::Moved);  // D leaves
  ASSERT_EQ(game_.MoveCar(Side::Available, 0), MoveOutcome::Moved);  // B joins
  ASSERT_TRUE(game_.RemoveCar(Side::Installed, 1));                  // and goes
  ASSERT_EQ(game_.MoveCar(Side::Available, 0), MoveOutcome::Moved);  // C joins
  recorder_.events.clear();

  const ExportReport report = game_.Export();
  EXPECT_FALSE(report.failure);
  EXPECT_FALSE(report.availableDeleted);
  EXPECT_EQ(file("data/opponent.old"), opponents);
  EXPECT_EQ(file("data/available.old"), available);
  EXPECT_EQ(file("data/opponent.txt"), kWrittenAAndC);
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsD}));
  // Each backup is announced before and after, but only the installed list has a status for the
  // write itself. The available list is written without one.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{
                "status Backing up OPPONENT.TXT", "status Backed up OPPONENT.TXT",
                "status File successfully written", "status Backing up AVAILABLE.TXT",
                "status Backed up AVAILABLE.TXT"}));
  EXPECT_EQ(dir_.list(QStringLiteral("data")),
            QStringList({"available.old", "available.txt", "opponent.old", "opponent.txt"}));
}

TEST_F(GameTest, ExportWithAnEmptyAvailableListRemovesItsFile) {
  const std::string available = WrittenList({kFieldsB});
  start(WrittenList({kFieldsA}), available);
  ASSERT_TRUE(game_.RemoveCar(Side::Available, 0));
  const ExportReport report = game_.Export();
  EXPECT_FALSE(report.failure);
  EXPECT_TRUE(report.availableDeleted);
  EXPECT_FALSE(dir_.exists(QStringLiteral("data/available.txt")));
  EXPECT_EQ(file("data/available.old"), available);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
}

// Every file of the data directory with its bytes.
std::map<QString, std::string> DataFiles(const TempDir& dir) {
  // Keyed by name, so two snapshots compare equal whatever order the names come in, and a listed
  // file that is extra or gone counts as a difference just like changed bytes.
  std::map<QString, std::string> files;
  for (const QString& name : dir.list(QStringLiteral("data"))) {
    files[name] = dir.read(QStringLiteral("data/") + name);
  }
  return files;
}

// A game with both lists loaded and one car moved, so that all four files
// have a new content to get.
struct ExportBench {
  ExportBench() {
    dir.write(QStringLiteral("carma2.exe"), "MZ");
    dir.write(QStringLiteral("data/opponent.txt"), opponents);
    dir.write(QStringLiteral("data/available.txt"), available);
    Load(game);
    // EXPECT is used because a fatal ASSERT expands to a return statement with a value, which a
    // constructor cannot contain.
    EXPECT_EQ(game.MoveCar(Side::Installed, 0), MoveOutcome::Moved);
    // The expected state after one good Export: the backups get the bytes start-up found, and the
    // lists get the new content. Alpha was moved, so it stands behind Gamma in the available list.
    after[QStringLiteral("opponent.old")] = opponents;
    after[QStringLiteral("available.old")] = available;
    after[QStringLiteral("opponent.txt")] = WrittenList({kFieldsB});
    after[QStringLiteral("available.txt")] = WrittenList({kFieldsC, kFieldsA});
  }
  void Load(Game& g) {
    EXPECT_TRUE(g.SetProgramFile(dir.path(QStringLiteral("carma2.exe"))));
    // Must stand between setting the directory and loading. It needs the directory to find the
    // marker, and lists read before waiting files are in place would be the old ones.
    EXPECT_FALSE(g.FinishInterruptedWrites());
    EXPECT_FALSE(g.LoadInstalled().report.error);
    EXPECT_FALSE(g.LoadAvailable().report.error);
  }
  TempDir dir;
  const std::string opponents = GameStyleList({kFieldsA, kFieldsB});
  const std::string available = GameStyleList({kFieldsC});
  Game game;
  std::map<QString, std::string> after;
};

// Everything that needs room on the disk is written before any file is
// put in place: a failure there changes no file at all.
TEST(GameExport, AFailureWhileWritingChangesNoFileAndNamesTheStep) {
  struct Case {
    // The operation and the file name say where the fault strikes; step is the wording the report
    // must give for it. The last case hits the opening of the marker, when the new contents are
    // already prepared but no file has been replaced.
    tests::FileOp op;
    const char* file;
    const char* step;
  };
  const Case cases[] = {
      {tests::FileOp::Copy, "opponent.old", "back up OPPONENT.TXT"},
      {tests::FileOp::Write, "opponent.txt", "write OPPONENT.TXT"},
      {tests::FileOp::Copy, "available.old", "back up AVAILABLE.TXT"},
      {tests::FileOp::Write, "available.txt", "write AVAILABLE.TXT"},
      {tests::FileOp::Open, ".velk-commit", "put the new files in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ExportBench bench;
    const auto before = DataFiles(bench.dir);
    tests::InjectFault(c.op, QString::fromLatin1(c.file),
                            QStringLiteral("No space left on device"));
    const ExportReport report = bench.game.Export();
    // Checked before the faults are cleared, since clearing would hide one that never matched an
    // operation, and the case would then prove nothing.
    EXPECT_EQ(tests::PendingFaults(), 0) << "the fault never struck";
    tests::ClearFaults();
    ASSERT_TRUE(report.failure);
    EXPECT_EQ(report.failure->step, c.step);
    EXPECT_EQ(report.failure->error.reason, "No space left on device");
    // Both lists stay empty when the failure comes before the first replacement. That is how a
    // caller tells "nothing changed" from an Export that stopped halfway.
    EXPECT_TRUE(report.failure->replaced.isEmpty());
    EXPECT_TRUE(report.failure->notReplaced.isEmpty());
    EXPECT_EQ(DataFiles(bench.dir), before) << "no file changed, nothing left behind";
    // The next Export does it all.
    EXPECT_FALSE(bench.game.Export().failure);
    // The retry runs on the same Game and gives the full result, so the failed Export left the
    // lists in memory, and what the session knows of the files, fit for another go.
    EXPECT_EQ(DataFiles(bench.dir), bench.after);
  }
}

// A failure while the files are put in place leaves the rest waiting beside
// their names; the next start, or the next Export of the same run, puts them
// in place, so the lists end as the new pair.
TEST(GameExport, AFailureWhilePuttingFilesInPlaceIsFinishedLater) {
  // The order in which the files are put in place, each backup before its list. The loop uses the
  // index as the number of replacements already done when the fault strikes.
  const char* const order[] = {"opponent.old", "opponent.txt", "available.old", "available.txt"};
  for (int failing = 0; failing < 4; ++failing) {
    for (bool restart : {true, false}) {
      SCOPED_TRACE(std::string(order[failing]) + (restart ? ", restart" : ", same run"));
      ExportBench bench;
      tests::InjectFault(tests::FileOp::Rename, QString::fromLatin1(order[failing]),
                              QStringLiteral("Input/output error"));
      const ExportReport report = bench.game.Export();
      tests::ClearFaults();
      ASSERT_TRUE(report.failure);
      EXPECT_EQ(report.failure->step, "put the new files in place");
      // With failing at 2, opponent.old and opponent.txt count as replaced, while available.old
      // and available.txt are still waiting. The file that failed belongs to the waiting ones,
      // hence 4 - failing.
      ASSERT_EQ(report.failure->replaced.size(), failing);
      ASSERT_EQ(report.failure->notReplaced.size(), 4 - failing);
      for (int i = 0; i < 4; ++i) {
        const QStringList& in = i < failing ? report.failure->replaced : report.failure->notReplaced;
        EXPECT_TRUE(in.contains(bench.dir.path(QStringLiteral("data/") + order[i]))) << order[i];
      }
      // The marker has to outlive the failure: it is what a later start goes by, as a new Game
      // knows nothing of the interrupted Export.
      EXPECT_TRUE(bench.dir.exists(QStringLiteral("data/.velk-commit")));

      if (restart) {
        // A new Game stands for the next start. Its only source is the directory, so the names
        // below show that the waiting files were put in place before the lists were read.
        Game next;
        bench.Load(next);
        EXPECT_EQ(Names(next, Side::Installed), "Beta \xE9" "clair");
        EXPECT_EQ(Names(next, Side::Available), "Gamma Grinder ,Alpha Arrow");
      } else {
        EXPECT_FALSE(bench.game.Export().failure);
      }
      // A copy, because the same run ends differently. Its second Export first completes the old
      // one and then backs up that result, so opponent.old becomes the written list of Beta alone
      // and not the bytes start-up found.
      auto want = bench.after;
      if (!restart) {
        // The second Export backed up what the first one wrote.
        want[QStringLiteral("opponent.old")] = want[QStringLiteral("opponent.txt")];
        want[QStringLiteral("available.old")] = want[QStringLiteral("available.txt")];
      }
      EXPECT_EQ(DataFiles(bench.dir), want) << "marker and prepared files gone";
    }
  }
}

// A marker that names files that are not the lists is not obeyed.
TEST(GameExport, AMarkerNamingOtherFilesIsIgnoredAndRemoved) {
  TempDir dir;
  dir.write(QStringLiteral("carma2.exe"), "MZ");
  dir.write(QStringLiteral("data/opponent.txt"), "0\r\n");
  dir.write(QStringLiteral("data/.velk-1-ab.tmp"), "evil");
  // The entry has three fields parted by tabs: the action, the prepared file and the target. The
  // prepared file exists, so the entry is turned down for its target, which is not one of the list
  // files.
  dir.write(QStringLiteral("data/.velk-commit"),
            "velk-commit 1\r\ninstall\t.velk-1-ab.tmp\t..%2F..%2Fcarma2.exe\r\n");
  Game game;
  ASSERT_TRUE(game.SetProgramFile(dir.path(QStringLiteral("carma2.exe"))));
  // Told once, and set aside unread past what was amiss.
  EXPECT_TRUE(game.FinishInterruptedWrites());
  EXPECT_EQ(dir.read(QStringLiteral("carma2.exe")), "MZ");
  // Under its working name the marker is gone, so a later start does not meet it again; the
  // refused one is kept under another name.
  EXPECT_FALSE(dir.exists(QStringLiteral("data/.velk-commit")));
  EXPECT_TRUE(dir.exists(QStringLiteral("data/.velk-commit.refused")));
}

// A list that another program changed after it was read is not replaced,
// and neither is anything else.
TEST(GameExport, AListChangedByAnotherProgramIsNotOverwritten) {
  ExportBench bench;
  const std::string theirs = WrittenList({kFieldsD});
  // Written after the bench has loaded its lists, so the file no longer matches what the session
  // read.
  bench.dir.write(QStringLiteral("data/available.txt"), theirs);
  const auto before = DataFiles(bench.dir);
  const ExportReport report = bench.game.Export();
  ASSERT_TRUE(report.failure);
  EXPECT_EQ(report.failure->step, "replace AVAILABLE.TXT");
  EXPECT_TRUE(report.failure->error.reason.contains("another program changed it"));
  // The installed list was untouched by the other program, yet it is not written either: the two
  // lists are replaced as a pair or not at all, since a car moved between them could otherwise end
  // up in both or in neither.
  EXPECT_EQ(DataFiles(bench.dir), before);
  // Its own writes it knows: a second Export after a good one goes through.
  ExportBench fresh;
  EXPECT_FALSE(fresh.game.Export().failure);
  EXPECT_FALSE(fresh.game.Export().failure);
}

// ---- imports -------------------------------------------------------------------------

TEST_F(GameTest, ADataFileImportAddsNewCarsThroughTheListenerAndWritesTheirCarFiles) {
  start(WrittenList({kFieldsA}), std::nullopt);
  // Three blocks between lines that belong to no car. The header is found in either letter case,
  // and Alpha counts as a duplicate although it is in the installed list and the import fills the
  // available one.
  const std::string data = "junk\r\n// OPPONENT 0\r\n" + kFieldsA + "// opponent 1\r\n" +
                           kFieldsD + "// OPPONENT 2\r\n" + kFieldsC + "end\r\n";
  dir_.write(QStringLiteral("import/data.twt"), data);
  const QString path = dir_.path(QStringLiteral("import/data.twt"));
  const ImportReport report = game_.ImportDataFile(path);
  EXPECT_EQ(report.outcome, ImportOutcome::Scanned);
  EXPECT_EQ(report.added, 2);
  EXPECT_EQ(report.duplicates, 1);
  EXPECT_EQ(Names(game_, Side::Available), "Delta Dozer,Gamma Grinder ");
  // "added" comes after the append pair, so the row exists by the time the listener hears of it.
  // The duplicate Alpha leaves no event and shows only in the report's count.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"status Parsing file " + path.toStdString(), "scan started",
                                      "before append available 0", "appended available 0",
                                      "added Delta Dozer", "before append available 1",
                                      "appended available 1", "added Gamma Grinder "}));
  EXPECT_EQ(file("data/Delta Dozer.C2C"), "// OPPONENT \r\n" + kFieldsD);
  // The trailing space of the car's name is left out of the file name, while the fields inside
  // keep it. The number after the header word in the data file is not carried over.
  EXPECT_EQ(file("data/Gamma Grinder.C2C"), "// OPPONENT \r\n" + kFieldsC);
  EXPECT_EQ(game_.ImportRecord().CarName, "Gamma Grinder ");
}

TEST_F(GameTest, ACarFileImportAppendsThroughTheListener) {
  start(WrittenList({kFieldsA}), WrittenList({kFieldsB}));
  // The first line of a car file is passed over whatever it says; the fields start on the second.
  dir_.write(QStringLiteral("cars/d.c2c"), "anything\r\n" + kFieldsD);
  EXPECT_EQ(game_.ImportCarFile(dir_.path(QStringLiteral("cars/d.c2c"))).outcome,
            CarFileImport::Added);
  EXPECT_EQ(game_.ImportCarFile(dir_.path(QStringLiteral("cars/none.c2c"))).outcome,
            CarFileImport::Missing);
  EXPECT_EQ(Names(game_, Side::Available), "Beta \xE9" "clair,Delta Dozer");
  // Only the append pair appears: unlike the data file import, this one sends no status and no
  // "added", and the missing file is told through the outcome alone.
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"before append available 1",
                                                        "appended available 1"}));
}

}  // namespace
}  // namespace velk::tests
