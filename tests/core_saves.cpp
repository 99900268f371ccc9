// The game's saved games (game/Saves, game/SavesChange): records read as the
// game lays them out, files VELK cannot follow never written, and what a
// change of the line-up does to each save: the cars it owns and drives kept
// by identity, every other byte of the record as it was, saves out of step
// left alone, a record the game appends before the commit kept.
#include "game/Saves.h"
#include "game/SavesChange.h"
#include "tests/support_core.h"
#include "tests/support_saves.h"
#include "tools/DemoGame.h"
#include "tools/DemoSaves.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velk {
namespace {

using tests::TempDir;
using Outcome = SaveUpdate::Outcome;
using K = SaveFindingKind;
using Cars = std::vector<CarRecord>;

// ---- fixtures: invented cars and records ------------------------------------------

CarRecord Car(const std::string& name) {
  // The names and the FileName follow from the argument and the other values are fixed, so two
  // cars made from the same name are equal in every field and two from different names are not.
  CarRecord car;
  car.DriverName = "Driver " + name;
  car.ShortDriverName = "D" + name;
  car.CarName = name;
  car.Strength = "3";
  car.CostToBuy = "12000";
  car.NetAvailability = "all";
  car.FileName = name + ".TXT";
  car.Line8 = "l8";
  car.Line9 = "l9";
  car.Line10 = "l10";
  car.Line11 = "l11";
  return car;
}

// "Car0" ... "Car<n-1>".
Cars Lineup(int n) {
  // A car's number is its place, so "Car7" in an expected text is the car that stood at place 7
  // before the change.
  Cars cars;
  for (int i = 0; i < n; ++i) cars.push_back(Car("Car" + std::to_string(i)));
  return cars;
}

// Records laid out from the file's description on their own
// (tests/support_saves.h).
std::string Record(const std::string& fileName, const std::vector<int32_t>& owned, int32_t driven,
                   const std::string& player = "Kit") {
  return tests::SaveRecord(fileName, owned, driven, player);
}

std::string Patched(std::string r, const std::vector<int32_t>& owned, int32_t driven,
                    const std::optional<std::string>& fileName = std::nullopt) {
  // Without a fileName the name at 0x12 keeps its bytes, which is what a save expects when its car
  // merely moves to another place.
  return tests::PatchedSave(std::move(r), owned, driven, fileName);
}

std::string Differences(const std::string& actual, const std::string& expected) {
  // An empty result means the two are equal; otherwise the text says where they differ, which is
  // more use in a failure than two binary strings.
  return tests::SaveDifferences(actual, expected);
}

Cars Without(Cars cars, std::vector<int> places) {
  // The places refer to the list as passed in, so they are erased from the highest down. For {3,
  // 7}, erasing 3 first would move the car at 7 to 6 and the wrong one would go next.
  std::sort(places.rbegin(), places.rend());
  for (int p : places) cars.erase(cars.begin() + p);
  return cars;
}

// Findings count records from 0, while the texts shown to the user count from 1: record 1 here is
// "record 2" there.
bool Has(const std::vector<SaveFinding>& findings, K kind, int record) {
  return std::any_of(findings.begin(), findings.end(),
                     [&](const SaveFinding& f) { return f.kind == kind && f.record == record; });
}

std::string Text(const QString& s) { return s.toStdString(); }

// ---- reading -----------------------------------------------------------------------

TEST(SavesReading, ARecordsValuesAreReadFromTheirOffsetsAndItsBytesKept) {
  std::string first = Record("CAR7.TXT", {3, 7, 12}, 7, "Kit Marlowe");
  const std::string second = Record("CAR0.TXT", {}, 0, "A");
  const SavesReading saves = ReadSaves(first + second);
  ASSERT_TRUE(saves.followable()) << Text(saves.problem());
  ASSERT_EQ(saves.records.size(), 2u);
  const SaveRecord& r = saves.records[0];
  // The raw bytes are kept next to the values read from them, since a rewritten save has to carry
  // over each byte that the change does not concern.
  EXPECT_EQ(r.bytes, first);
  EXPECT_EQ(r.player, "Kit Marlowe");
  EXPECT_EQ(r.carFileName, "CAR7.TXT");
  EXPECT_EQ(r.date, "14/03/1999");
  EXPECT_EQ(r.time, "21:47");
  EXPECT_EQ(r.credits, 184500);
  EXPECT_EQ(r.skill, 2);
  EXPECT_EQ(r.completed, 1);
  EXPECT_EQ(r.owned, (std::vector<int32_t>{3, 7, 12}));
  EXPECT_EQ(r.driven, 7);
  EXPECT_TRUE(saves.records[1].owned.empty());
  EXPECT_EQ(saves.records[1].bytes, second);

  // A name that fills its room without a NUL stops at the room's end.
  std::string full = first;
  // The player's name has 14 bytes at 0x04 and the car's file name begins right after them, at
  // 0x12. A reader that went on to the next NUL would run the two names together.
  full.replace(0x04, 14, "ABCDEFGHIJKLMN");
  full.replace(0x12, 32, std::string(32, 'F'));
  const SavesReading filled = ReadSaves(full);
  ASSERT_EQ(filled.records.size(), 1u);
  EXPECT_EQ(filled.records[0].player, "ABCDEFGHIJKLMN");
  EXPECT_EQ(filled.records[0].carFileName, std::string(32, 'F'));
  // An empty file simply holds no records; it is not a broken one.
  EXPECT_TRUE(ReadSaves("").followable());
}

struct Unfollowable {
  const char* name;
  std::function<std::string()> bytes;
  const char* names;  // a part of the reason
};

TEST(SavesReading, AFileVelkCannotFollowIsToldWithItsRecordAndNeverRewritten) {
  const std::string good = Record("CAR7.TXT", {3, 7, 12}, 7);
  // A record is 0x328 = 808 bytes, so two and one more byte make 1617, and offset 0x328 is the
  // first byte of the second record, where its mark stands. The number of owned cars is at 0x210.
  const Unfollowable cases[] = {
      {"a byte too many", [&] { return good + good + "x"; }, "1617 bytes"},
      {"a record cut short", [&] { return good.substr(0, 0x300); }, "768 bytes"},
      {"no mark", [&] { std::string b = good + good; b[0x328] = 0; return b; }, "record 2 begins"},
      {"61 owned", [&] { std::string b = good; tests::PutSave32(b, 0x210, 61); return good + b; }, "record 2 owns 61"},
      {"-1 owned", [&] { std::string b = good; tests::PutSave32(b, 0x210, -1); return b; }, "record 1 owns -1"},
  };
  TempDir tmp;
  for (const Unfollowable& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    tmp.write("data/SAVEDGAMES.ARS", bytes);
    const SavesReading saves = ReadSavesFile(tmp.root());
    EXPECT_TRUE(saves.exists);
    EXPECT_FALSE(saves.followable());
    // One bad record makes the whole file unfollowable: no records are handed out, even where the
    // first one is sound.
    EXPECT_TRUE(saves.records.empty());
    EXPECT_NE(Text(saves.problem()).find("is not one VELK can follow: "), std::string::npos);
    EXPECT_NE(Text(saves.problem()).find(c.names), std::string::npos) << Text(saves.problem());

    // Deleting place 5 would move this save's places; the file stays.
    const SavesPlan plan = PlanSavesUpdate(saves, Lineup(20), Without(Lineup(20), {5}));
    EXPECT_FALSE(plan.rewrites());
    EXPECT_TRUE(plan.updates.empty());
    // The plan carries the bytes just as they were read, so nothing is lost on the way through it.
    EXPECT_EQ(plan.bytes, bytes);
    host::PreparedFile prepared;
    // Preparing a plan that rewrites nothing is an error and must leave no temporary file in the
    // folder. A caller therefore asks rewrites() first.
    EXPECT_TRUE(PrepareSavesFile(plan, prepared).has_value());
    EXPECT_EQ(tmp.list("data"), QStringList{"SAVEDGAMES.ARS"});
    EXPECT_EQ(tmp.read("data/SAVEDGAMES.ARS"), bytes);
  }
  // A value of 60 owned cars is the game's room, and followed.
  std::string sixty = good;
  tests::PutSave32(sixty, 0x210, 60);
  EXPECT_TRUE(ReadSaves(sixty).followable());
}

TEST(SavesReading, TheFileAndItsFolderAreFoundInAnyLetterCase) {
  TempDir tmp;
  // A game without saves is told by exists being false.
  EXPECT_FALSE(ReadSavesFile(tmp.root()).exists);
  const std::string bytes = Record("CAR7.TXT", {7}, 7);
  tmp.write("Data/SavedGames.ars", bytes);
  const SavesReading saves = ReadSavesFile(tmp.root());
  ASSERT_TRUE(saves.followable()) << Text(saves.problem());
  // The path is spelled as on disk, so that a later write replaces this very file and does not
  // create a second one in other letter case.
  EXPECT_EQ(saves.path, tmp.path("Data/SavedGames.ars"));
  EXPECT_EQ(saves.bytes, bytes);
  ASSERT_EQ(saves.records.size(), 1u);
}

TEST(SavesReading, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
  TempDir tmp;
  tmp.write("data/SAVEDGAMES.ARS", Record("CAR7.TXT", {7}, 7));
  tests::InjectFault(tests::FileOp::Read, "SAVEDGAMES.ARS", "Input/output error");
  const SavesReading saves = ReadSavesFile(tmp.root());
  // A file that is there but cannot be read still counts as existing; otherwise it would look like
  // a game without saves.
  EXPECT_TRUE(saves.exists);
  EXPECT_FALSE(saves.followable());
  EXPECT_NE(Text(saves.problem()).find("SAVEDGAMES.ARS: Input/output error"), std::string::npos)
      << Text(saves.problem());
  EXPECT_FALSE(PlanSavesUpdate(saves, Lineup(20), Lineup(19)).rewrites());
}

// ---- the same car --------------------------------------------------------------------

TEST(SameCar, EqualCarsMapKthToKthAndAnEditedCarIsKnownByFileNameAndCarName) {
  Cars before = Lineup(8);
  before[4] = before[2];
  before[6] = before[2];  // three equal cars at 2, 4, 6
  // One of them deleted: the first two take the two left, the third leaves.
  Cars after = Without(before, {2});
  // Index i of the result is a place in the old list and the value its place in the new one, or -1
  // if the car left. Of the equal cars at 2, 4 and 6 two remain, at 3 and 5, so 2 goes to 3, 4
  // goes to 5 and 6 gets -1.
  EXPECT_EQ(MapCars(before, after), (std::vector<int>{0, 1, 3, 2, 5, 4, -1, 6}));
  after.push_back(before[2]);  // a third again, at the end
  // The copy added at the end, at place 7, is the third of its kind again and goes to the third
  // equal car.
  EXPECT_EQ(MapCars(before, after), (std::vector<int>{0, 1, 3, 2, 5, 4, 7, 6}));
  // A car before them deleted: each moves down one, none onto another.
  EXPECT_EQ(MapCars(before, Without(before, {0})), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6}));

  // A car whose values changed but for FileName and CarName is the same
  // car; one with another FileName is not.
  Cars edited = Lineup(4);
  edited[1].Strength = "5";
  edited[2].FileName = "ELSE.TXT";
  // The car at 1 has another Strength but is still found by its two names; the one at 2 lost its
  // FileName and counts as gone, though its CarName is unchanged.
  EXPECT_EQ(MapCars(Lineup(4), edited), (std::vector<int>{0, 1, -1, 3}));
  // An exact twin is taken before a car known by its two names only.
  Cars twins = {Car("A"), Car("A")};
  twins[0].Line11 = "edited";
  // The edited twin comes first and matches by names, yet the result is 1. Exact matches have to
  // be settled before names are tried, or the save would end up with the edited car.
  EXPECT_EQ(MapCars({Car("A")}, twins), (std::vector<int>{1}));
}

// ---- the update: a table of changes -------------------------------------------------

struct Change {
  const char* name;
  // This is the list on disk, the one the save's places refer to; the next field is the list about
  // to replace it.
  Cars before;
  Cars after;
  std::string fileName;  // at 0x12 of the save
  std::vector<int32_t> owned;
  int32_t driven;
  Outcome outcome;
  // Where the save is not rewritten, this repeats the old places.
  std::vector<int32_t> ownedAfter;
  int32_t drivenAfter;
  std::optional<std::string> fileNameAfter;  // set when 0x12 is rewritten
  std::vector<const char*> told;             // parts of the save's text
};

Cars MovedToEnd(Cars cars, int place) {
  // The car is copied, not referenced, because erase() shifts the elements behind it and a
  // reference would then show the next car.
  const CarRecord car = cars[size_t(place)];
  cars.erase(cars.begin() + place);
  cars.push_back(car);
  return cars;
}

Cars WithDuplicates() {
  Cars cars = Lineup(10);
  // The cars at 2, 4 and 6 are now equal in every field, so a save's place is the one thing that
  // tells them apart.
  cars[4] = cars[2];
  cars[6] = cars[2];
  return cars;
}

Cars WithFileName(Cars cars, int place, const std::string& fileName) {
  cars[size_t(place)].FileName = fileName;
  return cars;
}

// With place 5 gone, owned places 3, 7 and 12 become 3, 6 and 11. If the driven car leaves, the
// save drives the first car it still owns; if it owns none, it gets the car at place 0. The order
// of the owned places is kept, not sorted: moving car 3 to the end gives 19, 6, 11. An owned place
// past the end of the list stays as it is.
std::vector<Change> Changes() {
  const Cars twenty = Lineup(20);
  // The name at 0x12 has 32 bytes of room including its NUL. 27 + 4 = 31 bytes still fit; 28 + 4 =
  // 32 do not, and the save must then be refused rather than given a shortened name.
  const std::string name31 = std::string(27, 'L') + ".TXT", name32 = std::string(28, 'L') + ".TXT";
  // Place 3 gets the name under test because a save that owns 3 and 7 falls back on that car when
  // 7 is deleted, and its FileName is then written into the record.
  const auto third = [&](const std::string& fileName) { return WithFileName(twenty, 3, fileName); };
  return {
      {"delete place 5", twenty, Without(twenty, {5}), "CAR7.TXT", {3, 7, 12}, 7,
       Outcome::Rewritten, {3, 6, 11}, 6, std::nullopt,
       {"owned places 3, 7, 12 become 3, 6, 11", "the car it drives, \"Car7\", moves from place 7 to 6"}},
      {"delete the driven car", twenty, Without(twenty, {7}), "CAR7.TXT", {3, 7, 12}, 7,
       Outcome::Rewritten, {3, 11}, 3, "Car3.TXT",
       {"owned places 3, 7, 12 become 3, 11; no longer owns \"Car7\", which leaves Cars Installed; "
        "drives \"Car3\" at place 3 in place of \"Car7\""}},
      {"delete the driven car, the first owned car leaves too", twenty, Without(twenty, {3, 7}),
       "CAR7.TXT", {3, 7, 12}, 7, Outcome::Rewritten, {10}, 10, "Car12.TXT",
       {"no longer owns \"Car3\"", "drives \"Car12\" at place 10"}},
      {"delete every owned car", twenty, Without(twenty, {3, 7, 12}), "CAR7.TXT", {3, 7, 12}, 7,
       Outcome::Rewritten, {0}, 0, "Car0.TXT",
       {"owns no car any more, so it owns and drives \"Car0\" at place 0"}},
      {"a car moved to the end", twenty, MovedToEnd(twenty, 3), "car7.txt", {3, 7, 12}, 7,
       Outcome::Rewritten, {19, 6, 11}, 6, std::nullopt, {"owned places 3, 7, 12 become 19, 6, 11"}},
      {"a change after the save's places", twenty, Without(twenty, {15}), "CAR7.TXT", {3, 7, 12}, 7,
       Outcome::Kept, {3, 7, 12}, 7, std::nullopt, {}},
      {"equal cars map k-th to k-th", WithDuplicates(), Without(WithDuplicates(), {1}), "Car2.TXT",
       {4, 6}, 6, Outcome::Rewritten, {3, 5}, 5, std::nullopt, {"owned places 4, 6 become 3, 5"}},
      {"a deleted car's equal twin takes its place", WithDuplicates(), Without(WithDuplicates(), {2}),
       "Car2.TXT", {2}, 2, Outcome::Rewritten, {3}, 3, std::nullopt, {"owned place 2 becomes 3"}},
      {"the new car's FileName is its first token", third("\tCAR3.TXT // the third"),
       Without(third("\tCAR3.TXT // the third"), {7}), "CAR7.TXT", {3, 7}, 7, Outcome::Rewritten,
       {3}, 3, "CAR3.TXT", {}},
      {"a FileName of 31 bytes", third(name31), Without(third(name31), {7}), "CAR7.TXT", {3, 7}, 7,
       Outcome::Rewritten, {3}, 3, name31, {}},
      {"a FileName of 32 bytes refuses", third(name32), Without(third(name32), {7}), "CAR7.TXT",
       {3, 7}, 7, Outcome::Refused, {3, 7}, 7, std::nullopt,
       {"VELK cannot keep its cars and leaves it as it is", "LLLL.TXT\" is longer than the 31 bytes"}},
      {"out of step", twenty, Without(twenty, {5}), "CAR8.TXT", {3, 7, 12}, 7, Outcome::OutOfStep,
       {3, 7, 12}, 7, std::nullopt,
       {"it drives \"CAR8.TXT\", but place 7 of the list on disk holds \"Car7\" (\"Car7.TXT\")",
        "out of step"}},
      {"driving past the end is out of step", twenty, Without(twenty, {5}), "CAR7.TXT", {3, 7}, 20,
       Outcome::OutOfStep, {3, 7}, 20, std::nullopt, {"past the end of the list of 20 cars"}},
      {"an owned place past the end stays", Lineup(10), Without(Lineup(10), {1}), "CAR7.TXT",
       {12, 7}, 7, Outcome::Rewritten, {12, 6}, 6, std::nullopt, {}},
      {"no car left to drive", Lineup(10), Cars{}, "CAR7.TXT", {7}, 7, Outcome::Refused, {7}, 7,
       std::nullopt, {"the new list holds no car for it to drive"}},
  };
}

TEST(SavesUpdate, EachChangeRewritesTheRecordAsExpectedAndNoOtherByte) {
  for (const Change& c : Changes()) {
    SCOPED_TRACE(c.name);
    const std::string record = Record(c.fileName, c.owned, c.driven);
    // A save before it that no change may touch.
    const std::string other = Record("ELSEWHERE.TXT", {0, 1}, 1, "Untouched");
    const SavesPlan plan = PlanSavesUpdate(ReadSaves(other + record), c.before, c.after);
    ASSERT_EQ(plan.updates.size(), 2u);
    EXPECT_EQ(plan.updates[0].outcome, Outcome::OutOfStep);
    const SaveUpdate& u = plan.updates[1];
    EXPECT_EQ(u.outcome, c.outcome);
    // Every outcome other than Rewritten expects the record back byte for byte, including Refused,
    // where part of the change could have been made.
    const std::string expected = c.outcome == Outcome::Rewritten
                                     ? Patched(record, c.ownedAfter, c.drivenAfter, c.fileNameAfter)
                                     : record;
    EXPECT_EQ(Differences(u.bytes, expected), "");
    EXPECT_EQ(Differences(plan.bytes, other + expected), "");
    EXPECT_EQ(plan.rewrites(), c.outcome == Outcome::Rewritten);
    const std::string text = Text(u.text);
    for (const char* part : c.told) EXPECT_NE(text.find(part), std::string::npos) << text;
    if (c.outcome == Outcome::Kept) {
      EXPECT_TRUE(text.empty()) << text;
    } else {
      // rfind() with position 0 looks at the very beginning, so this asks whether the text starts
      // with these words.
      EXPECT_EQ(text.rfind("The save of \"Kit\" (record 2", 0), 0u) << text;
    }
    // Out of step and refused are each reported as a finding exactly when the update has that
    // outcome, so the findings and the updates cannot contradict each other.
    EXPECT_EQ(Has(plan.findings, K::OutOfStep, 1), c.outcome == Outcome::OutOfStep);
    EXPECT_EQ(Has(plan.findings, K::Refused, 1), c.outcome == Outcome::Refused);
  }
}

TEST(SavesUpdate, TheFindingsSayWhatTheNewListDoesToTheSavesAsTheyAre) {
  const Cars twenty = Lineup(20);
  const std::string keeps = Record("CAR7.TXT", {3, 7, 12}, 7, "Kit");
  const std::string loses = Record("CAR5.TXT", {0, 5}, 5, "Ada");
  const std::string far = Record("CAR19.TXT", {19}, 19, "Lou");
  const std::string early = Record("CAR1.TXT", {1, 2}, 1, "Bo");
  // The findings tell what would happen if the saves stayed as they are. With car 5 gone, Kit's
  // place 7 would hold Car8, Ada's 5 would hold Car6 and her Car5 is lost, and Lou's 19 lies past
  // the end of 19 cars. Bo's places 1 and 2 come before the change and give no finding.
  const SavesPlan plan =
      PlanSavesUpdate(ReadSaves(keeps + loses + far + early), twenty, Without(twenty, {5}));

  // Kit's save has two places that would hold another car; the set counts each kind once per
  // record, so the test does not depend on how findings are grouped or ordered.
  std::set<std::pair<K, int>> found;
  for (const SaveFinding& f : plan.findings) found.insert({f.kind, f.record});
  const std::set<std::pair<K, int>> expected = {
      {K::OtherCar, 0}, {K::OtherCar, 1}, {K::LosesCar, 1}, {K::PastEnd, 2}};
  EXPECT_EQ(found, expected);
  for (const SaveFinding& f : plan.findings) {
    const std::string text = Text(f.text());
    if (f.kind == K::OtherCar && f.record == 0) {
      EXPECT_NE(text.find("place 7 would hold \"Car8\" in place of \"Car7\" (the car it drives)"),
                std::string::npos) << text;
      EXPECT_NE(text.find("place 12 would hold \"Car13\" in place of \"Car12\""), std::string::npos);
      // Place 3 keeps its car, so the text must not mention it.
      EXPECT_EQ(text.find("place 3 "), std::string::npos) << text;
    }
    if (f.kind == K::LosesCar) {
      EXPECT_EQ(text.rfind("The save of \"Ada\" (record 2, 14/03/1999 21:47): it would lose cars "
                           "that leave Cars Installed: \"Car5\" (the car it drives)", 0), 0u)
          << text;
    }
    if (f.kind == K::PastEnd) {
      EXPECT_NE(text.find("the list of 19 cars: place 19, \"Car19\""), std::string::npos) << text;
    }
  }
  EXPECT_EQ(plan.updates[3].outcome, Outcome::Kept);

  // The question's list names each save that changes, at most `most` lines.
  EXPECT_EQ(plan.texts().size(), 3u);
  const QString lines = SaveUpdateLines(plan, 2);
  EXPECT_EQ(lines.count(QStringLiteral("\u2022 ")), 2);
  EXPECT_TRUE(lines.endsWith(QStringLiteral("\nand 1 more"))) << Text(lines);

  // No change of the line-up: no finding, nothing to rewrite.
  const SavesPlan same = PlanSavesUpdate(ReadSaves(keeps + loses + far), twenty, twenty);
  EXPECT_TRUE(same.findings.empty());
  EXPECT_FALSE(same.rewrites());
  EXPECT_TRUE(same.texts().empty());
}

// ---- at the commit -------------------------------------------------------------------

class SavesCommit : public ::testing::Test {
 protected:
  void write(const std::string& bytes) { tmp.write("data/SAVEDGAMES.ARS", bytes); }
  std::string onDisk() { return tmp.read("data/SAVEDGAMES.ARS"); }
  // An ASSERT in this helper leaves the helper, not the test that called it, so the test goes on
  // and its own check of the file on disk fails as well.
  void commit(const SavesPlan& plan) {
    host::PreparedFile prepared;
    ASSERT_FALSE(PrepareSavesFile(plan, prepared).has_value());
    // The new bytes are complete in the temporary file before it takes the target's name, so the
    // saves are not replaced until this step.
    ASSERT_FALSE(host::RenameFile(prepared.temp, prepared.target).has_value());
  }

  TempDir tmp;
  const Cars before = Lineup(20);
  const Cars after = Without(Lineup(20), {5});
  const std::string first = Record("CAR7.TXT", {3, 7, 12}, 7, "Kit");
};

TEST_F(SavesCommit, ARecordAppendedAfterTheQuestionIsKeptAndFollowsTheSameRules) {
  write(first);
  // This is the plan the user is asked about; the file may change between that question and the
  // commit.
  const SavesPlan asked = PlanSavesUpdate(ReadSavesFile(tmp.root()), before, after);
  ASSERT_TRUE(asked.rewrites());

  // The game saves twice meanwhile: once in step, once with a car the list
  // on disk does not hold where it drives.
  const std::string inStep = Record("CAR12.TXT", {12}, 12, "Ada");
  const std::string outOfStep = Record("ELSEWHERE.TXT", {9}, 9, "Lou");
  write(first + inStep + outOfStep);
  // It starts as the opposite of the expected answer, so the check fails if the call leaves it
  // alone. The next test starts from true for the same reason.
  bool changed = false;
  // The file is read again from disk here. Writing the bytes of the earlier plan would wipe out
  // the two records added since.
  const SavesPlan atCommit = ReplanSavesUpdate(tmp.root(), asked, before, after, changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(atCommit.updates.size(), 3u);
  EXPECT_EQ(atCommit.updates[2].outcome, Outcome::OutOfStep);
  commit(atCommit);
  // Each record is treated by itself: the first goes to 3, 6, 11, the appended one moves from 12
  // to 11, and the one out of step keeps its bytes without holding up the others.
  EXPECT_EQ(Differences(onDisk(), Patched(first, {3, 6, 11}, 6) + Patched(inStep, {11}, 11) + outOfStep), "");
  EXPECT_EQ(tmp.list("data"), QStringList{"SAVEDGAMES.ARS"});
}

TEST_F(SavesCommit, AFileAsTheQuestionShowedItIsNotChangedAndOneMadeUnfollowableIsNotWritten) {
  write(first);
  const SavesPlan asked = PlanSavesUpdate(ReadSavesFile(tmp.root()), before, after);
  bool changed = true;
  const SavesPlan same = ReplanSavesUpdate(tmp.root(), asked, before, after, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Differences(same.bytes, asked.bytes), "");

  // The 13 extra bytes make the length no multiple of 808, as if the game were caught in the
  // middle of appending a record. The sound first record must not be rewritten either, since that
  // would drop the tail.
  write(first + "half a record");
  const SavesPlan broken = ReplanSavesUpdate(tmp.root(), asked, before, after, changed);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(broken.rewrites());
  host::PreparedFile prepared;
  EXPECT_TRUE(PrepareSavesFile(broken, prepared).has_value());
  EXPECT_EQ(onDisk(), first + "half a record");
  EXPECT_EQ(tmp.list("data"), QStringList{"SAVEDGAMES.ARS"});

  // Gone since the question: nothing to write.
  QFile::remove(tmp.path("data/SAVEDGAMES.ARS"));
  const SavesPlan gone = ReplanSavesUpdate(tmp.root(), asked, before, after, changed);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(PrepareSavesFile(gone, prepared).has_value());
  // A failed preparation must not bring the deleted file back.
  EXPECT_FALSE(tmp.exists("data/SAVEDGAMES.ARS"));
}

TEST_F(SavesCommit, AFailedStagingNamesTheFileAndLeavesItAsItWas) {
  write(first);
  const SavesPlan plan = PlanSavesUpdate(ReadSavesFile(tmp.root()), before, after);
  // The fault strikes while the new bytes are being staged, before the rename, which is why the
  // old file can still be whole afterwards.
  tests::InjectFault(tests::FileOp::Write, "SAVEDGAMES.ARS", "No space left on device");
  host::PreparedFile prepared;
  const host::FileStatus error = PrepareSavesFile(plan, prepared);
  ASSERT_TRUE(error.has_value());
  // The error names the saves file itself, the one the user knows.
  EXPECT_NE(Text(error->message()).find("SAVEDGAMES.ARS: No space left on device"), std::string::npos)
      << Text(error->message());
  EXPECT_EQ(Differences(onDisk(), first), "");
  EXPECT_EQ(tmp.list("data"), QStringList{"SAVEDGAMES.ARS"});
}

// ---- the demo game's saves ----------------------------------------------------------

TEST(DemoSaves, TheDemoGamesSavesReadBackInStepWithItsList) {
  TempDir tmp;
  ASSERT_FALSE(demo::WriteDemoGame(tmp.path("game/")).has_value());
  const QString game = tmp.path("game/");
  const SavesReading saves = ReadSavesFile(game);
  ASSERT_TRUE(saves.followable()) << Text(saves.problem());
  // Comparing with DemoSavesBytes() shows that the file was written unaltered; the values below
  // then show that the reader understands it.
  EXPECT_EQ(Differences(saves.bytes, demo::DemoSavesBytes()), "");
  ASSERT_EQ(saves.records.size(), 2u);
  EXPECT_EQ(saves.records[0].owned, (std::vector<int32_t>{3, 7, 12}));
  EXPECT_EQ(saves.records[0].driven, 7);
  EXPECT_EQ(saves.records[1].owned, (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(saves.records[1].driven, 5);

  // The list as the game reads it holds the cars the saves drive.
  const Cars list = CarsAsGameHolds(tmp.read("game/data/opponent.txt"));
  ASSERT_EQ(list.size(), 20u);
  const SavesPlan same = PlanSavesUpdate(saves, list, list);
  EXPECT_TRUE(same.findings.empty());

  // Deleting the car at place 5 shows each rule.
  const SavesPlan plan = PlanSavesUpdate(saves, list, Without(list, {5}));
  ASSERT_EQ(plan.updates.size(), 2u);
  // The driven car moves from 7 to 6 but stays the same car, so the file name in the record is
  // left as it was.
  EXPECT_EQ(Differences(plan.updates[0].bytes, Patched(saves.records[0].bytes, {3, 6, 11}, 6)), "");
  // This save owns 0 and 5 and drives 5. With 5 gone it is left with 0 and drives that, so the
  // FileName of the car at place 0 goes into the record too.
  EXPECT_EQ(Differences(plan.updates[1].bytes, Patched(saves.records[1].bytes, {0}, 0, "IRONCLAD.TXT")), "");
  EXPECT_NE(Text(plan.updates[1].text).find("no longer owns \"Junkyard Dog\""), std::string::npos)
      << Text(plan.updates[1].text);
}

}  // namespace
}  // namespace velk
