/*
 * Makes chosen file operations fail on demand, so that tests can follow the error paths of code
 * working on real files. Injecting a fault adds it to a list and puts a wrapping file system in
 * place of the real one. Each operation first looks for a fault that matches its kind and path,
 * and otherwise goes on to the real file system. A fault strikes once and is then gone, so the
 * pending count tells whether all of them were reached.
 */
#include "tests/support_faults.h"

#include "files/FileSystem.h"
#include "files/Files.h"

#include <QFileInfo>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace velk::tests {
namespace {

// Matches an operation by its kind and by the end of its path; skip is the number of matching
// calls let through before the one that fails.
struct Fault {
  FileOp op;
  QString suffix;
  QString reason;
  int err;  // 0: an injected reason only, the call fails as EIO
  int skip;
};

class FaultyFileSystem final : public host::FileSystem {
 public:
  void Add(Fault fault) {
    const std::lock_guard<std::mutex> hold(lock_);
    faults_.push_back(std::move(fault));
  }
  void Clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    faults_.clear();
  }
  int Pending() {
    const std::lock_guard<std::mutex> hold(lock_);
    return int(faults_.size());
  }

  int Open(const QString& file, const char* path, int flags, mode_t mode, int* fd,
           QString* reason) override {
    if (int err = Strike(FileOp::Open, file, reason)) return err;
    return Real().Open(file, path, flags, mode, fd, reason);
  }

  int Read(const QString& file, int fd, char* buffer, size_t size, size_t* got,
           QString* reason) override {
    // The count is cleared as well, so a failed read does not leave an old number in got.
    if (int err = Strike(FileOp::Read, file, reason)) {
      *got = 0;
      return err;
    }
    return Real().Read(file, fd, buffer, size, got, reason);
  }

  int Write(const QString& file, int fd, const char* data, size_t size,
            QString* reason) override {
    QString why;
    // Half of the data really reaches the file before the error, as when a disk fills up: of 10
    // bytes, 5 are written. The real call gets no reason pointer, so only the injected reason is
    // reported.
    if (int err = Strike(FileOp::Write, file, &why)) {
      (void)Real().Write(file, fd, data, size / 2, nullptr);
      if (reason) *reason = why;
      return err;
    }
    return Real().Write(file, fd, data, size, reason);
  }

  int Sync(const QString& file, int fd, QString* reason) override {
    if (int err = Strike(FileOp::Sync, file, reason)) return err;
    return Real().Sync(file, fd, reason);
  }

  int SyncDirectory(const QString& file, const char* dir, QString* reason) override {
    // Shares the Sync kind with file syncs and matches on the file, not the directory. With skip
    // 1, the second of two syncs for the same file fails.
    if (int err = Strike(FileOp::Sync, file, reason)) return err;
    return Real().SyncDirectory(file, dir, reason);
  }

  // Block by block through Read and Write, so their faults strike a copy too.
  int Copy(const QString& source, int from, const QString& file, int to,
           QString* reason) override {
    // Either end of the copy can be named by a fault; a suffix that fits both is tested twice for
    // one copy.
    for (const QString& p : {source, file}) {
      if (int err = Strike(FileOp::Copy, p, reason)) return err;
    }
    // Blocks hold up to 1 MiB and each one is a separate Write, so a skip on Write counts blocks:
    // skip 1 fails at the second.
    std::vector<char> buffer(1 << 20);
    for (;;) {
      size_t got = 0;
      if (int err = Read(source, from, buffer.data(), buffer.size(), &got, reason)) return err;
      if (got == 0) return 0;
      if (int err = Write(file, to, buffer.data(), got, reason)) return err;
    }
  }

  int Replace(const QString& file, const char* temp, const char* target,
              QString* reason) override {
    // Commit covers the step that puts a file in place, here or in Link, so a test need not know
    // which is used. Rename is tried only if no Commit fault struck.
    if (int err = Strike(FileOp::Commit, file, reason)) return err;
    if (int err = Strike(FileOp::Rename, file, reason)) return err;
    return Real().Replace(file, temp, target, reason);
  }

  int Rename(const QString& file, const char* from, const char* to, QString* reason) override {
    if (int err = Strike(FileOp::Rename, file, reason)) return err;
    return Real().Rename(file, from, to, reason);
  }

  int RenameNoReplace(const QString& file, const char* from, const char* to,
                      QString* reason) override {
    if (int err = Strike(FileOp::Rename, file, reason)) return err;
    return Real().RenameNoReplace(file, from, to, reason);
  }

  // Only a new file is linked: its link is the call that puts it in place.
  int Link(const QString& file, const char* from, const char* to, QString* reason) override {
    if (int err = Strike(FileOp::Commit, file, reason)) return err;
    if (int err = Strike(FileOp::Link, file, reason)) return err;
    return Real().Link(file, from, to, reason);
  }

  int Unlink(const QString& file, const char* path, QString* reason) override {
    // Removing a temporary file neither fails nor uses up a skip, so a Delete fault is kept for
    // files under their proper names.
    const bool temporary = host::IsTemporaryName(QFileInfo(QFile::decodeName(path)).fileName());
    if (!temporary) {
      if (int err = Strike(FileOp::Delete, file, reason)) return err;
    }
    return Real().Unlink(file, path, reason);
  }

 private:
  static host::FileSystem& Real() { return host::RealFileSystem(); }

  // The error number of the injected fault that strikes this operation (an
  // injected reason alone gives EIO), else 0.
  int Strike(FileOp op, const QString& path, QString* reason) {
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->op != op || !path.endsWith(it->suffix, Qt::CaseInsensitive)) continue;
      // The first match alone takes the call, and later faults do not see it. With skip 2, calls
      // one and two pass, the third fails and the fourth passes again.
      if (it->skip > 0) {
        --it->skip;
        return 0;
      }
      // Number and reason are taken out before the erase, which destroys the entry.
      const int err = it->err ? it->err : EIO;
      if (reason) *reason = it->reason;
      faults_.erase(it);
      return err;
    }
    return 0;
  }

  // Files are read on more than one thread (start-up reads both lists at
  // once): the faults are taken under a lock.
  std::mutex lock_;
  std::vector<Fault> faults_;
};

FaultyFileSystem& Faulty() {
  static FaultyFileSystem fs;
  return fs;
}

void Inject(Fault fault) {
  // Suffixes may be written with backslashes; paths are compared with '/'.
  fault.suffix.replace(QLatin1Char('\\'), QLatin1Char('/'));
  Faulty().Add(std::move(fault));
  host::UseFileSystem(&Faulty());
}

}  // namespace

void InjectFault(FileOp op, const QString& pathSuffix, const QString& reason, int skip) {
  Inject(Fault{op, pathSuffix, reason, 0, skip});
}

void InjectErrno(FileOp op, const QString& pathSuffix, int err, int skip) {
  Inject(Fault{op, pathSuffix, host::SystemReason(err), err, skip});
}

// Only empties the list: the wrapper stays in place and hands every call on.
void ClearFaults() { Faulty().Clear(); }

int PendingFaults() { return Faulty().Pending(); }

}  // namespace velk::tests
