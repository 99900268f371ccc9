/*
 * Keeps the files of one game's history in a folder held open by descriptor, so that each file
 * name is resolved in that very folder whatever happens to the paths above it. Open walks down
 * from VELK's data folder to "history" and then to the key, closing each parent once its child is
 * open, and leaves the last descriptor in fd_. Look and Names use fd_ directly, while the reading,
 * writing, renaming and locking methods build a /proc/self/fd path from it, so Open must come
 * first and open() must be true. Failures carry the real path, not the /proc one.
 */
#include "session/HistoryFolder.h"

#include "files/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

host::FileError Failure(const QString& operation, const QString& path, const QString& reason) {
  return host::FileError{operation, path, reason};
}

// The words for a name that is not what it should be.
QString KindReason(HistoryFolder::Kind kind, bool folder) {
  if (kind == HistoryFolder::Kind::Link) {
    return QStringLiteral(
        "it is a symbolic link, and VELK follows no link inside its own "
        "data folder; nothing was written or deleted through it");
  }
  return folder ? QStringLiteral("it is not a folder") : QStringLiteral("it is not a regular file");
}

// A name that cannot be examined counts as Other and not as Missing, so that RenameToFree does not
// take it for a free one. The errno test must follow the failed fstatat directly.
HistoryFolder::Kind KindAt(int dirFd, const QByteArray& name) {
  struct stat st;
  if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? HistoryFolder::Kind::Missing : HistoryFolder::Kind::Other;
  }
  if (S_ISLNK(st.st_mode)) return HistoryFolder::Kind::Link;
  return S_ISREG(st.st_mode) ? HistoryFolder::Kind::File : HistoryFolder::Kind::Other;
}

// Descriptor 7 gives "/proc/self/fd/7". The path holds only while the descriptor stays open and
// only within this process.
QString ThroughFd(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

// Opens the folder `name` in the folder open at parent (its path `shown`),
// making it first when create is set, never through a link. -1 with
// missing set when it is not there and not to be made; -1 with error set on
// a failure.
int OpenBelow(int parent, const QString& name, const QString& shown, bool create, bool& missing,
              host::FileStatus& error) {
  const QByteArray native = QFile::encodeName(name);
  // EEXIST passes whatever stands at the name, a link or a file included; the open below, with
  // O_DIRECTORY and O_NOFOLLOW, is what refuses the wrong kind. Mode 0700 keeps the folder to its
  // user.
  if (create && ::mkdirat(parent, native.constData(), 0700) != 0 && errno != EEXIST) {
    error = Failure(QStringLiteral("create"), shown, host::SystemReason(errno));
    return -1;
  }
  const QByteArray through = QFile::encodeName(ThroughFd(parent) + QLatin1Char('/') + name);
  int fd = -1;
  QString reason;
  const int err = host::CurrentFileSystem().Open(
      shown, through.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0, &fd, &reason);
  if (err == 0) return fd;
  // With create set, ENOENT means the folder vanished after mkdirat, which is a failure like
  // others.
  if (err == ENOENT && !create) {
    missing = true;
    return -1;
  }
  // The error number alone does not tell a link from a plain file here, so the name is looked at
  // again, just to word the message.
  if (err == ELOOP || err == ENOTDIR) reason = KindReason(KindAt(parent, native), true);
  error = Failure(QStringLiteral("open"), shown, reason);
  return -1;
}

// The temporary file a write goes to first: a name host::IsTemporaryName
// takes, so that one a killed run left is removed later.
QString TemporaryName() {
  // Process 4321 with the random value 0xab gives ".velk-4321-00000000000000ab.tmp": the number is
  // padded to sixteen hex digits.
  return QStringLiteral(".velk-%1-%2.tmp")
      .arg(qint64(::getpid()))
      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

}  // namespace

QString HistoryRoot() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    const QString home = qEnvironmentVariable("HOME");
    base = home.isEmpty() || !QDir::isAbsolutePath(home) ? QString()
                                                         : home + QStringLiteral("/.local/share");
  }
  if (base.isEmpty()) return QString();
  // cleanPath drops doubled and trailing slashes: "/srv/data/" becomes "/srv/data/velk/history".
  // HistoryFolder::Open relies on this when it cuts the root at its last slash.
  return QDir::cleanPath(base + QStringLiteral("/velk/history"));
}

QString NoHistoryRootReason() {
  return QStringLiteral(
      "neither XDG_DATA_HOME nor HOME names a folder (both are empty or not "
      "absolute paths), so VELK has nowhere to keep the history");
}

// An empty root leaves path_ empty too, so that no path starting at "/" is made of the key; Open
// then refuses with the reason.
HistoryFolder::HistoryFolder(const QString& root, const QString& key)
    : root_(root), key_(key), path_(root.isEmpty() ? QString() : root + QLatin1Char('/') + key) {}

HistoryFolder::~HistoryFolder() {
  if (fd_ >= 0) ::close(fd_);
}

QString HistoryFolder::PathOf(const QString& name) const { return path_ + QLatin1Char('/') + name; }

QString HistoryFolder::Through() const { return ThroughFd(fd_); }

// While the folder is closed fd_ is -1 and this path leads nowhere, so callers need an open
// folder.
QByteArray HistoryFolder::Native(const QString& name) const {
  return QFile::encodeName(Through() + QLatin1Char('/') + name);
}

host::FileStatus HistoryFolder::Open(bool create) {
  // A second call does nothing, even with create set, and keeps the descriptor already held.
  if (fd_ >= 0) return std::nullopt;
  if (root_.isEmpty()) {
    return Failure(QStringLiteral("keep the lists in"), QStringLiteral("the history"),
                   NoHistoryRootReason());
  }
  // The user's own folders, links and all, up to VELK's data folder.
  const QString velk = root_.left(root_.lastIndexOf(QLatin1Char('/')));
  if (create && !QDir().mkpath(velk)) {
    const int err = errno;
    return Failure(QStringLiteral("create"), velk,
                   err ? host::SystemReason(err) : QStringLiteral("the folder cannot be made"));
  }
  const QByteArray native = QFile::encodeName(velk);
  int top = -1;
  QString reason;
  if (const int err = host::CurrentFileSystem().Open(
          velk, native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, &top, &reason)) {
    if (err == ENOENT && !create) return std::nullopt;
    return Failure(QStringLiteral("open"), velk, reason);
  }
  // Below it, no link is followed.
  bool missing = false;
  host::FileStatus error;
  const int history = OpenBelow(top, QStringLiteral("history"), root_, create, missing, error);
  ::close(top);
  // An empty error here means "history" is missing and was not to be made: the caller gets no
  // failure, and open() stays false.
  if (history < 0) return error;
  // On failure or a missing folder OpenBelow gives -1, which is just the closed state of fd_.
  fd_ = OpenBelow(history, key_, path_, create, missing, error);
  ::close(history);
  return error;
}

HistoryFolder::Kind HistoryFolder::Look(const QString& name) const {
  if (fd_ < 0) return Kind::Missing;
  return KindAt(fd_, QFile::encodeName(name));
}

QStringList HistoryFolder::Names() const {
  QStringList names;
  if (fd_ < 0) return names;
  // Opening "." anew gives the listing a read position of its own, so each call starts at the
  // first entry, and a descriptor that closedir can close without touching fd_.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names << QFile::decodeName(name);
  }
  ::closedir(dir);
  return names;
}

host::FileStatus HistoryFolder::Read(const QString& name, size_t limit, host::FileText& out,
                                     bool* tooLong) const {
  out.clear();
  if (tooLong) *tooLong = false;
  const QString shown = PathOf(name);
  host::FileSystem& fs = host::CurrentFileSystem();
  int fd = -1;
  QString reason;
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one; both are then refused by the S_ISREG test.
  if (const int err =
          fs.Open(shown, Native(name).constData(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, &fd, &reason)) {
    if (err == ELOOP) reason = KindReason(Kind::Link, false);
    return Failure(QStringLiteral("open"), shown, reason);
  }
  struct stat st;
  host::FileStatus error;
  // The tests are made on the descriptor, so the file judged is the file read even if the name is
  // replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = Failure(QStringLiteral("open"), shown, host::SystemReason(errno));
  } else if (!S_ISREG(st.st_mode)) {
    error = Failure(QStringLiteral("open"), shown, KindReason(Kind::Other, false));
  } else if (size_t(st.st_size) > limit) {
    error = Failure(QStringLiteral("read"), shown,
                    QStringLiteral("the file is longer than %1 bytes").arg(limit));
    if (tooLong) *tooLong = true;
  }
  // Read to the end, but never more than limit + 1 bytes.
  out.resize(error ? 0 : size_t(st.st_size) + 1);
  size_t have = 0;
  while (!error) {
    // A full buffer means the file grew after fstat. With a limit of 100, 41 bytes grow to 82 and
    // then to 101; 101 bytes read prove the file too long, and reading stops.
    if (have == out.size()) {
      if (have > limit) break;
      out.resize(std::min(have * 2, limit + 1));
    }
    size_t got = 0;
    if (fs.Read(shown, fd, out.data() + have, out.size() - have, &got, &reason)) {
      error = Failure(QStringLiteral("read"), shown, reason);
    } else if (got == 0) {
      break;
    }
    have += got;
  }
  ::close(fd);
  out.resize(have);
  if (!error && have > limit) {
    error = Failure(QStringLiteral("read"), shown,
                    QStringLiteral("the file is longer than %1 bytes").arg(limit));
    if (tooLong) *tooLong = true;
  }
  return error;
}

host::FileStatus HistoryFolder::Write(const QString& name, std::string_view bytes) const {
  const QString shown = PathOf(name);
  host::FileSystem& fs = host::CurrentFileSystem();
  const QByteArray temp = Native(TemporaryName());
  int fd = -1;
  QString reason;
  if (fs.Open(shown, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666,
              &fd, &reason)) {
    return Failure(QStringLiteral("create"), shown, reason);
  }
  host::FileStatus error;
  // The content is flushed before the rename, so that after a crash the name does not lead to a
  // file whose bytes never reached the disk.
  if (fs.Write(shown, fd, bytes.data(), bytes.size(), &reason)) {
    error = Failure(QStringLiteral("write"), shown, reason);
  } else if (fs.Sync(shown, fd, &reason)) {
    error = Failure(QStringLiteral("write"), shown, reason);
  }
  ::close(fd);
  if (!error && fs.Replace(shown, temp.constData(), Native(name).constData(), &reason)) {
    error = Failure(QStringLiteral("replace"), shown, reason);
  }
  if (error) {
    // The result is dropped so that the first failure is the one reported.
    static_cast<void>(fs.Unlink(shown, temp.constData(), nullptr));
    return error;
  }
  const QByteArray dir = QFile::encodeName(Through());
  if (const int err = fs.SyncDirectory(shown, dir.constData(), &reason)) {
    // These two codes are taken to mean that the file system cannot flush a folder, which does not
    // fail the write.
    if (err != EINVAL && err != ENOTSUP) return Failure(QStringLiteral("write"), path_, reason);
  }
  return std::nullopt;
}

host::FileStatus HistoryFolder::RenameToFree(const QString& from, const QString& to) const {
  host::FileSystem& fs = host::CurrentFileSystem();
  const QString shown = PathOf(from);
  QString reason;
  int err = fs.RenameNoReplace(shown, Native(from).constData(), Native(to).constData(), &reason);
  // A file system without renameat2's flag: the lock keeps other VELK
  // programs out between the look and the rename.
  if ((err == EINVAL || err == ENOSYS) && Look(to) == Kind::Missing) {
    err = fs.Rename(shown, Native(from).constData(), Native(to).constData(), &reason);
  }
  if (err) return Failure(QStringLiteral("rename"), shown, reason);
  const QByteArray dir = QFile::encodeName(Through());
  // The rename has already happened, so a failed flush is not reported as a failed rename.
  static_cast<void>(fs.SyncDirectory(shown, dir.constData(), nullptr));
  return std::nullopt;
}

host::FileStatus HistoryFolder::Remove(const QString& name) const {
  QString reason;
  const int err = host::CurrentFileSystem().Unlink(PathOf(name), Native(name).constData(), &reason);
  // A name already gone is what the caller wanted, so removing twice succeeds.
  if (err && err != ENOENT) return Failure(QStringLiteral("delete"), PathOf(name), reason);
  return std::nullopt;
}

host::FileStatus HistoryFolder::Lock(host::GameLock& lock) const {
  host::FileStatus error = lock.Acquire(Through());
  // Acquire was given the /proc path, which would tell a user nothing; the message names the
  // folder's real path instead.
  if (error) error->path = path_;
  return error;
}

void HistoryFolder::RemoveStaleTemporaries() const {
  if (fd_ >= 0) host::RemoveStaleTemporaries(Through());
}

}  // namespace velk
