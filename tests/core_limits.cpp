// The game's limits (game/Limits) on lists and race lists made to reach
// them: the random picks of races against the cars of each strength, the
// races that would hang, the car-changing screen, the rooms of the names;
// and that the checks of a game and of a list about to be written tell them.
#include "cars/OpponentListFile.h"
#include "game/GameCheck.h"
#include "game/Limits.h"
#include "game/ListChecks.h"
#include "game/Races.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velk {
namespace {

using tests::TempDir;
using K = FindingKind;

CarRecord Car(int i, const std::string& strength = "3", const std::string& availability = "all") {
  CarRecord car;
  car.DriverName = "Driver " + std::to_string(i);
  car.ShortDriverName = "D" + std::to_string(i);
  car.CarName = "Car " + std::to_string(i);
  car.Strength = strength;
  car.CostToBuy = "1000";
  car.NetAvailability = availability;
  car.FileName = "CAR" + std::to_string(i) + ".TXT";
  car.Line8 = "l8";
  car.Line9 = "l9";
  car.Line10 = "l10";
  car.Line11 = "l11";
  return car;
}

std::vector<CarRecord> Cars(int n, const std::string& strength, int first = 0,
                            const std::string& availability = "all") {
  std::vector<CarRecord> cars;
  for (int i = 0; i < n; ++i) cars.push_back(Car(first + i, strength, availability));
  return cars;
}

std::vector<CarRecord> operator+(std::vector<CarRecord> a, const std::vector<CarRecord>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The list as VELK writes it: car k's header on line 2 + 14k, its field f
// on line 3 + 14k + f.
std::string Written(const std::vector<CarRecord>& cars) {
  CarStore store;
  for (const CarRecord& car : cars) EXPECT_TRUE(AppendCar(store, car));
  return OpponentListText(store, store.count());
}

// A race list of one race a line each for its name and each entry of its
// list of opponents: the race's name on line 8, its entries from line 13.
std::string Races(const std::vector<int>& entries) {
  std::string out = "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n";
  out += "Quarry\r\nQUARRY.TXT\r\nINTERFACE\r\n-1\r\n" + std::to_string(entries.size()) + "\r\n";
  for (int e : entries) out += std::to_string(e) + "\r\n";
  out += "2\r\n0\r\n0\r\n0\r\n3\r\n1,2,3\r\n3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n";
  return out;
}

struct LimitCase {
  const char* label;
  std::vector<CarRecord> cars;
  std::optional<std::string> races;  // none: no race list
  std::vector<std::pair<K, uint64_t>> findings;  // kind and line (of the list or the races)
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

CarRecord With(CarRecord car, int field, const std::string& value) {
  car.field(field) = value;
  return car;
}

const LimitCase kCases[] = {
    {"41 cars of strength 3 and a race asking for -3", Cars(41, "3"), Races({-3}),
     {{K::RandomPickOverrun, 13}}},
    {"40 cars of strength 3 fit the room", Cars(40, "3"), Races({-3}), {}},
    {"a named car of strength 3 still counts", Cars(41, "3"), Races({0, -3}),
     {{K::RandomPickOverrun, 14}}},
    // No car of strength 2: the game tries 3.
    {"a pick of -2 falls back to 3", Cars(41, "3"), Races({-2}), {{K::RandomPickOverrun, 13}}},
    {"a pick of -2 with a car of strength 2 left stays there",
     Cars(1, "2") + Cars(41, "3", 1), Races({-2}), {}},
    // The first pick may take the one car of strength 2.
    {"a second pick of -2 can reach 3", Cars(1, "2") + Cars(41, "3", 1), Races({-2, -2}),
     {{K::RandomPickOverrun, 14}}},
    // Nothing left from 4 up: any strength, and 3 is full.
    {"a pick of -4 falls back to any strength", Cars(41, "3"), Races({-4}),
     {{K::RandomPickOverrun, 13}}},
    {"a pick of -7 falls back to any strength", Cars(41, "3"), Races({-7}),
     {{K::RandomPickOverrun, 13}}},
    // Those cars are many, but a race finds none of them to pick.
    {"cars of strength 0 and 6 are never picked",
     Cars(41, "0", 0, "never") + Cars(41, "6", 41, "never"), Races({-3}), {{K::RaceHangs, 8}}},
    {"two picks, one car to pick", Cars(2, "3"), Races({0, -3, -3}), {{K::RaceHangs, 8}}},
    {"as many picks as cars to pick", Cars(3, "3"), Races({0, -3, -3}), {}},
    // Without a race list the counts are warnings on the list.
    {"41 cars of strength 3, no races", Cars(41, "3"), std::nullopt,
     {{K::StrengthOverRoom, 2 + 14 * 40 + 1 + 3}}},
    {"41 cars of strength 3, races VELK cannot follow", Cars(41, "3"), std::string("1\r\n"),
     {{K::StrengthOverRoom, 2 + 14 * 40 + 1 + 3}}},
    {"no car to pick, no races", Cars(2, "0"), std::nullopt, {{K::NoCarToPick, 0}}},
    // The car-changing screen once the game is completed.
    {"61 cars not never", Cars(61, "0"), Races({}), {{K::TooManyNotNever, 2 + 14 * 60 + 1 + 5}}},
    {"60 cars not never and one never, in any letter case",
     Cars(60, "0") + std::vector<CarRecord>{With(Car(60, "0"), 5, "NEVER")}, Races({}), {}},
    // The names the game keeps in rooms of its own.
    {"a FileName of 4 characters", {With(Car(0), 6, "A.TX")}, Races({}), {{K::FileNameTooShort, 9}}},
    {"a FileName of 5 characters", {With(Car(0), 6, "A.TXT")}, Races({}), {}},
    {"a FileName of 32 bytes", {With(Car(0), 6, std::string(28, 'F') + ".TXT")}, Races({}),
     {{K::FileNameOverRoom, 9}}},
    {"a FileName of 31 bytes, its folder name of 27",
     {With(Car(0), 6, std::string(27, 'F') + ".TXT")}, Races({}), {{K::CarFolderNameOverRoom, 9}}},
    {"a folder name of 14", {With(Car(0), 6, std::string(14, 'F') + ".TXT")}, Races({}), {}},
    {"a face name of 14", {With(Car(0), 1, std::string(14, 'V') + ".")}, Races({}),
     {{K::FaceNameOverRoom, 4}}},
    {"a face name runs up to the last dot", {With(Car(0), 1, std::string(13, 'V') + ".ABC.DE")},
     Races({}), {{K::FaceNameOverRoom, 4}}},
    {"a face name of 13", {With(Car(0), 1, std::string(13, 'V') + ".ABCDEFGH")}, Races({}), {}},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, AreToldWhereTheyAreReached) {
  const LimitCase& c = GetParam();
  const std::string bytes = Written(c.cars);
  RacesReading races;
  if (c.races) races = ReadRaces(*c.races);
  std::vector<std::pair<K, uint64_t>> found;
  for (const GameFinding& f : CheckLimits(ReadAsVelk(bytes), races)) {
    found.emplace_back(f.kind, f.line);
    EXPECT_FALSE(f.what.isEmpty());
    EXPECT_EQ(f.file == GameFindingFile::Races,
              f.kind == K::RandomPickOverrun || f.kind == K::RaceHangs);
  }
  EXPECT_EQ(found, c.findings);
}

INSTANTIATE_TEST_SUITE_P(Cases, Limits, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char ch : std::string(info.param.label)) {
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  }
  return name;
});

TEST(LimitsTest, TheWordsSayWhatTheGameDoes) {
  const std::string bytes = Written(Cars(41, "3"));
  const std::vector<GameFinding> pick = CheckLimits(ReadAsVelk(bytes), ReadRaces(Races({-3})));
  ASSERT_EQ(pick.size(), 1u);
  EXPECT_EQ(pick[0].text(),
            "RACES.TXT line 13, the race \"Quarry\" asks for a random opponent of strength 3 "
            "here, and the list holds 41 cars of strength 3: the game gathers the candidates in "
            "room for 40, which they overrun, and its memory is corrupted at that race");
  const std::vector<GameFinding> hang =
      CheckLimits(ReadAsVelk(Written(Cars(1, "3"))), ReadRaces(Races({0, -1})));
  ASSERT_EQ(hang.size(), 1u);
  EXPECT_TRUE(hang[0].what.contains(QStringLiteral("it hangs at that race")));
}

// What the checks of a game and of the list about to be written tell.
TEST(LimitsTest, TheChecksTellThem) {
  TempDir dir;
  dir.write(QStringLiteral("carma2.exe"), "MZ");
  const std::vector<CarRecord> cars = Cars(41, "3");
  dir.write(QStringLiteral("data/opponent.txt"), Written(cars));
  dir.write(QStringLiteral("data/races.txt"), Races({-3}));

  const CheckReport report = CheckGame(dir.root());
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].kind, K::RandomPickOverrun);
  EXPECT_TRUE(report.findings[0].file.endsWith(QStringLiteral("data/races.txt")));
  EXPECT_EQ(report.findings[0].line, 13);
  EXPECT_EQ(report.errors(), 1);

  CarStore store;
  for (const CarRecord& car : cars) AppendCar(store, car);
  const std::vector<GameFinding> before = CheckListBeforeWrite(dir.root(), store, store.count());
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].kind, K::RandomPickOverrun);
  EXPECT_TRUE(StopsStrict(before[0].kind));
}

}  // namespace
}  // namespace velk
