// The scan of a game data file: where it starts, which lines start a block,
// duplicates, car files, and the cases it mends (blocks cut short, overlong
// lines, a full Available list, names that cannot be file names).
#include "cars/CarFile.h"
#include "cars/CarFileName.h"
#include "cars/CarKeyIndex.h"
#include "cars/OpponentListFile.h"
#include "core_import_fixtures.h"
#include "files/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velk {
namespace {

using tests::Block;
using tests::ImportBench;
using tests::Names;

// Feeds hand-made game data files to the import and checks its report, the Available list, the car
// files written and the order of the listener's events. ImportBench supplies a fresh game folder,
// two stores, a working record and a recording listener, and Block builds one car's lines. Two
// tests pass listeners of their own, which look at the folder or shorten the file from inside the
// scan. Injected faults stand for disk errors and are cleared before the results are checked. The
// last tests call the name check, the key index and the import of a single car file directly.
std::string CarFileBytes(const std::string& name) {
  tests::TempDir dir;
  CarRecord r;
  r.CarName = name;
  EXPECT_FALSE(WriteCarFile(dir.path("x.C2C"), r));
  return dir.read("x.C2C");
}

// Uses the program's own writer, so the headers have the exact form an export gives them and the
// scan is tested against real output.
std::string ExportedList(const std::vector<std::string>& names) {
  tests::TempDir dir;
  CarStore s;
  for (const auto& n : names) AppendCar(s, tests::NamedCar(n));
  EXPECT_FALSE(WriteOpponentList(s, s.count(), dir.path("opponent.txt")));
  return dir.read("opponent.txt");
}

// A block whose DriverName line is driver.
std::string WithDriver(const std::string& name, const std::string& driver) {
  // Block gives the driver as "Driver " and the car's name, and 7 is the length of "Driver ". For
  // B the eight bytes of "Driver B" are swapped for the given text and the rest of the block
  // stays.
  std::string block = Block(name, "// OP");
  return block.replace(block.find("Driver " + name), 7 + name.size(), driver);
}

// One file and what its scan should give. The two last fields have defaults, so rows without a
// cut-short block or an overlong line leave them out.
struct ScanCase {
  const char* name;
  std::string content;
  std::vector<std::string> installed;
  std::vector<std::string> available;
  ImportOutcome outcome;
  const char* added;  // the Available list afterwards (it starts as `available`)
  int duplicates;
  bool cutShort = false;
  int tooLong = 0;
};

TEST(ImportScanTest, ScansAsTheGameFileGivesIt) {
  // Two lines of a single blank, as separators between blocks; the scan has to pass over them
  // while it looks for the next header.
  const std::string tail = " \r\n \r\n";
  // One byte over the longest field line taken; the next string is exactly at the limit.
  const std::string big(32768, 'w');
  const std::string edge(32767, 'w');
  // The start line needs "// OPPONENT" in any case, at least one blank and then a 0; later blocks
  // need just "// OP" at the start of a line. After a header eleven lines are taken whatever they
  // hold. A header with nothing after it is ignored, but a header with too few lines after it sets
  // cutShort: "// OP\r\n" at the end is ignored, "// OP\r\n\r\n" is a cut block.
  const ScanCase cases[] = {
      {"empty file", "", {}, {}, ImportOutcome::NotValid, "", 0},
      {"no start line", "x\r\n// OPPONENT 1\r\n" + Block("A", "// OPPONENT 2"), {}, {},
       ImportOutcome::NotValid, "", 0},
      {"start line is the last line", "x\r\n// OPPONENT 0", {}, {}, ImportOutcome::NotValid, "", 0},
      {"start line is the last line, with its end", "x\r\n// OPPONENT 0\r\n", {}, {},
       ImportOutcome::NotValid, "", 0},
      // Its headers carry two blanks before the 0: another game imports it.
      {"list written by export", ExportedList({"A", "B"}), {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"many blanks before the 0", Block("A", "// Opponent     0"), {}, {}, ImportOutcome::Scanned,
       "A", 0},
      {"a TAB before the 0 is no start line", Block("A", "// OPPONENT\t0"), {}, {},
       ImportOutcome::NotValid, "", 0},
      {"no blank before the 0 is no start line", Block("A", "// OPPONENT0"), {}, {},
       ImportOutcome::NotValid, "", 0},
      {"a blank then 1 is no start line", Block("A", "// OPPONENT  1") + Block("B", "// OPPONENT 0"),
       {}, {}, ImportOutcome::Scanned, "B", 0},
      {"car file", CarFileBytes("A"), {}, {}, ImportOutcome::NotValid, "", 0},
      {"lower-case start line", Block("A", "// opponent 0"), {}, {}, ImportOutcome::Scanned, "A", 0},
      {"start line going on after the 0", Block("A", "// OPPONENT 01 more") + Block("B", "// OP"),
       {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"lines before the start line never examined",
       Block("Early", "// OPPONENT 7") + Block("A") + Block("B", "// OPPONENT 1"), {}, {},
       ImportOutcome::Scanned, "A,B", 0},
      {"header after a blank or a TAB is no header",
       Block("A") + Block("Blank", " // OPPONENT 1") + Block("Tab", "\t// OPPONENT 2"), {}, {},
       ImportOutcome::Scanned, "A", 0},
      {"any case after the start, whatever follows",
       Block("A") + tail + Block("B", "// oP junk") + tail + Block("C", "// Op"), {}, {},
       ImportOutcome::Scanned, "A,B,C", 0},
      {"slashes without the blank are no header", Block("A") + Block("B", "//OPPONENT 1"), {}, {},
       ImportOutcome::Scanned, "A", 0},
      {"separator lines skipped", "3\r\n" + Block("A") + tail + Block("B", "// OPPONENT 1") + tail,
       {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"block directly followed by the next header", Block("A") + Block("B", "// OPPONENT 1"), {},
       {}, ImportOutcome::Scanned, "A,B", 0},
      {"eleven lines taken whatever they hold",
       "// OPPONENT 0\r\nd\r\ns\r\nA\r\n// OPPONENT 1\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n" +
           Block("B", "// OPPONENT 2"),
       {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"header on the last line never examined", Block("A") + "// OPPONENT 1", {}, {},
       ImportOutcome::Scanned, "A", 0},
      {"header on the last line, with its end", Block("A") + "// OPPONENT 1\r\n", {}, {},
       ImportOutcome::Scanned, "A", 0},
      {"file ends right after the eleventh line",
       Block("A") + Block("B", "// OP").substr(0, Block("B", "// OP").size() - 2), {}, {},
       ImportOutcome::Scanned, "A,B", 0},
      {"LF and lone CR line ends", Block("A", "// OPPONENT 0", "\n") + Block("B", "// OP", "\r"),
       {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"duplicates against either list", Block("Eagle") + Block("Bus", "// OP") + Block("New", "// OP"),
       {"EAGLE"}, {" bus\t"}, ImportOutcome::Scanned, " bus\t,New", 2},
      {"inner blanks make another car", Block("Big Bus"), {"Big  Bus"}, {},
       ImportOutcome::Scanned, "Big Bus", 0},
      {"a car twice in the file", Block("A") + Block("a", "// OP"), {}, {}, ImportOutcome::Scanned,
       "A", 1},
      {"three duplicates", Block("A") + Block("B", "// OP") + Block("C", "// OP"), {"A", "C"}, {"B"},
       ImportOutcome::Scanned, "B", 3},
      {"A then B", Block("A") + Block("B", "// OP"), {}, {}, ImportOutcome::Scanned, "A,B", 0},
      {"block cut short is not imported",
       Block("A") + "// OP\r\nd\r\ns\r\nB\r\n", {}, {}, ImportOutcome::Scanned, "A", 0, true},
      {"cut short right after its header",
       Block("A") + "// OP\r\n\r\n", {}, {}, ImportOutcome::Scanned, "A", 0, true},
      {"cut-short duplicate is not counted", Block("A") + "// OP\r\nd\r\ns\r\nA\r\n", {}, {},
       ImportOutcome::Scanned, "A", 0, true},
      {"field line over 32767 bytes", Block("A") + WithDriver("B", big) + Block("C", "// OP"),
       {}, {}, ImportOutcome::Scanned, "A,C", 0, false, 1},
      {"field line of 32767 bytes", Block("A") + WithDriver("B", edge), {}, {},
       ImportOutcome::Scanned, "A,B", 0},
  };
  for (const auto& c : cases) {
    // The start line with its end is 15 bytes, so blocks of 16 and 29 bytes break lines and line
    // ends at many places. The results must not depend on where a read stops.
    for (size_t bufferSize : {size_t(16), size_t(29), kImportBufferSize}) {
      // Made anew for each block size, since a run fills the Available list and writes car files
      // that would turn the next run's cars into duplicates.
      ImportBench bench;
      bench.Fill(bench.installed, c.installed);
      bench.Fill(bench.available, c.available);
      const ImportReport r = bench.Run(c.content, bufferSize);
      const std::string trail = std::string(c.name) + ", block " + std::to_string(bufferSize);
      EXPECT_EQ(r.outcome, c.outcome) << trail;
      // Names are compared as stored, so " bus\t" keeps its blanks here although it counts as the
      // same car as "Bus".
      EXPECT_EQ(Names(bench.available), c.added) << trail;
      // The list starts with the row's own cars, so these are taken off before the count is
      // compared.
      EXPECT_EQ(r.added, bench.available.count() - int(c.available.size())) << trail;
      EXPECT_EQ(r.duplicates, c.duplicates) << trail;
      EXPECT_EQ(r.cutShort, c.cutShort) << trail;
      EXPECT_EQ(r.tooLong, c.tooLong) << trail;
      // The Installed list serves for finding duplicates and is never added to.
      EXPECT_EQ(bench.installed.count(), int(c.installed.size())) << trail;
      EXPECT_FALSE(r.error) << trail;
      // Not even "started" is told for a file without a usable start line, so a listener hears
      // nothing until the scan has found one.
      if (c.outcome != ImportOutcome::Scanned) {
        EXPECT_TRUE(bench.listener.events.empty()) << trail;
      }
    }
  }
}

TEST(ImportScanTest, FieldsAreTakenExactlyAndCarFilesWritten) {
  ImportBench bench;
  const std::string block =
      "// OPPONENT 0\r\n  Max\t \r\nMX\r\n\t Big Bus \r\n// OP\r\n\r\n1\r\nbus.txt\r\na\r\nb\r\nc\r\nd\r\n";
  // The second header follows the eleventh line directly. A miscount of the first block's lines
  // would lose Tank or change Line11.
  const ImportReport r = bench.Run(block + tests::Block("Tank", "// op"));
  ASSERT_EQ(r.added, 2);
  const CarRecord car = bench.available.slot(0).ToRecord();
  EXPECT_EQ(car.DriverName, "  Max\t ");
  EXPECT_EQ(car.CarName, "\t Big Bus ");
  // This "// OP" is the fourth line after the header, inside the eleven, so it is a value and does
  // not begin a new block.
  EXPECT_EQ(car.Strength, "// OP");
  EXPECT_EQ(car.CostToBuy, "");
  EXPECT_EQ(car.Line11, "d");
  // The car file carries the fields verbatim under the bare header, named by
  // the tidied car name.
  EXPECT_EQ(bench.game.read("data/Big Bus.C2C"), "// OPPONENT \r\n" + block.substr(15));
  EXPECT_EQ(bench.game.list("data"), (QStringList{"Big Bus.C2C", "Tank.C2C"}));
  // The listener gets the name with its blanks; tidying applies to the file name alone.
  EXPECT_EQ(bench.listener.events,
            (std::vector<std::string>{"started", "added \t Big Bus ", "added Tank"}));
  // The working record keeps the last block.
  EXPECT_EQ(bench.record.CarName, "Tank");
}

TEST(ImportScanTest, ExistingCarFileIsKeptAndTheCarStillAdded) {
  ImportBench bench;
  // The name differs from "Eagle.C2C" in case only. It still counts as the car's file, so no
  // second one is made beside it and its content stays.
  bench.game.write("data/EAGLE.c2c", "mine\r\n");
  const ImportReport r = bench.Run(Block("Eagle") + Block("Bus", "// OP"));
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(Names(bench.available), "Eagle,Bus");
  EXPECT_EQ(bench.game.read("data/EAGLE.c2c"), "mine\r\n");
  EXPECT_EQ(bench.game.list("data"), (QStringList{"Bus.C2C", "EAGLE.c2c"}));
  // The car is added before its file is dealt with, which is why "exists" follows "added" and does
  // not undo it.
  EXPECT_EQ(bench.listener.events,
            (std::vector<std::string>{"started", "added Eagle", "exists Eagle", "added Bus"}));
}

// Cars added by the first run are duplicates for the second. A duplicate is dropped before the car
// file step, so there is no "exists" event either.
TEST(ImportScanTest, TheSameImportTwiceAddsNothingTheSecondTime) {
  ImportBench bench;
  const std::string file = Block("A") + Block("B", "// OP") + Block("C", "// OP");
  ASSERT_EQ(bench.Run(file).added, 3);
  const std::string fileA = bench.game.read("data/A.C2C");
  // Changed so that a second run writing the file again would show.
  bench.game.write("data/B.C2C", "changed");
  bench.listener.events.clear();

  const ImportReport again = bench.Run(file);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.duplicates, 3);
  EXPECT_EQ(Names(bench.available), "A,B,C");
  EXPECT_EQ(bench.game.read("data/A.C2C"), fileA);
  EXPECT_EQ(bench.game.read("data/B.C2C"), "changed");
  EXPECT_EQ(bench.listener.events, (std::vector<std::string>{"started"}));
}

// The name is judged when the car file is due, after the car has joined the list. Each refused
// name therefore gives "added" and then "refused", and the scan goes on to the next block.
TEST(ImportScanTest, UnsafeNamesGetNoCarFileButTheCarIsAdded) {
  ImportBench bench;
  const std::string file = Block("..\\..\\x") + Block("a/b", "// OP") + Block("..", "// OP") +
                           Block("What?", "// OP") + Block("Safe", "// OP");
  const ImportReport r = bench.Run(file);
  EXPECT_EQ(r.added, 5);
  EXPECT_EQ(bench.listener.events,
            (std::vector<std::string>{"started", "added ..\\..\\x", "refused ..\\..\\x",
                                      "added a/b", "refused a/b", "added ..", "refused ..",
                                      "added What?", "refused What?", "added Safe"}));
  // Nothing was written anywhere but the one safe car file.
  EXPECT_EQ(bench.game.list(), (QStringList{"DATA.TWT", "data"}));
  EXPECT_EQ(bench.game.list("data"), (QStringList{"Safe.C2C"}));
  EXPECT_EQ(bench.game.list("data/a"), QStringList{});
}

TEST(ImportScanTest, CarFileFailureIsReportedAndTheRunGoesOn) {
  ImportBench bench;
  // The fault is tied to the path of A's car file, so B's file is written as usual.
  tests::InjectFault(tests::FileOp::Open, "data/A.C2C", "Disk on fire");
  const ImportReport r = bench.Run(Block("A") + Block("B", "// OP"));
  tests::ClearFaults();
  EXPECT_EQ(r.added, 2);
  ASSERT_EQ(bench.listener.events.size(), 4u);
  // rfind with position 0 looks at the start of the text alone, so this asks whether the event
  // begins with "failed A: ". It comes third, after "started" and "added A".
  EXPECT_EQ(bench.listener.events[2].rfind("failed A: ", 0), 0u) << bench.listener.events[2];
  EXPECT_NE(bench.listener.events[2].find("data/A.C2C"), std::string::npos);
  EXPECT_NE(bench.listener.events[2].find("Disk on fire"), std::string::npos);
  EXPECT_EQ(bench.game.list("data"), (QStringList{"B.C2C"}));
}

// Car files are written a batch at a time and take their names only once
// the whole batch is on disk: while the scan is inside the first batch, the
// data directory holds none of its names.
class DirectoryWatcher : public tests::RecordingListener {
 public:
  explicit DirectoryWatcher(const tests::TempDir& game) : game_(game) {}
  // Runs inside the scan, so the count shows what other programs would see in the folder at that
  // moment.
  void CarAdded(const CarRecord& car) override {
    // The base class keeps the record of events; leaving the call out would lose it for this
    // listener.
    RecordingListener::CarAdded(car);
    int named = 0;
    for (const QString& n : game_.list("data")) named += n.endsWith(".C2C");
    namedAtEachCar.push_back(named);
  }
  std::vector<int> namedAtEachCar;

 private:
  // A reference, so the folder has to outlive the watcher; in the test the bench is declared
  // first.
  const tests::TempDir& game_;
};

TEST(ImportScanTest, CarFilesTakeTheirNamesABatchAtATime) {
  tests::ImportBench bench;
  DirectoryWatcher watcher(bench.game);
  std::string file = Block("Car 0");
  // More cars than one batch holds, so that the first batch is completed in the middle of the scan
  // and the rest is left for its end.
  const int cars = int(host::NewFileBatch::kMaxOpen) + 44;
  for (int i = 1; i < cars; ++i) file += Block("Car " + std::to_string(i), "// OP");
  bench.game.write("DATA.TWT", file);
  // Called directly, and not through the bench, so that the scan reports to the watcher.
  const ImportReport r = ImportFromDataFile(bench.game.path("DATA.TWT"), bench.game.root(),
                                            ImportStores{bench.installed, bench.available,
                                                         bench.record},
                                            watcher);
  EXPECT_EQ(r.added, cars);
  EXPECT_FALSE(r.carFilesSyncError);
  ASSERT_EQ(watcher.namedAtEachCar.size(), size_t(cars));
  const size_t batch = host::NewFileBatch::kMaxOpen;
  for (size_t k = 0; k < size_t(cars); ++k) {
    // With a batch of n files, cars 0 to n-1 see no names. Car n sees all n at once, and the cars
    // after it see the same number, because their own files get their names after the last car was
    // told.
    EXPECT_EQ(watcher.namedAtEachCar[k], k < batch ? 0 : int(batch)) << "car " << k;
  }
  const QStringList names = bench.game.list("data");
  EXPECT_EQ(names.size(), cars);  // every car file, and no temporary file
  for (const QString& n : names) EXPECT_TRUE(n.endsWith(".C2C")) << n.toStdString();
  // The names count from 0 and the list started empty, so Car 7 is in slot 7. The file is compared
  // with the text made from that slot.
  EXPECT_EQ(bench.game.read("data/Car 7.C2C"),
            CarFileText(bench.available.slot(7)));
}

// A car file whose flush fails is reported and left out; so is a failed
// flush of the data directory after the car files.
TEST(ImportScanTest, FailedFlushesAreReported) {
  {
    ImportBench bench;
    // The flush of one file fails. That car stays in the list, its file is left out, and the other
    // files of the same batch still get their names.
    tests::InjectFault(tests::FileOp::Sync, "data/B.C2C", "Flush refused");
    const ImportReport r = bench.Run(Block("A") + Block("B", "// OP") + Block("C", "// OP"));
    tests::ClearFaults();
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.carFilesFailed, 1);
    EXPECT_EQ(r.firstFailedCar, "B");
    ASSERT_TRUE(r.firstCarFileError);
    EXPECT_EQ(r.firstCarFileError->message(),
              "Could not write " + bench.game.path("data/B.C2C") + ": Flush refused");
    EXPECT_EQ(bench.game.list("data"), (QStringList{"A.C2C", "C.C2C"}));
    // The flush of the folder is reported in a field of its own, apart from the failures of single
    // files.
    EXPECT_FALSE(r.carFilesSyncError);
  }
  {
    ImportBench bench;
    // This fault is for the data folder itself. The files already have their names by then, so
    // they stay and the error alone tells of it.
    tests::InjectFault(tests::FileOp::Sync, "data/", "Directory flush refused");
    const ImportReport r = bench.Run(Block("A") + Block("B", "// OP"));
    // Read before the faults are cleared: 0 shows that the fault was really met, and not that the
    // folder was never flushed.
    const int left = tests::PendingFaults();
    tests::ClearFaults();
    EXPECT_EQ(left, 0);
    ASSERT_TRUE(r.carFilesSyncError);
    EXPECT_EQ(r.carFilesSyncError->message(),
              "Could not write " + bench.game.path("data/") + ": Directory flush refused");
    EXPECT_EQ(bench.game.list("data"), (QStringList{"A.C2C", "B.C2C"}));
  }
}

// Another program cuts the file short while the scan reads it: the cars
// taken before stay, and the report says the file changed.
class Truncator : public tests::RecordingListener {
 public:
  // Takes the length to cut the file to. It is worked out before the run, as the cut itself
  // happens inside the scan.
  Truncator(QString path, off_t to) : path_(std::move(path)), to_(to) {}
  void CarAdded(const CarRecord& car) override {
    RecordingListener::CarAdded(car);
    // Two events are "started" and the first car, so the file is cut once, just after that car was
    // taken.
    if (events.size() == 2) ::truncate(QFile::encodeName(path_).constData(), to_);
  }

 private:
  QString path_;
  off_t to_;
};

TEST(ImportScanTest, AFileChangedWhileItIsReadIsReported) {
  tests::ImportBench bench;
  std::string file = Block("A");
  // Ends 40 bytes into the second block, so a part of Car 0 is still there. It must not be added
  // from that part.
  const off_t cut = off_t(file.size() + 40);
  for (int i = 0; i < 50; ++i) file += Block("Car " + std::to_string(i), "// OP");
  bench.game.write("DATA.TWT", file);
  Truncator truncator(bench.game.path("DATA.TWT"), cut);
  // The small block of 64 bytes matters: with a large one the whole file could be in memory before
  // the first car is told, and the cut would go unnoticed.
  const ImportReport r = ImportFromDataFile(bench.game.path("DATA.TWT"), bench.game.root(),
                                            ImportStores{bench.installed, bench.available,
                                                         bench.record},
                                            truncator, 64);
  EXPECT_TRUE(r.changedWhileRead);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message(),
            "Could not read " + bench.game.path("DATA.TWT") + ": the file changed while it was read");
  EXPECT_EQ(Names(bench.available), "A");
  EXPECT_EQ(bench.game.list("data"), QStringList{"A.C2C"});

  // The same file left alone reads as it is.
  tests::ImportBench calm;
  // The same content and block size without the cut gives all 51 cars, A and the 50 after it, so
  // the report above comes from the change and not from the file.
  const ImportReport whole = calm.Run(file, 64);
  EXPECT_FALSE(whole.changedWhileRead);
  EXPECT_FALSE(whole.error);
  EXPECT_EQ(whole.added, 51);
}

TEST(ImportScanTest, FullAvailableListTakesWhatFits) {
  ImportBench bench;
  // Leaves room for two cars, which A and B take.
  for (int i = 0; bench.available.count() < CarStore::kCapacity - 2; ++i) {
    AppendCar(bench.available, tests::NamedCar("Filler " + std::to_string(i)));
  }
  // A fits, Filler 3 is in the list already, B takes the last place, and C and D find none. The
  // closing "c" counts as a duplicate of C although C was not stored: a car's key is remembered
  // even when the car did not fit.
  const std::string file = Block("A") + Block("Filler 3", "// OP") + Block("B", "// OP") +
                           Block("C", "// OP") + Block("D", "// OP") + Block("c", "// OP");
  const ImportReport r = bench.Run(file);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.didNotFit, 2);   // C and D
  EXPECT_EQ(r.duplicates, 2);  // Filler 3, and C again
  EXPECT_EQ(bench.available.count(), CarStore::kCapacity);
  EXPECT_EQ(bench.available.slot(CarStore::kCapacity - 1).CarName, "B");
  // Cars that did not fit get no car file.
  EXPECT_EQ(bench.game.list("data"), (QStringList{"A.C2C", "B.C2C"}));
}

TEST(ImportScanTest, DataFileFailuresAreReported) {
  {
    ImportBench bench;
    const ImportReport r = bench.RunFile(bench.game.path("missing.twt"));
    // Failed means the file could not be read far enough to judge it; NotValid is kept for a file
    // that was read and has no start line.
    EXPECT_EQ(r.outcome, ImportOutcome::Failed);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->operation, "open");
  }
  {
    // A read failure before the start line is a failure, not an invalid file.
    ImportBench bench;
    tests::InjectFault(tests::FileOp::Read, "DATA.TWT", "Bad sector");
    const ImportReport r = bench.Run(Block("A"));
    tests::ClearFaults();
    EXPECT_EQ(r.outcome, ImportOutcome::Failed);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->reason, "Bad sector");
  }
  {
    // A read failure later ends the scan; what came before stays.
    ImportBench bench;
    // The last argument lets the scan get past the start line before the read fails, so the
    // outcome is Scanned with an error beside it.
    tests::InjectFault(tests::FileOp::Read, "DATA.TWT", "Bad sector", 2);
    std::string file = Block("A");
    for (int i = 0; i < 50; ++i) file += Block("Car " + std::to_string(i), "// OP");
    const ImportReport r = bench.Run(file, 64);
    tests::ClearFaults();
    EXPECT_EQ(r.outcome, ImportOutcome::Scanned);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(Names(bench.available).substr(0, 1), "A");
    // How many cars come before the failure is left open; the test asks just that the first is
    // kept and that some are missing.
    EXPECT_LT(r.added, 51);
  }
}

// Blanks at both ends are dropped before the name is judged, and ".C2C" counts towards the limit
// of 255 bytes. The length is that of the UTF-8 name: 125 letters of two bytes and one "n" are
// 251, which with the 4 of the ending just fits, while 126 such letters need 256. Separators,
// wildcards and control characters are refused wherever they stand.
TEST(CarFileNameTest, NamesThatCannotNameAFile) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"Big Bus", true},
      {" \tEagle ", true},
      {"", true},  // ".C2C"
      {"\xC4rger", true},
      {"...", true},
      {"a/b", false},
      {"..\\..\\x", false},
      {".", false},
      {" .. ", false},
      {"a:b", false},
      {"a*", false},
      {"why?", false},
      {"\"q\"", false},
      {"<x>", false},
      {"a|b", false},
      {std::string("a\0b", 3), false},
      {"a\rb", false},
      {"a\x7f", false},
      {std::string(251, 'n'), true},   // 255 bytes with ".C2C"
      {std::string(252, 'n'), false},  // 256
      {"\t" + std::string(251, 'n') + "  ", true},
      {std::string(125, '\xE9') + "n", true},  // 2 bytes each in UTF-8: 251 + 4
      {std::string(126, '\xE9'), false},       // 252 + 4
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanBeCarFileName(c.name), c.ok) << "\"" << c.name << "\"";
  }
}

TEST(CarKeyIndexTest, FindsEveryKeyOfBothStores) {
  CarStore installed, available;
  AppendCar(installed, tests::NamedCar("Eagle"));
  AppendCar(available, tests::NamedCar(" EAGLE\t"));
  AppendCar(available, tests::NamedCar("Bus"));
  CarKeyIndex index;
  index.AddStore(installed);
  index.AddStore(available);
  // Three cars but two keys: "Eagle" and " EAGLE\t" differ in case and outer blanks, which a key
  // ignores.
  EXPECT_EQ(index.size(), 2u);
  EXPECT_TRUE(index.ContainsName("eagle"));
  EXPECT_TRUE(index.ContainsName("\tbus "));
  EXPECT_FALSE(index.ContainsName("Big Bus"));
  // AddKey takes a key already made, while ContainsName makes one from the name it is given; both
  // must go through the same tidying for the lookup to match.
  index.AddKey(CarKey("Big Bus"));
  EXPECT_TRUE(index.ContainsName("big bus"));
  // Blanks inside a name are part of the key, so one blank and two blanks are different cars.
  EXPECT_FALSE(index.ContainsName("Big  Bus"));
}

TEST(ImportCarFileTest, AddsTheCarOrSaysWhyNot) {
  tests::TempDir dir;
  CarRecord car = tests::NamedCar("Tank");
  car.Line11 = "last";
  ASSERT_FALSE(WriteCarFile(dir.path("Tank.C2C"), car));
  // The header "// OPPONENT " with its line end is 14 bytes, and these are replaced. The file is
  // still taken below, so the first line is skipped without a look at its text.
  dir.write("odd.C2C", "not a header\r\n" + dir.read("Tank.C2C").substr(14));
  // A header and ten lines, one fewer than a car needs.
  dir.write("short.C2C", "// OPPONENT \r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");

  CarStore available;
  // The list already has a Tank. Unlike the scan, this import has no check for duplicates, so the
  // cases below add more cars of that name.
  AppendCar(available, tests::NamedCar("Tank"));
  // The cases share one list and count is its running total, so their order matters. A path in
  // another case still finds the file, and an empty path counts as a missing file.
  struct Case {
    QString path;
    CarFileImport outcome;
    int count;
  } cases[] = {
      {QString(), CarFileImport::Missing, 1},
      {dir.path("none.C2C"), CarFileImport::Missing, 1},
      {dir.path("short.C2C"), CarFileImport::TooShort, 1},
      {dir.path("Tank.C2C"), CarFileImport::Added, 2},
      {dir.path("TANK.c2c"), CarFileImport::Added, 3},
      {dir.path("odd.C2C"), CarFileImport::Added, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImportCarFile(c.path, available).outcome, c.outcome) << c.path.toStdString();
    EXPECT_EQ(available.count(), c.count) << c.path.toStdString();
  }
  // Slot 3 is the car from the file with the changed header. The comparison covers its fields
  // through Line11, so nothing was shifted by the odd first line.
  EXPECT_EQ(available.slot(3), car);
  EXPECT_EQ(Names(available), "Tank,Tank,Tank,Tank");

  // The file exists, so a failed open is reported as Failed with its reason and not as Missing.
  tests::InjectFault(tests::FileOp::Open, "Tank.C2C", "Locked");
  const CarFileImportReport failed = ImportCarFile(dir.path("Tank.C2C"), available);
  tests::ClearFaults();
  EXPECT_EQ(failed.outcome, CarFileImport::Failed);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->reason, "Locked");

  while (!available.full()) AppendCar(available, car);
  // The same file was added above and the fault is cleared, so the full list is what stops it. The
  // count stays at the capacity.
  EXPECT_EQ(ImportCarFile(dir.path("Tank.C2C"), available).outcome, CarFileImport::Full);
  EXPECT_EQ(available.count(), CarStore::kCapacity);
}

}  // namespace
}  // namespace velk
