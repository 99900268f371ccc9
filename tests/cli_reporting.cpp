// What velk-cli promises by its exit status and its output: a failure to
// write the output is a failure that says what became of the change, a
// change stopped half way is told as one the next run completes, what a
// list holds cannot drive the terminal, and --game names one game.
#include "tests/cli_support.h"

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "files/Files.h"
#include "tests/support_faults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velk::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kInstalledAB = GameStyleList({kFieldsA, kFieldsB});
const std::string kAvailableC = GameStyleList({kFieldsC});

// velk-cli with its standard output sent to /dev/full, or closed.
CliRun RunWithBrokenOutput(const QStringList& arguments, bool closed) {
  QProcess process;
  if (closed) {
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                     QStringLiteral(VELK_CLI_PATH)} +
                         arguments);
  } else {
    process.setProgram(QStringLiteral(VELK_CLI_PATH));
    process.setArguments(arguments);
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
  }
  process.start();
  CliRun run;
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.status = process.exitCode();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

TEST(CliOutput, AnOutputThatCannotBeWrittenIsAFailureThatSaysWhatBecameOfTheChange) {
  for (const bool closed : {false, true}) {
    const char* how = closed ? "closed" : "/dev/full";
    const std::string reason = closed ? "Bad file descriptor" : "No space left on device";
    CliGame game(kInstalledAB, &kAvailableC);
    const QStringList withGame{QStringLiteral("--game"), game.game()};
    const Snapshot before = game.dir.files();

    const CliRun list = RunWithBrokenOutput(withGame + QStringList{QStringLiteral("list")}, closed);
    EXPECT_EQ(list.status, 1) << how;
    EXPECT_EQ(list.err, "velk-cli: could not write to standard output: " + reason +
                            "; nothing changed\n")
        << how;
    EXPECT_EQ(game.dir.files(), before) << how;

    const CliRun move = RunWithBrokenOutput(
        withGame + QStringList{QStringLiteral("move"), QStringLiteral("--to"),
                               QStringLiteral("available"), kNameB},
        closed);
    EXPECT_EQ(move.status, 1) << how;
    EXPECT_EQ(move.err, "velk-cli: could not write to standard output: " + reason +
                            "; the change is complete but could not be reported\n")
        << how;
    EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsA})) << how;
    EXPECT_EQ(game.file("data/opponent.old"), kInstalledAB) << how;
  }
}

// A write that stops while its files are being put in place is finished by
// the next run: the run says so, in those words, and tells nothing as done.
TEST(CliOutput, AChangeStoppedHalfWayIsToldAsOneTheNextRunCompletes) {
  CliGame game(kInstalledAB, &kAvailableC);
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(
      {QStringLiteral("velk-cli"), QStringLiteral("--game"), game.game(), QStringLiteral("move"),
       QStringLiteral("--to"), QStringLiteral("available"), QStringLiteral("Alpha Arrow")});
  ASSERT_EQ(parsed.kind, cli::ParsedCommandLine::Kind::Run);
  // The backup of opponent.txt goes in place; its new list does not.
  tests::InjectFault(tests::FileOp::Rename, "data/opponent.txt", "Device busy");
  QString out;
  QString err;
  QTextStream outStream(&out);
  QTextStream errStream(&err);
  bool changed = true;
  const int status = cli::RunRequest(parsed.request, outStream, errStream, &changed);
  tests::ClearFaults();
  outStream.flush();
  errStream.flush();

  EXPECT_EQ(status, cli::kPending);
  EXPECT_FALSE(changed);
  EXPECT_THAT(out.toStdString(), Not(HasSubstr("moved")));
  EXPECT_THAT(err.toStdString(), HasSubstr("Device busy"));
  EXPECT_THAT(err.toStdString(),
              HasSubstr("the move of \"Alpha Arrow\" to \"Cars Available\" is not complete: it "
                        "will be completed by the next run of velk or of a velk-cli command that changes "
                        "the lists"));
  EXPECT_EQ(game.file("data/opponent.txt"), kInstalledAB) << "not yet in place";

  // The next run that changes the lists completes the move first.
  const CliRun next = game.Run({QStringLiteral("move"), QStringLiteral("--to"),
                                QStringLiteral("installed"), QStringLiteral("Gamma Grinder")});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(game.file("data/opponent.txt"), WrittenList({kFieldsB, kFieldsC}));
  EXPECT_EQ(game.file("data/available.txt"), WrittenList({kFieldsA}));
}

// Once the history holds the first lists, a history that cannot be written
// no longer stops a change: every changing command's --json says why the
// lists were not kept (the import's own listener did not pass it on).
TEST(CliOutput, EveryChangingCommandTellsJsonWhyTheHistoryWasNotKept) {
  CliGame game(kInstalledAB, &kAvailableC);
  game.dir.write(QStringLiteral("mods/Delta.C2C"), "// OPPONENT \r\n" + kFieldsD);
  const CliRun first = game.Run({QStringLiteral("move"), QStringLiteral("--to"),
                                 QStringLiteral("available"), QStringLiteral("Alpha Arrow")});
  ASSERT_EQ(first.status, 0) << first.err;
  const QStringList commands[] = {
      {QStringLiteral("import"), QStringLiteral("--json"), game.dir.path(QStringLiteral("mods/Delta.C2C"))},
      {QStringLiteral("move"), QStringLiteral("--json"), QStringLiteral("--to"),
       QStringLiteral("installed"), QStringLiteral("Alpha Arrow")}};
  for (const QStringList& command : commands) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(
        QStringList{QStringLiteral("velk-cli"), QStringLiteral("--game"), game.game()} + command);
    ASSERT_EQ(parsed.kind, cli::ParsedCommandLine::Kind::Run);
    tests::InjectFault(tests::FileOp::Commit, QStringLiteral("manifest.json"),
                       QStringLiteral("Read-only file system"));
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int status = cli::RunRequest(parsed.request, outStream, errStream);
    tests::ClearFaults();
    outStream.flush();
    errStream.flush();
    EXPECT_EQ(status, cli::kDone) << command.first().toStdString() << ": " << err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_TRUE(doc.value(QStringLiteral("historyError"))
                    .toString()
                    .contains(QStringLiteral("Read-only file system")))
        << command.first().toStdString() << ": " << out.toStdString();
  }
}

// A car whose fields hold terminal controls is shown with them written out,
// in the list and in every message that names it.
TEST(CliOutput, ControlCharactersOfAListAreShownEscaped) {
  const std::string evil =
      "Eve\r\nE\r\nRed\x1b[31m \\ Car\a\r\n3\r\n1\r\n1\r\ne.txt\r\n\x1b]0;owned\x07\r\n9\r\n10\r\n"
      "11\r\n";
  CliGame game(GameStyleList({kFieldsA, evil}), &kAvailableC);
  const CliRun list = game.Run({QStringLiteral("list"), QStringLiteral("installed")});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("1: Red\\x1b[31m \\\\ Car\\x07\n"));
  EXPECT_THAT(list.out, HasSubstr("    Line8: \\x1b]0;owned\\x07\n"));
  EXPECT_THAT(list.out, HasSubstr("    Line9: \\tl9a\n"));

  const CliRun move = game.Run({QStringLiteral("move"), QStringLiteral("--to"),
                                QStringLiteral("available"), QStringLiteral("Red\x1b[31m \\ Car\a")});
  EXPECT_EQ(move.status, 0) << move.err;
  EXPECT_THAT(move.out, HasSubstr("moved \"Red\\x1b[31m \\\\ Car\\x07\" to \"Cars Available\""));
  for (const std::string* text : {&list.out, &list.err, &move.out, &move.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\a'), std::string::npos) << *text;
  }
}

// One game a run: an empty --game and a second one are usage errors, never
// a silent choice.
TEST(CliOutput, AnEmptyOrASecondGameIsAUsageError) {
  CliGame game(kInstalledAB, &kAvailableC);
  const QString exe = game.game();
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{QStringLiteral("--game"), QString(), QStringLiteral("list")},
       "--game needs a game directory or its carma2.exe, not an empty path"},
      {{QStringLiteral("list"), QStringLiteral("--game=")},
       "--game needs a game directory or its carma2.exe, not an empty path"},
      {{QStringLiteral("--game"), exe, QStringLiteral("--game"), exe, QStringLiteral("list")},
       "--game can be given only once"},
      {{QStringLiteral("--game"), exe, QStringLiteral("move"), QStringLiteral("--to"),
        QStringLiteral("available"), QStringLiteral("--game"), exe, QStringLiteral("Alpha Arrow")},
       "--game can be given only once"},
  };
  const Snapshot before = game.dir.files();
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(game.dir.files(), before);
}

}  // namespace
}  // namespace velk::tests
