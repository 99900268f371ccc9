// Whether the game can race the cars of its list, as the data check and the
// check before a write report it: game folders built from a short
// description against the findings expected, the game's archive DATA.TWT,
// and the race list the game reads from it.
#include "game/CarFilesCheck.h"
#include "game/GameCheck.h"
#include "game/ListChecks.h"
#include "game/Pack.h"
#include "tests/support_cars.h"
#include "tests/support_core.h"
#include "tests/support_gamedir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace {

using K = FindingKind;
using tests::TempDir;

// The eleven field lines of a car, CR LF after each.
std::string Fields(const std::string& name, const std::string& fileName) {
  // The FileName is the seventh line. Only the names vary; the other fields are fixed and the same
  // for each car.
  return "Driver " + name + "\r\nD" + name + "\r\n" + name + "\r\n3\r\n12000\r\nall\r\n" + fileName +
         "\r\n8\r\n9\r\n10\r\n11\r\n";
}

// The same car as Fields gives, but as a record in memory, for tests that check a list before it
// is written.
CarRecord Car(const std::string& name, const std::string& fileName) {
  CarRecord car;
  car.DriverName = "Driver " + name;
  car.ShortDriverName = "D" + name;
  car.CarName = name;
  car.Strength = "3";
  car.CostToBuy = "12000";
  car.NetAvailability = "all";
  car.FileName = fileName;
  car.Line8 = "8";
  car.Line9 = "9";
  car.Line10 = "10";
  car.Line11 = "11";
  return car;
}

// The game's list of Ironclad (IRONCLAD.TXT), Rust Bucket (RUSTBUCK.TXT)
// and Hot Tin (HOTTIN.TXT).
const std::string kThreeCars = tests::WrittenList({Fields("Ironclad", "IRONCLAD.TXT"),
                                                   Fields("Rust Bucket", "RUSTBUCK.TXT"),
                                                   Fields("Hot Tin", "HOTTIN.TXT")});

// One finding the check must report. The text is compared by a part only, so that the wording
// around it can change.
struct Expected {
  FindingKind kind;
  const char* file;  // relative to the game directory
  const char* said;  // a part of the finding's text
};

// One row of the table: what to build around the list of three cars, and the findings in the order
// the report gives them.
struct GameCase {
  const char* what;
  const char* game;  // tests/support_gamedir.h, beside data/opponent.txt of kThreeCars
  std::vector<Expected> findings;
};

// Each row has to provide for all three cars, since a car left out brings a finding of its own, as
// HOTTIN does in the third row. The rows with an archive keep the cars complete for the same
// reason: what is reported then comes from DATA.TWT alone. The last of them shows that an archive
// without the game's list or races is no cause for a finding.
const std::vector<GameCase>& GameCases() {
  static const std::vector<GameCase> cases = {
      {"folders and packs in data/cars",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT", {}},
      {"folders and packs in data/CARS",
       "carpack data/CARS/IRONCLAD.TXT\ncar data/CARS/RUSTBUCK.TXT\ncarpack data/CARS/HOTTIN.TXT", {}},
      {"a car whose folder is missing",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT",
       {{K::CarFilesNoFolder, "data/cars/HOTTIN/",
         "car \"Hot Tin\": neither its folder data/cars/HOTTIN/ nor its pack data/cars/HOTTIN.TWT"}}},
      {"a pack lacking the actor",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT; -RUSTBUCK.ACT\ncar data/cars/HOTTIN.TXT",
       {{K::CarFilesNoActor, "data/cars/RUSTBUCK/RUSTBUCK.ACT",
         "car \"Rust Bucket\": its actor RUSTBUCK.ACT is not in data/cars/RUSTBUCK.TWT"}}},
      {"a name line that differs",
       "car data/cars/IRONCLAD.TXT; IRONCLAD.TXT=VERSION 1\\r\\nRUSTBUCK.TXT\\r\\n\n"
       "carpack data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT",
       {{K::CarFilesNameLine, "data/cars/IRONCLAD/IRONCLAD.TXT",
         "names the car \"RUSTBUCK.TXT\" where the game expects its FileName IRONCLAD.TXT"}}},
      {"no car file and no model",
       "car data/cars/IRONCLAD.TXT; -IRONCLAD.TXT; -IRONCLAD.DAT\n"
       "carpack data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT",
       {{K::CarFilesNoCarFile, "data/cars/IRONCLAD/IRONCLAD.TXT", "Can't load car"},
        {K::CarFilesNoModel, "data/cars/IRONCLAD/", "no model (a .DAT file)"}}},
      {"no material",
       "car data/cars/IRONCLAD.TXT\ncarpack data/cars/RUSTBUCK.TXT; -RUSTBUCK.MAT\ncar data/cars/HOTTIN.TXT",
       {{K::CarFilesNoMaterial, "data/cars/RUSTBUCK/", "without its surfaces"}}},
      {"a pack VELK cannot read",
       "car data/cars/IRONCLAD.TXT\nfile data/cars/RUSTBUCK.TWT=\\x00\\x00\\x00\\x00\\xff\\xff\\xff\\xff\n"
       "car data/cars/HOTTIN.TXT",
       {{K::CarFilesCannotTell, "data/cars/RUSTBUCK.TWT", "cannot tell"}}},
      {"the archive holding OPPONENT.TXT",
       "carpack data/cars/IRONCLAD.TXT\ncar data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT\n"
       "pack DATA.TWT; INTRO.TXT; opponent.txt",
       {{K::ArchiveHoldsList, "DATA.TWT",
         "the game reads DATA.TWT's copy of OPPONENT.TXT and ignores data/opponent.txt"}}},
      {"the archive in lower case holding its own races",
       "carpack data/cars/IRONCLAD.TXT\ncar data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT\n"
       "pack data.twt; RACES.TXT=1\\n5\\n9\\n1,2\\n4,5\\n2\\n3\\nEND\\n",
       {{K::ArchiveHoldsRaces, "data.twt", "the game reads data.twt's copy of RACES.TXT"}}},
      {"an archive VELK cannot read",
       "carpack data/cars/IRONCLAD.TXT\ncar data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT\n"
       "file DATA.TWT=\\x00\\x00",
       {{K::ArchiveUnreadable, "DATA.TWT", "the game may read the archive's own OPPONENT.TXT"}}},
      {"an archive of other files",
       "carpack data/cars/IRONCLAD.TXT\ncar data/cars/RUSTBUCK.TXT\ncar data/cars/HOTTIN.TXT\n"
       "pack DATA.TWT; INTRO.TXT; OPPONENT.BAK",
       {}},
  };
  return cases;
}

// The findings as a user would read them, added to failure messages; " none" stands for an empty
// report.
std::string Describe(const CheckReport& report) {
  std::string out;
  for (const Finding& f : report.findings) out += "\n  " + f.text().toStdString();
  return out.empty() ? " none" : out;
}

// Runs the whole data check, not the car lookup alone, so a finding from any other part of it
// would also upset the expected number.
TEST(CarsCanRaceTest, GameFoldersGiveTheFindingsOfTheCarsFilesAndTheArchive) {
  for (const GameCase& c : GameCases()) {
    // Puts the row's label into each failure below, whose messages do not name the row themselves.
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write(QStringLiteral("data/opponent.txt"), kThreeCars);
    tests::BuildGameDir(dir.root(), c.game);
    const CheckReport report = CheckGame(dir.root());
    // Guards the indexing in the loop below.
    ASSERT_EQ(report.findings.size(), c.findings.size()) << Describe(report);
    for (size_t i = 0; i < c.findings.size(); ++i) {
      const Finding& f = report.findings[i];
      EXPECT_EQ(f.kind, c.findings[i].kind) << Describe(report);
      EXPECT_EQ(f.file, dir.path(QString::fromLatin1(c.findings[i].file)));
      EXPECT_EQ(f.line, 0);
      EXPECT_TRUE(f.what.contains(QString::fromUtf8(c.findings[i].said))) << f.what.toStdString();
    }
  }
}

// Pins the level of each kind: what stops a race or hides the list is an error and also stops
// strict mode, while the rest are warnings.
TEST(CarsCanRaceTest, ErrorsAreWhatStopsARaceOrHidesTheListAndStopStrict) {
  for (const K kind : {K::CarFilesNoFolder, K::CarFilesNoCarFile, K::CarFilesNoActor,
                       K::CarFilesNoModel, K::CarFilesNameLine, K::ArchiveHoldsList}) {
    EXPECT_EQ(LevelOf(kind), FindingLevel::Error) << int(kind);
    EXPECT_TRUE(StopsStrict(kind)) << int(kind);
  }
  for (const K kind : {K::CarFilesNoMaterial, K::CarFilesCannotTell, K::ArchiveHoldsRaces,
                       K::ArchiveUnreadable}) {
    EXPECT_EQ(LevelOf(kind), FindingLevel::Warning) << int(kind);
  }
  // A FileName the game cannot cut is one of the list's limits, reported
  // there: not a second time as a finding of the car's files.
  EXPECT_FALSE(FindingKindOf(CarFileProblemKind::FileNameTooShort));
}

// Neither car has any files here. RUSTBUCK.TXT would bring a finding if the Available list were
// looked at, and IRON, at four characters, is too short to cut a base from.
TEST(CarsCanRaceTest, OnlyTheGamesListIsLookedAtAndAShortFileNameIsLeftToTheLimits) {
  TempDir dir;
  dir.write(QStringLiteral("data/opponent.txt"), tests::WrittenList({Fields("Ironclad", "IRON")}));
  // The Available list is no list the game races from.
  dir.write(QStringLiteral("data/available.txt"),
            tests::WrittenList({Fields("Rust Bucket", "RUSTBUCK.TXT")}));
  const CheckReport report = CheckGame(dir.root());
  for (const Finding& f : report.findings) {
    // Compares enum positions, so it relies on the kinds for the cars' files and the archive
    // standing from CarFilesNoFolder onward, with the other kinds this check may report before it.
    EXPECT_LT(int(f.kind), int(K::CarFilesNoFolder)) << f.text().toStdString();
  }
}

// A race list whose one race names `place`, on line 13.
std::string RacesNaming(int place) {
  return "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n"
         "Quarry Quarrel\r\nQUARRY.TXT\r\nINTERFACE\r\n-1\r\n1\r\n" +
         std::to_string(place) +
         "\r\n2\r\n0\r\n0\r\n0\r\n0\r\n1,2,3\r\n3\r\n1,2,3\r\n1,2,3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n";
}

// The loose file and the archive name different places, so the place that comes back tells which
// of the two was read.
TEST(CarsCanRaceTest, TheRacesOfTheArchiveAreCheckedInsteadOfTheLooseFile) {
  TempDir dir;
  dir.write(QStringLiteral("data/opponent.txt"), kThreeCars);
  // Gives each listed car its files, so that the report holds nothing but the findings about
  // races.
  tests::GiveCarsTheirFiles(dir.root(), {"IRONCLAD.TXT", "RUSTBUCK.TXT", "HOTTIN.TXT"});
  // The loose race list names place 9, which the game never reads; the
  // archive's names place 5, past the end of the list of three.
  dir.write(QStringLiteral("data/races.txt"), RacesNaming(9));
  // Archive and member are in mixed case, and both must be found all the same.
  dir.write(QStringLiteral("Data.Twt"), PackBytes({{"INTRO.TXT", "intro"}, {"Races.Txt", RacesNaming(5)}}));

  const RacesReading races = ReadRacesAsTheGameReads(dir.root());
  EXPECT_TRUE(races.exists);
  // A member's path is written as if the archive were a folder, with the spellings of the disk and
  // of the pack's table.
  EXPECT_EQ(races.path, dir.path(QStringLiteral("Data.Twt/Races.Txt")));
  ASSERT_EQ(races.places.size(), 1u);
  EXPECT_EQ(races.places[0].place, 5);

  const CheckReport report = CheckGame(dir.root());
  // One finding for place 5 in a list of three, and one warning that the archive's races are the
  // ones that count.
  ASSERT_EQ(report.findings.size(), 2u) << Describe(report);
  EXPECT_EQ(report.findings[0].kind, K::RacePlacePastEnd);
  EXPECT_EQ(report.findings[0].file, dir.path(QStringLiteral("Data.Twt/Races.Txt")));
  // The line is counted within the archive's member, as it would be in a loose file.
  EXPECT_EQ(report.findings[0].line, 13);
  EXPECT_TRUE(report.findings[0].what.contains(QStringLiteral("place 5")));
  EXPECT_EQ(report.findings[1].kind, K::ArchiveHoldsRaces);

  // Without the archive the loose file is read again.
  QFile::remove(dir.path(QStringLiteral("Data.Twt")));
  // This function takes no index and reads anew at each call, so the removed archive is noticed
  // without a Refresh.
  const RacesReading loose = ReadRacesAsTheGameReads(dir.root());
  ASSERT_EQ(loose.places.size(), 1u);
  EXPECT_EQ(loose.places[0].place, 9);
  EXPECT_EQ(loose.path, dir.path(QStringLiteral("data/races.txt")));
}

// The cut copy names place 0 and the loose file place 7, so the place found shows which was used.
TEST(CarsCanRaceTest, AnArchiveVelkCannotReadLeavesTheRacesToTheLooseFile) {
  TempDir dir;
  // The table lists RACES.TXT with more bytes than the pack holds.
  std::string pack = PackBytes({{"RACES.TXT", RacesNaming(0)}});
  // Takes the bytes from the end, where the member's data lies; the table at the front stays whole
  // and still promises the full length.
  pack.resize(pack.size() - 40);
  dir.write(QStringLiteral("DATA.TWT"), pack);
  dir.write(QStringLiteral("data/races.txt"), RacesNaming(7));
  EXPECT_TRUE(ReadDataArchive(dir.root()).cannotTell());
  const RacesReading races = ReadRacesAsTheGameReads(dir.root());
  ASSERT_EQ(races.places.size(), 1u);
  EXPECT_EQ(races.places[0].place, 7);
}

// The list exists only in the store here, and the cars are taken from it; no opponent.txt is
// written to the folder.
TEST(CarsCanRaceTest, TheListAboutToBeWrittenNamesEachCarTheGameCannotRace) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), R"(
    car data/cars/IRONCLAD.TXT
    carpack data/cars/HOTTIN.TXT; -HOTTIN.ACT
    pack DATA.TWT; OPPONENT.TXT
  )");
  CarStore store;
  for (const auto& [name, fileName] : {std::pair{"Ironclad", "IRONCLAD.TXT"},
                                       {"Rust Bucket", "RUSTBUCK.TXT"}, {"Hot Tin", "HOTTIN.TXT"}}) {
    AppendCar(store, Car(name, fileName));
  }
  CarFilesIndex index(dir.root());
  std::vector<GameFinding> findings = CheckListBeforeWrite(dir.root(), store, 3, &index);
  // One for the archive, one for Rust Bucket, which has no files, and one for Hot Tin, whose pack
  // lacks the actor. Ironclad is complete and is not named.
  ASSERT_EQ(findings.size(), 3u);
  // The archive first: while it is there none of the list is raced.
  EXPECT_EQ(findings[0].kind, K::ArchiveHoldsList);
  // A finding about the archive belongs to no car, so its name is empty.
  EXPECT_TRUE(findings[0].car.empty());
  EXPECT_EQ(findings[1].kind, K::CarFilesNoFolder);
  EXPECT_EQ(findings[1].car, "Rust Bucket");
  // Cars are numbered from 1 in the order of the list.
  EXPECT_EQ(findings[1].carNumber, 2);
  EXPECT_TRUE(findings[1].text().startsWith(
      QStringLiteral("car \"Rust Bucket\": neither its folder data/cars/RUSTBUCK/")))
      << findings[1].text().toStdString();
  EXPECT_EQ(findings[2].kind, K::CarFilesNoActor);
  EXPECT_EQ(findings[2].car, "Hot Tin");
  // Only the first count cars are to be written.
  EXPECT_EQ(CheckListBeforeWrite(dir.root(), store, 1, &index).size(), 1u);

  // The index is refreshed for each check: files put in place since count.
  QFile::remove(dir.path(QStringLiteral("DATA.TWT")));
  // With the archive gone and Rust Bucket's files in place, Hot Tin's actor is all that is left to
  // report, though the same index was used before the change.
  tests::GiveCarsTheirFiles(dir.root(), {"RUSTBUCK.TXT"});
  findings = CheckListBeforeWrite(dir.root(), store, 3, &index);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, K::CarFilesNoActor);
  // Without an index of the caller's, one of its own.
  EXPECT_EQ(CheckListBeforeWrite(dir.root(), store, 3).size(), 1u);
}

// The short form tells only what stops a race, and it is empty when nothing does.
TEST(CarsCanRaceTest, WhatIsMissingIsSaidInBrief) {
  TempDir dir;
  tests::BuildGameDir(dir.root(), R"(
    carpack data/cars/HOTTIN.TXT; -HOTTIN.ACT; -HOTTIN.DAT; -HOTTIN.MAT
    car data/cars/IRONCLAD.TXT; IRONCLAD.TXT=IRONCLAD\n
  )");
  CarFilesIndex index(dir.root());
  EXPECT_EQ(CannotRaceBrief(index.Look("RUSTBUCK.TXT")),
            "its folder data/cars/RUSTBUCK/ (or its pack data/cars/RUSTBUCK.TWT) is missing");
  // HOTTIN's pack lacks three files, but only two are named, joined by a semicolon: without its
  // material the car can still race.
  EXPECT_EQ(CannotRaceBrief(index.Look("HOTTIN.TXT")),
            "data/cars/HOTTIN/HOTTIN.ACT is missing; its model (a .DAT file in data/cars/HOTTIN/) "
            "is missing");
  EXPECT_EQ(CannotRaceBrief(index.Look("IRONCLAD.TXT")),
            "its car file (data/cars/IRONCLAD/IRONCLAD.TXT) does not name the car");
  // IRON has four characters, so no folder or pack can be named and the text speaks of the
  // FileName instead.
  EXPECT_EQ(CannotRaceBrief(index.Look("IRON")),
            "its FileName is shorter than 5 characters, so its files cannot be found");
  tests::GiveCarsTheirFiles(dir.root(), {"RUSTBUCK.TXT"});
  // The index has already answered that RUSTBUCK is missing and would keep to that answer without
  // a new check.
  index.Refresh();
  EXPECT_TRUE(CannotRaceBrief(index.Look("RUSTBUCK.TXT")).isEmpty());
}

}  // namespace
}  // namespace velk
