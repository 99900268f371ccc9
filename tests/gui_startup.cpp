// Start-up: picking the game, the three early exits, the archive question,
// loading both lists, and the files that cannot be loaded.
#include "tests/support_gui.h"
#include "tests/support_home.h"

#include <QDir>

#include "dialogs/FileDialog.h"

#include <QDir>
#include <QFile>

namespace velk::tests {
namespace {

using host::Answer;
using tests::EndCount;
using tests::Requests;
using tests::ScriptAnswer;

const QString kRenameQuestion = QStringLiteral(
    "For Carmageddon 2 to accept the new cars, I must now rename the DATA.TWT to DATA.OLD - "
    "Is it ok for me to do this?");
// Shown when the picked program is real but the folder has no unpacked game list. Unlike the
// rename question, it takes no answer and ends the program.
const QString kDeTwat = QStringLiteral(
    "For Carmageddon 2 to accept the new cars, you must first DeTwat the DATA.TWT file into "
    "your DATA directory - please see README.TXT");

// Adds nothing to ScriptedTest; it gives the plain start-up tests a suite name of their own.
class Startup : public ScriptedTest {};

TEST_F(Startup, AsksForTheProgramFileStartingAtDriveC) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 1));
  auto view = start(game.exe());
  ASSERT_EQ(Requests().size(), 1u);
  const host::OpenFileRequest& asked = Requests()[0];
  EXPECT_EQ(asked.title, "Please show me the Carma2 directory");
  EXPECT_EQ(asked.filter, "Carmageddon2 program|carma2.exe");
  EXPECT_EQ(asked.filterIndex, 1);
  // With no game found under the home, the request carries the drive path as it is. Mapping such a
  // path to a folder on this machine is host::InitialDirectory's work, tested further down.
  EXPECT_EQ(asked.initialDir, "C:\\");
}

// Each exit shows its one message, ends the program and touches no file.
struct ExitCase {
  // Also becomes the last part of the test's name, where GoogleTest allows no spaces or
  // punctuation.
  const char* label;
  // Takes precedence: when it is set, shortPath is not looked at and the picked path stays empty.
  bool cancel;             // the dialog is cancelled
  const char* shortPath;   // else this path is picked, if set
  QString expected;        // the message; "%1" stands for the picked path
};

// A separate suite from Startup, because TEST_P reads its case through GetParam() and the TEST_F
// tests have no parameter to give.
class StartupExit : public ScriptedTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(StartupExit, ShowsItsMessageAndEndsTouchingNoFile) {
  const ExitCase& c = GetParam();
  GameFolder game;
  // A folder with the archive but no unpacked list: only the last exit
  // looks at it, and the archive must stay where it is.
  game.dir().write(QStringLiteral("data.twt"), std::string("TWT\0archive", 11));
  game.dir().write(QStringLiteral("data/readme.txt"), "not a list");
  // Taken after the archive and the stray readme are written, so the comparison at the end covers
  // both of them as well as any new file.
  const auto before = game.snapshot();

  QString picked;
  // With neither cancel nor shortPath set, the game folder's own program file is picked. That gets
  // past the path check and reaches the last exit, the one about the archive.
  if (!c.cancel) picked = c.shortPath ? QString::fromLatin1(c.shortPath) : game.exe();
  // Starts out true, the opposite of what is expected, so the check below passes only if start()
  // really reported a failure.
  bool started = true;
  auto view = start(picked, &started);

  EXPECT_FALSE(started);
  EXPECT_EQ(EndCount(), 1);
  ASSERT_EQ(messages().size(), 1u) << "no question may come before the exit";
  // The expected text is copied first because QString::replace changes the string in place and the
  // test parameter is const. For "/g/c2.exe" the message becomes "/g/c2.exe is not a valid
  // Carmageddon 2 file - exiting!"; texts without "%1" stay as they are.
  EXPECT_EQ(messages()[0].text, QString(c.expected).replace(QStringLiteral("%1"), picked));
  EXPECT_EQ(messages()[0].title, "VELK");
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_EQ(game.snapshot(), before);
  EXPECT_TRUE(Entries(*Probe(*view).List(app::Side::Installed)).isEmpty());
}

// The three cases follow the exits in order: no path at all, a path of nine characters where ten
// are needed, and a good path whose folder has no game list. The lambda uses the label as the
// name, giving for example ThreeExits/StartupExit.ShowsItsMessageAndEndsTouchingNoFile/Cancelled.
INSTANTIATE_TEST_SUITE_P(
    ThreeExits, StartupExit,
    ::testing::Values(
        ExitCase{"Cancelled", true, nullptr,
                 QStringLiteral("You MUST select the Carma2.exe file - exiting!")},
        ExitCase{"PathShorterThanTen", false, "/g/c2.exe",
                 QStringLiteral("%1 is not a valid Carmageddon 2 file - exiting!")},
        ExitCase{"NoUnpackedList", false, nullptr, kDeTwat}),
    [](const auto& info) { return std::string(info.param.label); });

// A game installed in a Wine prefix of the player's home stands on the
// dialog's sidebar, and the dialog opens in its folder.
TEST_F(Startup, TheOneGameFoundIsWhereTheDialogOpens) {
  const QString folder =
      IsolatedHome() + QStringLiteral("/.wine/drive_c/GOG Games/Carmageddon 2");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The file stays empty: its name and place are enough for the game to be found, and the capitals
  // show that its spelling need not be carma2.exe.
  QFile exe(folder + QStringLiteral("/CARMA2.EXE"));
  ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
  exe.close();
  bool started = true;
  auto view = start(QString(), &started);  // cancelled
  // Removed before the checks below, since a failing ASSERT leaves the test at once and would keep
  // the fake game in the home.
  QDir(IsolatedHome() + QStringLiteral("/.wine")).removeRecursively();
  EXPECT_FALSE(started);
  ASSERT_EQ(tests::Requests().size(), 1u);
  // The same folder must turn up twice: as the place the dialog opens in, instead of C:\, and as
  // the single entry of its sidebar.
  EXPECT_EQ(tests::Requests()[0].initialDir, folder);
  EXPECT_EQ(tests::Requests()[0].places, QStringList({folder}));
}

// The program file named on the command line is the answer to the first
// dialog, which is not shown; a name that was no file is a cancel.
TEST_F(Startup, AProgramFileGivenBeforeStartUpAnswersTheFirstDialog) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  app::MainView view;
  // Must come before Form_Load, which uses the preset path in place of the dialog's answer.
  view.PresetProgramFile(game.exe());
  EXPECT_TRUE(view.Form_Load());
  EXPECT_TRUE(tests::Requests().empty()) << "no dialog";
  EXPECT_EQ(Probe(view).InstalledCount(), 2);

  app::MainView cancelled;
  // An empty path still counts as a given answer. Form_Load takes the cancel exit without showing
  // the dialog, which differs from a view that was given no preset.
  cancelled.PresetProgramFile(QString());
  EXPECT_FALSE(cancelled.Form_Load());
  EXPECT_TRUE(tests::Requests().empty());
  // The count covers both views, so it also shows that the first one started without a message.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, "You MUST select the Carma2.exe file - exiting!");
}

// Two names that differ only in letter case: start-up says so once, naming
// both and the one it uses (the exact spelling, as Wine opens it), and goes
// on with that one.
TEST_F(Startup, CaseTwinsAreToldOfOnceAndTheExactSpellingIsUsed) {
  GameFolder game;
  // The two spellings get lists of different length, five cars and two, so the count at the end
  // tells which file was loaded. This needs a file system that tells letter case apart; otherwise
  // the second write would replace the first.
  game.writeOpponents(MakeCars("Five", 5));
  game.dir().write(QStringLiteral("data/OPPONENT.TXT"), ListFileBytes(MakeCars("Two", 2)));
  bool started = false;
  auto view = start(game.exe(), &started);
  ASSERT_TRUE(started);
  ASSERT_EQ(messages().size(), 1u);
  const QString text = messages()[0].text;
  const QString exact = game.dir().path(QStringLiteral("data/opponent.txt"));
  const QString other = game.dir().path(QStringLiteral("data/OPPONENT.TXT"));
  EXPECT_TRUE(text.contains(exact)) << text.toStdString();
  EXPECT_TRUE(text.contains(other)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("VELK uses ") + exact)) << text.toStdString();
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_EQ(Probe(*view).InstalledCount(), 5);
}

TEST_F(Startup, RenameAnsweredYesMovesTheArchiveAndIsNotAskedAgain) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  // The length is given because the bytes hold a zero, at which a plain C string would end. The 21
  // bytes are the 20 written characters and the literal's closing zero, and all must arrive in
  // data.old.
  const std::string archive("TWT\0\x01\x02 archive bytes", 21);
  game.dir().write(QStringLiteral("DATA.TWT"), archive);

  // Queued before start(), because the question comes up while start() is running and is answered
  // from the script.
  ScriptAnswer(Answer::Yes);
  bool started = false;
  auto view = start(game.exe(), &started);
  ASSERT_TRUE(started);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].text, kRenameQuestion);
  EXPECT_EQ(messages()[0].title, "Setting up");
  EXPECT_EQ(messages()[0].style, 276);
  EXPECT_EQ(game.dir().read(QStringLiteral("data.old")), archive);
  EXPECT_FALSE(host::Exists(game.dir().path(QStringLiteral("data.twt"))));
  EXPECT_EQ(EndCount(), 0);

  tests::ClearMessages();
  // The second start uses the same folder with no answer scripted. With the archive already moved
  // there is nothing to ask, and the count of unanswered questions would show a question that came
  // up anyway.
  auto again = start(game.exe(), &started);
  EXPECT_TRUE(started);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(tests::UnansweredQuestions(), 0);
}

TEST_F(Startup, RenameAnsweredNoChangesNothingAndIsAskedAgain) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  // An empty own list is written beforehand because start-up creates a missing one, and that new
  // file would make the snapshots differ.
  game.writeAvailable({});
  game.dir().write(QStringLiteral("data.twt"), "archive");
  const auto before = game.snapshot();

  // The second round shows that No is not remembered: the folder is unchanged, so the same
  // question returns and needs its own scripted answer. Declining does not stop start-up, and both
  // cars load each time.
  for (int run = 0; run < 2; ++run) {
    tests::ClearMessages();
    ScriptAnswer(Answer::No);
    bool started = false;
    auto view = start(game.exe(), &started);
    EXPECT_TRUE(started);
    ASSERT_EQ(messages().size(), 1u) << "run " << run;
    EXPECT_EQ(messages()[0].text, kRenameQuestion);
    EXPECT_EQ(game.snapshot(), before);
    EXPECT_EQ(Entries(*Probe(*view).List(app::Side::Installed)).size(), 2);
  }
}

TEST_F(Startup, MissingAvailableListIsCreatedEmpty) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 3));
  bool started = false;
  auto view = start(game.exe(), &started);
  ASSERT_TRUE(started);
  EXPECT_TRUE(messages().empty());
  ASSERT_TRUE(game.dir().exists(QStringLiteral("data/available.txt")));
  // The new file has no bytes at all, not even a line with a count of zero.
  EXPECT_EQ(game.dir().read(QStringLiteral("data/available.txt")), "");
  EXPECT_TRUE(Entries(*Probe(*view).List(app::Side::Available)).isEmpty());
  EXPECT_EQ(Child<QLabel>(*view, "CarsAvailNo")->text(), "0");
  EXPECT_EQ(Child<QLabel>(*view, "CarsInstNo")->text(), "3");
}

TEST_F(Startup, FillsBothListsInFileOrderWithNothingSelected) {
  GameFolder game;
  // The two lists differ in length and in car names, so lists or counters that were swapped would
  // fail the checks below.
  const auto installed = MakeCars("Installed", 20);
  const auto available = MakeCars("Spare", 3);
  game.writeOpponents(installed);
  game.writeAvailable(available);

  bool started = false;
  auto view = start(game.exe(), &started);
  ASSERT_TRUE(started);
  EXPECT_TRUE(messages().empty());

  QStringList wantInstalled, wantAvailable;
  for (const auto& car : installed) wantInstalled << QString::fromStdString(car.CarName);
  for (const auto& car : available) wantAvailable << QString::fromStdString(car.CarName);
  EXPECT_EQ(Entries(*Probe(*view).List(app::Side::Installed)), wantInstalled);
  EXPECT_EQ(Entries(*Probe(*view).List(app::Side::Available)), wantAvailable);
  EXPECT_EQ(Probe(*view).InstalledCount(), 20);
  EXPECT_EQ(Probe(*view).AvailableCount(), 3);
  EXPECT_EQ(Child<QLabel>(*view, "CarsInstNo")->text(), "20");
  EXPECT_EQ(Child<QLabel>(*view, "CarsAvailNo")->text(), "3");
  EXPECT_EQ(Probe(*view).Status(), "Cars loaded and parsed");
  EXPECT_EQ(Probe(*view).SelectedInstalled(), -1);
  EXPECT_EQ(Probe(*view).SelectedAvailable(), -1);
  // Seven empty strings: with no car selected, every detail field is blank.
  EXPECT_EQ(DetailTexts(*view), QStringList(7, QString()));
  EXPECT_EQ(Probe(*view).GameDir(), game.dir().root());
}

TEST_F(Startup, AnyTenCharacterNameGivesItsDirectoryAndCaseDoesNotMatter) {
  GameFolder game;
  game.spellDataInCapitals();
  game.dir().write(QStringLiteral("DATA/OPPONENT.TXT"), ListFileBytes(MakeCars("Car", 4)));
  // "launch.exe" has ten characters, just like "carma2.exe". The directory is the path without its
  // last ten characters, so the name itself does not matter, only its length.
  game.dir().write(QStringLiteral("launch.exe"), "");
  bool started = false;
  auto view = start(game.dir().path(QStringLiteral("launch.exe")), &started);
  ASSERT_TRUE(started);
  EXPECT_EQ(Probe(*view).GameDir(), game.dir().root());
  EXPECT_EQ(Probe(*view).InstalledCount(), 4);
  // The list file is found under the name on disk; no second one is made.
  EXPECT_EQ(game.dir().list(QStringLiteral("DATA")),
            QStringList({"OPPONENT.TXT", "available.txt", "cars"}));
}

TEST_F(Startup, AvailableRecordsWithoutDriverAreDropped) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 1));
  auto spare = MakeCars("Spare", 2);
  // The records stay complete apart from the driver's name, so that empty field is what gets both
  // of them dropped and leaves the count at 0.
  for (auto& car : spare) car.DriverName.clear();
  game.writeAvailable(spare);
  auto view = start(game.exe());
  EXPECT_EQ(Probe(*view).AvailableCount(), 0);
  EXPECT_EQ(Child<QLabel>(*view, "CarsAvailNo")->text(), "0");
}

// ---- files that cannot be loaded ---------------------------------------------

TEST_F(Startup, UnreadableGameListEndsBeforeAnythingIsWritten) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  // The folder has no available.txt yet. An unchanged snapshot therefore shows that the game's
  // list is read before the own list is created.
  const auto before = game.snapshot();
  tests::InjectFault(tests::FileOp::Open, QStringLiteral("opponent.txt"),
                             QStringLiteral("Permission denied"));
  bool started = true;
  auto view = start(game.exe(), &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(EndCount(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_EQ(messages()[0].title, "VELK");
  EXPECT_TRUE(messages()[0].text.contains(game.dir().path(QStringLiteral("data/opponent.txt"))))
      << messages()[0].text.toStdString();
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("Permission denied")));
  EXPECT_EQ(game.snapshot(), before) << "available.txt must not be created";
}

TEST_F(Startup, AvailableListThatCannotBeCreatedEnds) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  tests::InjectFault(tests::FileOp::Open, QStringLiteral("available.txt"),
                             QStringLiteral("Read-only file system"));
  bool started = true;
  auto view = start(game.exe(), &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(EndCount(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("available.txt")));
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("Read-only file system")));
  EXPECT_FALSE(game.dir().exists(QStringLiteral("data/available.txt")));
  // The game's list could be read here, yet its cars are not shown: a start-up that fails leaves
  // the window's list empty.
  EXPECT_TRUE(Entries(*Probe(*view).List(app::Side::Installed)).isEmpty());
}

TEST_F(Startup, ArchiveThatCannotBeCopiedEndsWithTheArchiveInPlace) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 2));
  game.dir().write(QStringLiteral("data.twt"), "archive");
  // The fault hits the copy to data.old, the step that must succeed before data.twt may go. The
  // archive therefore survives a full disk.
  tests::InjectFault(tests::FileOp::Copy, QStringLiteral("data.old"),
                             QStringLiteral("No space left on device"));
  ScriptAnswer(Answer::Yes);
  bool started = true;
  auto view = start(game.exe(), &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(EndCount(), 1);
  // The first message is the rename question, answered Yes; the second reports the failed copy.
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_TRUE(messages()[1].text.contains(QStringLiteral("No space left on device")));
  EXPECT_EQ(game.dir().read(QStringLiteral("data.twt")), "archive");
  // The archive is dealt with before the own list is created, so a failure there leaves no new
  // file behind.
  EXPECT_FALSE(game.dir().exists(QStringLiteral("data/available.txt")));
}

TEST_F(Startup, ListWithMoreCarsThanSlotsEndsNamingTheFile) {
  GameFolder game;
  // One car more than the store holds. The message names the limit, 4097, while the file has 4098
  // cars.
  game.writeOpponents(MakeCars("Car", CarStore::kCapacity + 1));
  const auto before = game.snapshot();
  bool started = true;
  auto view = start(game.exe(), &started);
  EXPECT_FALSE(started);
  EXPECT_EQ(EndCount(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].text.contains(game.dir().path(QStringLiteral("data/opponent.txt"))));
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("4097")));
  EXPECT_EQ(game.snapshot(), before);
}

// A list file the readers refuse (a line over the cap, or a file far larger
// than any list) ends start-up naming it; it is never taken for an empty
// list, which a later Export would write over it.
TEST_F(Startup, ListsTheReadersRefuseEndStartUpNamingTheFile) {
  struct Case {
    const char* label;
    const char* file;
    bool huge;  // a sparse file over 64 MiB, else a line over 32767 bytes
    const char* says;
  };
  const Case cases[] = {
      {"long line in the game's list", "data/opponent.txt", false, "Line 4 of "},
      {"long line in the own list", "data/available.txt", false, "Line 4 of "},
      {"huge own list", "data/available.txt", true, "67108865 bytes long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameFolder game;
    game.writeOpponents(MakeCars("Car", 2));
    auto cars = MakeCars("Own", 2);
    cars[0].ShortDriverName = std::string(40000, 'x');  // the 4th line of the file
    const QString path = game.dir().path(QString::fromLatin1(c.file));
    if (c.huge) {
      // The file has to exist before it can be resized. Growing it to 64 * 1048576 + 1 = 67108865
      // bytes puts it one byte over 64 MiB, and that size is what the message must state.
      game.writeAvailable(MakeCars("Own", 1));
      ASSERT_TRUE(QFile::resize(path, (int64_t(64) << 20) + 1));
    } else {
      game.dir().write(QString::fromLatin1(c.file), ListFileBytes(cars));
    }
    const auto before = game.snapshot();
    bool started = true;
    // Messages from the previous case would otherwise be counted in this one, which expects
    // exactly one.
    tests::ClearMessages();
    auto view = start(game.exe(), &started);
    EXPECT_FALSE(started);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.contains(path)) << messages()[0].text.toStdString();
    EXPECT_TRUE(messages()[0].text.contains(QString::fromLatin1(c.says)))
        << messages()[0].text.toStdString();
    EXPECT_EQ(game.snapshot(), before) << "no list file is written";
  }
}

TEST_F(Startup, ListOfExactlyAllSlotsLoads) {
  // The other side of the limit tested above: 4097 cars fill the last slot and load without a
  // message.
  GameFolder game;
  game.writeOpponents(MakeCars("Car", CarStore::kCapacity));
  bool started = false;
  auto view = start(game.exe(), &started);
  EXPECT_TRUE(started);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Child<QLabel>(*view, "CarsInstNo")->text(), "4097");
}

TEST_F(Startup, LastCarCutShortIsReportedAndKept) {
  GameFolder game;
  game.writeOpponents(MakeCars("Car", 1));
  std::string spare = ListFileBytes(MakeCars("Spare", 1));
  // The record stops after the heading, the driver, the short name and the car's name. That is
  // enough for an entry in the list, so the car is kept and the player is told.
  spare += "// OPPONENT  1\r\nDriver Cut\r\nCut\r\nCut Short Car\r\n";
  game.dir().write(QStringLiteral("data/available.txt"), spare);

  bool started = false;
  auto view = start(game.exe(), &started);
  EXPECT_TRUE(started);
  EXPECT_EQ(EndCount(), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].style, 0);
  EXPECT_TRUE(messages()[0].text.contains(game.dir().path(QStringLiteral("data/available.txt"))));
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("cut short")));
  EXPECT_EQ(Entries(*Probe(*view).List(app::Side::Available)),
            QStringList({"Spare 0", "Cut Short Car"}));
}

// ---- the dialog's initial directory and patterns ----------------------------

TEST(InitialDirectory, DrivePathsLookInTheWinePrefixElseHome) {
  TempDir home;
  // root() ends in a slash, while the folders InitialDirectory returns do not, so the last
  // character is cut off.
  const QString h = home.root().chopped(1);
  struct Case {
    const char* label;
    const char* make;  // a directory made under home first, if set
    QString dir;
    QString expected;
  } cases[] = {
      {"no prefix", nullptr, QStringLiteral("C:\\"), h},
      {"prefix", ".wine/drive_c", QStringLiteral("C:\\"), h + "/.wine/drive_c"},
      {"folder, other case", ".wine/drive_c/Games/CARMA2", QStringLiteral("C:\\games\\carma2\\"),
       h + "/.wine/drive_c/Games/CARMA2"},
      {"missing folder", ".wine/drive_c", QStringLiteral("C:\\Nowhere"), h},
      {"native folder", "mine", h + "/mine/", h + "/mine"},
  };
  // The cases share one home and the folders made for them stay, so their order matters: "no
  // prefix" has to run first, before a later case creates .wine/drive_c.
  for (const Case& c : cases) {
    if (c.make) QDir().mkpath(home.path(QString::fromLatin1(c.make)));
    EXPECT_EQ(host::InitialDirectory(c.dir, h), c.expected) << c.label;
  }
}

TEST(FileDialogFilter, PairsBecomeNameFiltersThatIgnoreCase) {
  // Each letter becomes a pair of both cases, c turning into [cC], while digits, dots and stars
  // are kept.
  EXPECT_EQ(host::NameFilters(QStringLiteral("Carmageddon2 program|carma2.exe")),
            QStringList({"Carmageddon2 program ([cC][aA][rR][mM][aA]2.[eE][xX][eE])"}));
  // Patterns separated by semicolons are joined with spaces. The label keeps its own trailing
  // space, which is why two spaces stand before the bracket.
  EXPECT_EQ(host::NameFilters(QStringLiteral("Available Data Files |data.twt;opponent.txt")),
            QStringList({"Available Data Files  ([dD][aA][tT][aA].[tT][wW][tT] "
                         "[oO][pP][pP][oO][nN][eE][nN][tT].[tT][xX][tT])"}));
  EXPECT_EQ(host::NameFilters(QStringLiteral("A|*.C2C|B|*.txt")),
            QStringList({"A (*.[cC]2[cC])", "B (*.[tT][xX][tT])"}));

  // The patterns find the player's files whatever their case, even where
  // matching itself is case-sensitive.
  TempDir dir;
  // Two spellings of the program file must both be found. The .bak name must not be, because a
  // pattern has to match the whole name. Both spellings can exist together only where file names
  // are case-sensitive.
  for (const char* name : {"CARMA2.EXE", "Carma2.exe", "carma2.exe.bak", "opponent.TXT"}) {
    dir.write(QString::fromLatin1(name), "");
  }
  // QDir::CaseSensitive turns off Qt's own case-free matching, so the letter pairs in the patterns
  // do all the work. Sorting by name makes the result comparable with a fixed list.
  const QStringList found =
      QDir(dir.root())
          .entryList({host::CaseFreePattern(QStringLiteral("carma2.exe")),
                      host::CaseFreePattern(QStringLiteral("OPPONENT.txt"))},
                     QDir::Files | QDir::CaseSensitive, QDir::Name);
  EXPECT_EQ(found, QStringList({"CARMA2.EXE", "Carma2.exe", "opponent.TXT"}));
}

}  // namespace
}  // namespace velk::tests
