// velk-cli check on games made to hold one fault each: every finding is
// reported at its file and line, errors fail the check and warnings do not.
#include "tests/cli_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// The eleven field lines of a car of that name, CR LF after each.
std::string Fields(const std::string& name) {
  // The name is the third field, so it stands three lines below the header line that the caller
  // puts in front.
  return "Driver\r\nDrv\r\n" + name + "\r\n1\r\n2\r\nall\r\nf.txt\r\n8\r\n9\r\n10\r\n11\r\n";
}

struct CheckCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters and
  // digits.
  const char* label;
  std::function<void(TempDir&)> make;  // changes the clean game
  // The exit status: 1 as soon as one finding is an error, 0 when there are only warnings or none.
  int status;
  // Each a part of one line of the report; "@" stands for the game
  // directory.
  std::vector<std::string> findings;
};

// GoogleTest finds this by its name and prints the label for a failing case instead of the raw
// bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

class CliCheck : public ::testing::TestWithParam<CheckCase> {};

// Builds a game without findings, lets the case spoil it, runs check and compares the report with
// the findings expected.
TEST_P(CliCheck, ReportsEachFindingAtItsFileAndLine) {
  const CheckCase& c = GetParam();
  const std::string available = WrittenList({Fields("Cee")});
  CliGame game(WrittenList({Fields("Ay"), Fields("Bee")}), &available);
  // Gives the clean game a complete car file too, and gives CaseTwinCarFiles the file its twin
  // collides with.
  game.dir.write(QStringLiteral("data/Ay.C2C"), "// OPPONENT \r\n" + Fields("Ay"));
  c.make(game.dir);
  // Taken after the case has made its changes, so a difference at the end can only come from the
  // run.
  const Snapshot before = game.dir.files();

  const CliRun run = game.Run({QStringLiteral("check")});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_FALSE(lines.empty());
  // One line for each finding and one for the summary. The loop below only looks for parts of
  // lines, so this count is what catches a finding nobody expected.
  EXPECT_EQ(lines.size(), c.findings.size() + 1) << run.out;
  for (const std::string& finding : c.findings) {
    std::string expected;
    // The root ends in a slash: the cases write "@data/..." with no separator after the "@".
    for (char ch : finding) expected += ch == '@' ? game.dir.root().toStdString() : std::string(1, ch);
    EXPECT_THAT(run.out, HasSubstr(expected));
  }
  EXPECT_EQ(game.dir.files(), before) << "check writes nothing";
}

// Line numbers in a written list: 1 is the count, car k's header is line
// 2 + 14k and its name is three lines below.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliCheck,
    ::testing::Values(
        CheckCase{"Clean", [](TempDir&) {}, 0, {}},
        CheckCase{"RecordCutShort",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            WrittenList({Fields("Ay")}) + "// OPPONENT  1\r\nDriver\r\nDrv\r\nBee\r\n");
                  },
                  1,
                  {"@data/opponent.txt:17: error: the car that begins here is cut short: the file "
                   "ends after 3 of its 11 field lines",
                   // It stands after the list's END, where the game stops reading.
                   "@data/opponent.txt:18: error: car \"Bee\": VELK takes a car from here, but "
                   "the game stops reading at the line \"END\" (line 16)"}},
        CheckCase{"TooManyRecords",
                  [](TempDir& d) {
                    std::string list;
                    for (int i = 0; i < 4098; ++i) list += "// OP\r\n" + Fields("Car" + std::to_string(i));
                    d.write("data/available.txt", list);
                  },
                  1,
                  {"@data/available.txt:49165: error: car 4098 of the list: a list holds at most "
                   "4097 cars"}},
        CheckCase{"LineOverTheCap",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            WrittenList({Fields("Ay"), "Driver\r\n" + std::string(32768, 'x') +
                                                           "\r\nBee\r\n1\r\n2\r\n3\r\nbee.txt\r\n8\r\n9\r\n10\r\n11\r\n"}));
                  },
                  1,
                  // One finding for the line: VELK's readers refuse it, and the game's
                  // reading of it is not told beside.
                  {"@data/opponent.txt:18: error: the line is 32768 bytes long; the readers take at "
                   "most 32767"}},
        CheckCase{"LineAtTheCapIsFineForVelkNotForTheGame",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            WrittenList({Fields("Ay"), "Driver\r\n" + std::string(32767, 'x') +
                                                           "\r\nBee\r\n1\r\n2\r\n3\r\nbee.txt\r\n8\r\n9\r\n10\r\n11\r\n"}));
                  },
                  1,
                  // The game takes the line's first 255 bytes, and the rest as its next
                  // lines: where it wants "END" it reads a piece of the line.
                  {"@data/opponent.txt:18: error: car \"Bee\": the line is 32767 bytes long; the "
                   "game reads 255 bytes of a line and takes the rest for the next line, and "
                   "reads \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (line 18) where it wants "
                   "the line \"END\": the game stops at start-up"}},
        // One cause, one finding, with what follows from it: no second
        // error for the END the game then reads as a value.
        CheckCase{"OneEmptyField",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            WrittenList({Replaced(Fields("Ay"), "\r\n9\r\n", "\r\n\r\n"),
                                         Fields("Bee")}));
                  },
                  1,
                  {"@data/opponent.txt:11: error: car \"Ay\": VELK takes this line as the car's "
                   "Line9, but the game skips it (it is empty), so the game reads every later "
                   "line one place off, and reads \"END\" (line 30) as the Line11 of car "
                   "\"Bee\": the game stops at start-up"}},
        // The game ends a line at LF only: the whole list is one line to it.
        CheckCase{"LoneCrLineEnds",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            Replaced(WrittenList({Fields("Ay"), Fields("Bee")}), "\r\n", "\r"));
                  },
                  1,
                  {"@data/opponent.txt:1: error: car \"Ay\": a lone CR (a CR not followed by "
                   "LF) ends this line for VELK but not for the game, which reads it and the 29 "
                   "lines after it as one line, and the file ends within car \"Ay\": the game "
                   "stops at start-up"}},
        CheckCase{"AvailabilityInAnyLetterCase",
                  [](TempDir& d) {
                    d.write("data/opponent.txt",
                            WrittenList({Replaced(Fields("Ay"), "\r\nall\r\n", "\r\nAll\r\n"),
                                         Replaced(Fields("Bee"), "\r\nall\r\n", "\r\nNEVER\r\n")}));
                  },
                  0,
                  {}},
        // A race's random pick among more cars of a strength than the
        // game has room for.
        CheckCase{"FortyOneCarsOfStrengthThree",
                  [](TempDir& d) {
                    std::vector<std::string> cars;
                    for (int i = 0; i < 41; ++i) {
                      cars.push_back(Replaced(Fields("Car" + std::to_string(i)), "\r\n1\r\n2\r\n",
                                              "\r\n3\r\n2\r\n"));
                    }
                    d.write("data/opponent.txt", WrittenList(cars));
                    d.write("data/races.txt",
                            "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\nQuarry\r\nQ.TXT\r\nI\r\n-1\r\n1\r\n-3"
                            "\r\n2\r\n0\r\n0\r\n0\r\n3\r\n1,2,3\r\n3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n");
                  },
                  1,
                  {"@data/races.txt:13: error: the race \"Quarry\" asks for a random opponent of "
                   "strength 3 here, and the list holds 41 cars of strength 3"}},
        CheckCase{"CaseTwinLists",
                  [](TempDir& d) { d.write("data/OPPONENT.TXT", WrittenList({})); }, 1,
                  {"@data/opponent.txt: error: its name equals OPPONENT.TXT but for letter case"}},
        CheckCase{"CaseTwinCarFiles",
                  [](TempDir& d) { d.write("data/AY.c2c", "// OPPONENT \r\n" + Fields("Ay")); }, 1,
                  {"@data/Ay.C2C: error: its name equals AY.c2c but for letter case"}},
        CheckCase{"CarFileCutShort",
                  [](TempDir& d) { d.write("data/Bee.C2C", "// OPPONENT \r\nDriver\r\nDrv\r\n"); }, 1,
                  {"@data/Bee.C2C:3: error: the car file is cut short: it holds 3 of its 12 lines"}},
        CheckCase{"NameThatCannotBeAFileName",
                  [](TempDir& d) {
                    d.write("data/opponent.txt", WrittenList({Fields("Ay"), Fields("AC/DC")}));
                  },
                  0,
                  {"@data/opponent.txt:19: warning: the car name \"AC/DC\" cannot be a file name"}},
        CheckCase{"TwiceInOneList",
                  [](TempDir& d) {
                    d.write("data/opponent.txt", WrittenList({Fields("Ay"), Fields(" AY\t")}));
                  },
                  0,
                  {"@data/opponent.txt:19: warning: the car \" AY\\t\" is in this list twice: also at "
                   "line 5"}},
        CheckCase{"InBothLists",
                  [](TempDir& d) { d.write("data/available.txt", WrittenList({Fields("bee")})); }, 0,
                  {"@data/available.txt:5: warning: the car \"bee\" is in both lists: also at "
                   "@data/opponent.txt:19"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A check keeps a thousand findings; the rest are counted, in the summary,
// the exit status and the JSON document.
TEST(CliCheckSummary, AThousandFindingsAreShownAndTheRestCounted) {
  std::vector<std::string> cars;
  for (int i = 0; i < 1200; ++i) {
    cars.push_back(Replaced(Fields("Car" + std::to_string(i)), "\r\nall\r\n", "\r\nnet\r\n"));
  }
  // An error, not shown; the game reads the cars after it one line off, so
  // their availability is no finding of its own: 1101 warnings, and one of
  // the strength of more than 40 cars (there is no race list to tell).
  cars[1100] = Replaced(cars[1100], "\r\n9\r\n", "\r\n\r\n");
  CliGame game(WrittenList(cars), nullptr);
  CliRun run = game.Run({QStringLiteral("check")});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_EQ(lines[1000], "and 103 more findings, not shown");
  EXPECT_EQ(lines[1001], "1 error, 1102 warnings");

  run = game.Run({QStringLiteral("check"), QStringLiteral("--json")});
  const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(json.value(QStringLiteral("findings")).toArray().size(), 1000);
  EXPECT_EQ(json.value(QStringLiteral("notShown")).toInt(), 103);
  EXPECT_EQ(json.value(QStringLiteral("errors")).toInt(), 1);
}

TEST(CliCheckSummary, CountsErrorsAndWarnings) {
  // A null second list means the game has no available.txt, which must not add to the counts. The
  // two names differ only in case and give the one warning.
  CliGame game(WrittenList({Fields("Ay"), Fields("ay")}), nullptr);
  // An empty car file gives the one error, and that alone makes the status 1.
  game.dir.write(QStringLiteral("data/x.C2C"), "");
  const CliRun run = game.Run({QStringLiteral("check")});
  EXPECT_EQ(run.status, 1);
  // The line breaks around the text make sure the summary is a line of its own, with both nouns in
  // the singular.
  EXPECT_THAT(run.out, HasSubstr("\n1 error, 1 warning\n"));
  EXPECT_THAT(run.out, HasSubstr(game.dir.root().toStdString() +
                                 "data/x.C2C: error: the car file is cut short: it holds 0 of "
                                 "its 12 lines"));
}

}  // namespace
}  // namespace velk::tests
