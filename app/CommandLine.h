// The program's command line: velk [--help] [--version] [GAME_EXE].
//
// It is read before the application object exists, so that --help and
// --version answer on a machine without a display.
#pragma once

#include <QString>
#include <QStringList>

namespace velk::app {

struct CommandLine {
  enum class Action {
    Run,        // start the window
    Print,      // print text on standard output and exit with exitCode (0)
    Fail,       // print text on standard error and exit with exitCode (2)
  };
  Action action = Action::Run;
  int exitCode = 0;
  QString text;
  // The answer to start-up's first dialog when gamePathGiven: the absolute
  // path of the existing file named. An argument that names no file (an
  // empty one, a directory, nothing at all) gives Fail with a message that
  // names it, and exit code 2.
  QString gamePath;
  bool gamePathGiven = false;
};

// Parses arguments (arguments[0] is the program as started) without an
// application object. version is the text --version prints after the
// program's name. Qt's own window-system options (-platform NAME, -style
// NAME, -display NAME, -reverse, ...) are accepted and left to the
// application object; any other option, or more than one GAME_EXE, gives
// Fail with an error line and the usage.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& version);

}  // namespace velk::app
