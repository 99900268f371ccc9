/*
 * Polls a non-blocking flock until it succeeds, fails outright or the wait runs out; the
 * descriptor that carries the lock is kept in the object until release.
 */
#include "files/GameLock.h"

#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velk::host {
namespace {

constexpr std::chrono::milliseconds kRetryEvery{25};

FileError LockError(const QString& dir, const QString& reason) {
  return FileError{QStringLiteral("lock"), dir, reason};
}

}  // namespace

GameLock::~GameLock() { Release(); }

void GameLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

FileStatus GameLock::Acquire(const QString& dir, std::chrono::milliseconds wait,
                             const std::function<void()>& onWait) {
  // A second open of the same directory conflicts with our own flock, so keeping the old one would
  // make us wait for ourselves.
  Release();
  busy_ = false;
  const QByteArray native = QFile::encodeName(dir);
  int fd;
  do {
    fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LockError(dir, SystemReason(errno));

  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Stored only once locked, so held() is never true during the wait.
      fd_ = fd;
      return std::nullopt;
    }
    // Saved because later calls, close among them, may overwrite errno.
    const int err = errno;
    if (err == EINTR) continue;
    // The deadline is tested after a try, so a zero wait still tries once, without calling onWait.
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (err != EWOULDBLOCK) return LockError(dir, SystemReason(err));
      busy_ = true;
      return LockError(dir, QStringLiteral("another program is changing this game's lists "
                                           "(waited %1 s)")
                                .arg(double(wait.count()) / 1000.0));
    }
    if (onWait && !told) onWait();
    told = true;
    std::this_thread::sleep_for(kRetryEvery);
  }
}

}  // namespace velk::host
