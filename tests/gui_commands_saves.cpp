// The saved games in the window: after Export's question, when the new list
// changes the cars of a save in step, the player is asked whether the
// saves keep their cars; Yes rewrites each affected record with the lists,
// No leaves the file as it is. A save the game appends while the question
// is open is asked about again and kept. A file VELK cannot follow and a
// save out of step are told once at start-up and never written.
#include "tests/gui_commands_fixtures.h"
#include "tests/support_gamedir.h"
#include "tests/support_saves.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;

const QString kSavesQuestion = QStringLiteral(
    "Update the saved games so that each keeps its cars? Close the game first: it writes this "
    "file when it saves.");
const QString kSavesTitle = QStringLiteral("Saved games");
constexpr int kQuestionStyle = int(host::MessageStyle::YesNoQuestion);

class SavesExport : public CommandTest {
 protected:
  // The window on the line-up of the numbered cars 0 to 19 with these
  // saves; start-up tells of saves out of step (`told`), else of nothing.
  void startWithSaves(const std::string& saves, bool told = false) {
    game_.dir().write(QStringLiteral("data/SAVEDGAMES.ARS"), saves);
    game_.dir().write(QStringLiteral("data/opponent.txt"), WrittenList(NumberedCars(Numbers(20))));
    game_.dir().write(QStringLiteral("data/available.txt"), WrittenList({kFieldsA}));
    GiveCarsTheirFiles(game_.dir().root(), NumberedFileNames(Numbers(20)));
    bool started = false;
    view_ = start(game_.exe(), &started);
    ASSERT_TRUE(started);
    ASSERT_EQ(messages().size(), told ? 1u : 0u);
    tests::ClearMessages();
  }
  // Deletes the cars at these rows of "Cars Installed", from the last.
  void deleteInstalled(std::vector<int> rows) {
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
      ClickEntry(list(Side::Installed), row);
      ScriptAnswer(Answer::Yes);
      press("InstDelBut");
    }
    tests::ClearMessages();
  }
  std::string saves() { return file("data/SAVEDGAMES.ARS"); }
};

// One change of the line-up, the answer to the saves' question, and the
// saves file expected after Export.
struct SavesCase {
  const char* name;
  std::string saves;
  std::vector<int> deleted;  // rows of "Cars Installed"
  std::optional<Answer> answer;  // none: no question is expected
  std::string expected;
  std::vector<const char*> asked;  // parts of the question
  bool outOfStep = false;          // start-up tells of a save out of step
};

void PrintTo(const SavesCase& c, std::ostream* os) { *os << c.name; }

std::vector<SavesCase> Cases() {
  const std::string kit = KitSave();
  const std::string ada = AdaSave();
  const std::string outOfStep = SaveRecord("ELSEWHERE.TXT", {3, 7}, 7, "Lou");
  return {
      {"delete place 5, Yes", kit + ada, {5}, Answer::Yes,
       PatchedSave(kit, {3, 6, 11}, 6) + PatchedSave(ada, {0}, 0, "CAR0.TXT"),
       {"owned places 3, 7, 12 become 3, 6, 11",
        "the car it drives, \"Car 7\", moves from place 7 to 6",
        "no longer owns \"Car 5\", which leaves Cars Installed",
        "drives \"Car 0\" at place 0 in place of \"Car 5\""}},
      {"delete place 5, No", kit + ada, {5}, Answer::No, kit + ada, {"\"Kit\"", "\"Ada\""}},
      {"delete the car a save drives", kit, {7}, Answer::Yes,
       PatchedSave(kit, {3, 11}, 3, "CAR3.TXT"),
       {"no longer owns \"Car 7\"", "drives \"Car 3\" at place 3 in place of \"Car 7\""}},
      {"delete two cars the save owns, the driven one among them", kit, {3, 7}, Answer::Yes,
       PatchedSave(kit, {10}, 10, "CAR12.TXT"), {"drives \"Car 12\" at place 10"}},
      {"a change after every place a save holds", kit + ada, {15}, std::nullopt, kit + ada, {}},
      {"a save out of step is listed and left", kit + outOfStep, {5}, Answer::Yes,
       PatchedSave(kit, {3, 6, 11}, 6) + outOfStep,
       {"The save of \"Lou\" (record 2, 14/03/1999 21:47): it drives \"ELSEWHERE.TXT\"",
        "out of step with the list, and VELK leaves it as it is"},
       true},
      {"only a save out of step: nothing to ask", outOfStep, {5}, std::nullopt, outOfStep, {}, true},
  };
}

class SavesTable : public SavesExport, public ::testing::WithParamInterface<SavesCase> {};

TEST_P(SavesTable, EachChangeLeavesTheSavesAsTheAnswerSaysAndNoOtherByte) {
  {
    const SavesCase& c = GetParam();
    startWithSaves(c.saves, c.outOfStep);
    deleteInstalled(c.deleted);

    ScriptAnswer(Answer::Yes);
    if (c.answer) ScriptAnswer(*c.answer);
    press("ExportButton");

    ASSERT_EQ(messages().size(), c.answer ? 3u : 2u);
    expectMessage(0, kExportQuestion, kExportTitle, 276);
    if (c.answer) {
      const ShownMessage& q = messages()[1];
      EXPECT_EQ(q.style, kQuestionStyle);
      EXPECT_EQ(q.title, kSavesTitle);
      EXPECT_TRUE(q.text.startsWith(QStringLiteral("What the new list does to the saved games in ") +
                                    game_.dir().path(QStringLiteral("data/SAVEDGAMES.ARS"))))
          << q.text.toStdString();
      EXPECT_TRUE(q.text.endsWith(QStringLiteral("\n\n") + kSavesQuestion)) << q.text.toStdString();
      for (const char* part : c.asked) {
        EXPECT_TRUE(q.text.contains(QString::fromLatin1(part))) << part << "\n" << q.text.toStdString();
      }
    }
    expectMessage(messages().size() - 1, kExportDone, kVelk, 0);
    EXPECT_EQ(SaveDifferences(saves(), c.expected), "");
    const bool rewritten = c.expected != c.saves;
    EXPECT_EQ(exists("data/SAVEDGAMES.OLD"), rewritten);
    if (rewritten) {
      EXPECT_EQ(file("data/SAVEDGAMES.OLD"), c.saves);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, SavesTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// The question lists at most 20 saves, then how many more there are.
TEST_F(SavesExport, TheQuestionListsTwentySavesAndHowManyMore) {
  std::string many;
  for (int i = 0; i < 23; ++i) many += SaveRecord("CAR12.TXT", {12}, 12, "P" + std::to_string(i));
  startWithSaves(many);
  deleteInstalled({5});
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::No);
  press("ExportButton");
  ASSERT_EQ(messages().size(), 3u);
  const QString text = messages()[1].text;
  EXPECT_EQ(text.count(QStringLiteral("\u2022 ")), 20);
  EXPECT_TRUE(text.contains(QStringLiteral("\nand 3 more\n\n") + kSavesQuestion)) << text.toStdString();
  EXPECT_EQ(saves(), many);
}

// The game saves while the question is open: the window asks again with
// the new records, and the record appended is kept and follows the rules.
TEST_F(SavesExport, ASaveAppendedWhileTheQuestionIsOpenIsAskedAboutAgainAndKept) {
  startWithSaves(KitSave());
  deleteInstalled({5});
  const std::string lou = SaveRecord("CAR12.TXT", {12, 19}, 12, "Lou");
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Yes, [&] {
    game_.dir().write(QStringLiteral("data/SAVEDGAMES.ARS"), KitSave() + lou);
  });
  ScriptAnswer(Answer::Yes);
  press("ExportButton");

  ASSERT_EQ(messages().size(), 4u);
  EXPECT_FALSE(messages()[1].text.contains(QStringLiteral("\"Lou\"")));
  const QString again = messages()[2].text;
  EXPECT_EQ(messages()[2].style, kQuestionStyle);
  EXPECT_TRUE(again.startsWith(QStringLiteral("The saved games changed since VELK read them")))
      << again.toStdString();
  EXPECT_TRUE(again.contains(QStringLiteral("The save of \"Lou\" (record 2")))
      << again.toStdString();
  expectMessage(3, kExportDone, kVelk, 0);
  EXPECT_EQ(SaveDifferences(saves(), PatchedSave(KitSave(), {3, 6, 11}, 6) +
                                         PatchedSave(lou, {11, 18}, 11)),
            "");
  EXPECT_EQ(file("data/SAVEDGAMES.OLD"), KitSave() + lou) << "the bytes the update was made from";
}

// Answered No the second time, the saves (the new record too) are left as
// they are, and the lists are written.
TEST_F(SavesExport, NoToTheSecondQuestionLeavesTheSavesAsTheGameWroteThem) {
  startWithSaves(KitSave());
  deleteInstalled({5});
  const std::string lou = SaveRecord("CAR12.TXT", {12}, 12, "Lou");
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Yes, [&] {
    game_.dir().write(QStringLiteral("data/SAVEDGAMES.ARS"), KitSave() + lou);
  });
  ScriptAnswer(Answer::No);
  press("ExportButton");
  ASSERT_EQ(messages().size(), 4u);
  EXPECT_EQ(saves(), KitSave() + lou);
  EXPECT_FALSE(exists("data/SAVEDGAMES.OLD"));
  EXPECT_EQ(file("data/opponent.txt"), WrittenList(NumberedCars({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11,
                                                                  12, 13, 14, 15, 16, 17, 18, 19})));
}

// Start-up says once, as a warning, which saved games VELK never writes;
// Export asks nothing about them and leaves them.
TEST_F(ScriptedTest, SavesVelkNeverWritesAreToldOnceAtStartUpAndLeftByExport) {
  const struct {
    const char* name;
    std::string saves;
    const char* told;
  } cases[] = {
      {"a file VELK cannot follow", KitSave() + "half",
       "is not one VELK can follow: its 812 bytes are no whole number of records of 808 bytes. "
       "VELK never writes this file"},
      {"a save out of step", KitSave() + SaveRecord("ELSEWHERE.TXT", {3}, 3, "Lou"),
       "are out of step with the list already, and VELK never rewrites them:\n\n\u2022 The save of "
       "\"Lou\" (record 2, 14/03/1999 21:47): it drives \"ELSEWHERE.TXT\", but place 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    game.dir().write(QStringLiteral("data/opponent.txt"), WrittenList(NumberedCars(Numbers(20))));
    game.dir().write(QStringLiteral("data/available.txt"), WrittenList({kFieldsA}));
    game.dir().write(QStringLiteral("data/SAVEDGAMES.ARS"), c.saves);
    bool started = false;
    std::unique_ptr<app::MainView> view = start(game.exe(), &started);
    ASSERT_TRUE(started);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.startsWith(QStringLiteral("Warning: ")))
        << messages()[0].text.toStdString();
    EXPECT_TRUE(messages()[0].text.contains(QString::fromUtf8(c.told)))
        << messages()[0].text.toStdString();
    ClearMessages();

    // Deleting the car at place 0 moves every place the saves hold. A file
    // VELK cannot follow asks nothing; the save in step is asked about, and
    // only it is rewritten.
    const bool followable = c.saves.size() % 0x328 == 0;
    ClickEntry(*Probe(*view).List(Side::Installed), 0);
    ScriptAnswer(Answer::Yes);
    Child<QPushButton>(*view, "InstDelBut")->click();
    // New games start with another car: Export says so first.
    ScriptAnswer(Answer::Yes);
    ScriptAnswer(Answer::Yes);
    if (followable) ScriptAnswer(Answer::Yes);
    Child<QPushButton>(*view, "ExportButton")->click();
    ASSERT_EQ(messages().size(), followable ? 5u : 4u);
    EXPECT_TRUE(messages()[1].text.contains(QStringLiteral("new games will start with")))
        << messages()[1].text.toStdString();
    EXPECT_EQ(UnansweredQuestions(), 0);
    const std::string now = game.dir().read(QStringLiteral("data/SAVEDGAMES.ARS"));
    EXPECT_EQ(now.substr(0x328), c.saves.substr(0x328));
    if (!followable) {
      EXPECT_EQ(now, c.saves);
    }
    EXPECT_EQ(game.dir().exists(QStringLiteral("data/SAVEDGAMES.OLD")), followable);
    ClearMessages();
  }
}

}  // namespace
}  // namespace velk::tests
