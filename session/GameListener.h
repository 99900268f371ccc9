// What a front end is told while the game session works: the status texts,
// each change to a car list just before and just after it happens, and the
// import's per-car events. A window brackets its list models' changes with
// the before/after pairs; a command-line program may ignore them all.
#pragma once

#include "session/ImportScan.h"

#include <QString>

namespace velk {

// The two lists: "Cars Installed" (the game's line-up) and "Cars Available"
// (the cars set aside).
enum class Side { Installed, Available };

inline Side OtherSide(Side side) {
  return side == Side::Installed ? Side::Available : Side::Installed;
}

class GameListener : public ImportListener {
 public:
  // The status line's text for the step that begins now.
  virtual void StatusChanged(const QString& text) { (void)text; }

  // A car is about to become row `row` (the new last row) of the list, and
  // has become it.
  virtual void CarAboutToBeAppended(Side side, int row) {
    (void)side;
    (void)row;
  }
  virtual void CarAppended(Side side, int row) {
    (void)side;
    (void)row;
  }

  // Row `row` is about to leave the list (later rows move up one), and has.
  virtual void CarAboutToBeRemoved(Side side, int row) {
    (void)side;
    (void)row;
  }
  virtual void CarRemoved(Side side, int row) {
    (void)side;
    (void)row;
  }

  // The whole list is about to be read anew from its file, and has been.
  virtual void ListAboutToBeReloaded(Side side) { (void)side; }
  virtual void ListReloaded(Side side) { (void)side; }

  // Another program holds the game's lock: the session waits for it (a few
  // seconds at most), and has stopped waiting, with or without it.
  virtual void WaitingForLock() {}
  virtual void LockWaitOver() {}

  // The lists could not be kept in the game's history before a write
  // replaced them (session/ListHistory.h); the write went on all the same.
  virtual void HistoryNotKept(const host::FileError& error) { (void)error; }

  // The history's manifest was not of VELK's shape: it was set aside (the
  // error says why and under what name) and a new history began.
  virtual void HistorySetAside(const host::FileError& error) { (void)error; }
};

}  // namespace velk
