// velk-cli and the game's own reading: check names what stops the game or
// makes it misread a car, the commands that rewrite the game's list warn of
// it on standard error and refuse with --strict, and every list velk-cli
// writes loads in the game as velk-cli shows it.
#include "reference/GameReference.h"
#include "tests/cli_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Eleven lines make one car, and the first three are DriverName, ShortDriverName and the car's
// name. The name is therefore at index 2, where ExpectGameReads looks for it. Lines eight to
// eleven hold their own numbers, so a test can blank Line9 by searching for the line that reads 9.
std::string Fields(const std::string& name, const std::string& driver = "Driver") {
  return driver + "\r\nDrv\r\n" + name + "\r\n1\r\n2\r\nall\r\n" + name + ".txt\r\n8\r\n9\r\n10\r\n11\r\n";
}

// A race list whose one race names the opponent at `place`; its place is on
// line 13.
std::string RacesNaming(int place) {
  return "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n"
         "Quarry Quarrel\r\nQUARRY.TXT\r\nINTERFACE\r\n-1\r\n1\r\n" +
         std::to_string(place) +
         "\r\n2\r\n0\r\n0\r\n0\r\n0\r\n1,2,3\r\n3\r\n1,2,3\r\n1,2,3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n";
}

// The root ends with a slash, so tests append "data/..." to it directly and get the path as
// velk-cli prints it.
std::string Root(const CliGame& game) { return game.dir.root().toStdString(); }

// The game's reading of the list file names the cars of `names`, in order.
void ExpectGameReads(const std::string& bytes, const std::vector<std::string>& names) {
  // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs on.
  const ReferenceGameList game = ReferenceReadGameList(bytes);
  ASSERT_TRUE(game.starts) << bytes;
  std::vector<std::string> read;
  for (const ReferenceOpponent& o : game.opponents) read.push_back(o.values[2]);
  EXPECT_EQ(read, names);
}

TEST(CliGameReading, CheckNamesTheThreeHostileListsAndFails) {
  const std::string good = WrittenList({Fields("Ay"), Fields("Bee")});
  const std::pair<std::string, std::string> cases[] = {
      // Line9 of Ay (line 11) empty.
      {WrittenList({"Driver\r\nDrv\r\nAy\r\n1\r\n2\r\nall\r\nAy.txt\r\n8\r\n\r\n10\r\n11\r\n",
                    Fields("Bee")}),
       "data/opponent.txt:11: error: car \"Ay\": VELK takes this line as the car's Line9, but the "
       "game skips it (it is empty)"},
      {"2\r\n// OPPONENT 0\r\nDriver\r\n\r\nDrv\r\nAy\r\n1\r\n2\r\nall\r\nAy.txt\r\n8\r\n9\r\n10\r\n"
       "11\r\n// OPPONENT 1\r\n" + Fields("Bee") + "END\r\n",
       // VELK shows the car by what it takes for its name: the line after.
       "data/opponent.txt:4: error: car \"Drv\": VELK takes this line as the car's "
       "ShortDriverName, but the game skips it"},
      {good.substr(0, good.size() - 5),
       "data/opponent.txt:29: error: the file ends after the list's 2 opponents without the line "
       "\"END\""},
  };
  for (const auto& [bytes, finding] : cases) {
    // Each list gets a game of its own, with no Available list.
    CliGame game(bytes, nullptr);
    const Snapshot before = game.dir.files();
    const CliRun run = game.Run({QStringLiteral("check")});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr(Root(game) + finding)) << run.out;
    EXPECT_EQ(game.dir.files(), before);
  }
}

// The list holds one car, so 0 is its only place and 4 lies past the end. Both findings in this
// test are warnings, which leave the status at 0.
TEST(CliGameReading, CheckWarnsOfRacesItCannotFollowAndPlacesPastTheEnd) {
  CliGame game(WrittenList({Fields("Ay")}), nullptr);
  game.dir.write(QStringLiteral("data/races.txt"), RacesNaming(4));
  CliRun run = game.Run({QStringLiteral("check")});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr(Root(game) + "data/races.txt:13: warning: the race \"Quarry "
                                              "Quarrel\" names place 4"));
  game.dir.write(QStringLiteral("data/races.txt"), "1\r\nnone\r\n");
  run = game.Run({QStringLiteral("check")});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr(Root(game) + "data/races.txt:2: warning: the file ends before "
                                              "the line \"END\""));
  EXPECT_THAT(run.out, HasSubstr("0 errors, 1 warning"));
}

TEST(CliGameReading, MoveWarnsOfWhatTheGameWouldMisreadAndStrictRefusesAnError) {
  // Cee's driver is longer than the game has room for (a warning); Dee's
  // Line9 is empty, a line the game skips (an error).
  std::string dee = Fields("Dee");
  // The search includes the line breaks on both sides, so it finds the line that is exactly 9 and
  // not a 9 within other text. Two line breaks in its place leave an empty line, so Dee still has
  // eleven lines and her other fields stay where they were.
  dee.replace(dee.find("\r\n9\r\n"), 5, "\r\n\r\n");
  const std::string available =
      WrittenList({Fields("Cee", "Cornelius Crankshaft-Smythe"), dee});
  CliGame game(WrittenList({Fields("Ay")}), &available);
  const Snapshot before = game.dir.files();
  const QStringList move = {QStringLiteral("move"), QStringLiteral("--to"),
                            QStringLiteral("installed"), QStringLiteral("--strict")};

  CliRun run = game.Run(move + QStringList{QStringLiteral("Dee")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Root(game) + "data/opponent.txt as it would be written, line 25: "
                                              "car \"Dee\": VELK takes this line as the car's "
                                              "Line9, but the game skips it (it is empty)"));
  EXPECT_THAT(run.err, HasSubstr("--strict"));
  EXPECT_EQ(game.dir.files(), before) << "nothing written";

  // A warning is told, and --strict goes on.
  run = game.Run(move + QStringList{QStringLiteral("Cee")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("velk-cli: warning: " + Root(game) +
                                 "data/opponent.txt as it would be written, line 17: car \"Cee\": "
                                 "DriverName \"Cornelius Crankshaft-Smythe\" is 27 bytes long"));
  ExpectGameReads(game.file("data/opponent.txt"), {"Ay", "Cee"});
}

// A race list VELK cannot follow leaves the places its races name unknown:
// a move says so, and with --strict it writes nothing.
TEST(CliGameReading, ARaceListVelkCannotFollowIsToldAndStopsStrict) {
  // Cee has nothing to report, so the race list alone is what stops the strict run.
  const std::string available = WrittenList({Fields("Cee")});
  CliGame game(WrittenList({Fields("Ay")}), &available);
  game.dir.write(QStringLiteral("data/races.txt"), "1\r\nnone\r\n");
  const Snapshot before = game.dir.files();
  const QStringList move = {QStringLiteral("move"), QStringLiteral("--to"),
                            QStringLiteral("installed"), QStringLiteral("Cee")};
  const std::string told = Root(game) + "data/races.txt:2: the file ends before the line \"END\" "
                                        "that ends its races: VELK cannot follow the file, so "
                                        "the places its races name are not checked";
  // The strict run goes first because it must leave the files untouched. The same move can then be
  // repeated without --strict, giving the same message but writing the list.
  CliRun run = game.Run(move + QStringList{QStringLiteral("--strict")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(told));
  EXPECT_EQ(game.dir.files(), before);

  run = game.Run(move);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr(told));
  ExpectGameReads(game.file("data/opponent.txt"), {"Ay", "Cee"});
}

TEST(CliGameReading, DeletingTheCarARaceNamesIsReported) {
  // Ay, Bee and Cee stand at places 0, 1 and 2. Deleting Ay moves the other two up by one, so
  // place 1 passes from Bee to Cee though Ay herself stood at place 0.
  CliGame game(WrittenList({Fields("Ay"), Fields("Bee"), Fields("Cee")}), nullptr);
  game.dir.write(QStringLiteral("data/races.txt"), RacesNaming(1));
  const Snapshot before = game.dir.files();
  const QStringList remove = {QStringLiteral("delete"), QStringLiteral("--from"),
                              QStringLiteral("installed"), QStringLiteral("Ay")};
  CliRun run = game.Run(remove + QStringList{QStringLiteral("--strict")});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(Root(game) + "data/races.txt:13: the race \"Quarry Quarrel\" "
                                              "names place 1 of the list (counted from 0): "
                                              "\"Bee\" stands there now, the new list puts "
                                              "\"Cee\" there"));
  EXPECT_EQ(game.dir.files(), before);

  run = game.Run(remove);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Quarry Quarrel"));
  ExpectGameReads(game.file("data/opponent.txt"), {"Bee", "Cee"});
}

TEST(CliGameReading, CommandsThatLeaveTheGamesListAloneSayNothingOfIt) {
  const std::string available = WrittenList({Fields("Cee"), Fields("Dee")});
  CliGame game(WrittenList({Fields("Ay")}), &available);
  // The race names place 0, which is Ay in the game's list. Deleting from the Available list does
  // not move her, so standard error has to be empty even with --strict.
  game.dir.write(QStringLiteral("data/races.txt"), RacesNaming(0));
  const CliRun run = game.Run({QStringLiteral("delete"), QStringLiteral("--from"),
                               QStringLiteral("available"), QStringLiteral("--strict"),
                               QStringLiteral("Cee")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectGameReads(game.file("data/available.txt"), {"Dee"});
}

TEST(CliGameReading, AListVelkCliWroteImportsIntoAnotherGame) {
  const std::string available = WrittenList({Fields("Cee")});
  // This list starts in the game's own style, and the move makes velk-cli rewrite it before it is
  // carried to the second game.
  CliGame first(GameStyleList({Fields("Ay"), Fields("Bee")}), &available);
  ASSERT_EQ(first.Run({QStringLiteral("move"), QStringLiteral("--to"), QStringLiteral("installed"),
                       QStringLiteral("Cee")})
                .status,
            0);
  const std::string written = first.file("data/opponent.txt");
  ExpectGameReads(written, {"Ay", "Bee", "Cee"});

  CliGame second(WrittenList({Fields("Dee")}), nullptr);
  second.dir.write(QStringLiteral("import/opponent.txt"), written);
  // The second game has only Dee, so none of the three imported cars is a duplicate. They go to
  // the Available list, and --strict passes because there is no error to refuse.
  const CliRun run = second.Run({QStringLiteral("import"), QStringLiteral("--strict"),
                                 second.dir.path(QStringLiteral("import/opponent.txt"))});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("3 cars added"));
  // A missing list is written under the name the game's way spells it.
  ExpectGameReads(second.file("data/AVAILABLE.TXT"), {"Ay", "Bee", "Cee"});
  EXPECT_THAT(run.err, Not(HasSubstr("opponent.txt:")));
}

}  // namespace
}  // namespace velk::tests
