// The window beside another program on one game: the game's lock at
// start-up and for each write, the question when another program changed a
// list, and markers that are not the window's own.
#include "tests/gui_commands_fixtures.h"

#include "dialogs/Dialogs.h"
#include "files/GameLock.h"

#include <QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::ScriptAnswer;

const QString kChangedTitle = QStringLiteral("List changed by another program");

const QString kReplaceNote = QStringLiteral(
    "Replace writes both lists as shown here; what the other program wrote is kept as the "
    "backups OPPONENT.OLD and AVAILABLE.OLD and in the history.");
const QString kCancelNote =
    QStringLiteral("Cancel writes nothing and keeps the lists as shown.");

// The question when one list changed and the lists on disk differ from the
// lists shown by `differences` (one line each).
QString ChangedQuestion(const QString& path, const QStringList& differences,
                        const QString& afterReplace = {}) {
  QString text = QStringLiteral("Another program changed this list since VELK read or wrote "
                                "it:\n%1\n\nHow the lists on disk differ from the lists shown "
                                "here:\n")
                     .arg(path);
  QStringList bullets;
  for (const QString& line : differences) bullets << QStringLiteral("\u2022 ") + line;
  text += bullets.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + kReplaceNote + afterReplace;
  return text + QStringLiteral("\n\n") + kCancelNote;
}

QString Quote(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

class TwoPrograms : public CommandTest {
 protected:
  void exportAnswering(std::initializer_list<Answer> answers) {
    for (Answer a : answers) ScriptAnswer(a);
    press("ExportButton");
  }
  // The window as the next start shows it.
  std::pair<QStringList, QStringList> restart() {
    view_.reset();
    tests::ClearMessages();
    view_ = start(game_.exe());
    return {Entries(list(Side::Installed)), Entries(list(Side::Available))};
  }
  void touch(const char* relative) {
    const struct timespec later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(game_.dir().path(QString::fromLatin1(relative))).constData(),
                          later, 0),
              0);
  }
};

// Replace writes the lists shown and keeps the other program's list as the
// backup; the closing message follows as after any Export. Export has no
// command to give again to the lists on disk: Reload is not offered.
TEST_F(TwoPrograms, ExportReplacesAnotherProgramsListByChoiceAndKeepsItAsTheBackup) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  ClickEntry(list(Side::Installed), 0);
  press("RemoveCarButton");
  const std::string theirs = WrittenList({kFieldsD});
  game_.dir().write(QStringLiteral("data/opponent.txt"), theirs);

  // Their list starts with another car: the box of what the game would
  // make of the new list says so first.
  exportAnswering({Answer::Yes, Answer::Yes, Answer::Replace});
  ASSERT_EQ(messages().size(), 4u);
  EXPECT_TRUE(messages()[0].text.contains(QStringLiteral("new games will start with")));
  expectMessage(2,
                ChangedQuestion(game_.dir().path(QStringLiteral("data/opponent.txt")),
                                {"Cars Installed on disk lacks " + Quote(kNameB),
                                 "Cars Installed on disk holds " + Quote(kNameD),
                                 "Cars Available on disk lacks " + Quote(kNameA)},
                                QStringLiteral(" These cars would then be in neither list:\n"
                                               "\u2022 ") + Quote(kNameD)),
                kChangedTitle, int(host::MessageStyle::ReplaceCancel));
  expectMessage(3, kExportDone, kVelk, 0);
  EXPECT_EQ(file("data/opponent.old"), theirs);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsB}));
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsC, kFieldsA}));
  EXPECT_EQ(tests::UnansweredQuestions(), 0);
}

// Both lists changed: one question names both and both backups.
TEST_F(TwoPrograms, OneQuestionNamesEveryChangedList) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsC}));
  game_.dir().write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsD}));
  game_.dir().write(QStringLiteral("data/available.txt"), WrittenList({kFieldsB}));
  const auto files = game_.snapshot();
  // The box of the new list first: their list starts with another car.
  exportAnswering({Answer::Yes, Answer::Yes, Answer::Cancel});
  ASSERT_EQ(messages().size(), 3u);
  EXPECT_EQ(messages()[2].title, QStringLiteral("Lists changed by another program"));
  const QString text = messages()[2].text;
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("Another program changed these lists since VELK read or wrote them:\n%1\n%2\n")
          .arg(game_.dir().path(QStringLiteral("data/opponent.txt")),
               game_.dir().path(QStringLiteral("data/available.txt")))))
      << text.toStdString();
  // Every car that Replace would leave in neither list is named.
  EXPECT_TRUE(text.contains(QStringLiteral("These cars would then be in neither list:\n\u2022 ") +
                            Quote(kNameD) + QStringLiteral("\n\u2022 ") + Quote(kNameB)))
      << text.toStdString();
  EXPECT_EQ(game_.snapshot(), files);
}

// A touch or a chmod is no change: Export asks nothing more.
TEST_F(TwoPrograms, ATouchOrAChmodIsNoChange) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  touch("data/opponent.txt");
  const QString available = game_.dir().path(QStringLiteral("data/available.txt"));
  ASSERT_EQ(::chmod(QFile::encodeName(available).constData(), 0600), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(available).constData(), 0644), 0);
  exportAnswering({Answer::Yes});
  ASSERT_EQ(messages().size(), 2u);
  expectMessage(1, kExportDone, kVelk, 0);
}

// The loss the old refusal led to: Export refused, a deletion from "Cars
// Available", a restart. With a touch there is no refusal; with a real
// change the player replaces it by choice. No car is lost either way.
class LossSequence : public TwoPrograms, public ::testing::WithParamInterface<bool> {};

TEST_P(LossSequence, NoCarIsLostByAnExportADeletionAndARestart) {
  const bool realChange = GetParam();
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsB, kFieldsC}));
  // B joins the game's line-up, in memory.
  ClickEntry(list(Side::Available), 0);
  press("AddCarButton");
  const std::string theirs = WrittenList({kFieldsA, kFieldsD});
  if (realChange) {
    game_.dir().write(QStringLiteral("data/opponent.txt"), theirs);
    exportAnswering({Answer::Yes, Answer::Replace});
  } else {
    touch("data/opponent.txt");
    exportAnswering({Answer::Yes});
  }
  EXPECT_EQ(messages().back().text, kExportDone);
  // C is deleted from "Cars Available" and the file updated.
  ClickEntry(list(Side::Available), 0);
  ScriptAnswer(Answer::Yes);
  press("AvailDelBut");

  const auto [installed, available] = restart();
  EXPECT_EQ(installed, (QStringList{kNameA, kNameB}));
  EXPECT_EQ(available, QStringList{});
  if (realChange) {
    EXPECT_EQ(file("data/opponent.old"), theirs);
  }
}

INSTANTIATE_TEST_SUITE_P(TouchOrChange, LossSequence, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AnotherProgramsChangeReplaced")
                                             : std::string("ATouch");
                         });

// The update of AVAILABLE.TXT after a deletion asks the same question, with
// Reload offered; Replace writes both lists as shown and keeps the other
// program's list as AVAILABLE.OLD.
TEST_F(TwoPrograms, TheAvailableUpdateAsksTooAndKeepsTheirListAsTheBackup) {
  startWith(GameStyleList({kFieldsA}), GameStyleList({kFieldsB, kFieldsC}));
  const std::string theirs = WrittenList({kFieldsB, kFieldsC, kFieldsD});
  game_.dir().write(QStringLiteral("data/available.txt"), theirs);
  ClickEntry(list(Side::Available), 0);
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Replace);
  press("AvailDelBut");
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::ReplaceReloadCancel));
  EXPECT_TRUE(messages()[1].text.contains(
      QStringLiteral("\n\nReload takes the lists on disk and deletes %1 from Cars Available "
                     "there.")
          .arg(Quote(kNameB))))
      << messages()[1].text.toStdString();
  EXPECT_EQ(file("data/available.old"), theirs);
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsC}));
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
  EXPECT_EQ(label("CarsAvailNo"), "1");
}

// The sequence that lost a car: the window shows B installed; another
// program moves B out of the game's list into AVAILABLE.TXT; in the window
// the player deletes C from "Cars Available" and answers Yes to the update.
// The question names B where it stands on disk, and whatever the answer B
// stays in a list on disk.
struct AnswerCase {
  const char* label;
  Answer answer;
  std::string installed;  // the files afterwards
  std::string available;
  QStringList shownInstalled;  // the window afterwards
  QStringList shownAvailable;
};

class MovedElsewhere : public TwoPrograms, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MovedElsewhere, NoAnswerLeavesTheCarInNeitherList) {
  const AnswerCase& c = GetParam();
  startWith(WrittenList({kFieldsA, kFieldsB}), WrittenList({kFieldsC, kFieldsD}));
  game_.dir().write(QStringLiteral("data/opponent.txt"), WrittenList({kFieldsA}));
  game_.dir().write(QStringLiteral("data/available.txt"),
                    WrittenList({kFieldsC, kFieldsD, kFieldsB}));
  const QString statusBefore = Probe(*view_).Status();
  ClickEntry(list(Side::Available), 0);
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(c.answer);
  press("AvailDelBut");

  ASSERT_GE(messages().size(), 2u);
  const QString question = messages()[1].text;
  EXPECT_EQ(messages()[1].style, int(host::MessageStyle::ReplaceReloadCancel));
  for (const QString& line :
       {"\u2022 Cars Available on disk holds " + Quote(kNameC) + QStringLiteral("\n"),
        "\u2022 Cars Available on disk holds " + Quote(kNameB) + QStringLiteral("\n"),
        "\u2022 Cars Installed on disk lacks " + Quote(kNameB) + QStringLiteral("\n")}) {
    EXPECT_TRUE(question.contains(line)) << line.toStdString() << " in " << question.toStdString();
  }
  // Replace would leave C, the car the player deleted, in neither list.
  EXPECT_TRUE(question.contains(QStringLiteral("These cars would then be in neither list:\n"
                                               "\u2022 ") +
                                Quote(kNameC)))
      << question.toStdString();
  EXPECT_EQ(file("data/opponent.txt"), c.installed);
  EXPECT_EQ(file("data/available.txt"), c.available);
  EXPECT_EQ(Entries(list(Side::Installed)), c.shownInstalled);
  EXPECT_EQ(Entries(list(Side::Available)), c.shownAvailable);
  if (c.answer == Answer::Cancel) {
    EXPECT_EQ(Probe(*view_).Status(), statusBefore);
  }
  EXPECT_EQ(tests::UnansweredQuestions(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, MovedElsewhere,
    ::testing::Values(
        AnswerCase{"Replace", Answer::Replace, WrittenList({kFieldsA, kFieldsB}),
                   WrittenList({kFieldsD}), {kNameA, kNameB}, {kNameD}},
        AnswerCase{"Reload", Answer::Reload, WrittenList({kFieldsA}),
                   WrittenList({kFieldsD, kFieldsB}), {kNameA}, {kNameD, kNameB}},
        AnswerCase{"Cancel", Answer::Cancel, WrittenList({kFieldsA}),
                   WrittenList({kFieldsC, kFieldsD, kFieldsB}), {kNameA, kNameB}, {kNameD}}),
    [](const auto& info) { return std::string(info.param.label); });

// Reload drops what the window changed since its last write: a car imported
// here and not yet exported is named in the question, as one that would be
// in neither list.
TEST_F(TwoPrograms, ReloadNamesTheCarsOfTheWindowItDrops) {
  startWith(WrittenList({kFieldsA}), WrittenList({kFieldsB, kFieldsC}));
  game_.dir().write(QStringLiteral("import/dozer.C2C"), "// OPPONENT \r\n" + kFieldsD);
  tests::ScriptPath(game_.dir().path(QStringLiteral("import/dozer.C2C")));
  press("ImportC2CFileBut");
  ASSERT_EQ(Entries(list(Side::Available)), (QStringList{kNameB, kNameC, kNameD}));
  tests::ClearMessages();
  game_.dir().write(QStringLiteral("data/available.txt"), WrittenList({kFieldsB, kFieldsC}) + "\r\n");
  ClickEntry(list(Side::Available), 0);
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::Reload);
  press("AvailDelBut");
  ASSERT_GE(messages().size(), 2u);
  EXPECT_TRUE(messages()[1].text.contains(
      QStringLiteral("It drops these cars of the lists shown here, which would then be in "
                     "neither list:\n\u2022 ") +
      Quote(kNameD)))
      << messages()[1].text.toStdString();
  EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsC}));
  EXPECT_EQ(Entries(list(Side::Available)), QStringList{kNameC});
}

// While another program holds the game's lock, Export waits, then says so
// and writes nothing; the lists stay as shown, and the next Export, once the
// lock is free, writes them.
TEST_F(TwoPrograms, ExportWhileAnotherProgramHoldsTheLockWritesNothing) {
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  Probe(*view_).game().SetLockWait(std::chrono::milliseconds(100));
  ClickEntry(list(Side::Installed), 1);
  press("RemoveCarButton");
  host::GameLock other;
  ASSERT_FALSE(other.Acquire(game_.dir().root()));
  const auto files = game_.snapshot();
  const WindowState before = Capture(*view_);

  exportAnswering({Answer::Yes});
  ASSERT_EQ(messages().size(), 2u);
  expectMessage(1,
                QStringLiteral("Another program is changing the game's lists: VELK waited 0.1 "
                               "seconds for it to finish.\n\nNothing was written; the lists are "
                               "kept as shown. Try again when the other program is done."),
                kVelk, 0);
  EXPECT_EQ(game_.snapshot(), files);
  ExpectSameWindow(Capture(*view_), before);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is gone";

  other.Release();
  tests::ClearMessages();
  exportAnswering({Answer::Yes});
  ASSERT_EQ(messages().size(), 2u);
  expectMessage(1, kExportDone, kVelk, 0);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
  EXPECT_FALSE(other.Acquire(game_.dir().root(), std::chrono::milliseconds(0)))
      << "the window gave the lock up after the write";
}

// At start-up the window waits for the lock too; No to waiting again ends
// it before anything is read or written.
TEST_F(TwoPrograms, StartUpWhileAnotherProgramHoldsTheLockAsksToWaitAgain) {
  game_.dir().write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}));
  host::GameLock other;
  ASSERT_FALSE(other.Acquire(game_.dir().root()));
  const auto files = game_.snapshot();
  app::MainView view;
  Probe(view).game().SetLockWait(std::chrono::milliseconds(50));
  view.PresetProgramFile(game_.exe());
  ScriptAnswer(Answer::Yes);
  ScriptAnswer(Answer::No);
  EXPECT_FALSE(view.Form_Load());
  ASSERT_EQ(messages().size(), 2u);
  const QString question = QStringLiteral(
      "Another program is changing the game's lists: VELK waited 0.05 seconds for it to "
      "finish.\n\nWait for it again? No ends VELK; nothing has been read or written.");
  expectMessage(0, question, kVelk, 276);
  expectMessage(1, question, kVelk, 276);
  EXPECT_EQ(tests::EndCount(), 1);
  EXPECT_EQ(game_.snapshot(), files) << "no available.txt created";
}

// A marker planted in data/ is told once at start-up and changes nothing;
// the lists load as they are.
TEST_F(TwoPrograms, APlantedMarkerIsToldOnceAndChangesNothing) {
  game_.dir().write(QStringLiteral("data/.velk-commit"),
                    "velk-commit 2\r\ndelete\topponent.txt\r\n");
  game_.dir().write(QStringLiteral("data/opponent.txt"), GameStyleList({kFieldsA}));
  game_.dir().write(QStringLiteral("data/available.txt"), GameStyleList({kFieldsB}));
  bool started = false;
  view_ = start(game_.exe(), &started);
  ASSERT_TRUE(started);
  ASSERT_EQ(messages().size(), 1u);
  const QString marker = game_.dir().path(QStringLiteral("data/.velk-commit"));
  EXPECT_EQ(messages()[0].text,
            QStringLiteral("VELK could not finish the write of the lists that an earlier run "
                           "left half done.\n\nCould not follow %1: it deletes a file that a "
                           "write of the lists never deletes; nothing was changed by it, and "
                           "it was set aside as %1.refused")
                .arg(marker));
  EXPECT_EQ(Entries(list(Side::Installed)), QStringList{kNameA});
  EXPECT_EQ(Entries(list(Side::Available)), QStringList{kNameB});
  EXPECT_EQ(restart().first, QStringList{kNameA});
  EXPECT_TRUE(messages().empty()) << "told once";
}

}  // namespace
}  // namespace velk::tests
