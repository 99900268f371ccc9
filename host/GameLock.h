// An advisory lock of ours on a game: velk-cli holds it while it changes the
// game's files, so that two runs never change one game at the same time.
// It is flock(2) on the game directory itself, opened read-only: no file is
// created, and the system drops the lock when the holder ends, however it
// ends. Other programs that do not ask for the lock are not kept out.
#pragma once

#include "host/Files.h"

#include <QString>

#include <chrono>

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
  FileStatus Acquire(const QString& dir, std::chrono::milliseconds wait = kDefaultWait);

  // Gives the lock up; nothing happens when none is held.
  void Release();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace velk::host
