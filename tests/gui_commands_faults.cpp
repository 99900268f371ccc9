// File services that fail inside Export and inside the update of the tool's
// own list after a deletion: the command stops at the failing step and says
// which step and file failed, and the program goes on with its lists as they
// are. A failure while the new files are written changes no file; one while
// they are put in place says which were replaced, and the next Export puts
// the rest in place before it writes anew.
#include "tests/gui_commands_fixtures.h"

#include <map>

namespace velk::tests {
namespace {

using app::Side;
using host::Answer;
using tests::FileOp;
using tests::ScriptAnswer;

const char* const kReason = "the disk is full (injected)";

// The four files a command may change, by the step that changes them.
enum Step { kBackUpGame = 1, kWriteGame, kBackUpOwn, kReplaceOwn };
const std::map<std::string, Step> kChangedAt = {
    {"data/opponent.old", kBackUpGame},
    {"data/opponent.txt", kWriteGame},
    {"data/available.old", kBackUpOwn},
    {"data/available.txt", kReplaceOwn},
};

struct FaultCase {
  const char* label;
  FileOp op;
  const char* suffix;  // the file the fault strikes
  int skip;            // operations on that file that succeed first
  bool emptyAvailable;  // the Available list is empty when the step runs
  Step failing;
  const char* step;     // as the message names it
  const char* status;   // the last status text before the failure
  // The failure comes while the written files are put in place; before it,
  // no file is changed.
  bool puttingInPlace = false;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

// Files as the folder holds them, relative to the game directory; a missing
// file has no entry.
using Files = std::map<std::string, std::string>;

class FaultTest : public CommandTest {
 protected:
  Files files() {
    Files out;
    for (const auto& [name, step] : kChangedAt) {
      if (exists(name.c_str())) out[name] = file(name.c_str());
    }
    return out;
  }
  // Each file in its earlier state if it was not put in place, else its
  // new. Files go in place in the order of their steps.
  static Files Expected(const Files& before, const Files& after, const FaultCase& c) {
    if (!c.puttingInPlace) return before;
    const Step failing = c.failing;
    Files out;
    for (const auto& [name, step] : kChangedAt) {
      const Files& from = step < failing ? after : before;
      if (auto it = from.find(name); it != from.end()) out[name] = it->second;
    }
    return out;
  }
  // No temporary file or other trace besides the list files (the files
  // waiting to be put in place, and the marker naming them, excepted when
  // the failure left them).
  void expectOnlyListFiles(bool waiting = false) {
    if (waiting) {
      EXPECT_TRUE(exists("data/.velk-commit"));
      return;
    }
    for (const QString& name : dataFiles()) {
      EXPECT_TRUE(kChangedAt.count("data/" + name.toStdString())) << name.toStdString();
    }
  }
  void inject(const FaultCase& c) {
    tests::InjectFault(c.op, QString::fromLatin1(c.suffix),
                               QString::fromLatin1(kReason), c.skip);
  }
  // The failure box: titled "VELK", naming the step, the file and the reason.
  void expectFailureMessage(size_t n, const FaultCase& c, const QString& command) {
    ASSERT_GT(messages().size(), n);
    const tests::ShownMessage& shown = messages()[n];
    EXPECT_EQ(shown.title, kVelk);
    EXPECT_EQ(shown.style, 0);
    EXPECT_TRUE(shown.text.startsWith(command + " stopped: could not " + c.step + "."))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(game_.dir().path(QString::fromLatin1(c.suffix))))
        << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QString::fromLatin1(kReason))) << shown.text.toStdString();
    const bool unchanged = shown.text.contains(QStringLiteral("No file was changed"));
    EXPECT_EQ(unchanged, !c.puttingInPlace) << shown.text.toStdString();
    if (c.puttingInPlace) {
      EXPECT_TRUE(shown.text.contains(QStringLiteral("Not yet replaced: ") +
                                      game_.dir().path(QString::fromLatin1(c.suffix))))
          << shown.text.toStdString();
    }
  }
};

// ---- Export ----------------------------------------------------------------------

class ExportFault : public FaultTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExportFault, StopsAtTheStepAndTheNextExportSucceeds) {
  const FaultCase& c = GetParam();
  startWith(GameStyleList({kFieldsA, kFieldsB}), GameStyleList({kFieldsC}));
  game_.dir().write(QStringLiteral("data/opponent.old"), "an earlier game backup\r\n");
  game_.dir().write(QStringLiteral("data/available.old"), "an earlier own backup\r\n");
  // A change in both lists, so every file has a new content to get; the
  // first car stays first, so the game's new games start as before.
  ClickEntry(list(c.emptyAvailable ? Side::Available : Side::Installed), c.emptyAvailable ? 0 : 1);
  press(c.emptyAvailable ? "AddCarButton" : "RemoveCarButton");
  ClickEntry(list(Side::Installed), 0);

  const Files before = files();
  Files after;
  after["data/opponent.old"] = before.at("data/opponent.txt");
  after["data/available.old"] = before.at("data/available.txt");
  if (c.emptyAvailable) {
    after["data/opponent.txt"] = WrittenList({kFieldsA, kFieldsB, kFieldsC});
  } else {
    after["data/opponent.txt"] = WrittenList({kFieldsA});
    after["data/available.txt"] = WrittenList({kFieldsC, kFieldsB});
  }
  const WindowState window = Capture(*view_);

  inject(c);
  ScriptAnswer(Answer::Yes);
  press("ExportButton");

  EXPECT_EQ(tests::PendingFaults(), 0) << "the fault never struck";
  EXPECT_EQ(tests::EndCount(), 0) << "the program must go on";
  ASSERT_EQ(messages().size(), 2u) << "the question and the failure, no closing message";
  expectFailureMessage(1, c, "Export");
  WindowState want = window;
  want.status = QString::fromLatin1(c.status);
  ExpectSameWindow(Capture(*view_), want);
  EXPECT_EQ(files(), Expected(before, after, c));
  expectOnlyListFiles(c.puttingInPlace);

  // The same Export again, with nothing failing, finishes the job: the
  // files left waiting go in place first, then each backup holds the file
  // as it then was.
  const Files stopped = c.puttingInPlace ? after : files();
  tests::ClearMessages();
  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  EXPECT_EQ(messages().size(), c.emptyAvailable ? 1u : 2u);
  EXPECT_EQ(Probe(*view_).Status(), "Backed up AVAILABLE.TXT");
  Files done = after;
  done["data/opponent.old"] = stopped.at("data/opponent.txt");
  done["data/available.old"] = stopped.count("data/available.txt")
                                   ? stopped.at("data/available.txt")
                                   : stopped.at("data/available.old");
  EXPECT_EQ(files(), done);
  expectOnlyListFiles();
}

constexpr const char* kInPlace = "put the new files in place";

INSTANTIATE_TEST_SUITE_P(
    EachStep, ExportFault,
    ::testing::Values(
        FaultCase{"BackUpGameList", FileOp::Copy, "data/opponent.old", 0, false, kBackUpGame,
                  "back up OPPONENT.TXT", "Backing up OPPONENT.TXT"},
        // The look at the game's list before Export (the car it starts new
        // games with) opens it first; the backup opens it for reading
        // second; the writer's open comes third.
        FaultCase{"BackUpGameListUnreadable", FileOp::Open, "data/opponent.txt", 1, false,
                  kBackUpGame, "back up OPPONENT.TXT", "Backing up OPPONENT.TXT"},
        FaultCase{"CreateGameList", FileOp::Open, "data/opponent.txt", 2, false, kWriteGame,
                  "write OPPONENT.TXT", "Backed up OPPONENT.TXT"},
        FaultCase{"WriteGameListHalfWay", FileOp::Write, "data/opponent.txt", 0, false,
                  kWriteGame, "write OPPONENT.TXT", "Backed up OPPONENT.TXT"},
        FaultCase{"BackUpOwnList", FileOp::Copy, "data/available.old", 0, false, kBackUpOwn,
                  "back up AVAILABLE.TXT", "Backing up AVAILABLE.TXT"},
        FaultCase{"CreateOwnList", FileOp::Open, "data/available.txt", 1, false, kReplaceOwn,
                  "write AVAILABLE.TXT", "Backed up AVAILABLE.TXT"},
        FaultCase{"WriteOwnListHalfWay", FileOp::Write, "data/available.txt", 0, false,
                  kReplaceOwn, "write AVAILABLE.TXT", "Backed up AVAILABLE.TXT"},
        FaultCase{"BackUpOwnListBeforeDeleting", FileOp::Copy, "data/available.old", 0, true,
                  kBackUpOwn, "back up AVAILABLE.TXT", "Backing up AVAILABLE.TXT"},
        // Every file is written; the failure comes while they go in place.
        FaultCase{"InstallGameBackup", FileOp::Rename, "data/opponent.old", 0, false,
                  kBackUpGame, kInPlace, "Backed up AVAILABLE.TXT", true},
        FaultCase{"ReplaceGameList", FileOp::Rename, "data/opponent.txt", 0, false, kWriteGame,
                  kInPlace, "Backed up AVAILABLE.TXT", true},
        FaultCase{"ReplaceOwnList", FileOp::Rename, "data/available.txt", 0, false,
                  kReplaceOwn, kInPlace, "Backed up AVAILABLE.TXT", true},
        FaultCase{"DeleteOwnList", FileOp::Delete, "data/available.txt", 0, true,
                  kReplaceOwn, kInPlace, "Backed up AVAILABLE.TXT", true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the update after a deletion from "Cars Available" -----------------------------

class DeletionFault : public FaultTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DeletionFault, StopsAtTheStepKeepsTheDeletionAndTheNextExportSucceeds) {
  const FaultCase& c = GetParam();
  const std::vector<std::string> own =
      c.emptyAvailable ? std::vector<std::string>{kFieldsC}
                       : std::vector<std::string>{kFieldsC, kFieldsD};
  startWith(GameStyleList({kFieldsA}), GameStyleList(own));
  game_.dir().write(QStringLiteral("data/available.old"), "an earlier own backup\r\n");
  ClickEntry(list(Side::Available), 0);
  const QStringList details = DetailTexts(*view_);

  const Files before = files();
  Files after = before;
  after["data/available.old"] = before.at("data/available.txt");
  if (c.emptyAvailable) {
    after.erase("data/available.txt");
  } else {
    after["data/available.txt"] = WrittenList({kFieldsD});
  }

  inject(c);
  ScriptAnswer(Answer::Yes);
  press("AvailDelBut");

  EXPECT_EQ(tests::PendingFaults(), 0) << "the fault never struck";
  EXPECT_EQ(tests::EndCount(), 0) << "the program must go on";
  ASSERT_EQ(messages().size(), 2u);
  expectMessage(0, kUpdateQuestion, kUpdateTitle, 20);
  expectFailureMessage(1, c, "The update of AVAILABLE.TXT");
  // The car is gone from memory, as it was before the question.
  const QStringList remaining = c.emptyAvailable ? QStringList() : QStringList({kNameD});
  EXPECT_EQ(Entries(list(Side::Available)), remaining);
  ExpectAligned(*view_);
  EXPECT_EQ(Entries(list(Side::Installed)), QStringList({kNameA}));
  EXPECT_EQ(DetailTexts(*view_), details);
  EXPECT_EQ(Probe(*view_).Status(), c.status);
  EXPECT_EQ(files(), Expected(before, after, c));
  expectOnlyListFiles(c.puttingInPlace);

  tests::ClearMessages();
  ScriptAnswer(Answer::Yes);
  press("ExportButton");
  EXPECT_EQ(messages().size(), c.emptyAvailable ? 1u : 2u);
  EXPECT_EQ(file("data/opponent.txt"), WrittenList({kFieldsA}));
  if (c.emptyAvailable) {
    EXPECT_FALSE(exists("data/available.txt"));
  } else {
    EXPECT_EQ(file("data/available.txt"), WrittenList({kFieldsD}));
  }
  expectOnlyListFiles();
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, DeletionFault,
    ::testing::Values(
        FaultCase{"BackUp", FileOp::Copy, "data/available.old", 0, false, kBackUpOwn,
                  "back up AVAILABLE.TXT", "Backing up AVAILABLE.TXT"},
        FaultCase{"BackUpOfTheLastCar", FileOp::Copy, "data/available.old", 0, true,
                  kBackUpOwn, "back up AVAILABLE.TXT", "Backing up AVAILABLE.TXT"},
        FaultCase{"Create", FileOp::Open, "data/available.txt", 1, false, kReplaceOwn,
                  "write AVAILABLE.TXT", "Backed up AVAILABLE.TXT"},
        FaultCase{"WriteHalfWay", FileOp::Write, "data/available.txt", 0, false, kReplaceOwn,
                  "write AVAILABLE.TXT", "Backed up AVAILABLE.TXT"},
        FaultCase{"Replace", FileOp::Rename, "data/available.txt", 0, false, kReplaceOwn,
                  kInPlace, "Backed up AVAILABLE.TXT", true},
        FaultCase{"Delete", FileOp::Delete, "data/available.txt", 0, true, kReplaceOwn,
                  kInPlace, "Backed up AVAILABLE.TXT", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace velk::tests
