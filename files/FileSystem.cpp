/*
 * Carries out file operations with system calls and turns each outcome into a returned error
 * number plus its words. Calls that only succeed or fail share one retry loop, while reading and
 * writing keep their own because they need the byte count. Copying is built from those two.
 * Callers reach the object through one atomic pointer, which starts at the real file system and
 * can be switched at run time.
 */
#include "files/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace velk::host {
namespace {

// The error number of a failed call, its words set.
int Failed(int err, QString* reason) {
  if (reason) *reason = QString::fromLocal8Bit(std::strerror(err));
  return err;
}

// Runs a call that answers -1 and errno on failure until no signal
// interrupts it.
template <typename Call>
int Retried(QString* reason, Call call) {
  int rc;
  do {
    rc = call();
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? Failed(errno, reason) : 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  constexpr PosixFileSystem() = default;

  int Open(const QString&, const char* path, int flags, mode_t mode, int* fd,
           QString* reason) override {
    // The lambda's value is the descriptor itself, so 0 and up count as success, and a failed open
    // leaves -1 in *fd.
    return Retried(reason, [&] { return *fd = ::open(path, flags, mode); });
  }

  int Read(const QString&, int fd, char* buffer, size_t size, size_t* got,
           QString* reason) override {
    ssize_t n;
    do {
      n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      *got = 0;
      return Failed(errno, reason);
    }
    *got = size_t(n);
    return 0;
  }

  int Write(const QString&, int fd, const char* data, size_t size, QString* reason) override {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failed(errno, reason);
      }
      if (n == 0) return Failed(EIO, reason);
      // A short write continues where it stopped: with 10 bytes to go and 4 taken, the next call
      // starts at byte 4 with size 6.
      data += n;
      size -= size_t(n);
    }
    return 0;
  }

  int Sync(const QString&, int fd, QString* reason) override {
    return Retried(reason, [&] { return ::fsync(fd); });
  }

  int SyncDirectory(const QString&, const char* dir, QString* reason) override {
    const int fd = ::open(*dir ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failed(errno, reason);
    // The error number is saved before the close, which could otherwise overwrite errno.
    const int err = Retried(reason, [&] { return ::fsync(fd); });
    ::close(fd);
    return err;
  }

  int Copy(const QString& source, int from, const QString& file, int to,
           QString* reason) override {
    // One MiB, reused for every block: if reads come back full, a 2.5 MiB file takes three with
    // data and a fourth that gets 0 and ends the loop.
    std::vector<char> buffer(1 << 20);
    for (;;) {
      size_t got = 0;
      if (const int err = Read(source, from, buffer.data(), buffer.size(), &got, reason)) {
        return err;
      }
      if (got == 0) return 0;
      if (const int err = Write(file, to, buffer.data(), got, reason)) return err;
    }
  }

  int Replace(const QString&, const char* temp, const char* target, QString* reason) override {
    return Retried(reason, [&] { return ::rename(temp, target); });
  }

  int Rename(const QString&, const char* from, const char* to, QString* reason) override {
    return Retried(reason, [&] { return ::rename(from, to); });
  }

  int RenameNoReplace(const QString&, const char* from, const char* to,
                      QString* reason) override {
    return Retried(reason,
                   [&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
  }

  int Link(const QString&, const char* from, const char* to, QString* reason) override {
    return Retried(reason, [&] { return ::link(from, to); });
  }

  int Unlink(const QString&, const char* path, QString* reason) override {
    return Retried(reason, [&] { return ::unlink(path); });
  }
};

// Constant initialization sets both objects before any dynamic initializer runs, so static objects
// elsewhere can already use them.
constinit PosixFileSystem g_real;
constinit std::atomic<FileSystem*> g_current{&g_real};

}  // namespace

FileSystem& RealFileSystem() { return g_real; }

FileSystem& CurrentFileSystem() { return *g_current.load(std::memory_order_acquire); }

void UseFileSystem(FileSystem* fs) {
  // Pairs with the acquire in CurrentFileSystem: a thread that sees the new pointer also sees what
  // was written to the object before the switch.
  g_current.store(fs ? fs : &g_real, std::memory_order_release);
}

}  // namespace velk::host
