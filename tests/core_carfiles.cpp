// Where the game finds a car's files: game folders built from a short
// description against what the game would miss, the car file's name line
// read as the game reads lines, the pictures, and an index that reads
// again only what changed.
#include "game/CarFiles.h"
#include "game/Pack.h"
#include "tests/support_core.h"
#include "tests/support_gamedir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace velk {
namespace {

using Kind = CarFileProblemKind;
using tests::TempDir;

// One problem a look must report. The path is relative to the game folder and spelled as on the
// disk where the folder or pack exists; it is empty for a FileName too short to name a place.
struct Expected {
  Kind kind;
  const char* path;
};

// One row of the table below: a game folder to build, a FileName to look up in it, and what must
// come out. The label goes into each failure message, because the rows share one test.
struct FolderCase {
  const char* what;
  const char* game;      // tests/support_gamedir.h
  const char* fileName;  // the car's FileName field
  // In the order the look reports them, since the comparison goes index by index. Empty means that
  // nothing at all may be reported, not even a warning.
  std::vector<Expected> problems;
};

// Keeps the order and drops paths and texts, for tests where only the sort of problem matters.
std::vector<Kind> Kinds(const CarFilesLook& look) {
  std::vector<Kind> out;
  for (const CarFileProblem& p : look.problems) out.push_back(p.kind);
  return out;
}

// Makes the text that failure messages end with. Kinds are printed as their enum numbers, and "
// none" keeps the message readable when the list is empty.
std::string Describe(const CarFilesLook& look) {
  std::string out;
  for (const CarFileProblem& p : look.problems)
    out += "\n  " + std::to_string(int(p.kind)) + " " + p.path.toStdString() + ": " + p.what.toStdString();
  return out.empty() ? " none" : out;
}

// Compares number, order, kind and path, but not the wording. A failed ASSERT in here returns from
// this helper only and not from the test that called it, so a caller that goes on to index into
// the problems needs a check of its own.
void ExpectProblems(const CarFilesLook& look, const std::vector<Expected>& expected, const char* what) {
  // The sizes must agree before the loop starts, because it indexes the look's problems by the
  // positions of the expected ones.
  ASSERT_EQ(look.problems.size(), expected.size()) << what << ", found:" << Describe(look);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(look.problems[i].kind, expected[i].kind) << what << ", problem " << i << Describe(look);
    EXPECT_EQ(look.problems[i].path, QString::fromUtf8(expected[i].path)) << what << ", problem " << i;
  }
}

// The table is built once, at the first call, and shared by reference. In the descriptions a real
// newline separates entries, while a doubled backslash leaves an escape such as \n inside the text
// for BuildGameDir to turn into a byte of a file's content. An entry "car" or "carpack" stands for
// a car with its full set of files, and "; -IRONCLAD.ACT" takes one of them away, so that a row
// differs from a raceable car in just the point it is about.
const std::vector<FolderCase>& FolderCases() {
  static const std::vector<FolderCase> cases = {
      // Cars the game races.
      {"a clean folder", "car data/cars/IRONCLAD.TXT", "IRONCLAD.TXT", {}},
      {"a clean pack", "carpack data/cars/IRONCLAD.TXT", "IRONCLAD.TXT", {}},
      {"a clean folder in data/CARS", "car DATA/CARS/IRONCLAD.TXT", "IRONCLAD.TXT", {}},
      {"a clean pack in data/CARS", "carpack Data/CARS/IRONCLAD.TXT", "IRONCLAD.TXT", {}},
      {"names in other letter cases",
       "dir data/cars/Ironclad; ironclad.txt=version 2\\nGirl\\nIronClad.Txt; ironclad.act; a.dat; b.mat",
       "IRONCLAD.TXT", {}},
      {"a pack in lower case", "carpack data/cars/ironclad.txt", "IRONCLAD.TXT", {}},
      {"the FileName field with blanks and a comment", "car data/cars/IRONCLAD.TXT",
       "  IRONCLAD.TXT\t// the car", {}},
      {"a file in the pack and the rest in the folder",
       "pack data/cars/IRONCLAD.TWT; IRONCLAD.TXT; IRONCLAD.DAT\n"
       "dir data/cars/IRONCLAD; IRONCLAD.ACT; IRONCLAD.MAT",
       "IRONCLAD.TXT", {}},
      {"a name of five characters", "car data/cars/A.TXT", "A.TXT", {}},
      // What stops a race.
      {"no folder and no pack", "car data/cars/OTHER.TXT", "IRONCLAD.TXT",
       {{Kind::NoFolderOrPack, "data/cars/IRONCLAD/"}}},
      {"no data folder at all", "file carma2.exe=x", "IRONCLAD.TXT",
       {{Kind::NoFolderOrPack, "data/cars/IRONCLAD/"}}},
      {"no folder in data/CARS", "dir DATA/CARS", "IRONCLAD.TXT",
       {{Kind::NoFolderOrPack, "DATA/CARS/IRONCLAD/"}}},
      {"a file where the folder should be", "file data/cars/IRONCLAD=x", "IRONCLAD.TXT",
       {{Kind::NoFolderOrPack, "data/cars/IRONCLAD/"}}},
      {"a pack lacking the actor", "carpack data/cars/IRONCLAD.TXT; -IRONCLAD.ACT", "IRONCLAD.TXT",
       {{Kind::ActorMissing, "data/cars/IRONCLAD/IRONCLAD.ACT"}}},
      {"a folder lacking the car file", "car data/cars/IRONCLAD.TXT; -IRONCLAD.TXT", "IRONCLAD.TXT",
       {{Kind::CarFileMissing, "data/cars/IRONCLAD/IRONCLAD.TXT"}}},
      {"a folder lacking models", "car data/cars/IRONCLAD.TXT; -IRONCLAD.DAT", "IRONCLAD.TXT",
       {{Kind::NoModel, "data/cars/IRONCLAD/"}}},
      {"an empty folder and a pack lacking all",
       "dir data/cars/IRONCLAD\npack data/cars/IRONCLAD.TWT; README.TXT", "IRONCLAD.TXT",
       {{Kind::CarFileMissing, "data/cars/IRONCLAD/IRONCLAD.TXT"},
        {Kind::ActorMissing, "data/cars/IRONCLAD/IRONCLAD.ACT"},
        {Kind::NoModel, "data/cars/IRONCLAD/"},
        {Kind::NoMaterial, "data/cars/IRONCLAD/"}}},
      {"a name line that differs", "car data/cars/IRONCLAD.TXT; IRONCLAD.TXT=VERSION 1\\r\\nRUSTBUCK.TXT\\r\\n",
       "IRONCLAD.TXT", {{Kind::NameLineDiffers, "data/cars/IRONCLAD/IRONCLAD.TXT"}}},
      {"a name line without its extension", "carpack data/cars/IRONCLAD.TXT; IRONCLAD.TXT=IRONCLAD\\r\\n",
       "IRONCLAD.TXT", {{Kind::NameLineDiffers, "data/cars/IRONCLAD.TWT"}}},
      {"the pack's car file before the folder's",
       "carpack data/cars/IRONCLAD.TXT; IRONCLAD.TXT=OTHER.TXT\n"
       "car data/cars/IRONCLAD.TXT",
       "IRONCLAD.TXT", {{Kind::NameLineDiffers, "data/cars/IRONCLAD.TWT"}}},
      {"a car file that ends before its name", "car data/cars/IRONCLAD.TXT; IRONCLAD.TXT=VERSION 1\\r\\nBOY\\r\\n",
       "IRONCLAD.TXT", {{Kind::NameLineDiffers, "data/cars/IRONCLAD/IRONCLAD.TXT"}}},
      {"a FileName under five characters", "car data/cars/A.TXT", "A.TX", {{Kind::FileNameTooShort, ""}}},
      {"an empty FileName", "car data/cars/A.TXT", "", {{Kind::FileNameTooShort, ""}}},
      // Legal, but likely wrong, or not known.
      {"no material", "car data/CARS/IRONCLAD.TXT; -IRONCLAD.MAT", "IRONCLAD.TXT",
       {{Kind::NoMaterial, "data/CARS/IRONCLAD/"}}},
      {"a pack with a negative count beside an empty folder",
       "file data/cars/IRONCLAD.TWT=\\x00\\x00\\x00\\x00\\xff\\xff\\xff\\xff\ndir data/cars/IRONCLAD",
       "IRONCLAD.TXT", {{Kind::CannotTell, "data/cars/IRONCLAD.TWT"}}},
      {"a pack cut short in its table",
       "file data/cars/IRONCLAD.TWT=\\x00\\x00\\x00\\x00\\x01\\x00\\x00\\x00\\xff\\x00\\x00\\x00IRONCLAD.ACT",
       "IRONCLAD.TXT", {{Kind::CannotTell, "data/cars/IRONCLAD.TWT"}}},
      {"a pack with a name holding ..", "pack data/cars/IRONCLAD.TWT; ..IRONCLAD.TXT", "IRONCLAD.TXT",
       {{Kind::CannotTell, "data/cars/IRONCLAD.TWT"}}},
  };
  return cases;
}

// Runs each row twice over: its exact problems, and whether the car still counts as racable.
TEST(CarFilesTest, GameFoldersGiveWhatTheGameWouldMiss) {
  for (const FolderCase& c : FolderCases()) {
    // A new folder for each row, so that no file of an earlier row can fill a gap that a later one
    // is about.
    TempDir dir;
    tests::BuildGameDir(dir.root(), c.game);
    const CarFilesLook look = LookAtCarFiles(dir.root(), c.fileName);
    ExpectProblems(look, c.problems, c.what);
    bool errors = false;
    // The racable flag is derived from the levels of the expected kinds, not stated in the table.
    // One error among several problems is enough to make it false, while a row with nothing but
    // CannotTell must stay racable.
    for (const Expected& e : c.problems) errors |= CarFileLevelOf(e.kind) == CarFileLevel::Error;
    EXPECT_EQ(look.racable(), !errors) << c.what;
  }
}

// Checks the full wording, which depends on where the game could have looked: the text names both
// places when pack and folder exist, and the pack alone when there is no folder.
TEST(CarFilesTest, WhatIsMissingIsSaidWithWhereTheGameLooked) {
  TempDir dir;
  // In a raw string the escape \n stays a backslash and a letter, so one backslash here does what
  // two do in the table above. The real line ends separate the entries.
  tests::BuildGameDir(dir.root(), R"(
    carpack data/cars/IRONCLAD.TXT; -IRONCLAD.ACT
    dir data/cars/IRONCLAD; README.TXT
    carpack data/cars/RUSTBUCK.TXT; -RUSTBUCK.ACT
    car data/cars/HOTTIN.TXT; HOTTIN.TXT=VERSION 1\nGIRL\nHOTTIN\n
  )");
  // IRONCLAD has a pack without its actor and a folder with nothing but README.TXT. The other
  // files come from the pack, which leaves one problem whose text must name both places.
  const CarFilesLook both = LookAtCarFiles(dir.root(), "IRONCLAD.TXT");
  ASSERT_EQ(both.problems.size(), 1u);
  EXPECT_EQ(both.problems[0].what,
            "its actor IRONCLAD.ACT is in neither data/cars/IRONCLAD.TWT nor data/cars/IRONCLAD/: a race "
            "with the car stops the game");
  // RUSTBUCK has a pack and no folder, so the text must not mention a folder.
  const CarFilesLook pack = LookAtCarFiles(dir.root(), "RUSTBUCK.TXT");
  ASSERT_EQ(pack.problems.size(), 1u);
  EXPECT_EQ(pack.problems[0].what,
            "its actor RUSTBUCK.ACT is not in data/cars/RUSTBUCK.TWT: a race with the car stops the game");
  // No entry above creates PORCUPIN. The missing folder and pack are told as one problem, without
  // a further one for each file that would have been in them.
  const CarFilesLook none = LookAtCarFiles(dir.root(), "PORCUPIN.TXT");
  ASSERT_EQ(none.problems.size(), 1u);
  EXPECT_EQ(none.problems[0].what,
            "neither its folder data/cars/PORCUPIN/ nor its pack data/cars/PORCUPIN.TWT is there: a race "
            "with the car stops the game");
  // VERSION 1 and GIRL are stepped over and HOTTIN is taken as the name. It lacks the .TXT and so
  // differs from the FileName; the message must quote both spellings.
  const CarFilesLook named = LookAtCarFiles(dir.root(), "HOTTIN.TXT");
  ASSERT_EQ(named.problems.size(), 1u);
  EXPECT_EQ(named.problems[0].what,
            "its car file data/cars/HOTTIN/HOTTIN.TXT names the car \"HOTTIN\" where the game expects its "
            "FileName HOTTIN.TXT: a race with the car stops the game (\"File HOTTIN.TXT is corrupted\")");
}

// The car file's first lines as the game reads lines: only LF ends a line,
// 255 bytes at most, skipped lines as in the opponent list.
TEST(CarFilesTest, TheNameLineIsReadAsTheGameReadsLines) {
  // The bytes are written to the car file as they stand, with no conversion of line ends, because
  // CR and LF are what many of the cases are about.
  struct Case {
    const char* what;
    std::string bytes;
    bool fits;
  };
  // The line has 303 bytes before its LF. The first 255 are skipped as a comment, and the 48 left
  // over, all x, are read as a line of their own, which is then taken for the name.
  const std::string longComment = "// " + std::string(300, 'x') + "\n";
  // Lines are taken in a fixed order: an optional VERSION, an optional BOY or GIRL, then the name.
  // In "BOY before VERSION" the BOY is accepted, so VERSION 1 stands where the name should be and
  // the case does not fit. The two cases with 253 x after the slashes sit on the limit: 2 + 253 is
  // 255 bytes, so CAR.TXT begins a new line whether or not an LF comes between.
  const Case cases[] = {
      {"VERSION and BOY", "VERSION 3\r\nBOY\r\nCAR.TXT\r\n", true},
      {"no VERSION, GIRL", "girl\nCar.Txt\n", true},
      {"the name line alone, no line end", "CAR.TXT", true},
      {"skipped lines between", "\r\n// a car\r\n  \t\r\n;ini\r\nVERSION 1\r\n\r\n# x\r\nGIRL\r\n[x]\r\n  CAR.TXT\r\n", true},
      {"a comment after the name", "VERSION 1\nCAR.TXT\t\t// the car's name\n", true},
      {"name, comma and more", "CAR.TXT,1,2\n", true},
      {"a CR at a line's start is stepped over", "VERSION 1\n\rCAR.TXT\n", true},
      {"lone CRs end no line", "VERSION 1\rCAR.TXT\r", false},
      {"a lone CR ends no token either", "CAR.TXT\rVERSION 1\r", false},
      {"another name", "VERSION 1\r\nOTHER.TXT\r\n", false},
      {"the name twice on its line", "CARCAR.TXT\n", false},
      {"the rest of a long comment line is read", longComment + "CAR.TXT\n", false},
      {"a long skipped line of 255 bytes exactly", "//" + std::string(253, 'x') + "\nCAR.TXT\n", true},
      {"the rest after 255 bytes is a line of its own", "//" + std::string(253, 'x') + "CAR.TXT\n", true},
      {"BOY before VERSION", "BOY\nVERSION 1\nCAR.TXT\n", false},
      {"only VERSION", "VERSION 1\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Builds a complete car first and then writes over its car file alone. Actor, model and
    // material are in place, so the name line is the one thing that can fail.
    tests::BuildGameDir(dir.root(), "car data/cars/CAR.TXT");
    dir.write("data/cars/CAR/CAR.TXT", c.bytes);
    const CarFilesLook look = LookAtCarFiles(dir.root(), "CAR.TXT");
    EXPECT_EQ(look.racable(), c.fits) << c.what << Describe(look);
    if (!c.fits) {
      // A bad name line must be the sole problem; the size is asserted so that the next line can
      // index the first entry.
      ASSERT_EQ(look.problems.size(), 1u) << c.what;
      EXPECT_EQ(look.problems[0].kind, Kind::NameLineDiffers) << c.what;
    }
    // The same car file in a pack.
    dir.write("data/cars/CAR.TWT", PackBytes({{"CAR.TXT", c.bytes}}));
    // The pack holds nothing but the car file. The folder beside it still supplies the actor, the
    // model and the material, so the result again hangs on the name line.
    EXPECT_EQ(LookAtCarFiles(dir.root(), "CAR.TXT").racable(), c.fits) << c.what << " (pack)";
  }
}

// Guards against a reader that looks at the start of the file only: the name comes after more than
// 20000 bytes of skipped lines.
TEST(CarFilesTest, ANameLineFarDownALongCarFileIsFound) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), "car data/cars/CAR.TXT");
  // The preamble line has 36 bytes, far below the 255 at which a line is split, so each is skipped
  // whole. The loop stops at 556 lines, or 20016 bytes.
  std::string bytes;
  while (bytes.size() < 20000) bytes += "// an invented car's long preamble\r\n";
  dir.write("data/cars/CAR/CAR.TXT", bytes + "VERSION 1\r\nCAR.TXT\r\n");
  EXPECT_TRUE(LookAtCarFiles(dir.root(), "CAR.TXT").racable());
  // The counterpart with a wrong name shows that the line is truly reached and compared, and that
  // the car does not pass merely because no name was found.
  dir.write("data/cars/CAR/CAR.TXT", bytes + "VERSION 1\r\nCAR2.TXT\r\n");
  EXPECT_FALSE(LookAtCarFiles(dir.root(), "CAR.TXT").racable());
}

// Pack and folder overlap on purpose: ironclad.txt and body.dat in the folder are the pack's files
// in other letter cases, so the pack's copies are listed and the folder's are not. README.TXT has
// no role and is left out.
TEST(CarFilesTest, FilesFoundAreListedOnceThePacksFirst) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), R"(
    pack data/cars/IRONCLAD.TWT; IRONCLAD.TXT; BODY.DAT; README.TXT
    dir data/cars/Ironclad; ironclad.txt; IRONCLAD.ACT; WHEEL.DAT; body.dat; PAINT.MAT
  )");
  const CarFilesLook look = LookAtCarFiles(dir.root(), "IRONCLAD.TXT");
  EXPECT_TRUE(look.problems.empty()) << Describe(look);
  // The base comes from the FileName, whereas folderPath keeps the spelling on the disk, Ironclad.
  EXPECT_EQ(look.base, "IRONCLAD");
  EXPECT_EQ(look.packPath, "data/cars/IRONCLAD.TWT");
  EXPECT_EQ(look.folderPath, "data/cars/Ironclad/");
  std::vector<std::string> found;
  // Flattens each entry to one string so that whole lists can be compared. By the expected list,
  // role 0 is the car file, 1 the actor, 2 a model and 3 a material.
  for (const CarFileFound& f : look.found)
    found.push_back(std::to_string(int(f.role)) + " " + f.name.toStdString() + " " + f.path.toStdString() +
                    (f.inPack ? " pack" : ""));
  // The first two entries, the pack's, are left unsorted, so their order and their place at the
  // front are still checked.
  std::sort(found.begin() + 2, found.end());  // the folder's in directory order
  const std::vector<std::string> expected = {
      "0 IRONCLAD.TXT data/cars/IRONCLAD.TWT pack",
      "2 BODY.DAT data/cars/IRONCLAD.TWT pack",
      "1 IRONCLAD.ACT data/cars/Ironclad/IRONCLAD.ACT",
      "2 WHEEL.DAT data/cars/Ironclad/WHEEL.DAT",
      "3 PAINT.MAT data/cars/Ironclad/PAINT.MAT",
  };
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin() + 2, sortedExpected.end());
  EXPECT_EQ(found, sortedExpected);
}

// One fault hits the reading of a pack, the other the opening of a car file. Both must end as
// CannotTell and carry the cause in their text, not as a claim that files are missing.
TEST(CarFilesTest, WhatVelkCannotReadIsAWarningThatItCannotTell) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), "carpack data/cars/IRONCLAD.TXT\ncar data/cars/RUSTBUCK.TXT");
  tests::InjectFault(tests::FileOp::Read, "IRONCLAD.TWT", "the disk fell off");
  const CarFilesLook pack = LookAtCarFiles(dir.root(), "IRONCLAD.TXT");
  tests::InjectFault(tests::FileOp::Open, "RUSTBUCK/RUSTBUCK.TXT", "no way in");
  const CarFilesLook file = LookAtCarFiles(dir.root(), "RUSTBUCK.TXT");
  // Cleared before the first ASSERT, because a failed ASSERT returns at once and would skip a
  // clearing placed further down.
  tests::ClearFaults();
  ExpectProblems(pack, {{Kind::CannotTell, "data/cars/IRONCLAD.TWT"}}, "pack");
  // Needed although ExpectProblems has checked the size: its ASSERT leaves only the helper, and
  // the next line reads the first problem.
  ASSERT_FALSE(pack.problems.empty());
  EXPECT_TRUE(pack.problems[0].what.contains("the disk fell off")) << pack.problems[0].what.toStdString();
  // Not knowing is a warning, so the car is not held to be unfit to race.
  EXPECT_TRUE(pack.racable());
  ExpectProblems(file, {{Kind::CannotTell, "data/cars/RUSTBUCK/RUSTBUCK.TXT"}}, "car file");
  ASSERT_FALSE(file.problems.empty());
  EXPECT_TRUE(file.problems[0].what.contains("no way in")) << file.problems[0].what.toStdString();
}

// ---- the pictures --------------------------------------------------------------------

TEST(CarFilesTest, PicturesAreFoundInThePackOrTheFolder) {
  // IRONCLADA.TIF is in both places with different contents, which shows that the pack's copy
  // wins. The others are in one place or in none.
  TempDir dir;
  tests::BuildGameDir(dir.root(), R"(
    pack DATA/Intrface/CarImage/IRONCLADCI.TWT; IRONCLADB.TIF=from the pack; IRONCLADA.TIF=pack A
    dir DATA/Intrface/CarImage/ironcladci; ironclada.tif=folder A; IRONCLADC.TIF=folder C; VLAD64.TIF=face
  )");
  CarFilesIndex index(dir.root());
  const std::vector<CarPicture> pictures = index.Pictures("IRONCLAD.TXT", "Vlad.");
  // Six pictures, A to F, and the driver's face last. Those that do not exist are listed too, with
  // found false.
  ASSERT_EQ(pictures.size(), 7u);
  // The three arrays run parallel to the pictures. Names are made from the FileName and the
  // driver, so Vlad64.TIF keeps the driver's spelling although the file found is VLAD64.TIF.
  const char* names[] = {"IRONCLADA.TIF", "IRONCLADB.TIF", "IRONCLADC.TIF", "IRONCLADD.TIF",
                         "IRONCLADE.TIF", "IRONCLADF.TIF", "Vlad64.TIF"};
  const bool found[] = {true, true, true, false, false, false, true};
  const char* bytes[] = {"pack A", "from the pack", "folder C", "", "", "", "face"};
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].name, names[i]);
    EXPECT_EQ(pictures[i].found, found[i]) << names[i];
    EXPECT_EQ(pictures[i].face, i == 6);
    // Starts empty for each picture, so that a failed read can be compared with the empty text in
    // the table.
    std::string read;
    const host::FileStatus status = index.ReadPicture(pictures[i], read);
    // A status with a value is an error: it must be there for exactly those pictures that were not
    // found.
    EXPECT_EQ(status.has_value(), !found[i]) << names[i];
    EXPECT_EQ(read, bytes[i]) << names[i];
  }
  EXPECT_TRUE(pictures[0].inPack);
  // For a picture in a pack the path is that of the pack itself; for one in a folder, two lines
  // down, it is that of the file, with the folder spelled as on the disk.
  EXPECT_EQ(pictures[0].path, "DATA/Intrface/CarImage/IRONCLADCI.TWT");
  EXPECT_EQ(pictures[2].path, "DATA/Intrface/CarImage/ironcladci/IRONCLADC.TIF");
}

// The folder is empty, so only the making of names is tested. "A.B.C" loses what follows its last
// dot and gives A.B64.TIF; "  Max Damage" ends at the blank after Max, and "MAX,2" at the comma.
TEST(CarFilesTest, TheFaceIsTheDriversFirstTokenUpToItsLastDot) {
  TempDir dir;
  CarFilesIndex index(dir.root());
  const std::pair<const char*, const char*> cases[] = {
      {"VLAD", "VLAD64.TIF"}, {"Vlad.", "Vlad64.TIF"}, {"A.B.C", "A.B64.TIF"},
      {"  Max Damage", "Max64.TIF"}, {"MAX,2", "MAX64.TIF"},
  };
  for (const auto& [driver, face] : cases) {
    const std::vector<CarPicture> pictures = index.Pictures("CAR.TXT", driver);
    ASSERT_EQ(pictures.size(), 7u) << driver;
    EXPECT_EQ(pictures.back().name, face) << driver;
    EXPECT_TRUE(pictures.back().face);
  }
  // With no driver there is no face, and the six car pictures are left. A FileName of three
  // characters, as on the next line, gives no pictures at all, since no base can be cut from it.
  EXPECT_EQ(index.Pictures("CAR.TXT", "").size(), 6u);
  EXPECT_TRUE(index.Pictures("CAR", "VLAD").empty());
}

// ---- the index -----------------------------------------------------------------------

class CarFilesIndexTest : public ::testing::Test {
 protected:
  // Two cars in folders and one in a pack, all complete. The counts of listings, tables and stamps
  // in the tests below follow from this mix.
  void SetUp() override {
    tests::BuildGameDir(dir.root(), R"(
      car data/cars/IRONCLAD.TXT
      carpack data/cars/RUSTBUCK.TXT
      car data/cars/HOTTIN.TXT
    )");
  }
  // The error counts of the three cars in the fixed order IRONCLAD, RUSTBUCK, HOTTIN. It looks at
  // each car through the index, so calling it also makes the index do its work.
  std::vector<int> Errors(CarFilesIndex& index) {
    std::vector<int> out;
    for (const char* car : {"IRONCLAD.TXT", "RUSTBUCK.TXT", "HOTTIN.TXT"}) out.push_back(index.Look(car).errors());
    return out;
  }
  // GoogleTest makes a new fixture object for each test, so the changes one test makes to the
  // folder do not reach the next.
  TempDir dir;
};

// Counts the index's work to show that it reads once, answers from memory until Refresh, and after
// that compares stamps before it reads anything again.
TEST_F(CarFilesIndexTest, ASecondLookReadsNothingThatDidNotChange) {
  CarFilesIndex index(dir.root());
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  // A copy, so that the counts of later looks can be set against it.
  const CarFilesWork first = index.work();
  // Only RUSTBUCK has a pack, so one table is read; the car file inside that pack counts among the
  // three car files.
  EXPECT_EQ(first.packTables, 1u);
  EXPECT_EQ(first.carFiles, 3u);
  // gameDir, data, cars and the two folders.
  EXPECT_EQ(first.listings, 5u);

  // The same check again: nothing is stamped or read.
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(index.work().stamps, first.stamps);
  EXPECT_EQ(index.work().listings, first.listings);

  // A new check stamps each folder, pack and car file once and reads none.
  index.Refresh();
  // Asked twice after one Refresh, so that the stamps counted below show each thing stamped once
  // per check and not once per look. The car file in the pack needs no stamp, as the pack's own
  // covers it.
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  const CarFilesWork second = index.work();
  EXPECT_EQ(second.listings, first.listings);
  EXPECT_EQ(second.packTables, first.packTables);
  EXPECT_EQ(second.carFiles, first.carFiles);
  // gameDir, data, cars, two folders, a pack, two car files.
  EXPECT_EQ(second.stamps - first.stamps, 8u);
}

// Each change shows itself by another stamp: the removed actor by its folder's, the new pack by
// the pack's, and the rewritten car file by its own.
TEST_F(CarFilesIndexTest, ChangesAreSeenAtTheNextCheck) {
  CarFilesIndex index(dir.root());
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  // The kernel keeps a file's times at its clock's tick: the changes come
  // after the next one, so that every stamp they touch differs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A file removed from a folder, a pack written anew without its actor, a
  // car file written anew in place.
  ASSERT_TRUE(QFile::remove(dir.path("data/cars/IRONCLAD/IRONCLAD.ACT")));
  std::vector<PackMember> members = tests::CarMembers("RUSTBUCK.TXT");
  // Removes the second member, so this relies on CarMembers putting the actor there.
  members.erase(members.begin() + 1);
  // WritePack returns an error or nothing, so false means that the pack was written.
  ASSERT_FALSE(WritePack(dir.path("data/cars/RUSTBUCK.TWT"), members));
  {
    // Writing over an existing file leaves its folder's times alone, so the index can notice this
    // change only by stamping the car file itself. The block closes the file, and so flushes it,
    // before the index looks again.
    QFile f(dir.path("data/cars/HOTTIN/HOTTIN.TXT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("VERSION 1\r\nHOTTIX.TXT\r\n");
  }
  // Until the next check the index holds what it read.
  EXPECT_EQ(Errors(index), std::vector<int>({0, 0, 0}));
  // Looked up before its pack exists and again after, without a Refresh between: the second answer
  // must still come from the listing the index holds.
  EXPECT_EQ(Kinds(index.Look("PORCUPIN.TXT")), std::vector<Kind>({Kind::NoFolderOrPack}));
  ASSERT_FALSE(WritePack(dir.path("data/cars/porcupin.twt"), tests::CarMembers("PORCUPIN.TXT")));
  EXPECT_EQ(Kinds(index.Look("PORCUPIN.TXT")), std::vector<Kind>({Kind::NoFolderOrPack}));
  index.Refresh();
  // One error for each car: two actors gone and one name line that differs.
  EXPECT_EQ(Errors(index), std::vector<int>({1, 1, 1}));
  EXPECT_EQ(Kinds(index.Look("HOTTIN.TXT")), std::vector<Kind>({Kind::NameLineDiffers}));
  // A pack that came since: the car's files are found.
  const CarFilesLook added = index.Look("PORCUPIN.TXT");
  EXPECT_TRUE(added.problems.empty()) << Describe(added);
  // The path takes the lower case the pack was written with, not that of the FileName.
  EXPECT_EQ(added.packPath, "data/cars/porcupin.twt");

  // A folder of cars renamed to another case, and the car folders gone.
  ASSERT_EQ(::rename(QFile::encodeName(dir.path("data/cars")).constData(),
                     QFile::encodeName(dir.path("data/CARS")).constData()), 0);
  ASSERT_TRUE(QDir(dir.path("data/CARS/HOTTIN")).removeRecursively());
  index.Refresh();
  const CarFilesLook moved = index.Look("IRONCLAD.TXT");
  EXPECT_EQ(moved.folderPath, "data/CARS/IRONCLAD/");
  // HOTTIN's files were read earlier under the old folder name; what the index kept of them must
  // not outlive the folder.
  EXPECT_EQ(Kinds(index.Look("HOTTIN.TXT")), std::vector<Kind>({Kind::NoFolderOrPack}));
}

}  // namespace
}  // namespace velk
