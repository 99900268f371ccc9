// One run of one velk-cli command, and what the commands have in common:
// the game found and opened as start-up opens it, failures and warnings on
// standard error among the lines on standard output, the names of the lists
// as the program shows them, the write of the changed lists with its report,
// and the JSON document that --json prints. Each family of commands
// (cli/ReadingCommands.h, cli/ChangingCommands.h, cli/HistoryCommands.h)
// works through this alone.
#pragma once

#include "cli/CommandLine.h"
#include "game/GameCheck.h"
#include "session/Game.h"
#include "session/GameListener.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::cli {

// The list's name as the program shows it, in double quotes: "Cars Installed"
// or "Cars Available".
QString ListName(Side side);

// A text of the game's files as the terminal shows it: decoded, control
// characters written out, so that a list cannot drive the terminal.
QString Shown(std::string_view bytes);

// A car name shown in double quotes.
QString Quoted(const std::string& name);

// "installed" or "available": the list as the command line and the JSON
// name it.
QString ListKey(Side side);

// "data/opponent.txt" or "data/available.txt": the list's file as the
// program's lines name it.
QString ListFile(Side side);

// The findings of a check as JSON: an array of objects with level
// ("error" or "warning"), file, line and what.
QJsonArray FindingsToJson(const std::vector<Finding>& findings);
// "and 12 more findings, not shown": the line after the findings a check
// keeps.
QString MoreFindings(int64_t n);

// A text that begins a line of its own ("The save of ...") as it follows a
// verb ("updated the save of ...").
QString LowerFirst(QString text);

// What every command is told by the session: a history that could not be
// kept is a warning on err, and the change goes on.
class CliListener : public GameListener {
 public:
  explicit CliListener(QTextStream& err) : errors_(err) {}
  void HistoryNotKept(const host::FileError& error) override;
  // A manifest not understood was set aside: a warning, and the change goes on.
  void HistorySetAside(const host::FileError& error) override;
  // Why the history could not be kept; empty while it could.
  const QString& historyError() const { return historyError_; }

 private:
  QTextStream& errors_;
  QString historyError_;
};

class CommandRun;

// A command: runs on the run's game and returns the exit status.
using CommandFunction = int (*)(CommandRun& run);

class CommandRun {
 public:
  // With --json the lines meant for a reader (out()) go nowhere, and the
  // command's one JSON document goes to out at the end of Execute.
  CommandRun(const Request& request, QTextStream& out, QTextStream& err);
  CommandRun(const CommandRun&) = delete;
  // The run's listener: what the session tells while a command runs (the
  // history not kept) ends up in the command's report through it.
  CliListener& listener() { return listener_; }
  CommandRun& operator=(const CommandRun&) = delete;

  // Runs command on this run and returns its exit status (cli/Commands.h);
  // with --json its document, when it made one, is printed then.
  int Execute(CommandFunction command);

  const Request& request() const { return request_; }
  Game& game() { return game_; }
  // The lines meant for a reader, and the warnings and failures.
  QTextStream& out() { return out_; }
  QTextStream& err() { return err_; }

  // Finds the game (--game, or the one game found in the user's home) and
  // opens it as start-up does without its questions (session/GameStartUp.h):
  // the game directory, the data check, the lock when files are to change
  // (held for the run), both lists; its notices are warnings. A missing
  // available.txt is an empty list; it is not created. False with the
  // failure told when the game cannot be found or opened.
  bool Open();
  // Finds the game as Open does and sets its program file, and nothing
  // more: for a command on a game whose lists may not be unpacked yet. The
  // command takes the lock itself.
  bool FindGame();

  // "velk-cli: message" on standard error, where it belongs among the lines
  // on standard output; returns kFailed.
  int Fail(const QString& message);
  // "velk-cli: warning: message", likewise.
  void Warn(const QString& message);

  // Writes the lists in `which` with one call of the session (with the
  // lists' content given in `restored`, two of them, for a restore); a dry
  // run says what it would write. Before the game's list is written (not
  // for a restore, which checks what it puts back itself) what the game
  // would make of it is warned of, and with --strict that stops the
  // command. The saved games follow --saves when the game's list is
  // written (putBack, when given, puts back a restore's kept saves file
  // instead): with step each save rewritten is told ("updated the save of
  // ..."), and a save left out of step or refused is warned of; with leave
  // what the new list does to each save is warned of. The changes (each
  // with `verb` before it) are told once they are in the files. When the
  // write stopped while its files were being put in place, the next start
  // of velk or the next velk-cli command that changes the lists completes
  // it: that is said in those words (`what` names the change), nothing is
  // told as done, and the status is kPending. Ends with Wrote.
  int Write(ListSet which, const QStringList& changes = {}, const char* verb = "",
            const char* what = "the change of ",
            const std::optional<RestoredList>* restored = nullptr,
            const SavesWrite* putBack = nullptr);

  // The JSON document of a changing command: result() with the command's
  // name, whether it was a dry run, the files written, deleted and backed
  // up (the lists in `which`; available.txt deleted when availableDeleted;
  // the saved games when Write wrote them) and why the history could not be
  // kept (null when it could). kDone.
  int Wrote(ListSet which, bool availableDeleted);

  // What the game would make of the Installed list as it now stands in
  // memory, told as Write tells it; with --strict a finding stops the
  // command (false, the failure told). Once it passed, Write does not
  // check again: for a command that must know before it changes other
  // files (an add-on's install or uninstall).
  bool CheckNewList();

  // A path of the game as the program's lines name it: "data/SAVEDGAMES.ARS".
  QString InGame(const QString& path) const;

  // What a changing command did, filled by the command for Wrote.
  QJsonObject& result() { return result_; }
  // The document --json prints.
  void SetJson(QJsonDocument document) { json_ = std::move(document); }

  // A list file was written (or deleted) in full.
  bool changed() const { return changed_; }

 private:
  // Whether the command is to change files: not a dry run, not a reading
  // command.
  bool changes() const;
  // The program file of the game named by --game, or of the one game found
  // in the Steam libraries and Wine prefixes of the user's home; false with
  // the failure told (none or several found lists what was found).
  bool Locate(QString& exe);
  bool Discover(QString& exe);
  // What the game would make of the new list, on standard error; with
  // --strict a finding that stops it (game/Findings) stops the command.
  // False when it stopped.
  bool GameReadsNewList();
  QString ResolvedRaces() const;
  // The list files written (or deleted), one line each.
  void TellLists(ListSet which, bool availableDeleted);
  // What the write does to the saved games: --saves for a write of the
  // game's list, putBack when given, else nothing.
  SavesWrite SavesFor(ListSet which, const SavesWrite* putBack) const;
  // The saved games as the write planned them (or, for a dry run or
  // --saves=leave, as the plan before it says), told, and kept for the JSON
  // document; written: the saves file was (or would be) replaced, its old
  // bytes backed up to backup (empty: there was no file).
  void TellSaves(const SavesPlan& plan, SavesWrite::Use use, bool written, const QString& backup);

  const Request& request_;
  QTextStream& jsonOut_;
  QString discarded_;
  QTextStream sink_;
  QTextStream& out_;
  QTextStream& err_;
  CliListener listener_;
  // --json: the command's document, and the object a changing command fills.
  std::optional<QJsonDocument> json_;
  QJsonObject result_;
  Game game_;
  // Whether available.txt was there when the lists were read.
  bool hadAvailable_ = false;
  bool changed_ = false;
  // CheckNewList passed: Write checks no more.
  bool listChecked_ = false;

  // The saved games for the JSON document: what became of them, and the
  // file and backup written (empty when none).
  std::optional<QJsonObject> saves_;
  QString savesWritten_;
  QString savesBackup_;
};

}  // namespace velk::cli
