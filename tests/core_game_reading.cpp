// The game's reading of a list (game/GameReading) against a reference
// reader written from what is known of the game's loader, and against
// VELK's own reader: where the two readers take a list differently, the
// findings say so at the right line; lists VELK writes on every path load
// in the game as VELK shows them; the places races name.
#include "session/Game.h"
#include "game/GameLines.h"
#include "game/GameReading.h"
#include "game/ListChecks.h"
#include "game/Races.h"
#include "cars/OpponentListFile.h"
#include "reference/GameReference.h"
#include "tests/support_core.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velk {
namespace {

using tests::ReferenceGameList;
using tests::ReferenceOpponent;
using tests::TempDir;
using K = FindingKind;

// Each field is filled so that the game's check has nothing to report: the two numbers parse,
// "all" is a known availability and every text fits its room. The tests then spoil one field at a
// time. The name goes into the driver, short driver, car and file names, so cars with different
// names differ in several fields.
CarRecord Car(const std::string& name) {
  CarRecord car;
  car.DriverName = "Driver " + name;
  car.ShortDriverName = "D" + name;
  car.CarName = name;
  car.Strength = "3";
  car.CostToBuy = "12000";
  car.NetAvailability = "all";
  car.FileName = name + ".txt";
  car.Line8 = "l8";
  car.Line9 = "l9";
  car.Line10 = "l10";
  car.Line11 = "l11";
  return car;
}

// The eleven field lines of a car, CR LF after each.
std::string Lines(const CarRecord& car) {
  std::string out;
  // field(f) runs in file order, 0 for DriverName to 10 for Line11. The tests' line numbers and
  // the field indexes given to With and SplitA rest on this order.
  for (int f = 0; f < CarRecord::kFieldCount; ++f) out += car.field(f) + "\r\n";
  return out;
}

// What VELK writes: count, then per car a two-blank header, the fields and
// two " " lines; "END" at the end unless left out.
std::string Written(const std::vector<CarRecord>& cars, bool end = true) {
  std::string out = std::to_string(cars.size()) + "\r\n";
  for (size_t k = 0; k < cars.size(); ++k) {
    out += "// OPPONENT  " + std::to_string(k) + "\r\n" + Lines(cars[k]) + " \r\n \r\n";
  }
  return end ? out + "END\r\n" : out;
}

// VELK's reading of bytes.
std::vector<CarRecord> VelkCars(const std::string& bytes) {
  TempDir dir;
  dir.write(QStringLiteral("list.txt"), bytes);
  CarStore store;
  // VELK has to read every list given here without an error, malformed and empty ones too. Whether
  // the game starts on the same bytes is a separate question.
  EXPECT_FALSE(ReadOpponentList(dir.path(QStringLiteral("list.txt")), store,
                                ListVariant::Installed)
                   .error);
  std::vector<CarRecord> cars;
  for (int i = 0; i < store.count(); ++i) cars.push_back(store.slot(i).ToRecord());
  return cars;
}

// A car of VELK's as the game would hold it were it to read the same
// lines: each text without its leading blanks and TABs, the token fields
// their first token, the numbers read as numbers.
ReferenceOpponent AsTheGameHolds(const CarRecord& car) {
  ReferenceOpponent held;
  // The steps build on each other: leading blanks go first, then token fields are cut to one
  // token, then numbers are parsed. The result has to match the reference's opponents text for
  // text.
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    std::string text = car.field(f);
    // A text that is empty or all blanks has no first non-blank, so find gives npos and the whole
    // text is erased.
    text.erase(0, text.find_first_not_of(" \t") == std::string::npos ? text.size()
                                                                       : text.find_first_not_of(" \t"));
    // Fields 1, 5 and 6 are ShortDriverName, NetAvailability and FileName. "  Axe extra words" as
    // a short name is therefore held as "Axe", while a driver name keeps all its words.
    if (f == 1 || f == 5 || f == 6) text = tests::ReferenceToken(text);
    // Strength and CostToBuy count by their first token, so " 800 credits" becomes "800". A token
    // that is no number leaves an empty text. This is why the case with the strength "strong"
    // still expects the game to hold VELK's cars, although the finding is an error.
    if (f == 3 || f == 4) {
      const auto number = tests::ReferenceNumber(tests::ReferenceToken(text));
      text = number ? std::to_string(*number) : std::string();
    }
    held.values[size_t(f)] = text;
  }
  return held;
}

// The game starts on the list and holds VELK's cars in VELK's order.
bool GameHoldsVelksCars(const ReferenceGameList& game, const std::vector<CarRecord>& velk) {
  // The sizes are compared before the loop, which indexes both lists with the same i. A list the
  // game does not start on counts as different, however many cars it had read by then.
  if (!game.starts || game.opponents.size() != velk.size()) return false;
  for (size_t i = 0; i < velk.size(); ++i) {
    if (!(game.opponents[i] == AsTheGameHolds(velk[i]))) return false;
  }
  return true;
}

// Brings the program's opponents into the reference's type, field by field and unchanged, so that
// the two lists can be compared with ==.
std::vector<ReferenceOpponent> ModelOpponents(const GameListReading& reading) {
  std::vector<ReferenceOpponent> out;
  for (const GameOpponent& o : reading.opponents) {
    ReferenceOpponent r;
    for (int f = 0; f < CarRecord::kFieldCount; ++f) r.values[size_t(f)] = o.values.field(f);
    out.push_back(r);
  }
  return out;
}

// ---- a table of list files through both readers -------------------------------

struct ReadingCase {
  // Also the source of the test's name, from which all but letters and digits is dropped. Two
  // labels must therefore still differ once blanks and punctuation are gone.
  const char* label;
  std::string bytes;
  bool starts;      // the game gets past its list
  bool asVelk;      // ... and holds VELK's cars in VELK's order
  std::vector<std::pair<K, uint64_t>> findings;  // kind and line, in line order
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of ReadingCase.
// It shows a failing case by its label instead of by its contents.
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.label; }

// The car is taken by value, so the caller's stays as it was and calls can be nested to change
// several fields. The text goes in unchecked, so it can be one that the game skips, such as an
// empty field or one that begins with #.
CarRecord With(CarRecord car, int field, const std::string& value) {
  car.field(field) = value;
  return car;
}

// Car A's first `before` field lines, then `extra`, then the rest.
std::string SplitA(int before, const std::string& extra) {
  const CarRecord a = Car("A");
  std::string out;
  for (int f = 0; f < CarRecord::kFieldCount; ++f) {
    if (f == before) out += extra + "\r\n";
    out += a.field(f) + "\r\n";
  }
  return out;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Line numbers in Written({A, B}): 1 the count, 2 A's header, 3 to 13 its
// fields (DriverName 3, CarName 5, Strength 6, NetAvailability 8, FileName
// 9, Line9 11, Line11 13), 14 and 15 separators, 16 B's header, 17 to 27
// its fields, 28 and 29 separators, 30 "END".
const ReadingCase kCases[] = {
    {"VELK's own layout", Written({Car("A"), Car("B")}), true, true, {}},
    {"an empty list", "0\r\nEND\r\n", true, true, {}},
    {"no END, as VELK wrote before", Written({Car("A"), Car("B")}, false), false, false,
     {{K::EndMissing, 29}}},
    {"the game's own style: comments, blank lines, one-blank headers",
     "// the league\r\n\r\n2 // opponents\r\n\r\n// first\r\n// OPPONENT 0\r\n" + Lines(Car("A")) +
         "\r\n// OPPONENT 1\r\n" + Lines(Car("B")) + "\r\nEND\r\n",
     true, true, {}},
    {"a blank line inside a block",
     "2\r\n// OPPONENT 0\r\n" + SplitA(2, "") + "// OPPONENT 1\r\n" + Lines(Car("B")) + "END\r\n",
     true, false, {{K::SkippedFieldLine, 5}}},
    {"a comment line inside a block",
     "2\r\n// OPPONENT 0\r\n" + SplitA(7, "// the numbers") + "// OPPONENT 1\r\n" +
         Lines(Car("B")) + "END\r\n",
     true, false, {{K::SkippedFieldLine, 10}}},
    {"an empty field in a car", Written({With(Car("A"), 8, ""), Car("B")}), false, false,
     {{K::SkippedFieldLine, 11}}},
    {"a field that begins with #", Written({With(Car("A"), 6, "#A.txt"), Car("B")}), false, false,
     {{K::SkippedFieldLine, 9}}},
    {"a count too large", "3" + Written({Car("A"), Car("B")}).substr(1), false, false,
     {{K::TooFewOpponents, 30}}},
    {"a count too small", "1" + Written({Car("A"), Car("B")}).substr(1), false, false,
     {{K::EndMissing, 17}}},
    {"a driver named END", Written({With(Car("A"), 0, "END"), Car("B")}), false, false,
     {{K::TooFewOpponents, 3}}},
    {"a line between the blocks",
     "2\r\n// OPPONENT 0\r\n" + Lines(Car("A")) + "junk\r\n// OPPONENT 1\r\n" + Lines(Car("B")) +
         "END\r\n",
     false, false, {{K::LineReadAsField, 14}}},
    {"a car after END", "1" + Written({Car("A")}).substr(1) + "// OPPONENT  1\r\n" +
         Lines(Car("B")),
     true, false, {{K::CarAfterEnd, 18}}},
    {"a header after END, the file's last line", "0\r\nEND\r\n// OPPONENT  0", true, false,
     {{K::CarAfterEnd, 3}}},
    {"a header before END, whose driver line is the game's END", "0\r\n// op\r\nEND\r\n", true,
     false, {{K::CarAfterEnd, 3}}},
    {"a header before the count line", "// opponent 0\r\n0\r\nEND\r\n", true, false,
     {{K::CarOnCountLine, 2}}},
    {"no count line", Written({Car("A")}).substr(3), false, false, {{K::BadCount, 2}}},
    {"nothing at all", "", false, false, {{K::BadCount, 0}}},
    {"a line over 255 bytes", Written({With(Car("A"), 10, std::string(300, 'x')), Car("B")}), false,
     false, {{K::LongLine, 13}}},
    {"a strength that is no number", Written({With(Car("A"), 3, "strong"), Car("B")}), true, true,
     {{K::NumberNotParsing, 6}}},
    {"an availability the game does not know", Written({With(Car("A"), 5, "net"), Car("B")}), true,
     true, {{K::UnknownAvailability, 8}}},
    {"a driver name over the game's room", Written({With(Car("A"), 0, std::string(24, 'd'))}),
     true, true, {{K::TextOverRoom, 3}}},
    {"a driver name that fills the room", Written({With(Car("A"), 0, std::string(23, 'd'))}), true,
     true, {}},
    {"a car name over the room", Written({With(Car("A"), 2, std::string(32, 'c'))}), true, true,
     {{K::TextOverRoom, 5}}},
    {"leading blanks and more words are no difference",
     Written({With(With(Car("A"), 0, "\t Anna"), 1, "  Axe extra words"), Car("B")}), true, true,
     {}},
    {"the number's first token counts", Written({With(Car("A"), 4, " 800 credits")}), true, true,
     {}},
    {"availability words in any letter case",
     Written({With(Car("A"), 5, "All"), With(Car("B"), 5, "NEVER"), With(Car("C"), 5, "Hawk")}),
     true, true, {}},
    {"lone CRs for line ends", ReplaceAll(Written({Car("A")}), "\r\n", "\r"), false, false,
     {{K::LoneCr, 1}}},
    // VELK reads Anna as the car's ShortDriverName and leaves out its
    // Line11; the game reads the car as it was meant.
    {"a lone CR inside a field", Written({With(Car("A"), 0, "Driver\rAnna"), Car("B")}), true,
     false, {{K::LoneCr, 3}}},
    {"a lone CR that hides END", Written({Car("A")}, false) + "// the end\rEND\r\n", false,
     false, {{K::LoneCr, 16}}},
    {"a lone CR before the last field's line end", Written({With(Car("A"), 10, "l11\r")}), true,
     true, {}},
    {"a CR after LF begins no line", "0\n\rEND\n", true, true, {}},
    {"CR alone ends no line", "0\rEND\r", false, false, {{K::LoneCr, 1}}},
    {"a lone CR in a comment joins nothing VELK or the game takes",
     "// the league\rof 1\r\n" + Written({Car("A")}), true, true, {}},
    {"a negative count", "-1\r\nEND\r\n", false, false, {{K::BadCount, 1}}},
    // VELK takes no car from a list without headers; the game reads them all.
    {"a list without headers", "2\r\n" + Lines(Car("A")) + Lines(Car("B")) + "END\r\n", true,
     false, {{K::LineReadAsField, 2}}},
    {"LF line ends", "1\n// OPPONENT  0\n" + Car("A").DriverName + "\nDA\nA\n3\n1\nall\nA.txt\n8\n9\n10\n11\nEND\n",
     true, true, {}},
};

class BothReaders : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(BothReaders, DifferWhereTheFindingsSay) {
  const ReadingCase& c = GetParam();
  const ReferenceGameList reference = tests::ReferenceReadGameList(c.bytes);
  const GameListCheck check = CheckListForGame(c.bytes);
  const GameListReading model = ReadListAsGame(c.bytes);

  // The program's model of the game agrees with the reference.
  EXPECT_EQ(reference.starts, c.starts);
  // The reference has just been held against the table, and the model and the check are now held
  // against the reference. A failure here but not above points at the program rather than at the
  // table.
  EXPECT_EQ(model.starts, reference.starts);
  EXPECT_EQ(check.game.starts, reference.starts);
  // Compared for lists the game does not start on as well: the model must have gathered the same
  // cars as the reference up to the point where reading stopped.
  EXPECT_TRUE(ModelOpponents(model) == reference.opponents);

  // Where the game and VELK differ.
  const bool asVelk = GameHoldsVelksCars(reference, VelkCars(c.bytes));
  EXPECT_EQ(asVelk, c.asVelk);
  std::vector<std::pair<K, uint64_t>> found;
  for (const GameFinding& f : check.findings) {
    found.emplace_back(f.kind, f.line);
    EXPECT_FALSE(f.what.isEmpty());
  }
  // The comparison is exact, so a missing finding, an extra one or one out of order fails the
  // case.
  EXPECT_EQ(found, c.findings);
  // The errors alone, as start-up looks first, are the same errors.
  std::vector<std::pair<K, uint64_t>> errors, errorsAlone;
  for (const GameFinding& f : check.findings) {
    if (f.isError()) errors.emplace_back(f.kind, f.line);
  }
  // The narrower scope has to give what filtering the full check gives, in the same order.
  // Warnings such as TextOverRoom must not show up here.
  for (const GameFinding& f : CheckListForGame(c.bytes, GameCheckScope::Errors).findings) {
    errorsAlone.emplace_back(f.kind, f.line);
  }
  EXPECT_EQ(errorsAlone, errors);
  // The one-pass look of start-up agrees.
  EXPECT_EQ(GameReadsAsVelk(c.bytes), errors.empty());
  // Every difference is an error; no error, no difference (a number the
  // game cannot read is an error on a line both readers take alike).
  if (!asVelk) {
    // One direction of the rule: a list the game holds differently, or does not start on, may not
    // pass with warnings alone.
    EXPECT_GT(check.errors(), 0);
  }
  bool numberError = false;
  // NumberNotParsing is set apart because it is an error that leaves both readers with the same
  // lines. Without this exception the case of the strength "strong" would fail the check below.
  for (const auto& [kind, line] : found) numberError |= kind == K::NumberNotParsing;
  if (check.errors() > 0 && !numberError) {
    EXPECT_FALSE(asVelk);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, BothReaders, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.label)) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name. The cast matters because isalnum is undefined for
                             // negative char values.
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// How the game splits bytes into the lines it reads, as the game's facts
// say: the reference reader and the program's line reader both, and the
// line (as VELK counts lines) each of the program's lines begins on.
TEST(GameReadingTest, TheGameReadsLinesToLfOnly) {
  const std::string x255(255, 'x');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<uint64_t> numbers;
  } cases[] = {
      {"A\r\nB\nC", {"A", "B", "C"}, {1, 2, 3}},
      // The step over CR and LF after a line drops a CR that begins the next.
      {"0\n\rEND\n", {"0", "END"}, {1, 3}},
      // A lone CR is a byte of its line; trailing CRs are dropped.
      {"0\rEND\r", {"0\rEND"}, {1}},
      {"a\rb\r\r\nc", {"a\rb", "c"}, {1, 4}},
      // Leading blanks go, trailing blanks and comments stay.
      {" \t x \t// c\r\n", {"x \t// c"}, {1}},
      // Pieces of 255 bytes; the step follows a cut piece too.
      {x255 + std::string(45, 'y') + "\r\n", {x255, std::string(45, 'y')}, {1, 1}},
      {x255 + "\r\r\nZ", {x255, "Z"}, {1, 3}},
      // Skipped: empty, blank, and every first byte but the game's own.
      {"\r\n  \r\n#a\n/b\n_c\n@d\n;e\n*f\n\xC3\xA9g\n", {"*f", "\xC3\xA9g"}, {8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(tests::ReferenceGameLines(c.bytes), c.lines);
    GameLines lines(c.bytes);
    std::vector<std::string> read;
    std::vector<uint64_t> numbers;
    while (const std::optional<GamePiece> piece = lines.Next()) {
      read.emplace_back(piece->text);
      numbers.push_back(piece->line);
    }
    EXPECT_EQ(read, c.lines);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(GameReadingTest, FindingsNameTheCarAsVelkShowsIt) {
  const GameListCheck check =
      CheckListForGame(Written({Car("A"), With(Car(" Bee\t"), 8, ""), Car("C")}));
  ASSERT_FALSE(check.findings.empty());
  // Only the first finding is looked at. The skipped line shifts what the game reads after it, so
  // others may follow.
  EXPECT_EQ(check.findings[0].kind, K::SkippedFieldLine);
  // The name keeps its blank and its TAB, as VELK holds it, although the game would drop the
  // leading blank.
  EXPECT_EQ(check.findings[0].car, " Bee\t");
  EXPECT_EQ(check.findings[0].line, 25u);
  EXPECT_TRUE(check.findings[0].text().startsWith(QStringLiteral("Line 25, car \" Bee\t\": ")))
      << check.findings[0].text().toStdString();
  EXPECT_TRUE(check.findings[0].text().contains(QStringLiteral("Line9")));

  // A blank line where the name should be: VELK shows the car without one.
  const GameListCheck unnamed =
      CheckListForGame("1\r\n// OPPONENT 0\r\n" + SplitA(2, "") + "END\r\n");
  ASSERT_FALSE(unnamed.findings.empty());
  // With no name to quote, the text gives the car's position counted from 1, while the header in
  // the file says 0.
  EXPECT_TRUE(unnamed.findings[0].text().startsWith(
      QStringLiteral("Line 5, car 1 of the list, whose name is empty: ")))
      << unnamed.findings[0].text().toStdString();
}

// One finding for each cause, saying what follows from it: the lines the
// game then reads off, and where it stops.
TEST(GameReadingTest, ACauseIsToldOnceWithWhatFollowsFromIt) {
  const std::pair<std::string, QString> cases[] = {
      {Written({With(Car("A"), 8, ""), Car("B")}),
       "Line 11, car \"A\": VELK takes this line as the car's Line9, but the game skips it (it "
       "is empty), so the game reads every later line one place off, and reads \"END\" (line 30) "
       "as the Line11 of car \"B\": the game stops at start-up"},
      {"2\r\n" + Lines(Car("A")) + Lines(Car("B")) + "END\r\n",
       "Line 2, VELK takes no car's value from this line or the 21 lines the game reads after it "
       "up to line 23, but the game reads them as the values of its opponents 1 to 2, so it "
       "reads the cars from here on from other lines than VELK"},
      {"-1\r\nEND\r\n",
       "Line 1, the game takes the number of opponents from this line, but \"-1\" is negative: "
       "it stops at start-up"},
      // Both readers take END as the car's last value: the list lacks a line.
      {"1\r\n// OPPONENT 0\r\n" + SplitA(11, "").substr(0, Lines(Car("A")).size() - 5) +
           "END\r\n",
       "Line 13, car \"A\": the game reads \"END\" (line 13) as the Line11 of car \"A\": it stops "
       "at start-up"},
  };
  for (const auto& [bytes, text] : cases) {
    const GameListCheck check = CheckListForGame(bytes);
    ASSERT_EQ(check.findings.size(), 1u) << bytes;
    EXPECT_EQ(check.findings[0].text(), text);
    EXPECT_EQ(check.errors(), 1);
  }
}

TEST(GameReadingTest, AThousandFindingsAreKeptAndTheRestCounted) {
  std::vector<CarRecord> cars;
  for (int i = 0; i < 1500; ++i) cars.push_back(With(Car("C" + std::to_string(i)), 5, "net"));
  const GameListCheck check = CheckListForGame(Written(cars));
  EXPECT_EQ(check.findings.size(), kMostFindingsKept);
  EXPECT_EQ(check.findings.tally().warnings, 1500);
  EXPECT_EQ(check.findings.leftOut(), 500);
  EXPECT_EQ(check.errors(), 0);
  const QString box = FindingLines(check.findings, 20, check.findings.leftOut());
  EXPECT_TRUE(box.endsWith(QStringLiteral("\nand 1480 more"))) << box.right(40).toStdString();
}

TEST(GameReadingTest, ErrorsAreWhatStopsOrMisreadsAndTheRestWarnings) {
  for (const K kind : {K::BadCount, K::TooFewOpponents, K::FileEndsEarly, K::EndMissing,
                       K::SkippedFieldLine, K::LineReadAsField, K::CarAfterEnd,
                       K::CarOnCountLine, K::LongLine, K::NumberNotParsing}) {
    EXPECT_EQ(LevelOf(kind), FindingLevel::Error) << int(kind);
  }
  for (const K kind : {K::TextOverRoom, K::UnknownAvailability, K::RacePlaceChanged,
                       K::RacePlacePastEnd, K::RacesUnreadable}) {
    EXPECT_EQ(LevelOf(kind), FindingLevel::Warning) << int(kind);
  }
  // --strict stops at every error, and at a race that would meet another
  // car or none, or whose places VELK cannot know; at no other warning.
  for (int k = 0; k < kFindingKinds; ++k) {
    const K kind = K(k);
    const bool racePlace = kind == K::RacePlaceChanged || kind == K::RacePlacePastEnd ||
                           kind == K::RacesUnreadable;
    EXPECT_EQ(StopsStrict(kind), LevelOf(kind) == FindingLevel::Error || racePlace) << k;
  }
}

TEST(GameReadingTest, TheBoxListsTwentyThenSaysHowManyMore) {
  std::vector<CarRecord> cars;
  // An availability of "net" gives one warning and leaves the rest of the list readable, so 25
  // cars make exactly 25 findings.
  for (int i = 0; i < 25; ++i) cars.push_back(With(Car("C" + std::to_string(i)), 5, "net"));
  const GameListCheck check = CheckListForGame(Written(cars));
  ASSERT_EQ(check.findings.size(), 25u);
  const QStringList lines = FindingLines(check.findings).split(QLatin1Char('\n'));
  // Twenty findings and the closing line make 21.
  ASSERT_EQ(lines.size(), 21);
  EXPECT_TRUE(lines[19].startsWith(QStringLiteral("\u2022 Line ")));
  // The cars count from C0, so the twentieth line is about C19.
  EXPECT_TRUE(lines[19].contains(QStringLiteral("C19")));
  EXPECT_EQ(lines[20], QStringLiteral("and 5 more"));
  // Exactly twenty findings fit without a closing line: twenty lines have 19 line breaks between
  // them.
  EXPECT_EQ(FindingLines({check.findings.begin(), check.findings.begin() + 20}).count('\n'), 19);
}

// ---- lists written by every path load in the game ---------------------------------

void ExpectGameReadsStore(const std::string& bytes, const CarStore& store, const char* what) {
  // Adds the list's name to each failure below, since several tests call this helper, one of them
  // twice in a row. An ASSERT here leaves only the helper; the calling test goes on.
  SCOPED_TRACE(what);
  const ReferenceGameList game = tests::ReferenceReadGameList(bytes);
  ASSERT_TRUE(game.starts);
  ASSERT_EQ(game.opponents.size(), size_t(store.count()));
  for (int i = 0; i < store.count(); ++i) {
    EXPECT_TRUE(game.opponents[size_t(i)] == AsTheGameHolds(store.slot(i).ToRecord()))
        << "car " << i;
  }
  // Stricter than loading: what VELK writes from these cars may not raise even a warning.
  EXPECT_TRUE(CheckListForGame(bytes).findings.empty());
}

// Each test starts from six installed and three available cars, loaded from files in a folder of
// its own. It changes them through Game, has Game write them and reads the bytes back for the
// reference.
class WrittenLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program file and both lists have to be on disk before SetProgramFile and the two loads
    // further down.
    dir_.write(QStringLiteral("carma2.exe"), "MZ");
    std::vector<CarRecord> installed, available;
    for (int i = 0; i < 6; ++i) installed.push_back(Car("In" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) available.push_back(Car("Av" + std::to_string(i)));
    // The game's own loose style on disk.
    dir_.write(QStringLiteral("data/opponent.txt"),
               "6\r\n\r\n// OPPONENT 0\r\n" + Lines(installed[0]) + "// OPPONENT 1\r\n" +
                   Lines(installed[1]) + "\r\n// OPPONENT 2\r\n" + Lines(installed[2]) +
                   "// OPPONENT 3\r\n" + Lines(installed[3]) + "// OPPONENT 4\r\n" +
                   Lines(installed[4]) + "// OPPONENT 5\r\n" + Lines(installed[5]) + "END\r\n");
    dir_.write(QStringLiteral("data/available.txt"), Written(available));
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on both
    // lists being loaded.
    ASSERT_TRUE(game_.SetProgramFile(dir_.path(QStringLiteral("carma2.exe"))));
    ASSERT_FALSE(game_.LoadInstalled().report.error);
    ASSERT_FALSE(game_.LoadAvailable().report.error);
  }
  std::string File(const char* name) const { return dir_.read(QString::fromLatin1(name)); }

  // Declared before game_ and so destroyed after it, which keeps the folder in place for as long
  // as the Game exists.
  TempDir dir_;
  Game game_;
};

TEST_F(WrittenLists, ExportAfterMovesAndDeletesLoadsInTheGame) {
  // Cars are moved in both directions before the export, so both lists differ from what was
  // loaded. An old file left on disk would not match its store below.
  ASSERT_EQ(game_.MoveCar(Side::Installed, 2), MoveOutcome::Moved);
  ASSERT_EQ(game_.MoveCar(Side::Available, 0), MoveOutcome::Moved);
  ASSERT_TRUE(game_.RemoveCar(Side::Installed, 0));
  ASSERT_FALSE(game_.Export().failure);
  ExpectGameReadsStore(File("data/opponent.txt"), game_.Store(Side::Installed), "opponent.txt");
  ExpectGameReadsStore(File("data/available.txt"), game_.Store(Side::Available), "available.txt");
}

TEST_F(WrittenLists, TheAvailableUpdateLoadsInTheGame) {
  ASSERT_TRUE(game_.RemoveCar(Side::Available, 1));
  // A failure is what comes back, so false means that the file was written.
  ASSERT_FALSE(game_.UpdateAvailableFile());
  ExpectGameReadsStore(File("data/available.txt"), game_.Store(Side::Available), "available.txt");
}

TEST_F(WrittenLists, AnEmptyListLoadsInTheGame) {
  while (game_.Count(Side::Installed) > 0) ASSERT_TRUE(game_.RemoveCar(Side::Installed, 0));
  ASSERT_FALSE(game_.Export().failure);
  // The smallest list the game starts on: a count of 0 and the "END" line, with nothing between.
  EXPECT_EQ(File("data/opponent.txt"), "0\r\nEND\r\n");
  ExpectGameReadsStore(File("data/opponent.txt"), game_.Store(Side::Installed), "empty");
}

TEST(GameReadingTest, AFullListOf4097CarsLoadsInTheGame) {
  CarStore store;
  // Fills the store to its capacity, so the last AppendCar that must succeed is the one that takes
  // the last free slot.
  for (int i = 0; i < CarStore::kCapacity; ++i) {
    ASSERT_TRUE(AppendCar(store, Car("Car" + std::to_string(i))));
  }
  TempDir dir;
  ASSERT_FALSE(WriteOpponentList(store, store.count(), dir.path(QStringLiteral("list.txt"))));
  ExpectGameReadsStore(dir.read(QStringLiteral("list.txt")), store, "4097 cars");
}

// ---- races --------------------------------------------------------------------------

// A race list: seven settings lines, then races (name, the places it names,
// its type), then "END".
std::string Races(const std::vector<std::pair<std::string, std::vector<int>>>& races,
                  int type = 0) {
  std::string out = "// races\r\n1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n";
  for (const auto& [name, places] : races) {
    out += name + "\r\nRACE.TXT\r\nINTERFACE\r\n-1\r\n" + std::to_string(places.size()) + "\r\n";
    for (int p : places) out += std::to_string(p) + " // named\r\n";
    // The type decides how many lines follow. Types 0 and 1 spread them differently, but a race
    // comes to 17 lines plus one for each place in both.
    out += "2\r\n0,0\r\n0\r\n0\r\n" + std::to_string(type) + "\r\n10,20,30\r\n";
    if (type == 0) out += "3\r\n";
    if (type == 1) out += "2\r\n0\r\n1\r\n";
    out += "1,2,3\r\n";
    if (type == 0) out += "4,5,6\r\n7,8,9\r\n";
    out += "none\r\n0\r\n";
  }
  return out + "END\r\n";
}

TEST(RacesTest, NamedPlacesAreReadWithTheirRaceAndLine) {
  const RacesReading races = ReadRaces(Races({{"First", {3, -1}}, {"Second", {}}, {"Third", {0}}}));
  ASSERT_FALSE(races.unreadable) << races.unreadable->text().toStdString();
  ASSERT_EQ(races.places.size(), 2u);
  EXPECT_EQ(races.places[0].race, "First");
  EXPECT_EQ(races.places[0].place, 3);
  EXPECT_EQ(races.places[0].line, 14u);
  EXPECT_EQ(races.places[1].race, "Third");
  EXPECT_EQ(races.places[1].place, 0);
  // A "cars" race (type 1) names the opponents to be wasted by their
  // places too: 0 and 1 after each race's named place.
  const RacesReading typeOne = ReadRaces(Races({{"A", {1}}, {"B", {2}}}, 1));
  ASSERT_FALSE(typeOne.unreadable);
  std::vector<std::tuple<std::string, int, bool>> places;
  for (const RacePlace& p : typeOne.places) places.emplace_back(p.race, p.place, p.target);
  const std::vector<std::tuple<std::string, int, bool>> expected = {
      {"A", 1, false}, {"A", 0, true}, {"A", 1, true},
      {"B", 2, false}, {"B", 0, true}, {"B", 1, true}};
  EXPECT_EQ(places, expected);
  EXPECT_EQ(typeOne.places[1].line, 22u);
  // A target that changes hands is told as one.
  const GameListReading two = ReadListAsGame(Written({Car("P"), Car("Q")}));
  const auto swapped =
      RacePlaceChanges(two, ReadListAsGame(Written({Car("Q"), Car("P")})), typeOne);
  ASSERT_EQ(swapped.size(), 5u);  // place 2 lies past both lists
  EXPECT_TRUE(swapped[1].what.startsWith(QStringLiteral(
      "the race \"A\" names place 0 of the list (counted from 0) as a car to waste: \"P\" "
      "stands there now, the new list puts \"Q\" there")))
      << swapped[1].what.toStdString();
}

TEST(RacesTest, AFileVelkCannotFollowIsUnreadableOnce) {
  const std::string good = Races({{"First", {3}}});
  // Finds the count and the place after it in one go. From the match, the count's digit is at
  // offset 2 and the place's digit at offset 5, past two pairs of CR LF. The replacements below
  // use these offsets.
  const size_t named = good.find("\r\n1\r\n3 // named");
  ASSERT_NE(named, std::string::npos);
  // Each replacement works on its own copy of the good file, so every case has a single fault. The
  // first case cuts the last five bytes, "END" with its CR LF.
  const std::pair<const char*, std::string> cases[] = {
      {"the end of the file before END", good.substr(0, good.size() - 5)},
      {"a count that is no number", std::string(good).replace(named + 2, 1, "x")},
      {"a count below -1", std::string(good).replace(named + 2, 1, "-2")},
      {"a count beyond the lines left", std::string(good).replace(named + 2, 1, "99")},
      {"a place that is no number", std::string(good).replace(named + 5, 1, "y")},
  };
  for (const auto& [label, bytes] : cases) {
    const RacesReading races = ReadRaces(bytes);
    EXPECT_TRUE(races.unreadable) << label;
    // Places read before the fault are dropped too. In the first case the whole race has been
    // passed before the end turns out to be missing, and still no place may be left.
    EXPECT_TRUE(races.places.empty()) << label;
  }
  // -1 is followed by no lines.
  const RacesReading none =
      ReadRaces(std::string(good).replace(named, std::string("\r\n1\r\n3 // named").size(), "\r\n-1"));
  EXPECT_FALSE(none.unreadable) << none.unreadable->text().toStdString();
}

TEST(RacesTest, PlacesThatGetAnotherCarOrFallPastTheEndAreReported) {
  const RacesReading races = ReadRaces(Races({{"Zero", {0}}, {"Two", {2}}, {"Far", {9}}}));
  ASSERT_FALSE(races.unreadable);
  const GameListReading onDisk = ReadListAsGame(Written({Car("A"), Car("B"), Car("C")}));

  EXPECT_TRUE(RacePlaceChanges(onDisk, onDisk, races).empty());
  // A car added at the end takes no named place.
  EXPECT_TRUE(
      RacePlaceChanges(onDisk, ReadListAsGame(Written({Car("A"), Car("B"), Car("C"), Car("D")})),
                       races)
          .empty());
  // The same name with other values is another car to the game.
  const auto changedValues = RacePlaceChanges(
      onDisk, ReadListAsGame(Written({With(Car("A"), 3, "5"), Car("B"), Car("C")})), races);
  ASSERT_EQ(changedValues.size(), 1u);
  EXPECT_EQ(changedValues[0].kind, K::RacePlaceChanged);

  // A deleted first car: place 0 holds B, place 2 lies past the end.
  const auto deleted = RacePlaceChanges(onDisk, ReadListAsGame(Written({Car("B"), Car("C")})), races);
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0].kind, K::RacePlaceChanged);
  EXPECT_EQ(deleted[0].file, GameFindingFile::Races);
  EXPECT_TRUE(deleted[0].what.contains(QStringLiteral("\"Zero\"")));
  EXPECT_TRUE(deleted[0].what.contains(QStringLiteral("\"A\" stands there now")));
  EXPECT_TRUE(deleted[0].what.contains(QStringLiteral("puts \"B\" there")));
  EXPECT_EQ(deleted[1].kind, K::RacePlacePastEnd);
  EXPECT_EQ(deleted[0].level(), FindingLevel::Warning);

  const auto pastEnd = RacePlacesPastEnd(onDisk, races);
  ASSERT_EQ(pastEnd.size(), 1u);
  EXPECT_TRUE(pastEnd[0].what.contains(QStringLiteral("place 9")));
}

TEST(RacesTest, TheListAboutToBeWrittenIsComparedWithTheListOnDisk) {
  TempDir dir;
  dir.write(QStringLiteral("data/OPPONENT.TXT"), Written({Car("A"), Car("B")}));
  dir.write(QStringLiteral("data/Races.txt"), Races({{"Zero", {0}}}));
  CarStore store;
  AppendCar(store, Car("B"));
  AppendCar(store, Car("A"));
  const std::vector<GameFinding> swapped = CheckListBeforeWrite(dir.root(), store, 2);
  ASSERT_EQ(swapped.size(), 2u);
  // Place 0 is where every new game starts, and the place the race names.
  EXPECT_EQ(swapped[0].kind, K::StartingCarChanged);
  EXPECT_EQ(swapped[0].text(),
            "data/opponent.txt as it would be written, line 5, car \"B\": new games will start "
            "with \"B\" instead of \"A\": place 0 of the list is the car every new game starts "
            "with");
  EXPECT_EQ(swapped[1].kind, K::RacePlaceChanged);
  EXPECT_EQ(swapped[1].line, 14u);
  // Unchanged places and no race list say nothing.
  CarStore same;
  AppendCar(same, Car("A"));
  AppendCar(same, Car("B"));
  EXPECT_TRUE(CheckListBeforeWrite(dir.root(), same, 2).empty());
  TempDir bare;
  EXPECT_TRUE(CheckListBeforeWrite(bare.root(), store, 2).empty());

  // The list about to be written is named so.
  CarStore longName;
  AppendCar(longName, With(Car("A"), 0, std::string(30, 'd')));
  const std::vector<GameFinding> room = CheckListBeforeWrite(bare.root(), longName, 1);
  ASSERT_EQ(room.size(), 1u);
  EXPECT_TRUE(room[0].text().startsWith(
      QStringLiteral("data/opponent.txt as it would be written, line 3, car \"A\": DriverName")))
      << room[0].text().toStdString();

  // A race list VELK cannot follow is told, and stops --strict.
  dir.write(QStringLiteral("data/Races.txt"), "1\r\n2\r\n");
  const std::vector<GameFinding> unknown = CheckListBeforeWrite(dir.root(), same, 2);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].kind, K::RacesUnreadable);
  EXPECT_TRUE(StopsStrict(unknown[0].kind));
  EXPECT_TRUE(unknown[0].what.endsWith(QStringLiteral("the places its races name are not checked")))
      << unknown[0].what.toStdString();
}

}  // namespace
}  // namespace velk
