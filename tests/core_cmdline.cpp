// The command line, read without an application object.
#include "app/CommandLine.h"

#include "tests/support_core.h"

#include <QDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velk::tests {
namespace {

using Action = app::CommandLine::Action;

// Passes argument lists to ParseCommandLine and checks the action, exit code, text and game path
// it returns. The outcomes are Run, Print with exit code 0 and Fail with exit code 2; a game path
// is expected only with Run. Table rows cover lines that print and stop, and the CommandLineGame
// fixture covers paths that depend on real files and the current directory. The version is handed
// in, so the tests choose their own and look for it in the output.
const QString kVersion = QStringLiteral("9.8.7");

// Puts the program's path in front, as in argv, so the cases list just the arguments after it.
app::CommandLine Parse(QStringList arguments) {
  arguments.prepend(QStringLiteral("/usr/bin/velk"));
  return app::ParseCommandLine(arguments, kVersion);
}

// One command line that must print and stop. The label becomes part of the test's name, where
// googletest takes only letters, digits and underscores.
struct ExitCase {
  const char* label;
  QStringList arguments;
  Action action;
  int exitCode;
  QStringList mustHold;  // texts the printed text must hold
};

class CommandLineExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CommandLineExit, PrintsAndExitsWithoutStarting) {
  const ExitCase& c = GetParam();
  const app::CommandLine line = Parse(c.arguments);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.exitCode, c.exitCode);
  for (const QString& text : c.mustHold) {
    EXPECT_TRUE(line.text.contains(text)) << qPrintable(line.text) << "\nlacks: "
                                          << qPrintable(text);
  }
  // The help must name velk itself and not a placeholder, though no application object exists to
  // supply the name.
  EXPECT_FALSE(line.text.contains(QStringLiteral("<executable_name>")));
  // Holds even where the line names a game, as in "--help game.exe".
  EXPECT_FALSE(line.gamePathGiven);
}

const QString kUsage = QStringLiteral("Usage: velk [options] [GAME_EXE]");

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineExit,
    ::testing::Values(
        ExitCase{"help", {"--help"}, Action::Print, 0, {kUsage, "--version", "GAME_EXE"}},
        ExitCase{"h", {"-h"}, Action::Print, 0, {kUsage}},
        ExitCase{"help_beats_a_game", {"--help", "game.exe"}, Action::Print, 0, {kUsage}},
        ExitCase{"version", {"--version"}, Action::Print, 0, {"velk 9.8.7\n"}},
        ExitCase{"v", {"-v"}, Action::Print, 0, {"velk 9.8.7\n"}},
        ExitCase{"unknown_long", {"--bogus"}, Action::Fail, 2,
                 {"velk: Unknown option 'bogus'.", kUsage}},
        ExitCase{"unknown_short", {"-x"}, Action::Fail, 2, {"'x'", kUsage}},
        ExitCase{"unknown_beside_a_game", {"game.exe", "--bogus"}, Action::Fail, 2, {kUsage}},
        ExitCase{"two_games", {"a.exe", "b.exe"}, Action::Fail, 2,
                 {"Only one GAME_EXE", kUsage}},
        ExitCase{"qt_option_without_value", {"-platform"}, Action::Fail, 2, {"platform"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CommandLine, NoArgumentsRunsWithTheDialog) {
  const app::CommandLine line = Parse({});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_EQ(line.exitCode, 0);
  EXPECT_FALSE(line.gamePathGiven);
  EXPECT_TRUE(line.gamePath.isEmpty());
}

// The application object reads these itself; they are no error here.
TEST(CommandLine, QtsOwnOptionsAreLeftToTheApplication) {
  // offscreen, Fusion and :1 are values of the options before them. Taken for paths, they would
  // make this a Fail like the two_games row.
  const app::CommandLine line =
      Parse({"-platform", "offscreen", "-style", "Fusion", "-reverse", "--display", ":1"});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_FALSE(line.gamePathGiven);
}

// A path is taken as the dialog takes a pick: an existing file by its full
// path; anything else is no pick at all.
class CommandLineGame : public ::testing::Test {
 protected:
  // Relative paths are resolved against the current directory, which the whole process shares, so
  // each test moves into its own directory and TearDown goes back before dir_ is destroyed.
  void SetUp() override {
    saved_ = QDir::currentPath();
    dir_.write(QStringLiteral("Carma2/CARMA2.EXE"), "MZ");
    ASSERT_TRUE(QDir::setCurrent(dir_.path(QString())));
  }
  void TearDown() override { QDir::setCurrent(saved_); }

  TempDir dir_;
  QString saved_;
};

TEST_F(CommandLineGame, ARelativePathToAFileIsMadeAbsolute) {
  const app::CommandLine line = Parse({"-platform", "offscreen", "Carma2/../Carma2/CARMA2.EXE"});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_TRUE(line.gamePathGiven);
  // The system may report the current directory with symbolic links resolved, so the expected path
  // starts from the canonical one.
  EXPECT_EQ(line.gamePath, QDir(dir_.path(QString())).canonicalPath() +
                               QStringLiteral("/Carma2/CARMA2.EXE"));
}

TEST_F(CommandLineGame, AnAbsolutePathStaysAsGiven) {
  const QString exe = dir_.path(QStringLiteral("Carma2/CARMA2.EXE"));
  const app::CommandLine line = Parse({exe});
  EXPECT_TRUE(line.gamePathGiven);
  EXPECT_EQ(line.gamePath, exe);
}

// What names no file is an error that names it: no window, exit 2.
TEST_F(CommandLineGame, WhatNamesNoFileIsAnErrorThatNamesIt) {
  // Lands in dir_, the current directory since SetUp. Opening a FIFO for reading normally waits
  // for a writer, so a check that opened it could hang here.
  ASSERT_EQ(::mkfifo("pipe.exe", 0600), 0);
  const struct {
    const char* given;
    const char* text;
  } cases[] = {
      {"Carma2/carma2.exe.missing", "velk: Carma2/carma2.exe.missing: no such file\n"},
      {"nowhere/carma2.exe", "velk: nowhere/carma2.exe: no such file\n"},
      {"Carma2", "velk: Carma2 is a directory, not the game's program file carma2.exe\n"},
      {"", "velk: the GAME_EXE given (\"\") is an empty path\n"},
      {"pipe.exe", "velk: pipe.exe is not a regular file\n"},
  };
  for (const auto& c : cases) {
    const app::CommandLine line = Parse({QString::fromLatin1(c.given)});
    EXPECT_EQ(line.action, Action::Fail) << c.given;
    EXPECT_EQ(line.exitCode, 2) << c.given;
    EXPECT_EQ(line.text, QString::fromLatin1(c.text)) << c.given;
    EXPECT_FALSE(line.gamePathGiven) << c.given;
  }
}

// "--" ends the options: a file whose name starts with a dash can be given.
TEST_F(CommandLineGame, AFileNamedLikeAnOptionAfterTheEndOfOptions) {
  dir_.write(QStringLiteral("-v"), "MZ");
  // Without the "--" this would print the version, even though a file named -v exists.
  const app::CommandLine line = Parse({"--", "-v"});
  EXPECT_EQ(line.action, Action::Run);
  EXPECT_TRUE(line.gamePathGiven);
  EXPECT_TRUE(line.gamePath.endsWith(QStringLiteral("/-v")));
}

}  // namespace
}  // namespace velk::tests
