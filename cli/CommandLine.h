// velk-cli's command line: "velk-cli [--game PATH] COMMAND ...", read with
// QCommandLineParser into one request, and the help texts.
#pragma once

#include "session/GameListener.h"
#include "files/GameLock.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace velk::cli {

enum class Command {
  List,
  Import,
  Move,
  Delete,
  Check,
  History,
  Restore,
  Saves,
  Unpack,
  Install,
  Uninstall,
  Installed,
  Show,
};

// What a change of the game's list does to its saved games (--saves).
enum class SavesMode {
  Step,   // each save keeps its cars: the records whose places change are rewritten
  Leave,  // the saves file is written as it is
  Kept,   // restore: the saves file the group kept is put back
};

struct Request {
  Command command = Command::List;
  QString game;               // --game: a game directory or its carma2.exe; empty for none
  std::optional<Side> side;   // list: the one list shown; move, install: --to; delete: --from
  bool json = false;          // --json: the output as one JSON document
  bool dryRun = false;        // --dry-run
  bool all = false;           // --all
  bool allowDuplicates = false;
  bool strict = false;        // --strict: refuse to write a game's list the game would misread
  bool noHistory = false;     // --no-history: write without keeping the lists in the history
  bool first = false;         // restore --first
  bool keepArchive = false;   // unpack --keep-archive: DATA.TWT stays where it is
  bool replace = false;       // install --replace: files of other bytes are replaced
  bool force = false;         // install --force: a car the game could not race is installed
  bool unpacked = false;      // uninstall --unpacked: the files of the unpack of DATA.TWT
  bool verbose = false;       // check --verbose: the pictures the game finds per car
  int restoreId = 0;          // restore ID
  SavesMode saves = SavesMode::Step;  // move, delete, restore: --saves
  QString match;              // list --match: a part of the car names shown
  QStringList arguments;      // import, install: the files; move, delete: the names
  std::chrono::milliseconds lockWait{host::GameLock::kDefaultWait};
};

struct ParsedCommandLine {
  enum class Kind {
    Run,    // request is to be run
    Print,  // text (the help or the version) goes to standard output, status 0
    Usage,  // text says what is wrong, for standard error, status 2
  };
  Kind kind = Kind::Run;
  Request request;
  QString text;
};

// Reads the arguments as QCoreApplication::arguments() gives them, the
// program name first. The global options (--game, --lock-wait, --help)
// may stand before the command or among its own options.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// The program's help, and the help of one command ("list", "import", ...);
// the program's help for a name that is no command.
QString ProgramHelp();
QString CommandHelp(const QString& command);

}  // namespace velk::cli
