// An advisory lock of ours on a game: every VELK program (the window,
// velk-cli) holds it while it reads or changes the game's lists, so that no
// two of them change one game at the same time and none reads a list
// another is replacing. A process has one holder, its game session.
// It is flock(2) on the game directory itself, opened read-only: no file is
// created, and the system drops the lock when the holder ends, however it
// ends. Other programs that do not ask for the lock are not kept out.
#pragma once

#include "files/Files.h"

#include <QString>

#include <chrono>
#include <functional>

namespace velk::host {

class GameLock {
 public:
  // How long Acquire waits for another holder by default.
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  GameLock() = default;
  // Releases the lock if it is held.
  ~GameLock();
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;

  // Takes the exclusive lock on the directory dir. While another holder has
  // it, tries again every few milliseconds until `wait` has passed, then
  // fails with operation "lock", the directory and a reason that says it is
  // in use. A directory that cannot be opened fails at once with the
  // system's reason. Acquiring again while held releases the first lock.
  // onWait, when given, is called once when the first try finds the lock
  // taken, before the waiting begins.
  FileStatus Acquire(const QString& dir, std::chrono::milliseconds wait = kDefaultWait,
                     const std::function<void()>& onWait = {});

  // Gives the lock up; nothing happens when none is held.
  void Release();

  bool held() const { return fd_ >= 0; }
  // The last Acquire failed because another holder kept the lock for the
  // whole wait.
  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

}  // namespace velk::host
