// The two imports in the window: from a game data file (the scan, its
// status texts, car files and messages) and of a single car file.
#include "tests/gui_commands_fixtures.h"

#include "cars/CarStore.h"
#include "files/Text.h"

#include <QApplication>
#include <QFileDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

namespace velk::tests {
namespace {

using app::Side;

// An opponent block: the header and the eleven field lines of a car.
std::string Block(const std::string& fields, const std::string& header = "// OPPONENT 0") {
  // Holds neither the count line nor END, so blocks can be strung together into a data file. The
  // tests below begin the first block with the number 0 and let later ones start with as little as
  // "// OP", in either case.
  return header + "\r\n" + fields;
}

// The car file the import writes for a car of these field lines.
std::string CarFileOf(const std::string& fields) { return "// OPPONENT \r\n" + fields; }

const QString kNotValid = QStringLiteral("Not a valid file!");
const QString kHasCarFile =
    QStringLiteral("This car already has a C2C file!! Why not use that file in future....?");
const QString kFileNotFound = QStringLiteral("File not found!");

// Drives both import buttons. The scripted helpers queue the path before the press, because the
// dialog opens and returns within it; the real-dialog helper instead answers from a timer.
class Import : public CommandTest {
 protected:
  // Writes the data file outside the data directory, picks it in the
  // dialog and presses the button.
  QString importData(const std::string& bytes, const char* name = "data.twt") {
    // The file lands in the game folder under import/, so a snapshot taken before this call lacks
    // it. Tests that compare snapshots either write the same bytes first or add the entry to what
    // they expect.
    const QString relative = QStringLiteral("import/") + QLatin1String(name);
    game_.dir().write(relative, bytes);
    const QString path = game_.dir().path(relative);
    tests::ScriptPath(path);
    press("ImportButton");
    return path;
  }
  void importCarFile(const QString& path) {
    tests::ScriptPath(path);
    press("ImportC2CFileBut");
  }
  // Presses the button with Qt's real file dialog and message boxes: the
  // dialog picks path, and each message box is shown to onMessage, then
  // closed with its default button.
  void pressWithRealDialogs(const char* button, const QString& path,
                            const std::function<void(QMessageBox&)>& onMessage) {
    // From here the dialogs are modal and run their own event loop inside press(). The timer fires
    // in that loop, which is the only way for the test to act while press() has not returned.
    tests::SetScripted(false);
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      // With no modal window up this is null, both casts fail and the tick does nothing, so the
      // timer may start before the dialog is there.
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialog->selectFile(path);
        // accept() is protected in QFileDialog and public in QDialog. It is virtual, so the file
        // dialog's own check of the choice still runs.
        static_cast<QDialog*>(dialog)->accept();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // The callback comes before the click, while the box is still open and the import waits on
        // it; tests use that moment to read the status or change the file. Each box must have a
        // default button, since it is clicked without a check.
        onMessage(*box);
        box->defaultButton()->click();
      }
    });
    driver.start();
    press(button);
    driver.stop();
    // The rest of the test, and any later press, goes back to the scripted dialogs.
    tests::SetScripted(true);
  }
};

TEST_F(Import, DialogsAskForTheirFilesInTheGameDirectory) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // Start-up must not leave a request in the list, as the two presses below are expected to be
  // requests 0 and 1.
  tests::ClearRequests();
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);
  press("ImportButton");  // cancelled: nothing happens, no message
  EXPECT_TRUE(messages().empty());
  ExpectSameWindow(Capture(*view_), before);
  press("ImportC2CFileBut");  // cancelled: the empty path is not found
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kFileNotFound, kVelk, 0);
  ExpectSameWindow(Capture(*view_), before);
  EXPECT_EQ(game_.snapshot(), files);

  const auto& requests = tests::Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "Please select a Carma 2 data file");
  EXPECT_EQ(requests[0].filter, "Available Data Files |data.twt;opponent.txt");
  EXPECT_EQ(requests[1].title, "Please select a .C2C file");
  EXPECT_TRUE(requests[1].filter.startsWith("Carmageddon 2 Car|*.C2C|Car add-ons|"))
      << requests[1].filter.toStdString();
  for (const auto& r : requests) {
    EXPECT_EQ(r.filterIndex, 1);
    // Both dialogs open in the game directory, with the first filter chosen.
    EXPECT_EQ(r.initialDir, Probe(*view_).GameDir());
  }
}

TEST_F(Import, FilesWithoutAStartLineAreNotValid) {
  // The car file's header has no number after "// OPPONENT", so it is not taken for a start line.
  // In the last case the start line is right but no line follows it.
  const std::pair<const char*, std::string> cases[] = {
      {"empty file", ""},
      {"car file", CarFileOf(kFieldsB)},
      {"start line last", "junk\r\n// OPPONENT 0\r\n"},
  };
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // A text that no import writes, so that a status line touched by a refused file would show in
  // the comparison.
  Probe(*view_).SetStatus(QStringLiteral("before"));
  const WindowState before = Capture(*view_);
  for (const auto& [label, bytes] : cases) {
    tests::ClearMessages();
    // Written before the snapshot; importData then writes the same bytes again, so the snapshots
    // can be compared as they are.
    game_.dir().write("import/data.twt", bytes);
    const auto files = game_.snapshot();
    importData(bytes);
    ASSERT_EQ(messages().size(), 1u) << label;
    expectMessage(0, kNotValid, kVelk, 0);
    ExpectSameWindow(Capture(*view_), before);
    EXPECT_EQ(game_.snapshot(), files) << label;
  }
}

TEST_F(Import, NewCarsAreAddedWithCarFilesAndTheLastIsSelected) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsC}));
  ClickEntry(list(Side::Installed), 0);
  // Three liberties in one file: a line before the start line, a start line in lower case, and
  // lines holding only a blank between the two blocks.
  importData("junk\r\n" + Block(kFieldsB, "// opponent 0") + " \r\n \r\n" +
             Block(kFieldsD, "// OPPONENT 1"));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameC, kNameB, kNameD}));
  ExpectAligned(*view_);
  EXPECT_EQ(label("CarsAvailNo"), "3");
  // Car C was at 0, so B and D came to stand at 1 and 2, and the last one added is selected.
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), 2);
  EXPECT_EQ(Probe(*view_).SelectedInstalled(), 0) << "the other list keeps its selection";
  EXPECT_EQ(DetailTexts(*view_),
            QStringList({kNameD, "Di Dent", "Dent", "delta.txt", "4", "45000", "never"}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameD);
  // The file's header is "// OPPONENT " without a number, whatever header the block had in the
  // data file.
  EXPECT_EQ(game_.dir().read(QStringLiteral("data/Beta \u00E9clair.C2C")), CarFileOf(kFieldsB));
  EXPECT_EQ(file("data/Delta Dozer.C2C"), CarFileOf(kFieldsD));
}

TEST_F(Import, DuplicatesAreCountedAndNothingIsWritten) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  ClickEntry(list(Side::Available), 0);
  const WindowState before = Capture(*view_);
  const auto files = game_.snapshot();
  // Three blocks, three duplicates: A is installed, C is available, and the second A counts again.
  // Both lists are searched, and a car repeated in the file is counted each time.
  importData(Block(kFieldsA) + Block(kFieldsC, "// OP") + Block(kFieldsA, "// op"));
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Probe(*view_).Status(), "No new cars - duplicates found  3");
  WindowState after = Capture(*view_);
  // The status line is the one thing that may differ, so it is set equal before the windows are
  // compared.
  after.status = before.status;
  ExpectSameWindow(after, before);
  // The data file itself is the one file that came in since the snapshot.
  auto withImport = files;
  withImport[QStringLiteral("import/data.twt")] = file("import/data.twt");
  EXPECT_EQ(game_.snapshot(), withImport);
}

TEST_F(Import, TheSameImportTwiceAddsNothingTheSecondTime) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  const std::string data = Block(kFieldsB) + Block(kFieldsC, "// OP");
  importData(data);
  EXPECT_EQ(label("CarsAvailNo"), "2");
  // Taken after the first import, so it holds the two new car files; the second run must neither
  // add to them nor change them.
  const auto files = game_.snapshot();
  importData(data);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(label("CarsAvailNo"), "2");
  EXPECT_EQ(Probe(*view_).Status(), "No new cars - duplicates found  2");
  EXPECT_EQ(game_.snapshot(), files);
}

TEST_F(Import, AnExistingCarFileIsKeptAndTheCarAdded) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // The name differs from the car's only in upper and lower case, and still counts as the car's
  // file. Otherwise a second file, Delta Dozer.C2C, would appear beside it.
  game_.dir().write("data/delta dozer.c2c", "the player's own");
  importData(Block(kFieldsD) + Block(kFieldsB, "// OP"));
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, kHasCarFile, kVelk, 0);
  EXPECT_EQ(file("data/delta dozer.c2c"), "the player's own");
  EXPECT_FALSE(exists("data/Delta Dozer.C2C"));
  // The box about the first car's file neither keeps that car out of the list nor ends the scan: B
  // after it is added too.
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameD, kNameB}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameB);
}

TEST_F(Import, NamesThatCannotBeFileNamesWriteNothingOutsideTheDataDirectory) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  const auto files = game_.snapshot();
  std::string climb = kFieldsD, slash = kFieldsD;
  // The car's name is replaced by one that climbs with backslashes and by one with a slash. Both
  // are 11 bytes taken out of the name's line, so the block keeps its eleven fields.
  climb.replace(climb.find("Delta Dozer"), 11, "..\\..\\x");
  slash.replace(slash.find("Delta Dozer"), 11, "a/b");
  importData(Block(climb) + Block(slash, "// OP"));
  // Each such car has a box of its own, unlike car files that fail in writing, which share one
  // after the run.
  ASSERT_EQ(messages().size(), 2u);
  expectMessage(0,
                "The car \"..\\..\\x\" was added, but no C2C file was written for it: its name "
                "cannot be a file name.",
                kVelk, 0);
  expectMessage(1,
                "The car \"a/b\" was added, but no C2C file was written for it: its name "
                "cannot be a file name.",
                kVelk, 0);
  // The list shows the names as the file has them; only the C2C file is left out.
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({"..\\..\\x", "a/b"}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - a/b");
  auto withImport = files;
  withImport[QStringLiteral("import/data.twt")] = file("import/data.twt");
  EXPECT_EQ(game_.snapshot(), withImport) << "no file was written anywhere";
}

TEST_F(Import, ACarFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // The car's name ends in a blank, but the file's name does not: "Gamma Grinder " is written to
  // Gamma Grinder.C2C. The fault has to name that path to hit.
  tests::InjectFault(tests::FileOp::Open, "data/Gamma Grinder.C2C",
                             "Permission denied");
  importData(Block(kFieldsC) + Block(kFieldsD, "// OP"));
  ASSERT_EQ(messages().size(), 1u);
  const QString text = messages()[0].text;
  EXPECT_TRUE(text.startsWith("The car \"Gamma Grinder \" was added, but its C2C file could "
                              "not be written."))
      << text.toStdString();
  EXPECT_TRUE(text.contains(game_.dir().path("data/Gamma Grinder.C2C"))) << text.toStdString();
  EXPECT_TRUE(text.contains("Permission denied")) << text.toStdString();
  EXPECT_EQ(tests::EndCount(), 0);
  // The failure of the first file does not stop the second from being written.
  EXPECT_EQ(dataFiles().filter(".C2C"), QStringList({"Delta Dozer.C2C"}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameD);
}

// A full disk fails every car file: one box after the run tells how many,
// the first car and the system's reason.
TEST_F(Import, CarFilesThatCannotBeWrittenAreToldOfInOneBox) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // One fault for each of the three car files, matched by the ending they share.
  for (int i = 0; i < 3; ++i) {
    tests::InjectFault(tests::FileOp::Open, ".C2C", "No space left on device");
  }
  importData(Block(kFieldsB) + Block(kFieldsC, "// OP") + Block(kFieldsD, "// OP"));
  ASSERT_EQ(messages().size(), 1u);
  const QString text = messages()[0].text;
  EXPECT_TRUE(text.startsWith("3 cars were added, but their C2C files could not be written. "
                              "The first was the car \"" +
                              kNameB + "\"."))
      << text.toStdString();
  EXPECT_TRUE(text.contains("No space left on device")) << text.toStdString();
  // Cars are added whether or not their files could be written, so the list is full while the
  // directory has no car file.
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameB, kNameC, kNameD}));
  EXPECT_TRUE(dataFiles().filter(".C2C").isEmpty());
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameD);
}

// Blocks the scan leaves out are told of after the run, and the status line
// claims no duplicates that were not found.
TEST_F(Import, BlocksLeftOutAreToldOfAndNoDuplicatesAreClaimed) {
  struct Case {
    const char* label;
    std::string data;
    const char* message;
    const char* status;
  };
  // One byte more than the 32767 a line may have, not counting its CRLF.
  const std::string longLine = std::string(32768, 'x') + "\r\n";
  // Apart from the long line the block is whole: two fields before it and eight after it make
  // eleven, so its length is the only reason to leave it out.
  const std::string longBlock =
      "// OPPONENT 0\r\nDriver\r\nDrv\r\n" + longLine + std::string("3\r\n1\r\n1\r\nf\r\n8\r\n9\r\n10\r\n11\r\n");
  // The status depends on what else the scan met: nothing at all, one duplicate, or a new car. The
  // third case also shows that the scan finds its way again after a block it left out, since D
  // between the two bad blocks is added. It is the only case that adds a car, so no C2C file is
  // left for a case after it.
  const Case cases[] = {
      {"one too long", longBlock + "end\r\n",
       "1 block of the file was left out: 1 with a line longer than 32767 bytes.",
       "No new cars added"},
      {"cut short after a duplicate", Block(kFieldsA) + "// OP\r\nDriver\r\nDrv\r\n",
       "1 block of the file was left out: 1 cut short by the end of the file.",
       "No new cars - duplicates found  1"},
      {"both", longBlock + "// OP\r\n" + kFieldsD + "// OP\r\nx\r\n",
       "2 blocks of the file were left out: 1 with a line longer than 32767 bytes; 1 cut "
       "short by the end of the file.",
       "New car - Delta Dozer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    startWith(GameStyleList({kFieldsA}), std::nullopt);
    importData(c.data);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, c.message);
    EXPECT_EQ(Probe(*view_).Status(), c.status);
    tests::ClearMessages();
    // The window goes before the next case writes its lists and starts again.
    view_.reset();
  }
}

TEST_F(Import, AFullAvailableListTakesWhatFitsAndSaysHowManyDidNot) {
  std::vector<std::string> many;
  // One car less than the list can hold: 4096 cars leave a single free place.
  for (const CarRecord& car : MakeCars("Filler", CarStore::kCapacity - 1)) {
    std::string fields;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) fields += car.field(f) + "\r\n";
    many.push_back(fields);
  }
  startWith(GameStyleList({kFieldsA}), WrittenList(many));
  // B takes the last place, C and D are the two that did not fit. A is installed already and
  // counts as a duplicate, not as a car without room.
  importData(Block(kFieldsB) + Block(kFieldsC, "// OP") + Block(kFieldsD, "// OP") +
             Block(kFieldsA, "// OP"));
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, "2 new cars did not fit: \"Cars Available\" is full with 4097 cars.", kVelk,
                0);
  EXPECT_EQ(label("CarsAvailNo"), "4097");
  // Positions count from 0, so the last of 4097 cars is at 4096.
  EXPECT_EQ(Probe(*view_).SelectedAvailable(), CarStore::kCapacity - 1);
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameB);
  // Cars that did not fit get no car file either.
  EXPECT_EQ(dataFiles().filter(".C2C"), QStringList({"Beta \u00E9clair.C2C"}));
}

// A FIFO (or a device) picked in the dialog is refused at once: opening it
// for reading would wait for a writer for ever.
TEST_F(Import, AFifoPickedForEitherImportIsRefusedAtOnce) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // mkfifo makes no folders, so import/ has to be there first.
  ASSERT_TRUE(QDir().mkpath(game_.dir().path("import")));
  for (const char* name : {"import/data.twt", "import/car.C2C"}) {
    const QString fifo = game_.dir().path(QString::fromLatin1(name));
    // Nothing ever opens the other end. An import that opened the FIFO in the plain way would hang
    // the test here instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    tests::ClearMessages();
    tests::ScriptPath(fifo);
    // The name's ending decides which of the two buttons is tested.
    press(QString::fromLatin1(name).endsWith(".C2C") ? "ImportC2CFileBut" : "ImportButton");
    ASSERT_EQ(messages().size(), 1u) << name;
    EXPECT_EQ(messages()[0].text, "Could not open " + fifo + ": not a regular file") << name;
  }
  EXPECT_EQ(Entries(list(Side::Available)), QStringList());
}

// A directory picked in either dialog is no file to import: the message
// names it and says so.
TEST_F(Import, ADirectoryPickedForEitherImportIsNamedAsNoRegularFile) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  for (const char* name : {"import/pack.twt", "import/pack.C2C"}) {
    const QString dir = game_.dir().path(QString::fromLatin1(name));
    // The folder itself bears the ending of a data file or a car file, so its name alone gives no
    // hint.
    ASSERT_TRUE(QDir().mkpath(dir));
    tests::ClearMessages();
    tests::ScriptPath(dir);
    press(QString::fromLatin1(name).endsWith(".C2C") ? "ImportC2CFileBut" : "ImportButton");
    ASSERT_EQ(messages().size(), 1u) << name;
    EXPECT_EQ(messages()[0].text, "Could not open " + dir + ": not a regular file (a directory)")
        << name;
  }
  EXPECT_EQ(Entries(list(Side::Available)), QStringList());
}

// The real file dialog hands on what was picked even when it is no regular
// file, so that the import can say why it takes nothing.
TEST_F(Import, AFifoPickedInTheRealDialogIsNamed) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  ASSERT_TRUE(QDir().mkpath(game_.dir().path("import")));
  const QString fifo = game_.dir().path("import/data.twt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QStringList boxes;
  // One box is expected and its text is kept; the helper closes it, so press() can return.
  pressWithRealDialogs("ImportButton", fifo, [&](QMessageBox& box) { boxes << box.text(); });
  EXPECT_EQ(boxes, QStringList({"Could not open " + fifo + ": not a regular file"}));
}

// A data file that another program changes while the scan reads it: the
// cars taken before stay, and the message says the file changed.
TEST_F(Import, ADataFileThatChangesWhileItIsReadIsReported) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // The scan stops on this file with the box about an existing C2C file. That box is the moment at
  // which the test can change the data file under the scan.
  game_.dir().write("data/Delta Dozer.C2C", "kept");
  // The first car's message comes while the scan holds only the file's
  // first block of 1 MiB; the file is cut short then.
  std::string bytes = Block(kFieldsD) + std::string(3 << 20, 'x') + "\r\n";
  // Reckoned before car B is added, so the cut falls 1 MiB before the end of the "x" run: about 2
  // MiB into the file, past the block already read and before car B. A cut after car B's start
  // would leave the test without its point.
  const size_t cut = bytes.size() - (1 << 20);
  bytes += Block(kFieldsB, "// OP") + "end\r\n";
  game_.dir().write("import/data.twt", bytes);
  const QString path = game_.dir().path("import/data.twt");

  QStringList boxes;
  pressWithRealDialogs("ImportButton", path, [&](QMessageBox& box) {
    if (box.text() == kHasCarFile) {
      // Cuts the file while the box is open, that is, between two reads of the scan.
      EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(cut)), 0);
    }
    boxes << box.text();
  });

  EXPECT_EQ(boxes, QStringList({kHasCarFile,
                                path + " changed while it was read: the cars taken from it "
                                       "before the change stay in \"Cars Available\". Import "
                                       "it again to take the rest."}));
  // D was taken before the cut and stays; B lay behind it.
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameD}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameD);
}

// A failed flush of the data directory after the new car files is told.
TEST_F(Import, AFailedFlushAfterTheCarFilesIsReported) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // The fault is on the flush of the directory, not on a car file, so the file itself is written
  // and the box speaks of the flush alone.
  tests::InjectFault(tests::FileOp::Sync, "data/", "Input/output error");
  importData(Block(kFieldsB));
  // Takes away whatever is left of the fault before the checks.
  tests::ClearFaults();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text,
            "The new C2C files were written, but the data directory could not be flushed to "
            "disk: if the computer stops before the system writes it, they may be lost.\n\n"
            "Could not write " + game_.dir().path("data/") + ": Input/output error");
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameB}));
}

TEST_F(Import, ADataFileThatCannotBeOpenedIsReported) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  Probe(*view_).SetStatus(QStringLiteral("before"));
  const WindowState before = Capture(*view_);
  // No file of this name was made, so opening it is what fails.
  tests::ScriptPath(game_.dir().path("import/gone.twt"));
  press("ImportButton");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].text.contains(game_.dir().path("import/gone.twt")));
  EXPECT_EQ(tests::EndCount(), 0);
  // The status still reads "before": a file that could not be opened leaves no trace of a scan in
  // the window.
  ExpectSameWindow(Capture(*view_), before);
}

// With the real dialog and message box: while the scan waits on a message,
// the status line names the file being parsed.
TEST_F(Import, TheStatusLineNamesTheFileWhileTheScanRuns) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // The player's own file brings up a box in the middle of the scan; without it the run would pass
  // with no moment to read the status.
  game_.dir().write("data/Delta Dozer.C2C", "kept");
  game_.dir().write("import/data.twt", Block(kFieldsD) + Block(kFieldsB, "// OP"));
  const QString path = game_.dir().path("import/data.twt");

  QStringList statusDuringMessages;
  pressWithRealDialogs("ImportButton", path, [&](QMessageBox& box) {
    // Read while the box is open, so it is the text the player sees behind it.
    statusDuringMessages << Probe(*view_).Status() + " | " + box.text();
  });

  EXPECT_EQ(statusDuringMessages, QStringList({"Parsing file " + path + " | " + kHasCarFile}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameB);
}

// ---- a car file ---------------------------------------------------------------

TEST_F(Import, ACarFileIsAddedToTheEndAndNothingElseChanges) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  game_.dir().write("cars/delta.c2c", CarFileOf(kFieldsD));
  // The first line is no header and a thirteenth line follows the car. Both are let through: the
  // first line is skipped whatever it says, and what comes after the eleven fields is not read as
  // part of the car.
  game_.dir().write("cars/odd.C2C", "no header at all\r\n" + kFieldsB + "more\r\n");
  // Selections in both lists and a known status text, so that the comparison at the end would show
  // it if the import moved any of them.
  ClickEntry(list(Side::Installed), 1);
  ClickEntry(list(Side::Available), 0);
  Probe(*view_).SetStatus(QStringLiteral("before"));
  const WindowState before = Capture(*view_);
  const auto files = game_.snapshot();

  importCarFile(game_.dir().path("cars/delta.c2c"));
  // The same file twice gives two entries: a car file is not checked for duplicates, in contrast
  // to the data file import.
  importCarFile(game_.dir().path("cars/delta.c2c"));
  importCarFile(game_.dir().path("cars/odd.C2C"));  // a car already installed

  EXPECT_TRUE(messages().empty());
  // Built from the state before: three cars at the end and the new count, while selections,
  // details and status stay.
  WindowState want = before;
  want.available << kNameD << kNameD << kNameB;
  want.availableNo = "4";
  // C stands at 0, so the first D is at 1. The record comes from the window's own store, which is
  // why its name and last field are checked against fixed texts below.
  const CarRecord d = Probe(*view_).Store(Side::Available).slot(1).ToRecord();
  want.availableCars.push_back(d);
  want.availableCars.push_back(d);
  want.availableCars.push_back(Probe(*view_).Store(Side::Installed).slot(1).ToRecord());
  ExpectSameWindow(Capture(*view_), want);
  EXPECT_EQ(d.CarName, "Delta Dozer");
  EXPECT_EQ(d.Line11, "l11d");
  EXPECT_EQ(game_.snapshot(), files) << "nothing is written";
}

// Several car files picked in one dialog: each is imported in the order
// chosen, and one message lists those that could not be read.
TEST_F(Import, SeveralCarFilesAreImportedInTheOrderChosenWithOneMessage) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsC}));
  game_.dir().write("cars/d.C2C", CarFileOf(kFieldsD));
  game_.dir().write("cars/short.C2C", "// OPPONENT \r\nonly two lines\r\n");
  game_.dir().write("cars/b.c2c", CarFileOf(kFieldsB));
  const QString d = game_.dir().path("cars/d.C2C");
  const QString shortFile = game_.dir().path("cars/short.C2C");
  const QString b = game_.dir().path("cars/b.c2c");
  const QString gone = game_.dir().path("cars/gone.C2C");
  // Good and bad files take turns, so a failure that ended the run would lose car B.
  tests::ScriptPaths({d, shortFile, b, gone});
  press("ImportC2CFileBut");

  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameC, kNameD, kNameB}));
  EXPECT_EQ(label("CarsAvailNo"), "3");
  ASSERT_EQ(messages().size(), 1u);
  const QString text = messages()[0].text;
  EXPECT_TRUE(text.startsWith("2 of the 4 car files could not be imported:")) << text.toStdString();
  // The reason stands beside each file's name: too few lines for one, not found for the other.
  EXPECT_TRUE(text.contains(shortFile + " holds fewer than the twelve lines")) << text.toStdString();
  EXPECT_TRUE(text.contains(gone + " was not found.")) << text.toStdString();
  EXPECT_FALSE(text.contains(d)) << text.toStdString();
  ASSERT_FALSE(tests::Requests().empty());
  EXPECT_EQ(tests::Requests().back().title, "Please select a .C2C file");
}

// Files dropped onto the window: car files as the dialog's several files,
// a data file as the data-file import scans it.
TEST_F(Import, DroppedFilesAreImportedAsTheButtonsImportThem) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  game_.dir().write("drop/d.C2C", CarFileOf(kFieldsD));
  game_.dir().write("drop/data.twt", Block(kFieldsB) + Block(kFieldsC, "// OP") + "end\r\n");
  // The car file comes first and the data file second, and the list is expected in that order: D,
  // then B and C.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(game_.dir().path("drop/d.C2C")),
                QUrl::fromLocalFile(game_.dir().path("drop/data.twt"))});
  const QPoint at(view_->width() / 2, view_->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted()) << "files are welcome";
  // The events are sent straight to the window in the order a real drag gives them, the enter
  // before the drop.
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view_.get(), &drop);

  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameD, kNameB, kNameC}));
  EXPECT_EQ(Probe(*view_).Status(), "New car - " + kNameC);
  EXPECT_EQ(game_.dir().read(QStringLiteral("data/Beta \u00E9clair.C2C")), CarFileOf(kFieldsB));
  EXPECT_FALSE(exists("data/Delta Dozer.C2C")) << "a car file import writes nothing";

  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.invalid/car.C2C"))});
  QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  // Starts from refused, so that only the window itself could turn it into accepted.
  refused.ignore();
  QApplication::sendEvent(view_.get(), &refused);
  EXPECT_FALSE(refused.isAccepted()) << "only files on this machine";
}

// Several files dropped at once: every message names its file; a single
// car file that fails is "the car file", not "1 of the 1".
TEST_F(Import, EveryMessageOfADropNamesItsFile) {
  startWith(GameStyleList({kFieldsA}), std::nullopt);
  // Neither file has the ending of a car file, so both go to the data file import, and so do the
  // folder and the FIFO below.
  game_.dir().write("drop/one.twt", "no start line\r\n");
  game_.dir().write("drop/two.txt", "nor here\r\n");
  ASSERT_TRUE(QDir().mkpath(game_.dir().path("drop/folder")));
  const QString fifo = game_.dir().path("drop/pipe.twt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Drops the files together and gives back the texts of the boxes this drop caused, in their
  // order.
  const auto dropFiles = [&](const QStringList& relative) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& r : relative) urls << QUrl::fromLocalFile(game_.dir().path(r));
    mime.setUrls(urls);
    const QPoint at(view_->width() / 2, view_->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared between the enter and the drop, so messages of an earlier call are not counted in.
    tests::ClearMessages();
    QApplication::sendEvent(view_.get(), &drop);
    QStringList texts;
    for (const auto& m : messages()) texts << m.text;
    return texts;
  };
  const QString one = game_.dir().path("drop/one.twt");
  const QString two = game_.dir().path("drop/two.txt");
  const QString folder = game_.dir().path("drop/folder");
  // One box for each file, in the order dropped. With the button the text is the bare "Not a valid
  // file!"; here the path stands before it, since one drop can hold several files.
  EXPECT_EQ(dropFiles({"drop/one.twt", "drop/two.txt", "drop/folder", "drop/pipe.twt"}),
            QStringList({one + ": " + kNotValid, two + ": " + kNotValid,
                         "Could not open " + folder + ": not a regular file (a directory)",
                         "Could not open " + fifo + ": not a regular file"}));
  const QString gone = game_.dir().path("drop/gone.C2C");
  EXPECT_EQ(dropFiles({"drop/gone.C2C"}),
            QStringList({"The car file could not be imported:\n\n" + gone + " was not found."}));
  EXPECT_EQ(Entries(list(Side::Available)), QStringList());
}

TEST_F(Import, ACarFileThatCannotBeImportedIsNamedWithTheReason) {
  std::vector<std::string> many;
  // Fills the list to the last place, 4097 cars, so that a single further car is one too many.
  for (const CarRecord& car : MakeCars("Filler", CarStore::kCapacity)) {
    std::string fields;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) fields += car.field(f) + "\r\n";
    many.push_back(fields);
  }
  // The first case cuts the file off before its last field, "l11d", which leaves the header and
  // ten fields: eleven lines where twelve are needed. The second file is whole, and only the full
  // list stands against it.
  struct Case {
    const char* label;
    std::vector<std::string> available;
    std::string bytes;
    QString reason;
  } cases[] = {
      {"eleven lines", {}, CarFileOf(kFieldsD).substr(0, CarFileOf(kFieldsD).rfind("l11d")),
       "was not imported: it holds fewer than the twelve lines of a car file."},
      {"full list", many, CarFileOf(kFieldsD),
       "was not imported: \"Cars Available\" is full with 4097 cars."},
  };
  for (const auto& c : cases) {
    // Each case writes both lists anew, so the second does not start from what the first left on
    // disk.
    game_.dir().write("data/opponent.txt", GameStyleList({kFieldsA}));
    game_.dir().write("data/available.txt", WrittenList(c.available));
    bool started = false;
    view_ = start(game_.exe(), &started);
    ASSERT_TRUE(started);
    // Whatever start-up had to say goes, so that the import's box is message 0.
    tests::ClearMessages();
    const WindowState before = Capture(*view_);
    game_.dir().write("cars/car.C2C", c.bytes);
    importCarFile(game_.dir().path("cars/car.C2C"));
    ASSERT_EQ(messages().size(), 1u) << c.label;
    // A single file picked with the button is named at the start of the sentence, without the
    // heading that a drop puts above it.
    expectMessage(0, game_.dir().path("cars/car.C2C") + " " + c.reason, kVelk, 0);
    ExpectSameWindow(Capture(*view_), before);
  }
}

}  // namespace
}  // namespace velk::tests
