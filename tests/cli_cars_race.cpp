// velk-cli and whether the game can race the cars of its list: check names
// what a race would miss by its path and the archive that hides the list,
// --verbose the pictures found, show a car's place, races, files and
// pictures, and --strict refuses a car the game could not race.
#include "game/Pack.h"
#include "tests/cli_support.h"
#include "tests/support_gamedir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Fields(const std::string& name, const std::string& fileName,
                   const std::string& shortName = "Drv") {
  return "Driver\r\n" + shortName + "\r\n" + name + "\r\n3\r\n2\r\nall\r\n" + fileName +
         "\r\n8\r\n9\r\n10\r\n11\r\n";
}

// Ironclad (IRONCLAD.TXT) and Rust Bucket (RUSTBUCK.TXT) installed, Hot Tin
// (HOTTIN.TXT) available.
struct RaceGame : CliGame {
  // The order of the two installed cars sets their places, counted from 0: Ironclad is 0 and Rust
  // Bucket 1. The race lists and the expected reports rely on it.
  RaceGame()
      : CliGame(WrittenList({Fields("Ironclad", "IRONCLAD.TXT", "DITA."),
                             Fields("Rust Bucket", "RUSTBUCK.TXT")}),
                &kAvailable) {
    // None of the invented cars' folders CliGame makes: the test gives
    // these cars theirs, where it wants them.
    QDir(dir.path(QStringLiteral("data/cars"))).removeRecursively();
  }
  // Static because its address goes to the base class's constructor, which runs before any
  // ordinary member of this struct exists.
  static inline const std::string kAvailable = WrittenList({Fields("Hot Tin", "HOTTIN.TXT")});
  // Ends with a slash, so the tests append "data/..." or "DATA.TWT" to it directly.
  std::string root() const { return dir.root().toStdString(); }
};

struct CheckCase {
  const char* label;
  // One entry a line: "car" makes a folder of files and "carpack" a pack. After a semicolon,
  // "-NAME" leaves a file out and "NAME=text" gives it other contents.
  const char* game;  // tests/support_gamedir.h
  // 1 as soon as there is an error; warnings alone leave it 0, as the case without a material
  // shows.
  int status;
  std::vector<std::string> lines;  // each a whole line of the report, "@" the game directory
};

// Builds each case's folders, runs check and compares the whole report. Hot Tin never has a folder
// or a pack in these cases and yet is not reported, because only the cars of "Cars Installed" can
// be raced.
TEST(CliCarsRace, CheckNamesWhatStopsARaceByItsPathInAFreshGame) {
  const CheckCase cases[] = {
      {"folders and packs in data/cars", "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT",
       0, {"0 errors, 0 warnings"}},
      {"folders and packs in data/CARS", "carpack data/CARS/IRONCLAD.TXT\ncar data/CARS/RUSTBUCK.TXT",
       0, {"0 errors, 0 warnings"}},
      {"a car whose folder is missing", "car data/cars/IRONCLAD.TXT", 1,
       {"@data/cars/RUSTBUCK/: error: car \"Rust Bucket\": neither its folder data/cars/RUSTBUCK/ "
        "nor its pack data/cars/RUSTBUCK.TWT is there: a race with the car stops the game",
        "1 error, 0 warnings"}},
      {"a pack that lacks the actor",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT; -RUSTBUCK.ACT", 1,
       {"@data/cars/RUSTBUCK/RUSTBUCK.ACT: error: car \"Rust Bucket\": its actor RUSTBUCK.ACT is "
        "not in data/cars/RUSTBUCK.TWT: a race with the car stops the game",
        "1 error, 0 warnings"}},
      {"a name line that differs",
       "car data/cars/IRONCLAD.TXT; IRONCLAD.TXT=VERSION 1\\r\\nBOY\\r\\nIRONCLAD\\r\\n\n"
       "carpack data/cars/RUSTBUCK.TXT",
       1,
       {"@data/cars/IRONCLAD/IRONCLAD.TXT: error: car \"Ironclad\": its car file "
        "data/cars/IRONCLAD/IRONCLAD.TXT names the car \"IRONCLAD\" where the game expects its "
        "FileName IRONCLAD.TXT: a race with the car stops the game (\"File IRONCLAD.TXT is "
        "corrupted\")",
        "1 error, 0 warnings"}},
      {"DATA.TWT holding OPPONENT.TXT",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT\npack DATA.TWT; OPPONENT.TXT", 1,
       {"@DATA.TWT: error: the game reads DATA.TWT's copy of OPPONENT.TXT and ignores "
        "data/opponent.txt, so it races none of the cars of \"Cars Installed\": move DATA.TWT "
        "aside (rename it to DATA.OLD; VELK offers to when it starts)",
        "1 error, 0 warnings"}},
      {"a car without a material", "car data/cars/IRONCLAD.TXT; -IRONCLAD.MAT\ncar data/cars/RUSTBUCK.TXT",
       0,
       {"@data/cars/IRONCLAD/: warning: car \"Ironclad\": no material (a .MAT file) is in "
        "data/cars/IRONCLAD/: the game draws the car without its surfaces",
        "0 errors, 1 warning"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new game for each case, so that no folder or pack of an earlier one can satisfy or disturb
    // the next.
    RaceGame game;
    BuildGameDir(game.dir.root(), c.game);
    // Taken after the case's files are built, so a difference can only come from check.
    const Snapshot before = game.dir.files();
    const CliRun run = game.Run({QStringLiteral("check")});
    EXPECT_EQ(run.status, c.status) << run.out;
    std::vector<std::string> want;
    for (const std::string& line : c.lines) {
      std::string expected;
      // Writes the game directory in place of each "@": "@DATA.TWT" becomes the root followed by
      // DATA.TWT. The directory is known only at run time, as it is a temporary one.
      for (char ch : line) expected += ch == '@' ? game.root() : std::string(1, ch);
      want.push_back(expected);
    }
    // Compares all lines in order, so a finding too many fails the case just as a missing one
    // does.
    EXPECT_EQ(SplitLines(run.out), want);
    EXPECT_EQ(game.dir.files(), before) << "check writes nothing";
  }
}

TEST(CliCarsRace, CheckJsonGivesEachFindingItsLevelAndFile) {
  RaceGame game;
  // Gives one finding of each level: Ironclad lacks its material, a warning, and Rust Bucket has
  // no files at all, an error.
  BuildGameDir(game.dir.root(), "car data/cars/IRONCLAD.TXT; -IRONCLAD.MAT");
  const CliRun run = game.Run({QStringLiteral("--json"), QStringLiteral("check")});
  EXPECT_EQ(run.status, 1);
  const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const QJsonArray findings = doc.value(QStringLiteral("findings")).toArray();
  ASSERT_EQ(findings.size(), 2);
  // The warning comes before the error: findings follow the cars' order in the list, not their
  // weight.
  EXPECT_EQ(findings[0][QStringLiteral("level")].toString(), QStringLiteral("warning"));
  EXPECT_EQ(findings[0][QStringLiteral("file")].toString(),
            game.dir.path(QStringLiteral("data/cars/IRONCLAD/")));
  EXPECT_EQ(findings[1][QStringLiteral("level")].toString(), QStringLiteral("error"));
  EXPECT_EQ(findings[1][QStringLiteral("file")].toString(),
            game.dir.path(QStringLiteral("data/cars/RUSTBUCK/")));
  // The finding is about a folder, so it has no line. toInt gives 0 for a missing key too, so this
  // holds whether the key is 0 or left out.
  EXPECT_EQ(findings[1][QStringLiteral("line")].toInt(), 0);
  EXPECT_EQ(doc.value(QStringLiteral("errors")).toInt(), 1);
  EXPECT_EQ(doc.value(QStringLiteral("warnings")).toInt(), 1);
  // The pictures are given only with --verbose, in JSON as in text.
  EXPECT_FALSE(doc.contains(QStringLiteral("pictures")));
}

TEST(CliCarsRace, CheckVerboseListsThePicturesTheGameFindsPerCar) {
  RaceGame game;
  // Ironclad's pictures are split between a folder and a pack of the same name, and both must be
  // searched. ironcladf.tif is in lower case to show that names match without case; the report
  // gives it in upper case.
  BuildGameDir(game.dir.root(), R"(
    car data/cars/IRONCLAD.TXT
    car data/cars/RUSTBUCK.TXT
    dir data/intrface/carimage/IRONCLADCI; IRONCLADA.TIF; IRONCLADB.TIF
    pack data/intrface/carimage/IRONCLADCI.TWT; ironcladf.tif; DITA64.TIF
  )");
  const CliRun run = game.Run({QStringLiteral("check"), QStringLiteral("--verbose")});
  EXPECT_EQ(run.status, 0) << run.out;
  // Each car has seven pictures, A to F and the driver's face. Missing ones are only listed: Rust
  // Bucket has none, and the count still says 0 warnings.
  EXPECT_EQ(SplitLines(run.out),
            (std::vector<std::string>{
                "pictures of car 0, \"Ironclad\": found IRONCLADA.TIF, IRONCLADB.TIF, IRONCLADF.TIF, "
                "DITA64.TIF (face); missing IRONCLADC.TIF, IRONCLADD.TIF, IRONCLADE.TIF",
                "pictures of car 1, \"Rust Bucket\": found none; missing RUSTBUCKA.TIF, "
                "RUSTBUCKB.TIF, RUSTBUCKC.TIF, RUSTBUCKD.TIF, RUSTBUCKE.TIF, RUSTBUCKF.TIF, "
                "Drv64.TIF (face)",
                "0 errors, 0 warnings"}));

  const CliRun json =
      game.Run({QStringLiteral("check"), QStringLiteral("--verbose"), QStringLiteral("--json")});
  const QJsonArray cars = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                              .object()
                              .value(QStringLiteral("pictures"))
                              .toArray();
  ASSERT_EQ(cars.size(), 2);
  const QJsonArray pictures = cars[0][QStringLiteral("pictures")].toArray();
  // Missing pictures keep their entry, so the indexes below are fixed: 0 to 5 for A to F and 6 for
  // the face.
  ASSERT_EQ(pictures.size(), 7);
  EXPECT_EQ(pictures[0][QStringLiteral("path")].toString(),
            QStringLiteral("data/intrface/carimage/IRONCLADCI/IRONCLADA.TIF"));
  // A picture from a pack has no path of its own on disk, so its name is given together with the
  // pack's path.
  EXPECT_EQ(pictures[5][QStringLiteral("path")].toString(),
            QStringLiteral("IRONCLADF.TIF in data/intrface/carimage/IRONCLADCI.TWT"));
  EXPECT_TRUE(pictures[6][QStringLiteral("face")].toBool());
  // IRONCLADC.TIF is in neither place. isNull is false for an absent key, so the path must be
  // written out as null.
  EXPECT_TRUE(pictures[2][QStringLiteral("path")].isNull());
}

// A race list whose one race names `place`, on line 13.
std::string RacesNaming(int place) {
  return "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n"
         "Quarry Quarrel\r\nQUARRY.TXT\r\nINTERFACE\r\n-1\r\n1\r\n" +
         std::to_string(place) +
         "\r\n2\r\n0\r\n0\r\n0\r\n0\r\n1,2,3\r\n3\r\n1,2,3\r\n1,2,3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n";
}

TEST(CliCarsRace, ShowPrintsACarsPlaceRacesFilesAndPictures) {
  RaceGame game;
  BuildGameDir(game.dir.root(), R"(
    carpack data/cars/RUSTBUCK.TXT; -RUSTBUCK.ACT
    dir data/intrface/carimage/RUSTBUCKCI; RUSTBUCKA.TIF
  )");
  // Place 1 is Rust Bucket, the second car of the list, so the race must show up under that car.
  game.dir.write(QStringLiteral("data/races.txt"), RacesNaming(1));
  const Snapshot before = game.dir.files();
  // Neither name is written as in the lists, and the two cars are in different lists: show
  // searches both, without regard to case.
  const CliRun run = game.Run({QStringLiteral("show"), QStringLiteral("rust bucket"),
                               QStringLiteral("HOT TIN")});
  EXPECT_EQ(run.status, 0) << run.err;
  // What a car lacks is part of the answer here, not a complaint, so it goes to the normal output
  // and the status stays 0 although neither car could race.
  EXPECT_EQ(run.err, "");
  const std::string out = run.out;
  EXPECT_THAT(out, HasSubstr("\"Rust Bucket\" in \"Cars Installed\"\n    DriverName: Driver\n"));
  EXPECT_THAT(out, HasSubstr("    FileName: RUSTBUCK.TXT\n"));
  EXPECT_THAT(out, HasSubstr("  place 1 of data/opponent.txt (counted from 0)\n"
                             "  races naming it: \"Quarry Quarrel\" (data/races.txt:13)\n"));
  // The actor was left out of the pack, so three files are found and the fourth appears among
  // those the game would miss.
  EXPECT_THAT(out, HasSubstr("  files the game finds:\n"
                             "    RUSTBUCK.TXT in data/cars/RUSTBUCK.TWT (car file)\n"
                             "    RUSTBUCK.DAT in data/cars/RUSTBUCK.TWT (model)\n"
                             "    RUSTBUCK.MAT in data/cars/RUSTBUCK.TWT (material)\n"
                             "  files the game would miss:\n"
                             "    error: its actor RUSTBUCK.ACT is not in data/cars/RUSTBUCK.TWT: a "
                             "race with the car stops the game\n"
                             "  pictures: found RUSTBUCKA.TIF; missing RUSTBUCKB.TIF"));
  // A car of Cars Available has no place, and this one no files.
  EXPECT_THAT(out, HasSubstr("\n\n\"Hot Tin\" in \"Cars Available\"\n"));
  // Hot Tin has neither a place nor files, so these lines show how show words the empty answers.
  EXPECT_THAT(out, HasSubstr("  no place: the game races only the cars of \"Cars Installed\"\n"
                             "  files the game finds: none\n"
                             "  files the game would miss:\n"
                             "    error: neither its folder data/cars/HOTTIN/ nor its pack "
                             "data/cars/HOTTIN.TWT is there"));
  EXPECT_EQ(game.dir.files(), before) << "show writes nothing";
}

TEST(CliCarsRace, ShowJsonHoldsTheSameAndANameOfNoCarShowsNothing) {
  RaceGame game;
  BuildGameDir(game.dir.root(), "car data/CARS/IRONCLAD.TXT");
  game.dir.write(QStringLiteral("data/races.txt"), RacesNaming(0));
  const CliRun run =
      game.Run({QStringLiteral("show"), QStringLiteral("--json"), QStringLiteral("Ironclad")});
  EXPECT_EQ(run.status, 0) << run.err;
  const QJsonArray cars = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
  ASSERT_EQ(cars.size(), 1);
  const QJsonObject car = cars[0].toObject();
  EXPECT_EQ(car[QStringLiteral("list")].toString(), QStringLiteral("installed"));
  // The default of -1 is needed because 0 is the expected place: without it a missing key would
  // read as 0 and pass.
  EXPECT_EQ(car[QStringLiteral("place")].toInt(-1), 0);
  EXPECT_EQ(car[QStringLiteral("fields")][QStringLiteral("FileName")].toString(),
            QStringLiteral("IRONCLAD.TXT"));
  const QJsonArray races = car[QStringLiteral("races")].toArray();
  ASSERT_EQ(races.size(), 1);
  EXPECT_EQ(races[0][QStringLiteral("race")].toString(), QStringLiteral("Quarry Quarrel"));
  EXPECT_EQ(races[0][QStringLiteral("line")].toInt(), 13);
  const QJsonObject files = car[QStringLiteral("files")].toObject();
  // The folder is given as it is spelled on disk, CARS in upper case, as the game was built with
  // it.
  EXPECT_EQ(files[QStringLiteral("folder")].toString(), QStringLiteral("data/CARS/IRONCLAD/"));
  // Must be an explicit null: an absent key is undefined in Qt's JSON, and isNull would be false.
  EXPECT_TRUE(files[QStringLiteral("pack")].isNull());
  // The four are the car file, the actor, the model and the material.
  EXPECT_EQ(files[QStringLiteral("found")].toArray().size(), 4);
  EXPECT_TRUE(files[QStringLiteral("missing")].toArray().isEmpty());
  // No picture exists in this game, yet the car counts as racable: pictures have no say in that.
  EXPECT_TRUE(files[QStringLiteral("racable")].toBool());
  EXPECT_EQ(car[QStringLiteral("pictures")].toArray().size(), 7);

  // Ironclad exists and Porcupine does not. One unknown name is enough for nothing to be shown, so
  // a caller never gets half an answer.
  const CliRun none = game.Run({QStringLiteral("show"), QStringLiteral("Ironclad"),
                                QStringLiteral("Porcupine")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_THAT(none.err, HasSubstr("no car \"Porcupine\" in either list; nothing shown"));
  EXPECT_EQ(game.Run({QStringLiteral("show")}).status, 2) << "show needs a NAME";
}

// Tries the same move twice on one game. The refused attempt must leave Hot Tin in "Cars
// Available", or the second would have no car to move.
TEST(CliCarsRace, StrictRefusesACarTheGameCouldNotRaceButNotAWarning) {
  RaceGame game;
  // Ironclad and Rust Bucket race; Hot Tin has no folder and no pack.
  GiveCarsTheirFiles(game.dir.root(), {"IRONCLAD.TXT", "RUSTBUCK.TXT"});
  const Snapshot before = game.dir.files();
  const QStringList moveIn = {QStringLiteral("move"), QStringLiteral("--to"),
                              QStringLiteral("installed"), QStringLiteral("Hot Tin")};
  CliRun run = game.Run(moveIn + QStringList{QStringLiteral("--strict")});
  EXPECT_EQ(run.status, 1);
  // The complaint is placed at data/opponent.txt, the list the move would have written, whereas
  // check names the missing folder itself.
  EXPECT_THAT(run.err, HasSubstr(game.root() + "data/opponent.txt: car \"Hot Tin\": neither its "
                                               "folder data/cars/HOTTIN/ nor its pack"));
  EXPECT_THAT(run.err, HasSubstr("--strict"));
  EXPECT_EQ(game.dir.files(), before) << "nothing written";

  // With its folder but no material, a warning: --strict goes ahead.
  BuildGameDir(game.dir.root(), "car data/cars/HOTTIN.TXT; -HOTTIN.MAT");
  // Hot Tin now has its folder and lacks only the material. The game would still race it, so
  // --strict lets the move through and the warning is merely told.
  run = game.Run(moveIn + QStringList{QStringLiteral("--strict")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("no material (a .MAT file)"));
  EXPECT_THAT(game.file("data/opponent.txt"), HasSubstr("Hot Tin"));
}

}  // namespace
}  // namespace velk::tests
