// Opening a game: start-up's steps, in order, for every front end. The
// program file gives the game directory; under the game's lock a write that
// a killed run left half done is finished (or its marker set aside) and the
// temporary files of runs no longer alive go; the names with case twins
// are told; the game's data must be unpacked (the window offers to unpack
// the game's archive), and the archive may be moved
// aside; both lists are read under one hold of the lock; what the game
// makes of its list is told, and so are the saved games VELK never writes
// (a saves file it cannot follow, saves out of step with the list), once,
// in the window's box. The questions go to the front end's
// StartUpListener, never while the session holds the lock for start-up
// alone; every text a front end shows for start-up is composed here, in
// the wording of that front end.
#pragma once

#include "session/Game.h"

#include <QString>

#include <optional>

namespace velk {

// Who the texts are written for: the window's boxes, or velk-cli's
// messages (one line each, no "- exiting!").
enum class StartUpVoice { Window, CommandLine };

struct StartUpOptions {
  StartUpVoice voice = StartUpVoice::Window;
  // The run may change the files: start-up takes the lock, finishes an
  // interrupted write and removes stale temporary files (the window always;
  // velk-cli for the commands that write).
  bool changes = true;
  // The lists are read (velk-cli check reads neither them nor the case
  // twins: it reports both itself).
  bool readLists = true;

  // The window's start-up: the window takes the lock for the roll-forward
  // and again for the lists, gives it up before each box, asks about the
  // archive, creates a missing Available list and tells what the game makes
  // of its list and which saved games VELK never writes.
  static StartUpOptions Window() { return {}; }
  // velk-cli's: the data check comes first, the lock is kept for the whole
  // run, the archive left where it is (a warning says so), a missing
  // Available list is an empty one and not created.
  static StartUpOptions CommandLine(bool changes, bool readLists) {
    return {StartUpVoice::CommandLine, changes, readLists};
  }
};

// What start-up asks and tells. The front end answers with its player's
// answers (the window) or its own (velk-cli answers No to every question).
class StartUpListener {
 public:
  virtual ~StartUpListener() = default;
  // Another program held the game's lock for the whole wait: wait once more?
  // No ends start-up.
  virtual bool WaitForLockAgain() { return false; }
  // The archive is still there: move it aside? (question, box title)
  virtual bool MoveArchiveAside(const QString& question, const QString& title) {
    (void)question;
    (void)title;
    return false;
  }
  // The game's data is still packed in its archive DATA.TWT, which VELK
  // can read: unpack it into data\ now? (question, box title) No ends
  // start-up with the text that the data must be unpacked.
  virtual bool UnpackArchive(const QString& question, const QString& title) {
    (void)question;
    (void)title;
    return false;
  }
  // A notice: start-up goes on after it.
  virtual void Notice(const QString& text) { (void)text; }
};

struct StartUpOutcome {
  // The game is open: its lists are read (when asked for).
  bool opened = false;
  // When it is not: why, the text to show; empty when the player ended it
  // by an answer and nothing more is to be shown.
  QString endText;
  // The Available list's file was there when the lists were read.
  bool hadAvailable = false;
};

// Opens the game whose program file is `programFile` (empty: the player
// chose none).
StartUpOutcome OpenGame(Game& game, const QString& programFile, const StartUpOptions& options,
                        StartUpListener& listener);

// The text for a list file that could not be read in full at start-up, in
// the voice given: the reason it ends start-up (refused), or the notice of
// a last car cut short; empty when the list was read as it is.
struct ListLoadText {
  bool refused = false;
  QString text;
};
ListLoadText DescribeListLoad(const ListLoad& load, StartUpVoice voice);

}  // namespace velk
