// What the game would make of its list, where the player meets it: the box
// at start-up for a list on disk the game stops on or reads differently,
// and the warning before Export for a list it would misread or that gives
// a race another car.
#include "tests/gui_commands_fixtures.h"

#include <gmock/gmock.h>

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::ScriptAnswer;

// Car A with one field line replaced.
std::string FieldsAWith(int field, const std::string& value) {
  std::vector<std::string> lines = SplitLines(kFieldsA);
  lines[size_t(field)] = value;
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A race list whose one race names the opponent at `place`.
std::string RacesNaming(int place) {
  return "1\r\n5\r\n9\r\n1,2\r\n4,5\r\n2\r\n3\r\n"
         "Quarry Quarrel\r\nQUARRY.TXT\r\nINTERFACE\r\n-1\r\n1\r\n" +
         std::to_string(place) +
         "\r\n2\r\n0\r\n0\r\n0\r\n0\r\n1,2,3\r\n3\r\n1,2,3\r\n1,2,3\r\n1,2,3\r\nnone\r\n0\r\nEND\r\n";
}

// Adds a start for lists that make start-up show a box. The tests that use it look at the messages
// themselves or clear them before their next step.
class GameReading : public CommandTest {
 protected:
  // Starts on the files as they are, whatever start-up shows.
  void startShowing(const std::string& opponents, const std::string& available) {
    // Both files must be on disk before start(), which reads them. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    game_.dir().write(QStringLiteral("data/opponent.txt"), opponents);
    game_.dir().write(QStringLiteral("data/available.txt"), available);
    bool started = false;
    view_ = start(game_.exe(), &started);
    ASSERT_TRUE(started);
  }
};

// One list file on disk with the pieces of text its start-up box must hold.
struct HostileList {
  const char* label;
  std::string bytes;
  std::vector<QString> said;  // parts of the box's text
};

TEST_F(GameReading, AListTheGameReadsDifferentlyIsToldOfOnceAtStartUp) {
  const std::string good = WrittenList({kFieldsA, kFieldsC});
  const HostileList cases[] = {
      // Line10 of car A (line 12) empty: the game skips it.
      {"an empty field in an installed car", WrittenList({FieldsAWith(9, ""), kFieldsC}),
       {QStringLiteral("Line 12, car \"Alpha Arrow\": VELK takes this line as the car's Line10, "
                       "but the game skips it (it is empty)")}},
      {"a blank line inside a block",
       "2\r\n// OPPONENT 0\r\n" + kFieldsA.substr(0, kFieldsA.find("Alpha")) + "  \r\n" +
           kFieldsA.substr(kFieldsA.find("Alpha")) + "// OPPONENT 1\r\n" + kFieldsC + "END\r\n",
       {QStringLiteral("Line 5"), QStringLiteral("it holds only blanks")}},
      {"a missing END", good.substr(0, good.size() - 5),
       {QStringLiteral("Line 29, the file ends after the list's 2 opponents without the line "
                       "\"END\": the game stops at start-up")}},
  };
  for (const HostileList& c : cases) {
    SCOPED_TRACE(c.label);
    tests::ClearMessages();
    startShowing(c.bytes, WrittenList({kFieldsB}));
    ASSERT_EQ(messages().size(), 1u);
    // The box's own text is passed as the expected one, so this call pins the title and the style;
    // the lines below look at the text.
    expectMessage(0, messages()[0].text, kVelk, 0);
    const QString text = messages()[0].text;
    EXPECT_TRUE(text.contains(game_.dir().path(QStringLiteral("data/opponent.txt"))))
        << text.toStdString();
    for (const QString& part : c.said) EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Export writes them"))) << text.toStdString();
    // Start-up went on: both lists are filled.
    EXPECT_EQ(Entries(list(Side::Installed)).size(), 2);
    EXPECT_EQ(Entries(list(Side::Available)), QStringList{kNameB});
  }
}

TEST_F(GameReading, WarningsAloneInTheListOnDiskShowNoBoxAtStartUp) {
  startShowing(WrittenList({FieldsAWith(5, "net")}), WrittenList({kFieldsB}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(GameReading, ARaceListVelkCannotFollowIsToldOfAtStartUp) {
  // Written before the start, because start-up itself reads the races. The file ends after two
  // lines, far from its END.
  game_.dir().write(QStringLiteral("data/RACES.TXT"), "1\r\n2\r\n");
  startShowing(WrittenList({kFieldsA}), WrittenList({kFieldsB}));
  ASSERT_EQ(messages().size(), 1u);
  const QString text = messages()[0].text;
  EXPECT_TRUE(text.contains(game_.dir().path(QStringLiteral("data/RACES.TXT"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("the file ends before the line \"END\"")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("opponent.txt"))) << "the list itself is fine";
}

// Car B with a driver's name longer than the game's 23 bytes.
const std::string kLongDriverB = "Bartholomew Bolt-Bonaparte\r\n" + kFieldsB.substr(kFieldsB.find('\n') + 1);

TEST_F(GameReading, ExportWarnsOfACarTheGameWouldMisreadAndNoChangesNothing) {
  startWith(WrittenList({kFieldsA}), WrittenList({kLongDriverB}));
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  // Both are taken after the car was moved, so the comparison at the end shows that No keeps the
  // move in the window and leaves the files as they were.
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);

  // The answer has to wait before the button is pressed, since the box is answered while press()
  // still runs.
  ScriptAnswer(Answer::No);
  press("ExportButton");

  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, messages()[0].text, kExportTitle, 308);
  const QString text = messages()[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral(
      "data/opponent.txt as it would be written, line 17, car \"Beta \u00E9clair\": DriverName "
      "\"Bartholomew Bolt-Bonaparte\" is 26 bytes "
      "long; the game has room for 23")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("Export anyway?")));
  EXPECT_EQ(game_.snapshot(), files);
  ExpectSameWindow(Capture(*view_), before);
}

TEST_F(GameReading, ExportWarnsOfAnEmptyFieldInAnInstalledCar) {
  startShowing(WrittenList({FieldsAWith(9, ""), kFieldsC}), WrittenList({kFieldsB}));
  // The empty field already had its box at start-up; without this the export's warning would not
  // be message 0.
  tests::ClearMessages();
  const auto files = game_.snapshot();
  press("ExportButton");
  ASSERT_EQ(messages().size(), 1u);
  expectMessage(0, messages()[0].text, kExportTitle, 308);
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral(
      "\u2022 data/opponent.txt as it would be written, line 12, car \"Alpha Arrow\": VELK takes "
      "this line as the car's Line10, but the "
      "game skips it")))
      << messages()[0].text.toStdString();
  EXPECT_EQ(game_.snapshot(), files);
}

TEST_F(GameReading, ExportAnsweredYesGoesOnToItsQuestion) {
  startWith(WrittenList({kFieldsA}), WrittenList({kLongDriverB}));
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  // Two boxes follow one press: the first Yes answers the warning, the second the export's own
  // question.
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  // The Available list is empty now: its file goes, with no closing box.
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0].style, 308);
  expectMessage(1, kExportQuestion, kExportTitle, 276);
  // The name goes to disk at its full 26 bytes; Yes to the warning cuts nothing.
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA, kLongDriverB}));
}

TEST_F(GameReading, ExportWarnsWhenARaceWouldMeetAnotherCar) {
  // The race names place 0, which is car A as long as the list on disk stands.
  game_.dir().write(QStringLiteral("data/races.txt"), RacesNaming(0));
  startWith(WrittenList({kFieldsA, kFieldsC}), WrittenList({kFieldsB}));
  // Nothing moved: nothing to say.
  ScriptAnswer(Answer::No);
  // The No queued above meets the question itself, so nothing is written and the list on disk
  // still has car A at place 0 for the second half.
  press("ExportButton");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].style, 276) << "straight to the question";

  tests::ClearMessages();
  // Taking car A out moves car C from place 1 to place 0, the place the race names.
  ClickEntry(list(Side::Installed), 0);
  press("RemoveCarButton");
  press("ExportButton");
  ASSERT_EQ(messages().size(), 1u) << "unanswered: No, the default";
  expectMessage(0, messages()[0].text, kExportTitle, 308);
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral(
      "RACES.TXT line 13, the race \"Quarry Quarrel\" names place 0 of the list (counted from "
      "0): \"Alpha Arrow\" stands there now, the new list puts \"Gamma Grinder \" there")))
      << messages()[0].text.toStdString();
}

TEST_F(GameReading, AListVelkExportedImportsIntoAnotherGame) {
  // The lists start in the game's layout, and the export turns them into the written one, which
  // the second game then has to take in.
  startWith(GameStyleList({kFieldsA, kFieldsC}), GameStyleList({kFieldsB}));
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  const std::string exported = file("data/opponent.txt");
  ASSERT_EQ(exported, WrittenList({kFieldsA, kFieldsC, kFieldsB}));

  GameFolder other;
  // The other game knows only car D, so none of the three exported cars is a duplicate there.
  other.dir().write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsD}));
  other.dir().write(QStringLiteral("import/opponent.txt"), exported);
  tests::ClearMessages();
  bool started = false;
  view_ = start(other.exe(), &started);
  ASSERT_TRUE(started);
  tests::ScriptPath(other.dir().path(QStringLiteral("import/opponent.txt")));
  press("ImportButton");
  // No box either for a car file that was there already: the other game's folder starts without
  // any.
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Entries(list(Side::Available)), QStringList({kNameA, kNameC, kNameB}));
}

}  // namespace
}  // namespace velk::tests
