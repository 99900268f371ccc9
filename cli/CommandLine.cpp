/*
 * Turns the argument list of velk-cli into one of three outcomes: text to print, a usage error, or
 * a filled Request to run. ParseCommandLine reads in three steps: ReadCommand takes the options
 * before the command and its name, ReadCommandOptions parses what follows with the options of that
 * command, and TakeArguments checks the positional arguments. One Request passes through them in
 * that order, since the later steps depend on the command and switches set earlier. The first step
 * that settles the run ends it. The help texts are tables here, separate from the option
 * definitions the parsers use.
 */
#include "cli/CommandLine.h"

#include "files/Text.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cmath>
#include <optional>

#ifndef VELK_VERSION
// Stands in when the build defines no version. A build that defines it must give a narrow string
// literal, because ReadCommand wraps it in QLatin1String.
#define VELK_VERSION "unknown"
#endif

namespace velk::cli {
namespace {

// One row of the command table: the word typed, the enumerator the switches work with, and the
// full help text. The help is UTF-8 and ends with a newline, since it is handed out as it stands.
struct CommandInfo {
  const char* name;
  Command command;
  const char* help;
};

// A new command needs a row here, and also a case in CommandOptions::AddTo and one in
// TakeArguments. The options named in a help text are plain prose to the program: adding one here
// does not make a parser accept it, and AddTo has to change with it. "help" has no row because
// ReadCommand answers that word itself before it searches the table.
const CommandInfo kCommands[] = {
    {"list", Command::List,
     "Usage: velk-cli [--game PATH] list [installed|available] [--match TEXT] [--json]\n"
     "\n"
     "Shows the cars of \"Cars Installed\" (data/opponent.txt) and \"Cars Available\"\n"
     "(data/available.txt), or of the one list named, in list order: each car's index\n"
     "and its eleven fields.\n"
     "\n"
     "  --match TEXT  show only the cars whose name holds TEXT, letter case ignored\n"
     "  --json        print JSON instead: an array of objects with the fields DriverName,\n"
     "                ShortDriverName, CarName, Strength, CostToBuy, NetAvailability,\n"
     "                FileName, Line8, Line9, Line10 and Line11; for both lists an object\n"
     "                {\"installed\": [...], \"available\": [...]}\n"},
    {"import", Command::Import,
     "Usage: velk-cli [--game PATH] import [--allow-duplicates] [--dry-run] [--strict]\n"
     "       [--no-history] [--json] FILE...\n"
     "\n"
     "Brings cars into \"Cars Available\", each FILE in the order given. A car file\n"
     "(.C2C in any letter case) adds its one car. Any other file is scanned as a game\n"
     "data file (data.twt or an opponent.txt) from its first block \"// OPPONENT 0\"\n"
     "(with one blank or more before the 0, so a list VELK wrote imports too):\n"
     "each car that is in neither list joins \"Cars Available\" and gets a car file in\n"
     "data/, never over one that exists. data/available.txt is written once at the end.\n"
     "\n"
     "  --allow-duplicates  also add a car file's car when a car of that name is in a\n"
     "                      list already or was imported earlier in this call\n"
     "  --dry-run           tell what would change and write nothing, no car files either\n"
     "  --strict            accepted as for move and delete; an import writes only\n"
     "                      data/available.txt, which the game does not read\n"
     "  --no-history        write without keeping the lists in the history (see history)\n"
     "  --json              print what was done as JSON (see velk-cli(1))\n"},
    {"move", Command::Move,
     "Usage: velk-cli [--game PATH] move --to installed|available [--all] [--dry-run] [--strict]\n"
     "       [--no-history] [--json] NAME...\n"
     "\n"
     "Moves the cars named to the end of the list given by --to, from the other list,\n"
     "in the order the names are given, and writes both list files once.\n"
     "A NAME matches a car's name without regard to letter case, TABs and blanks at\n"
     "its ends. A NAME that matches no car of the other list, or several without --all,\n"
     "is an error and nothing changes.\n"
     "\n"
     "The saved games (data/SAVEDGAMES.ARS) name cars by their place in the list:\n"
     "each save whose cars would change place is rewritten so that it keeps them, by\n"
     "the same write as the lists (backup data/SAVEDGAMES.OLD), and what changed is\n"
     "told. Close the game first: it writes the file when it saves.\n"
     "\n"
     "  --to installed|available   the list the cars go to\n"
     "  --all                      move every car a NAME matches\n"
     "  --saves=step|leave         step (the default): the saves keep their cars; leave:\n"
     "                             the saves file is left as it is (what that does to each\n"
     "                             save is warned of)\n"
     "  --dry-run                  tell what would change and write nothing\n"
     "  --strict                   write nothing (exit status 1) when the game would read\n"
     "                             the new data/opponent.txt differently, its races would\n"
     "                             meet other cars, or VELK cannot follow data/races.txt;\n"
     "                             without it that is only warned of\n"
     "  --no-history               write without keeping the lists in the history (see\n"
     "                             history)\n"
     "  --json                     print what was done as JSON (see velk-cli(1))\n"},
    {"delete", Command::Delete,
     "Usage: velk-cli [--game PATH] delete --from installed|available [--all] [--dry-run] "
     "[--strict]\n"
     "       [--no-history] [--json] NAME...\n"
     "\n"
     "Deletes the cars named from the list given by --from and writes that list's file\n"
     "once (an empty \"Cars Available\" deletes data/available.txt). Names match as for\n"
     "move; a NAME that matches no car, or several without --all, is an error and\n"
     "nothing changes. Car files are not deleted. The saved games keep their cars as\n"
     "for move.\n"
     "\n"
     "  --from installed|available the list the cars leave\n"
     "  --all                      delete every car a NAME matches\n"
     "  --saves=step|leave         as for move\n"
     "  --dry-run                  tell what would change and write nothing\n"
     "  --strict                   as for move\n"
     "  --no-history               as for move\n"
     "  --json                     print what was done as JSON (see velk-cli(1))\n"},
    {"check", Command::Check,
     "Usage: velk-cli [--game PATH] check [--verbose] [--json]\n"
     "\n"
     "Reads both list files, the car files in data/, the game's archive DATA.TWT and the\n"
     "own files of each car of data/opponent.txt, and reports each finding as\n"
     "FILE:LINE: error|warning: what (FILE: ... for a file as a whole). Errors (exit\n"
     "status 1): a car cut short by the end of its file, more than 4097 cars in a list,\n"
     "a line longer than 32767 bytes, file names in data/ that are equal but for letter\n"
     "case, and what stops the game at start-up or makes it read a car of\n"
     "data/opponent.txt into the wrong fields (no END after the last car, a count that\n"
     "does not match, a field line the game skips, a line over 255 bytes, a lone CR,\n"
     "which ends a line for VELK but not for the game, a number it cannot read), a race\n"
     "whose random pick can meet more than 40 cars of one strength or that asks for more\n"
     "random opponents than it leaves cars to pick, a FileName under 5 characters; what\n"
     "stops a race with a car (neither its folder data/cars/B/ nor its pack\n"
     "data/cars/B.TWT, its car file, its actor B.ACT or a model .DAT in neither, a car\n"
     "file that names another car; each named by the path the game would miss), and a\n"
     "DATA.TWT that holds its own OPPONENT.TXT (the game then ignores\n"
     "data/opponent.txt). Each cause is told once, with what follows from it.\n"
     "Warnings (exit status stays 0): a car name that cannot be a file name, a car twice\n"
     "in one list or in both lists, a text longer than the game has room for, an\n"
     "availability other than never, eagle, hawk or all (in any letter case), a\n"
     "data/races.txt VELK cannot follow, a place a race names past the end of the list,\n"
     "more than 40 cars of a strength when the races are not known, more than 60 cars\n"
     "that are not never, a FileName over 31 bytes (or over 14 without its last four\n"
     "characters), a driver's face name over 13, a saves file VELK cannot read or\n"
     "follow, a save out of step with the list, a car without a material .MAT, a car\n"
     "pack or a DATA.TWT VELK cannot read, and a DATA.TWT that holds its own RACES.TXT\n"
     "(its places are then checked against that copy).\n"
     "At most 1000 findings are shown, then how many more there are; the count at the\n"
     "end and the exit status cover them all.\n"
     "\n"
     "  --verbose  also list, per car of data/opponent.txt, which of its pictures\n"
     "             (BA.TIF to BF.TIF and the driver's face) the game finds\n"
     "  --json     print the findings as JSON (see velk-cli(1))\n"},
    {"history", Command::History,
     "Usage: velk-cli [--game PATH] history [--json]\n"
     "\n"
     "Lists the versions of the game's two list files that VELK and velk-cli kept\n"
     "before they replaced them, newest first, in groups: one group for each write,\n"
     "holding both lists as they stood just before it. Each version shows its cars and\n"
     "what changed against the list as it is now: \"+3 \u22121\" means the list now holds 3\n"
     "cars that version lacks and lacks 1 it held. The group holding the first version\n"
     "of a list that was ever replaced is kept for good; of the others the newest 50.\n"
     "The history lives in $XDG_DATA_HOME/velk/history (~/.local/share/velk/history).\n"
     "While it holds no first version of a list, a change it cannot keep is refused and\n"
     "nothing is written; --no-history writes without it.\n"
     "\n"
     "  --json   print the history as JSON (see velk-cli(1))\n"},
    {"restore", Command::Restore,
     "Usage: velk-cli [--game PATH] restore [--saves=step|leave|kept] [--strict] [--dry-run]\n"
     "       [--no-history] [--json] ID|--first\n"
     "\n"
     "Puts back both list files as they stood in the group ID of velk-cli history, or\n"
     "with --first as they stood before VELK first changed them (a list that had no file\n"
     "then is deleted). The lists are written as any change writes them: each replaced\n"
     "file is copied to its .old backup and kept in the history first, so a restore can\n"
     "itself be undone. A list that holds its version already is left alone. What is put\n"
     "back is checked as velk-cli check checks the lists; the findings are told. Each\n"
     "kept file must hold the very bytes it was kept with: a group whose file is cut\n"
     "short, changed or a link is damaged, and restore refuses it. The saved games\n"
     "now on disk keep their cars in the list put back, as for move (the saves made\n"
     "since stay).\n"
     "\n"
     "  --first          the lists as first found\n"
     "  --saves=MODE     step (the default): the saves keep their cars; leave: the saves\n"
     "                   file is left as it is; kept: the saves file the group kept is put\n"
     "                   back (the records made since are named, and dropped)\n"
     "  --strict         refuse, and change nothing, when the check finds an error, a\n"
     "                   place a race names past the end of the list, or a\n"
     "                   data/races.txt VELK cannot follow\n"
     "  --dry-run        tell what would change and write nothing\n"
     "  --no-history     write without keeping the lists replaced in the history\n"
     "  --json           print what was done as JSON (see velk-cli(1))\n"},
    {"saves", Command::Saves,
     "Usage: velk-cli [--game PATH] saves [--json]\n"
     "\n"
     "Shows the game's saved games (data/SAVEDGAMES.ARS), one save a record in file\n"
     "order: the player, the date and time, the credits, whether the game is\n"
     "completed, the car driven and the cars owned by their place and name in\n"
     "data/opponent.txt as the game reads it (a place past the end of the list is\n"
     "shown as such), and whether the save is out of step with the list (it drives\n"
     "another car than the one at its place: VELK leaves it as it is). A file VELK\n"
     "cannot follow is an error (exit status 1).\n"
     "\n"
     "  --json   print the saves as JSON (see velk-cli(1))\n"},
    {"unpack", Command::Unpack,
     "Usage: velk-cli [--game PATH] unpack [--keep-archive] [--json]\n"
     "\n"
     "Unpacks the game's archive DATA.TWT into data/: every file of it under its name\n"
     "in the archive, never over a file that is there (that one is kept), all or\n"
     "nothing: a run killed in the middle leaves none of them, or the next run of velk\n"
     "or velk-cli puts the rest in place. A name that cannot be a file of data/ (\"..\",\n"
     "a device name, a name of VELK's own files) writes nothing. The unpack is\n"
     "recorded as an add-on's install is, so that velk-cli uninstall --unpacked takes\n"
     "the files out again. Then DATA.TWT is moved aside to data.old, for the game to\n"
     "read the lists in data/ and not the archive's copies.\n"
     "\n"
     "  --keep-archive  leave DATA.TWT where it is\n"
     "  --json          print what was done as JSON (see velk-cli(1))\n"},
    {"install", Command::Install,
     "Usage: velk-cli [--game PATH] install [--dry-run] [--replace] [--force]\n"
     "       [--to installed|available] [--strict] [--no-history] [--json] ARCHIVE...\n"
     "\n"
     "Installs add-on cars from their archives (zip, 7z, rar, tar and its compressed\n"
     "forms): each car's folder or pack goes into data/cars/, its pictures into\n"
     "data/intrface/carimage/, in the letter case of the folders on disk, all or nothing;\n"
     "then the cars' lines (the archive's .C2C files) join \"Cars Available\". Every\n"
     "install is recorded, so that uninstall takes it out again. Files of no car (a\n"
     "readme) are named and left out. Nothing is installed when the archive holds a car\n"
     "whose files it does not hold (import its .C2C to take the lines only).\n"
     "\n"
     "  --dry-run           list every file that would be written, and write nothing\n"
     "  --replace           replace a file of other bytes that is there already (its\n"
     "                      bytes are kept, and uninstall puts them back); without it\n"
     "                      such a file stops the install\n"
     "  --force             install a car even when the game could not race it once\n"
     "                      installed (a file it needs missing, its name line wrong),\n"
     "                      and the cars that can be placed when others cannot\n"
     "  --to installed      put the cars straight into \"Cars Installed\"\n"
     "  --strict            as for move, with --to installed\n"
     "  --no-history        as for move\n"
     "  --json              print what was done as JSON (see velk-cli(1))\n"},
    {"uninstall", Command::Uninstall,
     "Usage: velk-cli [--game PATH] uninstall [--dry-run] [--strict] [--no-history] [--json]\n"
     "       NAME|--unpacked\n"
     "\n"
     "Takes out the add-on that installed the car NAME (matched as move matches names):\n"
     "removes exactly the files its install wrote, puts back the files it replaced,\n"
     "keeps (and names) a file changed since, and removes the folders it made once they\n"
     "are empty; then the add-on's cars leave both lists. With --unpacked: the files\n"
     "that velk-cli unpack (or velk's start-up) unpacked from DATA.TWT, likewise, and\n"
     "the archive moved aside is put back.\n"
     "\n"
     "  --unpacked    the files of the unpack of DATA.TWT\n"
     "  --dry-run     tell what would change and write nothing\n"
     "  --strict      as for move\n"
     "  --no-history  as for move\n"
     "  --json        print what was done as JSON (see velk-cli(1))\n"},
    {"installed", Command::Installed,
     "Usage: velk-cli [--game PATH] installed [--json]\n"
     "\n"
     "Lists the add-ons installed into the game and recorded: each one's ID, its archive,\n"
     "when it was installed, its cars and the number of its files.\n"
     "\n"
     "  --json   print the records as JSON (see velk-cli(1))\n"},
    {"show", Command::Show,
     "Usage: velk-cli [--game PATH] show [--json] NAME...\n"
     "\n"
     "Shows each car a NAME matches, in either list (names match as for move): its\n"
     "eleven fields, its place in data/opponent.txt (counted from 0, as the races count;\n"
     "a car of \"Cars Available\" has none), the races naming that place, its own files\n"
     "the game finds in data/cars/ (its pack B.TWT before its folder B/) and those it\n"
     "would miss, and its pictures found and missing. A NAME that matches no car is an\n"
     "error and nothing is shown.\n"
     "\n"
     "  --json   print the cars as JSON (see velk-cli(1))\n"},
};

// Kept by hand beside the rows of kCommands, so a changed command or option has to be changed in
// both texts. Nothing derives this summary from the table or from the parsers.
const char kProgramHelp[] =
    "Usage: velk-cli [--game PATH] COMMAND [ARGUMENTS...]\n"
    "\n"
    "Lists, checks and changes the opponent cars of a Carmageddon 2 game: the game's\n"
    "list \"Cars Installed\" (data/opponent.txt) and the pool \"Cars Available\"\n"
    "(data/available.txt). Every list file replaced is copied to its .old backup first\n"
    "and kept in the game's history (velk-cli history; velk-cli restore undoes).\n"
    "\n"
    "Commands:\n"
    "  list [installed|available] [--match TEXT]   show the cars\n"
    "  import [--allow-duplicates] FILE...         bring cars in from car and data files\n"
    "  move --to installed|available [--all] NAME...      move cars to the other list\n"
    "  delete --from installed|available [--all] NAME...  delete cars from a list\n"
    "  check [--verbose]                           report what the game's files hold amiss\n"
    "  history                                     list the kept versions of the lists\n"
    "  restore [--strict] ID|--first               put a kept version of the lists back\n"
    "  install [--replace] [--force] ARCHIVE...    install add-on cars from their archives\n"
    "  uninstall NAME|--unpacked                   take out the add-on of the car NAME\n"
    "  installed                                   list the add-ons installed\n"
    "  saves                                       show the saved games and their cars\n"
    "  show NAME...                                show cars, their places, files and pictures\n"
    "  unpack [--keep-archive]                     unpack the game's DATA.TWT into data/\n"
    "  help [COMMAND]                              show the help of a command\n"
    "\n"
    "Options of every command:\n"
    "  --game PATH          the game directory or its carma2.exe; without it, the one\n"
    "                       game found in the Steam libraries and Wine prefixes\n"
    "  --lock-wait SECONDS  how long to wait while another program (the window, another\n"
    "                       velk-cli) changes the same game's lists (default 5)\n"
    "  --json               print the command's output as one JSON document\n"
    "  -h, --help           show this help, or with a command that command's help\n"
    "  -v, --version        show the version\n"
    "\n"
    "Options of some commands:\n"
    "  --dry-run            import, move, delete, restore, install, uninstall: tell what\n"
    "                       would change and write nothing\n"
    "  --to LIST            move, install: the list the cars go to (installed or available)\n"
    "  --from LIST          delete: the list the cars leave (installed or available)\n"
    "  --all                move, delete: take every car a NAME matches\n"
    "  --allow-duplicates   import: also add a car whose name is in a list already\n"
    "  --match TEXT         list: only the cars whose name holds TEXT\n"
    "  --first              restore: the lists as first found\n"
    "  --verbose            check: also list the pictures the game finds per car\n"
    "  --replace            install: replace a file of other bytes that is there already\n"
    "  --force              install: install a car the game could not race\n"
    "  --saves=MODE         move, delete, restore: what becomes of the saved games:\n"
    "                       step (the default) keeps each save's cars, leave leaves the\n"
    "                       file as it is; restore --saves=kept puts back the kept file\n"
    "  --keep-archive       unpack: leave DATA.TWT where it is\n"
    "  --no-history         import, move, delete, restore: write without keeping the lists\n"
    "                       in the history (a change the history cannot keep while it\n"
    "                       holds no first version of the lists is refused without it)\n"
    "  --strict             move, delete: write nothing when the game would read the\n"
    "                       new data/opponent.txt differently, its races would meet\n"
    "                       other cars or cannot be followed, or it could not race a\n"
    "                       car (import takes it too);\n"
    "                       restore: refuse when the check of what is put back finds\n"
    "                       an error or a race that would meet no car\n"
    "\n"
    "Exit status, and what it promises about the files:\n"
    "  0: done: every change is in the files\n"
    "  1: nothing changed, or the change is complete but could not be reported: stderr says which\n"
    "     (car files an import wrote before a failure stay)\n"
    "  2: usage error: nothing was done\n"
    "  3: the change stopped while its files were being put in place: it will be completed\n"
    "     by the next run of velk or of a velk-cli command that changes the lists\n";

// Finds the row by an exact, case-sensitive comparison, so "move" is found and "Move" is not. The
// pointer leads into the static table and stays valid for the whole run; null means that no
// command has this name.
const CommandInfo* FindCommand(const QString& name) {
  for (const CommandInfo& info : kCommands) {
    if (name == QLatin1String(info.name)) return &info;
  }
  return nullptr;
}

// Wraps an error for the caller. The texts passed in are the message, a newline and the hint of
// TryHelp, with no newline at the end, unlike the texts given to Print. The request in the result
// stays default-built and carries nothing of what was read.
ParsedCommandLine Usage(const QString& text) {
  ParsedCommandLine parsed;
  parsed.kind = ParsedCommandLine::Kind::Usage;
  parsed.text = text;
  return parsed;
}

// Wraps text that answers the run by itself, such as the help or the version. The callers pass
// text that already ends with a newline.
ParsedCommandLine Print(const QString& text) {
  ParsedCommandLine parsed;
  parsed.kind = ParsedCommandLine::Kind::Print;
  parsed.text = text;
  return parsed;
}

// Matches the two lower-case words exactly. Nothing is reported here: the callers test for the
// empty result and word their own message, because the list can come from --to, from --from or
// from a plain argument.
std::optional<Side> SideNamed(const QString& name) {
  if (name == QLatin1String("installed")) return Side::Installed;
  if (name == QLatin1String("available")) return Side::Available;
  return std::nullopt;
}

// The options every command takes besides its own.
struct GlobalOptions {
  // The empty second argument is the option's description. It is left out because the help comes
  // from the texts above and not from the help QCommandLineParser can build. The third argument
  // names a value, and that is what makes the option require one; json and help have none and are
  // plain switches.
  QCommandLineOption game{QStringLiteral("game"), QString(), QStringLiteral("PATH")};
  QCommandLineOption lockWait{QStringLiteral("lock-wait"), QString(), QStringLiteral("SECONDS")};
  // Two names for one option, so isSet on it is true for -h as well as for --help.
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
  QCommandLineOption json{QStringLiteral("json")};

  // Called for both parsers, which is why these options may stand before the command as well as
  // after it.
  void AddTo(QCommandLineParser& parser) const {
    parser.addOption(game);
    parser.addOption(lockWait);
    parser.addOption(help);
    parser.addOption(json);
  }
};

// Takes --game and --lock-wait into request; false with a message when a
// value is wrong.
bool TakeGlobals(const QCommandLineParser& parser, const GlobalOptions& globals,
                 Request& request, QString& error) {
  // Runs once for each reading on the same request, so what the first reading stored is still
  // there in the second. The checks below depend on that.
  if (parser.isSet(globals.game)) {
    // One game a run, named: an empty or a second --game is no silent choice.
    const QStringList games = parser.values(globals.game);
    // The size catches two --game in one reading, and the stored value catches one on each side of
    // the command. With "--game A list --game B" the first reading stores A, and the second finds
    // request.game filled and refuses B.
    if (games.size() > 1 || !request.game.isEmpty()) {
      error = QStringLiteral("--game can be given only once");
      return false;
    }
    // Refusing the empty path also keeps the test above sound: an empty request.game can then only
    // mean that none was given so far.
    if (games.first().isEmpty()) {
      error = QStringLiteral("--game needs a game directory or its carma2.exe, not an empty path");
      return false;
    }
    request.game = games.first();
  }
  // Only ever set to true, so a --json before the command is not lost when the second reading
  // finds none after it.
  if (parser.isSet(globals.json)) request.json = true;
  // Unlike --game this may be repeated. value() gives the last one of a reading, and one given
  // after the command replaces one given before it.
  if (parser.isSet(globals.lockWait)) {
    bool ok = false;
    const double seconds = parser.value(globals.lockWait).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 3600) {
      error = QStringLiteral("--lock-wait takes a number of seconds from 0 to 3600, not \"%1\"")
                  .arg(parser.value(globals.lockWait));
      return false;
    }
    // Fractions of a second are kept to the nearest millisecond: "0.25" gives 250 and "1.5" gives
    // 1500. The upper bound of 3600 seconds keeps the product at 3600000 or less, so the rounding
    // cannot overflow.
    request.lockWait = std::chrono::milliseconds(std::llround(seconds * 1000));
  }
  return true;
}

// The last line of a usage error. An empty command, as in TryHelp({}), points to the help of the
// whole program; ReadCommand uses that form because no valid command is known yet when it fails.
QString TryHelp(const QString& command) {
  return command.isEmpty() ? QStringLiteral("Try 'velk-cli --help'.")
                           : QStringLiteral("Try 'velk-cli %1 --help'.").arg(command);
}

// The options of the commands, each taken by some.
struct CommandOptions {
  // The same objects serve to define the options and to look them up afterwards, so a name is
  // spelled in one place only. "to" is shared by move and install, where it is required for the
  // first and optional for the second.
  QCommandLineOption dryRun{QStringLiteral("dry-run")};
  QCommandLineOption all{QStringLiteral("all")};
  QCommandLineOption allowDuplicates{QStringLiteral("allow-duplicates")};
  QCommandLineOption strict{QStringLiteral("strict")};
  QCommandLineOption to{QStringLiteral("to"), QString(), QStringLiteral("LIST")};
  QCommandLineOption from{QStringLiteral("from"), QString(), QStringLiteral("LIST")};
  QCommandLineOption match{QStringLiteral("match"), QString(), QStringLiteral("TEXT")};
  QCommandLineOption first{QStringLiteral("first")};
  // Takes any text as far as the parser is concerned. Which modes are valid depends on the
  // command, and TakeSavesMode decides that later.
  QCommandLineOption saves{QStringLiteral("saves"), QString(), QStringLiteral("MODE")};
  QCommandLineOption noHistory{QStringLiteral("no-history")};
  QCommandLineOption verbose{QStringLiteral("verbose")};
  QCommandLineOption keepArchive{QStringLiteral("keep-archive")};
  QCommandLineOption replace{QStringLiteral("replace")};
  QCommandLineOption force{QStringLiteral("force")};
  QCommandLineOption unpacked{QStringLiteral("unpacked")};

  // Adds to parser the options that command takes.
  void AddTo(QCommandLineParser& parser, Command command) const {
    // This list is what makes a command refuse the switches of another: an option not added here
    // is unknown to the parser, so parse() fails and the user gets a usage error. "check --force"
    // ends that way. The switch has no default, so that a compiler which warns about unhandled
    // enumerators can point out a new command left out here.
    switch (command) {
      case Command::List:
        parser.addOption(match);
        break;
      case Command::Import:
        parser.addOptions({dryRun, allowDuplicates, strict, noHistory});
        break;
      case Command::Move:
        parser.addOptions({to, all, dryRun, strict, noHistory, saves});
        break;
      case Command::Delete:
        parser.addOptions({from, all, dryRun, strict, noHistory, saves});
        break;
      case Command::Check:
        parser.addOption(verbose);
        break;
      // Commands with no options of their own; the global ones were added separately.
      case Command::History:
      case Command::Saves:
      case Command::Show:
        break;
      case Command::Restore:
        parser.addOptions({first, strict, dryRun, noHistory, saves});
        break;
      case Command::Unpack:
        parser.addOption(keepArchive);
        break;
      // Without "saves" in the list, install and uninstall refuse --saves at the parse, and
      // TakeSavesMode has nothing to do for them.
      case Command::Install:
        parser.addOptions({dryRun, replace, force, to, strict, noHistory});
        break;
      case Command::Uninstall:
        parser.addOptions({dryRun, strict, noHistory, unpacked});
        break;
      case Command::Installed:
        break;
    }
  }

  // Takes the switches given, and list's --match, into request. A switch
  // the command does not take is never given (the parse refused it).
  void TakeInto(const QCommandLineParser& parser, Request& request) const {
    // The names come as they were typed, without dashes. Looking in this list works for options
    // the parser was not given too, whereas isSet would make Qt print a warning for an option it
    // does not know. It relies on each switch below having one name: with a second name as an
    // alias, the test of names().first() would miss the alias.
    const QStringList given = parser.optionNames();
    request.dryRun = given.contains(dryRun.names().first());
    request.all = given.contains(all.names().first());
    request.allowDuplicates = given.contains(allowDuplicates.names().first());
    request.first = given.contains(first.names().first());
    request.strict = given.contains(strict.names().first());
    request.noHistory = given.contains(noHistory.names().first());
    request.verbose = given.contains(verbose.names().first());
    request.keepArchive = given.contains(keepArchive.names().first());
    request.replace = given.contains(replace.names().first());
    request.force = given.contains(force.names().first());
    request.unpacked = given.contains(unpacked.names().first());
    // The command is tested first because only list defines --match, and isSet is to be asked only
    // about a defined option. Without --match the request keeps the value it was built with.
    if (request.command == Command::List && parser.isSet(match)) {
      request.match = parser.value(match);
    }
  }
};

// The first reading of the command line: the global options and the name
// of the command (into request), with what it settles alone: the version,
// the help, a command line that is wrong. The command's own arguments
// follow in rest.
std::optional<ParsedCommandLine> ReadCommand(const QStringList& arguments,
                                             const GlobalOptions& globals, Request& request,
                                             QString& name, QStringList& rest) {
  // Belongs to this reading alone and is therefore not one of the GlobalOptions, which the second
  // parser gets as well.
  const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
  QCommandLineParser top;
  // Reads "-json" as "--json" and not as the bundle -j -s -o -n. The second parser is set the same
  // way, so the spelling works on both sides of the command.
  top.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Stops the option parsing at the first plain word, which is the command. From "--json move --to
  // installed Foo" this parser takes --json and leaves "move", "--to", "installed" and "Foo" as
  // positional arguments. Without this mode it would meet --to, which it does not define, and
  // fail.
  top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  globals.AddTo(top);
  top.addOption(version);
  // parse() is used and not process(), which would print the error and exit the program itself.
  // Here a failure goes back to the caller as a value. The first element of arguments has to be
  // the program's name, which parse() skips.
  if (!top.parse(arguments)) return Usage(top.errorText() + QLatin1Char('\n') + TryHelp({}));

  QString error;
  // Comes before the version and the help are looked at, so a wrong value of --game or --lock-wait
  // is an error even beside --version or --help.
  if (!TakeGlobals(top, globals, request, error)) {
    return Usage(error + QLatin1Char('\n') + TryHelp({}));
  }
  rest = top.positionalArguments();
  // Comes before the test for a missing command, since "velk-cli --version" has none. It also wins
  // over --help and over whatever command follows.
  if (top.isSet(version)) {
    return Print(QStringLiteral("velk-cli %1\n").arg(QLatin1String(VELK_VERSION)));
  }
  // No command is fine only together with --help; a bare "velk-cli" is a usage error and not a
  // request for the help.
  if (rest.isEmpty()) {
    if (top.isSet(globals.help)) return Print(ProgramHelp());
    return Usage(QStringLiteral("no command given\n") + TryHelp({}));
  }
  // Takes the name off the list, so that rest holds just what belongs to the command when the
  // second reading gets it.
  name = rest.takeFirst();
  if (name == QLatin1String("help")) {
    if (rest.isEmpty()) return Print(ProgramHelp());
    // Tested here because CommandHelp answers an unknown name with the help of the program, which
    // would hide a mistyped command.
    if (!FindCommand(rest.first())) {
      return Usage(QStringLiteral("unknown command \"%1\"\n").arg(host::EscapeControls(rest.first())) + TryHelp({}));
    }
    return Print(CommandHelp(rest.first()));
  }
  const CommandInfo* info = FindCommand(name);
  // An unknown command is refused even when --help stands before it. This also makes sure that
  // CommandHelp below finds its row.
  if (!info) return Usage(QStringLiteral("unknown command \"%1\"\n").arg(host::EscapeControls(name)) + TryHelp({}));
  // "velk-cli --help move" gives the same text as "velk-cli move --help", which the second reading
  // answers.
  if (top.isSet(globals.help)) return Print(CommandHelp(name));
  // Has to be set before the second reading, which chooses the options it accepts by this field.
  // The empty result then means that nothing is settled and the parse goes on.
  request.command = info->command;
  return std::nullopt;
}

// The second reading: the command's own options, and the global ones again
// among them, from rest (program names the program); the positional
// arguments go to request.arguments. Something only when it settles the
// run: the help, or a command line that is wrong.
std::optional<ParsedCommandLine> ReadCommandOptions(const QString& program, const QString& name,
                                                    const QStringList& rest,
                                                    const GlobalOptions& globals,
                                                    const CommandOptions& options,
                                                    QCommandLineParser& parser, Request& request) {
  // The mode for options after positional arguments is left at Qt's default here, so options and
  // names may be mixed: "move Foo --to installed" reads like "move --to installed Foo". A name
  // that begins with a dash can be given after "--", which the first reading passes on because it
  // stands behind the command.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  globals.AddTo(parser);
  options.AddTo(parser, request.command);
  // parse() skips the first element as the program's name. Without the program put in front,
  // "import A.C2C B.C2C" would lose A.C2C.
  if (!parser.parse(QStringList{program} + rest)) {
    return Usage(parser.errorText() + QLatin1Char('\n') + TryHelp(name));
  }
  // Tested before the values and the arguments are checked, so that "move --help" shows the help
  // and does not complain about the missing --to.
  if (parser.isSet(globals.help)) return Print(CommandHelp(name));
  QString error;
  if (!TakeGlobals(parser, globals, request, error)) {
    return Usage(error + QLatin1Char('\n') + TryHelp(name));
  }
  // Only what is left once the options and their values are taken out: "--to installed Foo" leaves
  // "Foo". TakeArguments counts these, and it also reads the switches stored by TakeInto, so both
  // have to be filled before it runs.
  request.arguments = parser.positionalArguments();
  options.TakeInto(parser, request);
  return std::nullopt;
}

// The arguments of list: one list at most, named.
QString TakeListArguments(Request& request) {
  if (request.arguments.size() > 1) return QStringLiteral("list takes one list at most");
  if (request.arguments.isEmpty()) return QString();
  request.side = SideNamed(request.arguments.first());
  if (!request.side) {
    return QStringLiteral("there is no list \"%1\": installed or available")
        .arg(host::EscapeControls(request.arguments.first()));
  }
  return QString();
}

// The list option of move (--to) or delete (--from), and at least one name.
QString TakeSideAndNames(const QString& name, const QCommandLineParser& parser,
                         const QCommandLineOption& which, Request& request) {
  const QString option = QStringLiteral("--") + which.names().first();
  if (!parser.isSet(which)) {
    // Both values go into one call of arg(), which fills the places in one pass. For move the text
    // reads "move needs --to installed|available".
    return QStringLiteral("%1 needs %2 installed|available").arg(name, option);
  }
  request.side = SideNamed(parser.value(which));
  if (!request.side) {
    return QStringLiteral("%1 takes installed or available, not \"%2\"")
        .arg(option, parser.value(which));
  }
  if (request.arguments.isEmpty()) return QStringLiteral("%1 needs at least one NAME").arg(name);
  return QString();
}

// --saves of move, delete and restore (kept for restore only).
QString TakeSavesMode(const QCommandLineParser& parser, const QCommandLineOption& option,
                      Request& request) {
  // TakeArguments calls this for every command, so those without --saves are turned away here. The
  // command is tested before isSet, because their parser does not define the option. Without the
  // option request.saves keeps its default.
  const Command c = request.command;
  if ((c != Command::Move && c != Command::Delete && c != Command::Restore) ||
      !parser.isSet(option)) {
    return QString();
  }
  const QStringList given = parser.values(option);
  // A repeated --saves is refused even when both values agree, so neither silently wins.
  if (given.size() > 1) return QStringLiteral("--saves can be given only once");
  // A reference into the local list and not a copy; it holds because given is const and lives to
  // the end of the function.
  const QString& mode = given.first();
  const bool restore = request.command == Command::Restore;
  if (mode == QLatin1String("step")) {
    request.saves = SavesMode::Step;
  } else if (mode == QLatin1String("leave")) {
    // "kept" passes only for restore. For move or delete it falls through to the error, whose text
    // then offers "step or leave" and leaves "kept" out.
    request.saves = SavesMode::Leave;
  } else if (mode == QLatin1String("kept") && restore) {
    request.saves = SavesMode::Kept;
  } else {
    return QStringLiteral("--saves takes %1, not \"%2\"")
        .arg(restore ? QStringLiteral("step, leave or kept") : QStringLiteral("step or leave"),
             mode);
  }
  return QString();
}

// The arguments of restore: one ID of velk-cli history, or --first.
QString TakeRestoreArguments(Request& request) {
  // The first three tests leave just two cases: --first with no argument, or exactly one argument
  // without --first. The code below relies on that when it takes the first argument.
  if (request.first && !request.arguments.isEmpty()) {
    return QStringLiteral("restore takes an ID or --first, not both");
  }
  if (!request.first && request.arguments.isEmpty()) {
    return QStringLiteral("restore needs an ID of velk-cli history, or --first");
  }
  if (request.arguments.size() > 1) return QStringLiteral("restore takes one ID");
  // Has to return before the number is read: with --first the argument list is empty, and first()
  // must not be called on an empty list.
  if (request.first) return QString();
  bool ok = false;
  // The whole text has to be a number that fits an int. "12x" or a number too large clears ok and
  // gives 0. The test that follows also refuses 0 and negative numbers, so an accepted restoreId
  // is 1 or more.
  request.restoreId = request.arguments.first().toInt(&ok);
  if (!ok || request.restoreId <= 0) {
    return QStringLiteral("\"%1\" is no ID: velk-cli history shows the IDs")
        .arg(host::EscapeControls(request.arguments.first()));
  }
  return QString();
}

// The arguments of install: an optional --to, at least one archive.
QString TakeInstallArguments(const QCommandLineParser& parser, const CommandOptions& options,
                             Request& request) {
  // For install the list is optional, so a missing --to is no error here and leaves request.side
  // as it was. A --to with a wrong word is still refused and does not fall back to a default.
  if (parser.isSet(options.to)) {
    request.side = SideNamed(parser.value(options.to));
    if (!request.side) {
      return QStringLiteral("--to takes installed or available, not \"%1\"")
          .arg(host::EscapeControls(parser.value(options.to)));
    }
  }
  if (request.arguments.isEmpty()) return QStringLiteral("install needs at least one ARCHIVE");
  return QString();
}

// The third step: what the command's arguments say, into request; what is
// wrong with them, empty when nothing is.
QString TakeArguments(const QString& name, const QCommandLineParser& parser,
                      const CommandOptions& options, Request& request) {
  // Comes before the switch, so a wrong --saves is reported ahead of a missing name or ID. The
  // variable declared in the condition exists only within this if.
  if (QString error = TakeSavesMode(parser, options.saves, request); !error.isEmpty()) {
    return error;
  }
  // As in CommandOptions::AddTo, there is no default, so a compiler can warn when a new command
  // has no case. Each case either returns an error text or an empty string.
  switch (request.command) {
    case Command::List:
      return TakeListArguments(request);
    case Command::Import:
      if (request.arguments.isEmpty()) return QStringLiteral("import needs at least one FILE");
      return QString();
    case Command::Move:
      return TakeSideAndNames(name, parser, options.to, request);
    case Command::Delete:
      return TakeSideAndNames(name, parser, options.from, request);
    case Command::Check:
    case Command::History:
    case Command::Saves:
    case Command::Unpack:
      if (!request.arguments.isEmpty()) return QStringLiteral("%1 takes no arguments").arg(name);
      return QString();
    case Command::Restore:
      return TakeRestoreArguments(request);
    case Command::Install:
      return TakeInstallArguments(parser, options, request);
    case Command::Uninstall:
      // There are two forms. With --unpacked there is no name to give, and a dry run is refused,
      // although AddTo lets the parser accept --dry-run for both forms. Without --unpacked exactly
      // one NAME is needed, so "uninstall A B" is an error and a name with blanks has to reach the
      // program as one argument.
      if (request.unpacked) {
        if (!request.arguments.isEmpty()) return QStringLiteral("uninstall --unpacked takes no NAME");
        if (request.dryRun) return QStringLiteral("uninstall --unpacked takes no --dry-run");
        return QString();
      }
      if (request.arguments.size() != 1) return QStringLiteral("uninstall takes one NAME, or --unpacked");
      return QString();
    case Command::Installed:
      if (!request.arguments.isEmpty()) return QStringLiteral("%1 takes no arguments").arg(name);
      return QString();
    case Command::Show:
      if (request.arguments.isEmpty()) return QStringLiteral("show needs at least one NAME");
      return QString();
  }
  // Reached only with a value that is none of the enumerators above; it gives the function a
  // result on that path as well.
  return QString();
}

}  // namespace

// Defined outside the unnamed namespace although ReadCommand above already calls it: this function
// and CommandHelp are visible to other source files through the header.
QString ProgramHelp() { return QString::fromUtf8(kProgramHelp); }

// An unknown or empty name gives the help of the program and not an error, so the result is never
// empty. A caller that has to report a wrong name must look it up first, as ReadCommand does. The
// text is decoded as UTF-8 because the help of history holds a minus sign outside ASCII.
QString CommandHelp(const QString& command) {
  const CommandInfo* info = FindCommand(command);
  return info ? QString::fromUtf8(info->help) : ProgramHelp();
}

// Prints nothing and does not exit: errors and help come back in the result, and acting on them is
// left to the caller. The arguments must include the program's name as their first element.
ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
  const GlobalOptions globals;
  Request request;
  QString name;
  QStringList rest;
  // A value here means that the run is settled and is returned as it is. Otherwise name, rest and
  // the command in request are filled for the next step.
  if (auto settled = ReadCommand(arguments, globals, request, name, rest)) return *settled;

  const CommandOptions options;
  QCommandLineParser parser;
  // value(0) gives an empty string for an empty list, where first() or at(0) would not be allowed.
  // The parser is declared out here because TakeArguments still asks it for the values of --to,
  // --from and --saves.
  if (auto settled =
          ReadCommandOptions(arguments.value(0), name, rest, globals, options, parser, request)) {
    return *settled;
  }
  const QString error = TakeArguments(name, parser, options, request);
  if (!error.isEmpty()) return Usage(error + QLatin1Char('\n') + TryHelp(name));
  // Only this path hands out the filled request; the text stays empty because there is nothing to
  // print yet. What has been checked is the form of the command line: whether a file, a car's name
  // or an ID exists is not looked at here.
  return {ParsedCommandLine::Kind::Run, request, QString()};
}

}  // namespace velk::cli
