// velk-cli's commands run as a process on a temporary game: the files each
// writes are those the window's session writes for the same change (a twin
// of the game is changed in-process and written with WriteLists), each
// backup is the file it replaced, a dry run writes nothing, and a failure
// or a usage error changes nothing.
#include "tests/cli_support.h"

#include "files/GameLock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;

// Alpha Arrow stands at index 0 and Beta Éclair at index 1; the session cases below pass these
// indices to MoveCar and RemoveCar, so a change of order here breaks them. GameStyleList lays a
// list out as input, while a list that velk-cli has written is compared with WrittenList.
const std::string kInstalledAB = GameStyleList({kFieldsA, kFieldsB});
// One car only, so moving or deleting it leaves "Cars Available" empty, which two of the session
// cases depend on.
const std::string kAvailableC = GameStyleList({kFieldsC});

// A car file of car D, as a mod pack would ship it.
const std::string kCarFileD = "// OPPONENT \r\n" + kFieldsD;
// A game data file holding cars B (installed already) and D, the way an
// opponent.txt from another game has them.
const std::string kDataFileBD =
    "2\r\n// OPPONENT 0\r\n" + kFieldsB + " \r\n \r\n// OPPONENT 1\r\n" + kFieldsD + " \r\n \r\n";

// The strings are read as UTF-8, so "\xC3\xA9" arrives as one accented letter. Such literals are
// split before "clair" because a hex escape takes every hex digit after it and would swallow the
// "c".
QStringList Args(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* a : list) out << QString::fromUtf8(a);
  return out;
}

// ---- every command against what the session writes --------------------------------

struct SessionCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* label;
  // Each "@" is replaced by the directory with its closing slash, so what follows it is written
  // without one, as in "@mods/Delta.C2C".
  QStringList arguments;  // after --game; "@" stands for the game directory
  // The same change made through the session on the twin; returns the
  // lists that the change writes.
  std::function<ListSet(Game&, const QString& root)> change;
};

// GoogleTest finds this by the argument's type and prints the label in place of the raw bytes of
// the struct.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.label; }

// QString::replace works in place, so each argument is taken by value and the shared parameter of
// the test keeps its "@".
QStringList WithRoot(const QStringList& arguments, const QString& root) {
  QStringList out;
  for (QString a : arguments) out << a.replace(QLatin1Char('@'), root);
  return out;
}

// Each case makes one change twice, once by the velk-cli process on the game and once through a
// Game in this process on the twin, and the two directories must end up equal.
class CommandMatchesSession : public ::testing::TestWithParam<SessionCase> {};

// Equality of the directories alone would also hold if neither side had backed anything up, so the
// backups are then compared with the files as they were before the run.
TEST_P(CommandMatchesSession, FilesAreThoseTheSessionWritesAndBackupsHoldTheReplacedFiles) {
  const SessionCase& c = GetParam();
  CliGame game(kInstalledAB, &kAvailableC);
  // The mod files must be in place before the twin is made: the import cases read them from the
  // twin's own root, and the final comparison covers them too.
  game.dir.write(QStringLiteral("mods/Delta.C2C"), kCarFileD);
  game.dir.write(QStringLiteral("mods/other/opponent.txt"), kDataFileBD);
  SessionTwin twin(game);
  // Taken before the command runs, since the backups are later checked against these bytes.
  const Snapshot before = game.dir.files();

  const CliRun run = game.Run(WithRoot(c.arguments, game.dir.root()));
  ASSERT_EQ(run.status, 0) << run.err;
  // A change that succeeds must leave standard error empty, so no stray warning passes unseen.
  EXPECT_EQ(run.err, "");

  // The callback changes only the lists in memory and says which of them to write; an import of a
  // data file is the exception, as it also leaves a car file on disk.
  const ListSet written = c.change(twin.game, twin.dir.root());
  ASSERT_FALSE(twin.game.WriteLists(written).failure);
  const Snapshot after = game.dir.files();
  // Compares names and contents of the whole tree, so an extra file such as a leftover temporary
  // fails the test as much as a wrong list does.
  EXPECT_EQ(after, twin.dir.files());

  // Each list file that changed was backed up as it stood before.
  const std::pair<const char*, const char*> lists[] = {
      {"data/opponent.txt", "data/opponent.old"}, {"data/available.txt", "data/available.old"}};
  // Counts the lists that differ from before, so that the loop cannot pass by skipping both of
  // them.
  int replaced = 0;
  for (const auto& [list, backup] : lists) {
    const QString name = QString::fromLatin1(list);
    // A list file that is gone counts as changed: count is then 0, at is not called on the missing
    // name, and the backup is still demanded.
    if (after.count(name) && after.at(name) == before.at(name)) continue;
    ++replaced;
    EXPECT_EQ(game.file(backup), before.at(name)) << backup;
  }
  // Every case changes at least one list; zero here would mean that the command and the session
  // both did nothing.
  EXPECT_GT(replaced, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CommandMatchesSession,
    ::testing::Values(
        // The second car: the first stays first, and the command tells nothing.
        SessionCase{"MoveToAvailable", Args({"move", "--to", "available", "beta \xC3\xA9" "clair"}),
                    [](Game& g, const QString&) {
                      // Index 1 is Beta Éclair. Both lists are written, since the car leaves one
                      // and enters the other.
                      g.MoveCar(Side::Installed, 1);
                      return ListSet{true, true};
                    }},
        SessionCase{"MoveToInstalledByKey",
                    Args({"move", "--to", "installed", " gamma\t GRIN\tDER\t "}),
                    [](Game& g, const QString&) {
                      // The name given has other letter case, tabs within and around it and outer
                      // spaces, and must still find Gamma Grinder, the only car at index 0.
                      g.MoveCar(Side::Available, 0);
                      return ListSet{true, true};
                    }},
        SessionCase{"MoveTwoInTheOrderGiven",
                    Args({"move", "--to", "available", "BETA \xC3\x89" "CLAIR", "Alpha Arrow"}),
                    [](Game& g, const QString&) {
                      // The order of the names decides the order in the target list: Beta goes
                      // first, then Alpha, so "Cars Available" ends as Gamma, Beta, Alpha. Taking
                      // index 1 out first also leaves Alpha at index 0 for the second call.
                      g.MoveCar(Side::Installed, 1);
                      g.MoveCar(Side::Installed, 0);
                      return ListSet{true, true};
                    }},
        SessionCase{"DeleteInstalled", Args({"delete", "--from", "installed", "beta \xC3\xA9" "clair"}),
                    [](Game& g, const QString&) {
                      // The first flag of ListSet is the installed list and the second the
                      // available one; a delete touches one list, so the other file must stay as
                      // it was, with no backup made.
                      g.RemoveCar(Side::Installed, 1);
                      return ListSet{true, false};
                    }},
        SessionCase{"DeleteLastAvailableDeletesItsFile",
                    Args({"delete", "--from", "available", "gamma grinder"}),
                    [](Game& g, const QString&) {
                      // Takes out the only available car. The backup check still applies if the
                      // list file is gone afterwards, as a missing file counts as replaced.
                      g.RemoveCar(Side::Available, 0);
                      return ListSet{false, true};
                    }},
        SessionCase{"ImportCarFile", Args({"import", "@mods/Delta.C2C"}),
                    [](Game& g, const QString& root) {
                      // The root here is the twin's, so the session reads its own copy of the car
                      // file. Imported cars go to "Cars Available", hence only the second flag.
                      g.ImportCarFile(root + QStringLiteral("mods/Delta.C2C"));
                      return ListSet{false, true};
                    }},
        SessionCase{"ImportDataFileWritesCarFiles",
                    Args({"import", "@mods/other/opponent.txt"}),
                    [](Game& g, const QString& root) {
                      // The data file holds Beta, which is installed already, and Delta, so one
                      // car is added. The car file written for Delta is checked by the comparison
                      // of the two directories.
                      g.ImportDataFile(root + QStringLiteral("mods/other/opponent.txt"));
                      return ListSet{false, true};
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- list ---------------------------------------------------------------------------

TEST(CliList, JsonHoldsTheElevenFieldsDecodedInListOrder) {
  CliGame game(kInstalledAB, &kAvailableC);
  const CliRun both = game.Run(Args({"list", "--json"}));
  ASSERT_EQ(both.status, 0) << both.err;
  // Parsing the whole of standard output also proves that nothing but the document is printed
  // there.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(both.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << both.out;
  const QJsonArray installed = doc.object().value(QStringLiteral("installed")).toArray();
  const QJsonArray available = doc.object().value(QStringLiteral("available")).toArray();
  ASSERT_EQ(installed.size(), 2);
  ASSERT_EQ(available.size(), 1);

  const QJsonObject a = installed.at(0).toObject();
  // With this count and the eleven lookups below, an added member such as an index would fail the
  // test.
  EXPECT_EQ(a.size(), 11);
  // Spaces and tabs at the ends of the last four values must survive, so nothing may trim them.
  // Strength and cost are strings: toString gives an empty string for a JSON number, so a switch
  // to numbers would fail here.
  const std::pair<const char*, QString> fieldsA[] = {
      {"DriverName", QStringLiteral("Anna Axe")}, {"ShortDriverName", QStringLiteral("Axe")},
      {"CarName", kNameA},                        {"Strength", QStringLiteral("3")},
      {"CostToBuy", QStringLiteral("12000")},     {"NetAvailability", QStringLiteral("all")},
      {"FileName", QStringLiteral("alpha.txt")},  {"Line8", QStringLiteral("  l8 a")},
      {"Line9", QStringLiteral("\tl9a")},         {"Line10", QStringLiteral(" l10a")},
      {"Line11", QStringLiteral("l11a ")}};
  for (const auto& [field, value] : fieldsA) {
    EXPECT_EQ(a.value(QLatin1String(field)).toString(), value) << field;
  }
  // Beta's name holds an accented letter, so this also checks that the bytes of the list are
  // decoded and not passed through.
  EXPECT_EQ(installed.at(1).toObject().value(QStringLiteral("CarName")).toString(), kNameB);
  EXPECT_EQ(available.at(0).toObject().value(QStringLiteral("CarName")).toString(), kNameC);

  // With one list named the document is a bare array, not an object with one member, and its cars
  // have the same form as in the full listing.
  const CliRun one = game.Run(Args({"list", "available", "--json"}));
  ASSERT_EQ(one.status, 0) << one.err;
  const QJsonDocument oneDoc = QJsonDocument::fromJson(QByteArray::fromStdString(one.out));
  ASSERT_TRUE(oneDoc.isArray());
  EXPECT_EQ(oneDoc.array(), available);
}

TEST(CliList, PlainListShowsIndexAndFieldsAndCreatesNoAvailableFile) {
  CliGame game(kInstalledAB, nullptr);
  const CliRun run = game.Run(Args({"list"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The index counts from 0 within each list, the same counting as in the message about a name
  // that matches several cars.
  EXPECT_THAT(run.out, HasSubstr("\"Cars Installed\": 2 cars\n0: Alpha Arrow\n"
                                 "    DriverName: Anna Axe\n"));
  EXPECT_THAT(run.out, HasSubstr("1: Beta \xC3\xA9" "clair\n"));
  EXPECT_THAT(run.out, HasSubstr("\"Cars Available\": 0 cars\n"));
  // A missing list is shown as empty, and reading it must not bring the file into being.
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/available.txt")));
}

// ---- a missing available.txt ----------------------------------------------------

TEST(CliMissingAvailable, IsAnEmptyListWrittenOnlyWhenItChanges) {
  CliGame game(kInstalledAB, nullptr);
  // Changes only the installed list, so the available one, still empty, has no reason to be
  // written.
  const CliRun deleted = game.Run(Args({"delete", "--from", "installed", "beta \xC3\xA9" "clair"}));
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/available.txt")));
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsA}));

  // Works on the files the first command left, where Alpha is the last installed car.
  const CliRun moved = game.Run(Args({"move", "--to", "available", "alpha arrow"}));
  ASSERT_EQ(moved.status, 0) << moved.err;
  // An emptied installed list is still written, as a list of no cars.
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({}));
  // With no earlier file whose name could be kept, the new list is expected under its name in
  // capitals.
  EXPECT_EQ(game.file("data/AVAILABLE.TXT"), WrittenList({kFieldsA}));
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data/available.old"))) << "nothing to back up";
  // Only one backup is kept: it holds the list as the first command left it, with Alpha alone, and
  // no longer the two cars the game began with.
  EXPECT_EQ(game.file("data/opponent.old"), WrittenList({kFieldsA}));
}

// ---- import's duplicate test ---------------------------------------------------------

TEST(CliImport, CarFilesWhoseCarIsInAListOrCameEarlierAreSkipped) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), kCarFileD);
  // The first line of a car file is not examined, so "anything" is accepted there. The file name
  // differs from Delta.C2C, but the car inside has the same name, and that is what the duplicate
  // test goes by.
  game.dir.write(QStringLiteral("mods/delta again.c2c"), "anything\r\n" + kFieldsD);
  game.dir.write(QStringLiteral("mods/Alpha.C2C"), "// OPPONENT \r\n" + kFieldsA);
  const QString mods = game.dir.path(QStringLiteral("mods/"));
  // The order matters: Delta.C2C is added first, so the second file meets its car in "Cars
  // Available" within the same run.
  const QStringList files{mods + "Delta.C2C", mods + "delta again.c2c", mods + "Alpha.C2C"};

  const CliRun run = game.Run(QStringList{QStringLiteral("import")} + files);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("delta again.c2c: skipped \"Delta Dozer\": a car of that name is "
                                 "in \"Cars Available\" already"));
  EXPECT_THAT(run.out, HasSubstr("Alpha.C2C: skipped \"Alpha Arrow\": a car of that name is in "
                                 "\"Cars Installed\" already"));
  // Of three files one car is added, after the car that was there.
  EXPECT_EQ(game.file("data/available.txt"), WrittenList({kFieldsC, kFieldsD}));

  // The option turns the duplicate test off both against the lists and among the files given: the
  // list held Gamma and Delta, and now gains Delta, Delta and Alpha in the order of the files.
  const CliRun again =
      game.Run(QStringList{QStringLiteral("import"), QStringLiteral("--allow-duplicates")} + files);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(game.file("data/available.txt"),
            WrittenList({kFieldsC, kFieldsD, kFieldsD, kFieldsD, kFieldsA}));
  EXPECT_EQ(game.file("data/available.old"), WrittenList({kFieldsC, kFieldsD}));
}

// The duplicate test has to see cars added earlier in the same run, whichever kind of file they
// came from.
TEST(CliImport, CarsOfADataFileCountForTheCarFilesAfterIt) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/opponent.txt"), kDataFileBD);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), kCarFileD);
  const CliRun run = game.Run(Args({"import"}) << game.dir.path(QStringLiteral("mods/opponent.txt"))
                                               << game.dir.path(QStringLiteral("mods/Delta.C2C")));
  ASSERT_EQ(run.status, 0) << run.err;
  // Delta is the car added and Beta, which is installed, the one in a list already.
  EXPECT_THAT(run.out, HasSubstr("1 car added, 1 in a list already"));
  EXPECT_THAT(run.out, HasSubstr("Delta.C2C: skipped \"Delta Dozer\""));
  EXPECT_EQ(game.file("data/available.txt"), WrittenList({kFieldsC, kFieldsD}));
  // The file is named after the car, not after the file it came from, and its header line carries
  // no number although the data file has "// OPPONENT 1" there.
  EXPECT_EQ(game.file("data/Delta Dozer.C2C"), kCarFileD) << "the scan wrote its car file";
}

// ---- dry runs ------------------------------------------------------------------------

class CliDryRun : public ::testing::TestWithParam<std::vector<const char*>> {};

// Runs each changing command with --dry-run, which must still do the lookups and exit with 0, as
// the real command would.
TEST_P(CliDryRun, TellsWhatWouldChangeAndWritesNothing) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), kCarFileD);
  game.dir.write(QStringLiteral("mods/opponent.txt"), kDataFileBD);
  const Snapshot before = game.dir.files();
  QStringList arguments;
  for (const char* a : GetParam()) arguments << QString::fromUtf8(a).replace('@', game.dir.root());

  const CliRun run = game.Run(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("would "));
  EXPECT_THAT(run.out, HasSubstr("dry run: nothing written"));
  // No list, backup, car file or temporary may appear, not even one that holds the same bytes as
  // another.
  EXPECT_EQ(game.dir.files(), before);
}

// The option is given before and after the others, as its place must not matter. These cases have
// no labels, so GoogleTest numbers them from 0.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliDryRun,
    ::testing::Values(std::vector<const char*>{"move", "--dry-run", "--to", "available", "Alpha Arrow"},
                      std::vector<const char*>{"delete", "--from", "available", "--dry-run",
                                               "Gamma Grinder"},
                      std::vector<const char*>{"import", "--dry-run", "@mods/Delta.C2C",
                                               "@mods/opponent.txt"}));

TEST(CliDryRunImport, NamesTheCarFilesItWouldWrite) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/opponent.txt"), kDataFileBD);
  const CliRun run = game.Run(Args({"import", "--dry-run"})
                              << game.dir.path(QStringLiteral("mods/opponent.txt")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("would add \"Delta Dozer\"\n  would write its car file " +
                                 game.dir.path(QStringLiteral("data/Delta Dozer.C2C")).toStdString()));
  // Beta is counted as a duplicate just as in a real import, so the dry run has to apply the same
  // test.
  EXPECT_THAT(run.out, HasSubstr("1 car would be added, 1 in a list already"));

  // A car file of that name in any letter case is kept, as the import keeps it.
  game.dir.write(QStringLiteral("data/delta dozer.c2c"), "kept");
  // The file now at that name holds only "kept", which is no car file: the name alone decides. The
  // message gives the name as it is on disk, not the one the import would have made.
  const CliRun again = game.Run(Args({"import", "--dry-run"})
                                << game.dir.path(QStringLiteral("mods/opponent.txt")));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out,
              HasSubstr("would add \"Delta Dozer\"\n  its car file exists already and would be "
                        "left as it is: " +
                        game.dir.path(QStringLiteral("data/delta dozer.c2c")).toStdString()));
}

// ---- failures change nothing -----------------------------------------------------------

struct FailureCase {
  // Used as the test's name, under the same limits as the label of SessionCase.
  const char* label;
  std::vector<const char*> arguments;  // "@" stands for the game directory
  // 1 when the command was understood but could not be done, 2 when the command line itself is
  // wrong.
  int status;
  // Compared as a part only, so that usage text or a path around it may change without breaking
  // the case.
  const char* message;  // a part of standard error
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class CliFailure : public ::testing::TestWithParam<FailureCase> {};

// All cases share one game, which is set up so that each can fail in its own way: a name held
// twice, a car file cut short and a text file without cars.
TEST_P(CliFailure, ExitsWithItsStatusAndChangesNothing) {
  const FailureCase& c = GetParam();
  // Two cars of one key in "Cars Installed".
  const std::string installed = GameStyleList(
      {kFieldsA, kFieldsB,
       "Ann\r\nAn\r\n\tALPHA arrow \r\n1\r\n2\r\nall\r\na2.txt\r\n8\r\n9\r\n10\r\n11\r\n"});
  // The third car's name, "\tALPHA arrow ", equals Alpha Arrow but for case and outer blanks, so
  // that name matches the cars at 0 and 2.
  CliGame game(installed, &kAvailableC);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), kCarFileD);
  // Two lines where a car file needs twelve.
  game.dir.write(QStringLiteral("mods/Short.C2C"), "// OPPONENT \r\nonly\r\n");
  game.dir.write(QStringLiteral("mods/readme.txt"), "no cars here\r\n");
  const Snapshot before = game.dir.files();
  QStringList arguments;
  for (const char* a : c.arguments) arguments << QString::fromUtf8(a).replace('@', game.dir.root());

  const CliRun run = game.Run(arguments);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_THAT(run.err, HasSubstr(c.message));
  // Several cases fail only after a good argument, such as Beta before the unknown Zeta or
  // Delta.C2C before Short.C2C. Every argument must therefore be resolved before the first write,
  // or the good part would be left behind.
  EXPECT_EQ(game.dir.files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliFailure,
    ::testing::Values(
        FailureCase{"UnknownCar", {"move", "--to", "available", "beta \xC3\xA9" "clair", "Zeta"}, 1,
                    "no car \"Zeta\" in \"Cars Installed\"; nothing changed"},
        // A name given with control characters is shown with them written
        // out, never sent to the terminal as they are.
        FailureCase{"UnknownCarWithANewline", {"move", "--to", "available", "Ze\nta"}, 1,
                    "no car \"Ze\\nta\" in \"Cars Installed\"; nothing changed"},
        FailureCase{"UnknownCarWithAnEscape", {"delete", "--from", "available", "\x1b[2JZeta"}, 1,
                    "no car \"\\x1b[2JZeta\" in \"Cars Available\""},
        FailureCase{"UnknownCommandWithANewline", {"fro\nbnicate"}, 2,
                    "unknown command \"fro\\nbnicate\""},
        FailureCase{"CarInTheOtherList", {"delete", "--from", "installed", "gamma grinder"}, 1,
                    "no car \"gamma grinder\" in \"Cars Installed\" (it is in \"Cars Available\")"},
        FailureCase{"AmbiguousWithoutAll", {"delete", "--from", "installed", "alpha arrow"}, 1,
                    "\"alpha arrow\" matches 2 cars of \"Cars Installed\" (at 0, 2): give --all"},
        FailureCase{"NoWindows1252Form", {"move", "--to", "available", "Alpha \xE2\x86\x92"}, 1,
                    "has no Windows-1252 form"},
        FailureCase{"CarFileCutShortAfterAGoodOne",
                    {"import", "@mods/Delta.C2C", "@mods/Short.C2C"}, 1,
                    "Short.C2C: not a car file: it holds fewer than twelve lines"},
        FailureCase{"MissingCarFile", {"import", "@mods/Nothing.c2c"}, 1, "no such file"},
        FailureCase{"NotADataFile", {"import", "@mods/readme.txt"}, 1,
                    "readme.txt: not a valid file"},
        FailureCase{"UnknownCommand", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
        FailureCase{"UnknownOption", {"move", "--to", "available", "--fast", "x"}, 2,
                    "Unknown option 'fast'"},
        FailureCase{"MoveWithoutTo", {"move", "Alpha Arrow"}, 2, "move needs --to"},
        FailureCase{"NoSuchList", {"delete", "--from", "garage", "x"}, 2,
                    "--from takes installed or available, not \"garage\""},
        FailureCase{"ListOfNoList", {"list", "cars"}, 2, "there is no list \"cars\""},
        FailureCase{"ImportWithoutFiles", {"import"}, 2, "import needs at least one FILE"},
        FailureCase{"NoCommand", {}, 2, "no command given"}),
    [](const auto& info) { return std::string(info.param.label); });

// Fails in the middle of a write rather than before it, which has a status of its own, apart from
// 1 and 2.
TEST(CliWriteFailure, NamesTheFileAndTheReasonAndLeavesTheListsAsTheyWere) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/opponent.txt"), kDataFileBD);
  // A backup that cannot be replaced: a directory stands at its name.
  QDir().mkpath(game.dir.path(QStringLiteral("data/available.old")));

  const CliRun run = game.Run(Args({"import"}) << game.dir.path(QStringLiteral("mods/opponent.txt")));
  // The files were prepared and the write had begun to put them in place:
  // the next run goes on with it, and the status says so.
  EXPECT_EQ(run.status, 3);
  // The message must tell the user that the change is pending, not dropped, although both lists
  // still read as before.
  EXPECT_THAT(run.err, HasSubstr("will be completed by the next run"));
  EXPECT_THAT(run.err, HasSubstr(game.dir.path(QStringLiteral("data/available.old")).toStdString()));
  EXPECT_THAT(run.err, HasSubstr("directory"));
  // The backup is made before the list is replaced, so a backup that fails leaves the list itself
  // untouched.
  EXPECT_EQ(game.file("data/available.txt"), kAvailableC);
  EXPECT_EQ(game.file("data/opponent.txt"), kInstalledAB);
  // The import writes car files before the lists, and a later failure does not take them back.
  EXPECT_EQ(game.file("data/Delta Dozer.C2C"), kCarFileD) << "car files written stay";
}

TEST(CliRefusedList, ALineOverTheCapStopsEveryCommandBeforeAnythingIsWritten) {
  // Stands for the first two lines of a car, the second being 32768 bytes long, one more than the
  // cap. The rest of the car is taken from kFieldsB, from "Beta" on, so nothing but the length is
  // wrong with it.
  const std::string longLine = "Bo Bolt\r\n" + std::string(32768, 'x') + "\r\n";
  const std::string refused = GameStyleList({kFieldsA, longLine + kFieldsB.substr(kFieldsB.find("Beta"))});
  // The bad line is put in each list in turn. The delete from "Cars Installed" must fail even when
  // the bad line is in the available list, so both lists are read before any change.
  for (const bool inInstalled : {true, false}) {
    CliGame game(inInstalled ? refused : kInstalledAB, inInstalled ? &kAvailableC : &refused);
    const Snapshot before = game.dir.files();
    for (const QStringList& arguments :
         {Args({"list"}), Args({"move", "--to", "available", "Alpha Arrow"}),
          Args({"delete", "--from", "installed", "Alpha Arrow"})}) {
      const CliRun run = game.Run(arguments);
      // The loop runs six times in all, so the arguments are printed to tell which command failed.
      EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
      EXPECT_THAT(run.err, HasSubstr(":17: the line is longer than 32767 bytes; the list was not read"));
    }
    EXPECT_EQ(game.dir.files(), before);
  }
}

// The files are made by hand to stand for a run that was killed before it could put its temporary
// in place.
TEST(CliTemporaries, AChangingCommandRemovesStaleOnesOfOursAndNothingElse) {
  CliGame game(kInstalledAB, &kAvailableC);
  // No process has a number this high: the run that made it is gone.
  const QString stale = QStringLiteral("data/.velk-2147483647-1f.tmp");
  // Has the same shape but another prefix, so a pattern that is too wide would delete it.
  const QString foreign = QStringLiteral("data/.other-1-1f.tmp");
  game.dir.write(stale, "half a list");
  game.dir.write(foreign, "not ours");

  ASSERT_EQ(game.Run(Args({"list"})).status, 0);
  // A dry run of a changing command counts as reading, so it must leave the stale file alone too.
  ASSERT_EQ(game.Run(Args({"move", "--dry-run", "--to", "available", "Alpha Arrow"})).status, 0);
  EXPECT_TRUE(game.dir.exists(stale)) << "reading commands take no lock and remove nothing";

  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "Alpha Arrow"})).status, 0);
  EXPECT_FALSE(game.dir.exists(stale));
  EXPECT_TRUE(game.dir.exists(foreign));
}

// The two names differ only in case and each matches the cars at 0 and 2. That makes four matches
// for two cars, and each car must be moved once, in list order.
TEST(CliAll, TakesEveryCarANameMatchesOnce) {
  const std::string installed = GameStyleList(
      {kFieldsA, kFieldsB,
       "Ann\r\nAn\r\n\tALPHA arrow \r\n1\r\n2\r\nall\r\na2.txt\r\n8\r\n9\r\n10\r\n11\r\n"});
  CliGame game(installed, &kAvailableC);
  const CliRun run = game.Run(Args({"move", "--all", "--to", "available", "alpha arrow", "ALPHA ARROW"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // Removing by index has to allow for the shift: once the car at 0 is out, the one at 2 stands at
  // 1. A slip there would take Beta instead.
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsB}));
  EXPECT_EQ(game.file("data/available.txt"),
            WrittenList({kFieldsC, kFieldsA,
                         "Ann\r\nAn\r\n\tALPHA arrow \r\n1\r\n2\r\nall\r\na2.txt\r\n8\r\n9\r\n10\r\n11\r\n"}));
}

// The name arrives with two code points where the car's name has one accented letter, and both
// spellings must be taken as the same name.
TEST(CliNames, AnAccentSentApartFromItsLetterStillNamesTheCar) {
  CliGame game(kInstalledAB, &kAvailableC);
  // "e" and U+0301 COMBINING ACUTE ACCENT, as some terminals send "\u00E9".
  const CliRun run = game.Run(Args({"delete", "--from", "installed", "Beta e\xCC\x81" "clair"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsA}));
}

// ---- the game itself -------------------------------------------------------------------

TEST(CliGameLocation, AGameWithoutItsListGetsTheDataCheckText) {
  // Built by hand, as CliGame always comes with an installed list.
  TempDir dir;
  dir.write(QStringLiteral("CARMA2.EXE"), "MZ");
  dir.write(QStringLiteral("data.twt"), "archive");
  // The directory and the program file both name the game, and both must lead to the same message.
  for (const QString& game : {dir.root(), dir.path(QStringLiteral("CARMA2.EXE"))}) {
    const CliRun run = RunCli(QStringList{QStringLiteral("--game"), game, QStringLiteral("list")});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("For Carmageddon 2 to accept the new cars, you must first DeTwat "
                                   "the DATA.TWT file into your DATA directory - please see "
                                   "README.TXT"));
  }
  // Nothing may be created or renamed by the failed runs: there is still no data directory, and
  // the archive keeps its name.
  EXPECT_EQ(dir.list(), QStringList({QStringLiteral("CARMA2.EXE"), QStringLiteral("data.twt")}));
}

TEST(CliGameLocation, TheDirectoryOrItsProgramFileInAnyCase) {
  CliGame game(kInstalledAB, &kAvailableC);
  // On a file system that tells case apart, CARMA2.EXE in the loop below then names no file on
  // disk, so it works only if the name is looked up without regard to case.
  QFile::rename(game.game(), game.dir.path(QStringLiteral("Carma2.Exe")));
  // Also a spelling other than the one on disk, as the game would take it.
  for (const QString& path : {game.dir.root(), game.dir.path(QStringLiteral("Carma2.Exe")),
                              game.dir.path(QStringLiteral("CARMA2.EXE"))}) {
    const CliRun run = RunCli(QStringList{QStringLiteral("--game"), path, QStringLiteral("list")});
    EXPECT_EQ(run.status, 0) << path.toStdString() << run.err;
  }
  // The file exists and lies in the game directory, so the refusal can only come from its name.
  game.dir.write(QStringLiteral("readme.txt"), "");
  const CliRun other = RunCli(QStringList{QStringLiteral("--game"),
                                          game.dir.path(QStringLiteral("readme.txt")),
                                          QStringLiteral("list")});
  EXPECT_EQ(other.status, 1);
  EXPECT_THAT(other.err, HasSubstr("is neither a game directory nor its carma2.exe"));
}

// Plays two programs on one game: the session loads, velk-cli then changes the files, and the
// session exports from lists that are out of date.
TEST(CliBesideTheWindow, AListVelkCliChangedIsNotOverwrittenByTheWindowsExport) {
  CliGame game(kInstalledAB, &kAvailableC);
  // The window's session has loaded the game and is still open.
  Game window;
  ASSERT_TRUE(window.SetProgramFile(game.game()));
  ASSERT_FALSE(window.LoadInstalled().report.error);
  ASSERT_FALSE(window.LoadAvailable().report.error);

  ASSERT_EQ(game.Run(Args({"move", "--to", "available", "Alpha Arrow"})).status, 0);
  const Snapshot afterCli = game.dir.files();

  // The session still holds both installed cars in memory, so index 1 is Beta there although Alpha
  // has left the file. This gives it a change of its own to write.
  window.MoveCar(Side::Installed, 1);
  const ExportReport report = window.Export();
  // Must stop the test on failure, as the next line reads through report.failure.
  ASSERT_TRUE(report.failure);
  EXPECT_TRUE(report.failure->error.reason.contains(QStringLiteral("another program changed it")));
  // The refusal has to come before any write: not even a backup may be replaced, or the state
  // before velk-cli's change would be lost.
  EXPECT_EQ(game.dir.files(), afterCli);
}

TEST(CliCaseTwins, AreToldOnStandardErrorAndTheCommandGoesOn) {
  CliGame game(kInstalledAB, &kAvailableC);
  // Holds another car than opponent.txt, so the listing shows which of the two files was read. The
  // test needs a file system that tells letter case apart, else this write would replace the first
  // list.
  game.dir.write(QStringLiteral("data/OPPONENT.TXT"), WrittenList({kFieldsD}));
  const CliRun run = game.Run(Args({"list", "installed"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("differ only in letter case, which the game cannot tell apart; "
                                 "velk-cli uses " +
                                 game.dir.path(QStringLiteral("data/opponent.txt")).toStdString()));
  EXPECT_THAT(run.out, HasSubstr("0: Alpha Arrow\n"));
}

// The archive is only reported: the command still succeeds, and the file is neither removed nor
// renamed to data.old.
TEST(CliArchive, IsLeftWhereItIsWithAWarning) {
  CliGame game(kInstalledAB, &kAvailableC);
  // The name is in capitals on disk while the warning spells it in small letters, so it must be
  // found in any case.
  game.dir.write(QStringLiteral("DATA.TWT"), "archive bytes");
  const CliRun run = game.Run(Args({"move", "--to", "available", "Alpha Arrow"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("warning: data.twt is still in "));
  EXPECT_EQ(game.file("DATA.TWT"), "archive bytes");
  EXPECT_FALSE(game.dir.exists(QStringLiteral("data.old")));
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsB}));
}

TEST(CliLock, AnotherHolderMakesAChangingCommandFailAfterItsWait) {
  CliGame game(kInstalledAB, &kAvailableC);
  // Taken before the lock is, so the comparison further down also shows that holding the lock
  // leaves no new file in the game directory.
  const Snapshot before = game.dir.files();
  host::GameLock held;
  // Acquire gives back something false on success. The lock is held by the test's own process, so
  // velk-cli meets it as another program would.
  ASSERT_FALSE(held.Acquire(game.dir.root()));

  // The short wait keeps the test quick; the option stands before the command, where it is
  // accepted too.
  const CliRun blocked =
      game.Run(Args({"--lock-wait", "0.2", "move", "--to", "available", "Alpha Arrow"}));
  EXPECT_EQ(blocked.status, 1);
  EXPECT_THAT(blocked.err, HasSubstr("another program is changing this game's lists"));
  EXPECT_EQ(game.dir.files(), before);

  // Reading and dry runs do not wait for it.
  EXPECT_EQ(game.Run(Args({"list"})).status, 0);
  EXPECT_EQ(game.Run(Args({"move", "--dry-run", "--to", "available", "Alpha Arrow"})).status, 0);

  // The same move now succeeds, which shows that the lock and nothing else made it fail.
  held.Release();
  EXPECT_EQ(game.Run(Args({"move", "--to", "available", "Alpha Arrow"})).status, 0);
}

// ---- help ----------------------------------------------------------------------------

TEST(CliHelp, ForTheProgramAndEachCommand) {
  // Covers help as a command and as an option, before and after the command it is about, in its
  // long and short form.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{"--help"}, "Usage: velk-cli [--game PATH] COMMAND"},
      {{"help"}, "Usage: velk-cli [--game PATH] COMMAND"},
      {{"help", "move"}, "Usage: velk-cli [--game PATH] move --to installed|available"},
      {{"move", "--help"}, "Usage: velk-cli [--game PATH] move --to installed|available"},
      {{"--help", "delete"}, "Usage: velk-cli [--game PATH] delete --from"},
      {{"import", "-h"}, "Usage: velk-cli [--game PATH] import"},
      {{"help", "check"}, "FILE:LINE"},
      {{"list", "--help"}, "--json"},
  };
  for (const auto& [arguments, text] : cases) {
    QStringList list;
    for (const char* a : arguments) list << QString::fromLatin1(a);
    // Run without --game, since help must be available where there is no game at all, and asking
    // for it is a success, not a usage error.
    const CliRun run = RunCli(list);
    EXPECT_EQ(run.status, 0) << list.join(' ').toStdString();
    EXPECT_THAT(run.out, HasSubstr(text)) << list.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace velk::tests
