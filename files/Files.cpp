#include "files/Files.h"

#include "files/FileSystem.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace velk::host {

QString FileError::message() const {
  return QStringLiteral("Could not %1 %2: %3").arg(operation, path, reason);
}

// A path as ResolvePath gives it, in the file system's bytes.
struct ResolvedName {
  QByteArray path;
  bool found = false;  // every component names an entry on disk
};

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

namespace {

FileError MakeError(const QString& operation, const QString& path, const QString& reason) {
  return FileError{operation, path, reason};
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// A directory path given with either separator, in the file system's bytes
// and with a final '/'.
QByteArray NativeDir(const QString& dirPath) {
  QString p = dirPath;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QByteArray dir = Native(p);
  if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
  return dir;
}

// The system calls go through the file system in use (FileSystem.h).
FileSystem& System() { return CurrentFileSystem(); }

// ---- names --------------------------------------------------------------------

bool IsAscii(const QByteArray& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The form in which two names that differ only in letter case are equal.
QByteArray FoldedName(const QByteArray& name) {
  if (IsAscii(name)) return name.toLower();
  return QFile::decodeName(name).toCaseFolded().toUtf8();
}

// dir is "" (the current directory) or ends in '/'.
const char* DirArg(const QByteArray& dir) { return dir.isEmpty() ? "." : dir.constData(); }

// The entries of dir in directory order, without "." and "..".
bool ReadEntries(const QByteArray& dir, std::vector<QByteArray>& names, int* err = nullptr) {
  names.clear();
  DIR* d = ::opendir(DirArg(dir));
  if (!d) {
    if (err) *err = errno;
    return false;
  }
  while (const dirent* e = ::readdir(d)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names.emplace_back(n);
  }
  ::closedir(d);
  return true;
}

// Whether entry equals name without regard to case; folded is
// FoldedName(name).
bool SameName(const QByteArray& entry, const QByteArray& name, const QByteArray& folded) {
  if (IsAscii(entry) && IsAscii(name)) {
    return entry.size() == name.size() &&
           qstrnicmp(entry.constData(), name.constData(), entry.size()) == 0;
  }
  return FoldedName(entry) == folded;
}

// The rule of ResolvePath for one component among names.
QByteArray FindIn(const std::vector<QByteArray>& names, const QByteArray& name) {
  for (const QByteArray& n : names) {
    if (n == name) return n;
  }
  const QByteArray folded = FoldedName(name);
  for (const QByteArray& n : names) {
    if (SameName(n, name, folded)) return n;
  }
  return {};
}
// True when the directory surely holds an entry spelled exactly name, told
// without reading the directory: the name answers, and the same name with
// the case of its ASCII letters turned over does not. Then the directory
// tells spellings apart and the entry that answered is this one. On a file
// system that takes any spelling (exFAT), beside a case twin, or for a name
// without ASCII letters, it is false and the listing decides.
bool SpelledExactly(const QByteArray& dir, const QByteArray& name) {
  QByteArray turned = name;
  bool letters = false;
  for (char& c : turned) {
    if (c >= 'a' && c <= 'z') {
      c = char(c - ('a' - 'A'));
      letters = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c + ('a' - 'A'));
      letters = true;
    }
  }
  struct stat st;
  if (!letters || ::lstat((dir + name).constData(), &st) != 0) return false;
  return ::lstat((dir + turned).constData(), &st) != 0 && errno == ENOENT;
}

ResolvedName Resolve(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  ResolvedName r;
  if (p.isEmpty()) return r;
  const QByteArray native = Native(p);
  const QList<QByteArray> parts = native.split('/');
  int last = int(parts.size()) - 1;
  while (last >= 0 && parts[last].isEmpty()) --last;

  QByteArray current = native.startsWith('/') ? QByteArray("/") : QByteArray();
  bool onDisk = true;
  std::vector<QByteArray> names;
  for (int i = 0; i <= last; ++i) {
    const QByteArray& part = parts[i];
    if (part.isEmpty()) continue;
    QByteArray name = part;
    if (onDisk && part != "." && part != "..") {
      struct stat st;
      // A directory on the way that answers to the spelling given is taken
      // as it is: every spelling leads to the same place. The last
      // component is looked up in its directory's listing unless its exact
      // spelling is surely there (a directory of thousands of car files is
      // not read for each name).
      const bool quick = (i < last && ::stat((current + part).constData(), &st) == 0 &&
                          S_ISDIR(st.st_mode)) ||
                         (i == last && SpelledExactly(current, part));
      if (!quick) {
        ReadEntries(current, names);
        const QByteArray found = FindIn(names, part);
        if (found.isEmpty()) {
          onDisk = false;
        } else {
          name = found;
        }
      }
    }
    current += name;
    current += '/';
  }
  if (!native.endsWith('/') && current.size() > 1) current.chop(1);
  r.path = current;
  r.found = onDisk && last >= 0;
  return r;
}

// The directory part of a native path, "" or ending in '/', and the name.
std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {QByteArray(), path};
  return {path.left(slash + 1), path.mid(slash + 1)};
}

// ---- writing ---------------------------------------------------------------

int SyncDir(const QByteArray& dir, const QString& shown, QString* reason) {
  int err = System().SyncDirectory(shown, dir.constData(), reason);
  if (err == EINVAL || err == ENOTSUP || err == ENOSYS) err = 0;
  return err;
}

// A temporary file of ours beside a target, open for writing.
struct TempFile {
  int fd = -1;
  QByteArray path;     // native
  QString shown;       // the target as reported
  QByteArray target;   // native

  // Creates the file in the target's directory, with the target's
  // permission bits when it is a regular file, else 0666 less the umask.
  // True when the file system of dir has no free block left for us.
  static bool NoRoom(const QByteArray& dir) {
    struct statvfs fs;
    return ::statvfs(dir.isEmpty() ? "." : dir.constData(), &fs) == 0 && fs.f_bavail == 0;
  }

  // The permission bits of the regular file at path, which its replacement
  // keeps; none when nothing, or no regular file, is there.
  static std::optional<mode_t> ModeToKeep(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
  }

  // Creates our temporary file beside targetPath, with keepMode's
  // permission bits when given.
  int Create(const QByteArray& targetPath, std::optional<mode_t> keepMode, QString* reason) {
    target = targetPath;
    shown = QFile::decodeName(targetPath);
    const auto [dir, name] = SplitPath(targetPath);
    (void)name;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path = dir + ".velk-" + QByteArray::number(qint64(::getpid())) + '-' +
             QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
      QString why;
      int err = System().Open(shown, path.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666, &fd, &why);
      // A name of ours taken already: another random one. Some file systems
      // (ntfs-3g on a full disk) answer EEXIST for a name that is free;
      // then the real reason is the disk's.
      if (err == EEXIST) {
        struct stat taken;
        if (::lstat(path.constData(), &taken) == 0) continue;
        err = NoRoom(dir) ? ENOSPC : EIO;
        why = SystemReason(err);
      }
      if (err) {
        fd = -1;
        if (reason) *reason = why;
        path.clear();
        return err;
      }
      if (keepMode && ::fchmod(fd, *keepMode) != 0) {
        const int e = errno;
        if (reason) *reason = SystemReason(e);
        Remove();
        return e;
      }
      return 0;
    }
    if (reason) *reason = SystemReason(EEXIST);
    return EEXIST;
  }

  // Writes all the bytes.
  int Write(const char* data, size_t size, QString* reason) {
    return System().Write(shown, fd, data, size, reason);
  }

  // Flushes the content to disk and closes the file.
  int Finish(QString* reason) {
    int err = System().Sync(shown, fd, reason);
    if (err == EINVAL) err = 0;  // a file system that cannot flush has nothing pending
    const int closed = ::close(fd);
    fd = -1;
    if (!err && closed != 0 && errno != EINTR) {
      err = errno;
      if (reason) *reason = SystemReason(err);
    }
    return err;
  }

  // Closes and removes the temporary file, if any.
  void Remove() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.isEmpty()) (void)System().Unlink(shown, path.constData(), nullptr);
    path.clear();
  }
};

bool NameIsFree(const QByteArray& target) {
  struct stat st;
  if (::lstat(target.constData(), &st) == 0 || errno != ENOENT) return false;
  const auto [dir, name] = SplitPath(target);
  std::vector<QByteArray> names;
  ReadEntries(dir, names);
  return FindIn(names, name).isEmpty();
}

// Puts the finished temporary file at target without replacing anything.
FileStatus PlaceNew(TempFile& temp) {
  const QString& shown = temp.shown;
  auto fail = [&](int err, const QString& reason) {
    temp.Remove();
    return MakeError(QStringLiteral("create"), shown,
                     err == EEXIST ? SystemReason(EEXIST) : reason);
  };
  QString reason;
  int err = System().Link(shown, temp.path.constData(), temp.target.constData(), &reason);
  if (err == 0) {
    temp.Remove();
  } else if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV ||
             err == EMLINK) {
    // No hard links here (exFAT, FAT): a rename that refuses to replace.
    err = System().RenameNoReplace(shown, temp.path.constData(), temp.target.constData(),
                                   &reason);
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
      // Neither: a plain rename, once the name is seen to be free.
      if (!NameIsFree(temp.target)) return fail(EEXIST, reason);
      err = System().Rename(shown, temp.path.constData(), temp.target.constData(), &reason);
    }
    if (err) return fail(err, reason);
    temp.path.clear();
  } else {
    return fail(err, reason);
  }
  // The directory is not flushed for each new file: a caller making many
  // (the import) flushes it once with SyncDirectory.
  return std::nullopt;
}

FileStatus InstallNative(const QByteArray& temp, const QByteArray& target, const QString& shown,
                         const QString& operation) {
  QString reason;
  if (System().Replace(shown, temp.constData(), target.constData(), &reason)) {
    (void)System().Unlink(shown, temp.constData(), nullptr);
    return MakeError(operation, shown, reason);
  }
  if (SyncDir(SplitPath(target).first, shown, &reason)) {
    return MakeError(QStringLiteral("write"), shown, reason);
  }
  return std::nullopt;
}

}  // namespace

// ---- names -------------------------------------------------------------------

DirectoryListing::DirectoryListing(const QString& dirPath) {
  const QByteArray dir = NativeDir(dirPath);
  dir_ = QFile::decodeName(dir);
  int err = 0;
  std::vector<QByteArray> names;
  if (!ReadEntries(dir, names, &err)) {
    error_ = MakeError(QStringLiteral("read the directory"),
                       QString(dirPath).replace(QLatin1Char('\\'), QLatin1Char('/')),
                       SystemReason(err));
  }
  for (const QByteArray& n : names) Enter(n);
}

void DirectoryListing::Enter(const QByteArray& name) {
  exact_.insert(name);
  const QByteArray folded = FoldedName(name);
  if (!first_.contains(folded)) first_.insert(folded, name);
}

QString DirectoryListing::Find(const QString& name) const {
  const QByteArray n = Native(name);
  if (exact_.contains(n)) return name;
  return QFile::decodeName(first_.value(FoldedName(n)));
}

void DirectoryListing::Add(const QString& name) { Enter(Native(name)); }

std::vector<QStringList> CaseTwins(const QString& dirPath, const QStringList& names) {
  std::vector<QByteArray> entries;
  ReadEntries(NativeDir(dirPath), entries);
  std::vector<QStringList> twins;
  for (const QString& name : names) {
    const QByteArray wanted = Native(name);
    const QByteArray folded = FoldedName(wanted);
    QStringList found;
    for (const QByteArray& n : entries) {
      if (SameName(n, wanted, folded)) found << QFile::decodeName(n);
    }
    twins.push_back(found);
  }
  return twins;
}

QStringList CaseTwins(const QString& dirPath, const QString& name) {
  return CaseTwins(dirPath, QStringList{name}).front();
}

QString ResolvePath(const QString& path) { return QFile::decodeName(Resolve(path).path); }

bool Exists(const QString& path) {
  const ResolvedName r = Resolve(path);
  if (!r.found || r.path.endsWith('/')) return false;
  struct stat st;
  return ::stat(r.path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ExistsAsSpelled(const QString& path) {
  struct stat st;
  return !path.isEmpty() && ::lstat(Native(path).constData(), &st) == 0;
}

bool IsTemporaryName(const QString& name, int64_t* pid) {
  static const QRegularExpression pattern(QStringLiteral("^\\.velk-([0-9]{1,18})-[0-9a-f]{1,16}\\.tmp$"));
  const QRegularExpressionMatch m = pattern.match(name);
  if (!m.hasMatch()) return false;
  if (pid) *pid = m.captured(1).toLongLong();
  return true;
}

int RemoveStaleTemporaries(const QString& dirPath) {
  const QByteArray dir = NativeDir(dirPath);
  std::vector<QByteArray> names;
  ReadEntries(dir, names);
  int removed = 0;
  for (const QByteArray& n : names) {
    int64_t pid = 0;
    if (!IsTemporaryName(QFile::decodeName(n), &pid)) continue;
    if (pid == ::getpid()) continue;
    if (pid > 0 && pid <= INT32_MAX && ::kill(pid_t(pid), 0) == 0) continue;
    if (pid > 0 && pid <= INT32_MAX && errno != ESRCH) continue;  // alive, not ours to signal
    struct stat st;
    const QByteArray path = dir + n;
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (System().Unlink(QFile::decodeName(path), path.constData(), nullptr) == 0) ++removed;
  }
  return removed;
}

// ---- reading ---------------------------------------------------------------

InputFile::~InputFile() { Close(); }

FileStatus InputFile::Open(const QString& path) {
  Close();
  path_ = ResolvePath(path);
  const QByteArray native = Native(path_);
  int fd = -1;
  QString reason;
  // Non-blocking, so that a FIFO without a writer cannot stop the open.
  if (System().Open(path_, native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0,
                    &fd, &reason)) {
    return MakeError(QStringLiteral("open"), path_, reason);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return MakeError(QStringLiteral("open"), path_, SystemReason(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return MakeError(QStringLiteral("open"), path_,
                     S_ISDIR(st.st_mode) ? QStringLiteral("not a regular file (a directory)")
                                         : QStringLiteral("not a regular file"));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return MakeError(QStringLiteral("open"), path_, SystemReason(err));
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  fd_ = fd;
  size_ = int64_t(st.st_size);
  read_ = 0;
  mtimeSec_ = int64_t(st.st_mtim.tv_sec);
  mtimeNsec_ = int64_t(st.st_mtim.tv_nsec);
  return std::nullopt;
}

bool InputFile::ChangedSinceOpen() const {
  if (fd_ < 0) return false;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return false;
  return int64_t(st.st_size) != size_ || int64_t(st.st_mtim.tv_sec) != mtimeSec_ ||
         int64_t(st.st_mtim.tv_nsec) != mtimeNsec_ || read_ != size_;
}

FileStatus InputFile::Read(char* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return MakeError(QStringLiteral("read"), path_, SystemReason(EBADF));
  QString reason;
  if (System().Read(path_, fd_, buffer, size, &got, &reason)) {
    got = 0;
    return MakeError(QStringLiteral("read"), path_, reason);
  }
  read_ += int64_t(got);
  return std::nullopt;
}

FileStatus InputFile::ReadAll(FileText& out, size_t limit) {
  out.clear();
  // The length at the open, and one byte more to see the end at once.
  size_t room = size_t(std::max<int64_t>(size_, 0)) + 1;
  for (;;) {
    room = std::min(room, limit + 1);
    const size_t have = out.size();
    if (have == room) {
      if (room > limit) return std::nullopt;
      room = std::min(room * 2, limit + 1);  // the file grew since it was opened
    }
    out.resize(room);
    size_t got = 0;
    FileStatus error = Read(out.data() + have, room - have, got);
    out.resize(have + got);
    if (error) return error;
    if (got == 0) return std::nullopt;
  }
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

// ---- text files ------------------------------------------------------------

struct TextWriter::Impl {
  TempFile temp;
  bool replace = true;
  bool open = false;
  std::string buffer;
  FileStatus failure;

  const QString& shown() const { return temp.shown; }

  void Flush() {
    if (failure || buffer.empty()) return;
    QString reason;
    if (temp.Write(buffer.data(), buffer.size(), &reason)) {
      failure = MakeError(QStringLiteral("write"), shown(), reason);
    }
    buffer.clear();
  }

  void Drop() {
    if (open) temp.Remove();
    open = false;
    buffer.clear();
  }

  // Writes out and flushes; the temporary file stays, closed.
  FileStatus Finish() {
    if (!open) {
      return failure ? failure
                     : MakeError(QStringLiteral("write"), shown(),
                                 QStringLiteral("the file is not open"));
    }
    Flush();
    QString reason;
    if (!failure && temp.Finish(&reason)) {
      failure = MakeError(QStringLiteral("write"), shown(), reason);
    }
    if (failure) {
      Drop();
      return failure;
    }
    open = false;
    return std::nullopt;
  }
};

TextWriter::TextWriter() : impl_(std::make_unique<Impl>()) {}

TextWriter::~TextWriter() { impl_->Drop(); }

FileStatus TextWriter::Open(const QString& path, WriteMode mode) {
  return OpenResolved(Resolve(path), mode);
}

FileStatus TextWriter::OpenNew(const DirectoryListing& listing, const QString& name) {
  const QString found = listing.Find(name);
  ResolvedName r;
  r.path = Native(listing.path() + (found.isEmpty() ? name : found));
  r.found = !found.isEmpty();
  return OpenResolved(r, WriteMode::CreateNew);
}

FileStatus TextWriter::OpenResolved(const ResolvedName& r, WriteMode mode) {
  impl_->Drop();
  impl_->failure.reset();
  impl_->replace = mode == WriteMode::Replace;
  const QString shown = QFile::decodeName(r.path);
  impl_->temp.shown = shown;
  struct stat st;
  if (r.found && ::stat(r.path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    impl_->failure = MakeError(QStringLiteral("create"), shown, SystemReason(EISDIR));
    return impl_->failure;
  }
  if (!impl_->replace && (r.found || ::lstat(r.path.constData(), &st) == 0)) {
    impl_->failure = MakeError(QStringLiteral("create"), shown, SystemReason(EEXIST));
    return impl_->failure;
  }
  QString reason;
  // A new file has nothing to keep: the name was just seen free.
  const std::optional<mode_t> keep =
      impl_->replace ? TempFile::ModeToKeep(r.path) : std::nullopt;
  if (impl_->temp.Create(r.path, keep, &reason)) {
    impl_->failure = MakeError(QStringLiteral("create"), shown, reason);
    return impl_->failure;
  }
  impl_->open = true;
  return std::nullopt;
}

void TextWriter::WriteLine(std::string_view text) {
  if (!impl_->open || impl_->failure) return;
  impl_->buffer.append(text);
  impl_->buffer.append("\r\n", 2);
  if (impl_->buffer.size() >= (1u << 20)) impl_->Flush();
}

void TextWriter::Write(std::string_view bytes) {
  if (!impl_->open || impl_->failure) return;
  impl_->buffer.append(bytes);
  if (impl_->buffer.size() >= (1u << 20)) impl_->Flush();
}

void TextWriter::StartWriteback() {
  if (!impl_->open || impl_->failure) return;
  impl_->Flush();
  std::string().swap(impl_->buffer);
#ifdef SYNC_FILE_RANGE_WRITE
  (void)::sync_file_range(impl_->temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

FileStatus TextWriter::Commit() {
  if (auto error = impl_->Finish()) return error;
  TempFile& temp = impl_->temp;
  if (impl_->replace) {
    const QByteArray path = std::exchange(temp.path, QByteArray());
    return impl_->failure = InstallNative(path, temp.target, temp.shown, QStringLiteral("replace"));
  }
  return impl_->failure = PlaceNew(temp);
}

FileStatus TextWriter::Prepare(PreparedFile& prepared) {
  if (!impl_->replace) {
    impl_->Drop();
    return MakeError(QStringLiteral("write"), impl_->shown(),
                     QStringLiteral("a new file cannot be staged"));
  }
  if (auto error = impl_->Finish()) return error;
  prepared.temp = QFile::decodeName(std::exchange(impl_->temp.path, QByteArray()));
  prepared.target = impl_->shown();
  return std::nullopt;
}

// ---- many new files ------------------------------------------------------------

struct NewFileBatch::Impl {
  struct Pending {
    TempFile temp;
    uint64_t tag;
  };

  DirectoryListing& listing;
  FailureHandler onFailure;
  size_t maxOpen;
  std::vector<Pending> pending;
  int placed = 0;

  void Fail(const Pending& file, const QString& operation, const QString& reason) {
    if (onFailure) onFailure(file.tag, MakeError(operation, file.temp.shown, reason));
  }
};

NewFileBatch::NewFileBatch(DirectoryListing& listing, FailureHandler onFailure, size_t maxOpen)
    : impl_(std::make_unique<Impl>(Impl{listing, std::move(onFailure), std::max<size_t>(maxOpen, 1),
                                        {}, 0})) {
  impl_->pending.reserve(impl_->maxOpen);
}

NewFileBatch::~NewFileBatch() {
  for (Impl::Pending& file : impl_->pending) file.temp.Remove();
}

bool NewFileBatch::full() const { return impl_->pending.size() >= impl_->maxOpen; }

int NewFileBatch::placed() const { return impl_->placed; }

FileStatus NewFileBatch::Add(const QString& name, std::string_view content, uint64_t tag) {
  DirectoryListing& listing = impl_->listing;
  const QString found = listing.Find(name);
  const QByteArray target = Native(listing.path() + (found.isEmpty() ? name : found));
  const QString shown = QFile::decodeName(target);
  struct stat st;
  if (!found.isEmpty() || ::lstat(target.constData(), &st) == 0) {
    return MakeError(QStringLiteral("create"), shown, SystemReason(EEXIST));
  }
  Impl::Pending file{TempFile{}, tag};
  QString reason;
  if (file.temp.Create(target, std::nullopt, &reason)) {
    return MakeError(QStringLiteral("create"), shown, reason);
  }
  if (file.temp.Write(content.data(), content.size(), &reason)) {
    file.temp.Remove();
    return MakeError(QStringLiteral("write"), shown, reason);
  }
#ifdef SYNC_FILE_RANGE_WRITE
  // The disk starts on this file now; the flush of the batch then waits for
  // writes already under way instead of starting them one by one.
  (void)::sync_file_range(file.temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  listing.Add(name);
  impl_->pending.push_back(std::move(file));
  return std::nullopt;
}

void NewFileBatch::Place() {
  std::vector<Impl::Pending>& pending = impl_->pending;
  // Every file's content reaches the disk before any of them takes its name.
  std::vector<bool> flushed(pending.size(), false);
  for (size_t i = 0; i < pending.size(); ++i) {
    QString reason;
    if (pending[i].temp.Finish(&reason)) {
      impl_->Fail(pending[i], QStringLiteral("write"), reason);
      pending[i].temp.Remove();
    } else {
      flushed[i] = true;
    }
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!flushed[i]) continue;
    TempFile& temp = pending[i].temp;
    if (FileStatus error = PlaceNew(temp)) {
      impl_->Fail(pending[i], error->operation, error->reason);
    } else {
      ++impl_->placed;
    }
  }
  pending.clear();
}

FileStatus NewFileBatch::Finish() {
  Place();
  if (impl_->placed == 0) return std::nullopt;
  return SyncDirectory(impl_->listing.path());
}

FileStatus WriteEmptyFile(const QString& path) {
  TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  return writer.Commit();
}

// ---- staged replacement --------------------------------------------------------------

void Discard(const PreparedFile& prepared) {
  if (!prepared.temp.isEmpty()) {
    (void)System().Unlink(prepared.target, Native(prepared.temp).constData(), nullptr);
  }
}

FileStatus PrepareCopy(const QString& source, const QString& destination,
                       PreparedFile& prepared) {
  const QString from = ResolvePath(source);
  const QByteArray to = Resolve(destination).path;
  const QString shown = QFile::decodeName(to);
  const QString operation = QStringLiteral("copy %1 to").arg(from);
  InputFile in;
  if (auto error = in.Open(from)) return MakeError(operation, shown, error->reason);
  TempFile temp;
  QString reason;
  if (temp.Create(to, TempFile::ModeToKeep(to), &reason)) return MakeError(operation, shown, reason);
  if (System().Copy(from, in.fd_, shown, temp.fd, &reason)) {
    temp.Remove();
    return MakeError(operation, shown, reason);
  }
  if (temp.Finish(&reason)) {
    temp.Remove();
    return MakeError(operation, shown, reason);
  }
  prepared.temp = QFile::decodeName(temp.path);
  prepared.target = shown;
  return std::nullopt;
}

// ---- copy, delete, rename ----------------------------------------------------------

FileStatus CopyFile(const QString& source, const QString& destination) {
  PreparedFile prepared;
  if (auto error = PrepareCopy(source, destination, prepared)) return error;
  if (auto error = InstallNative(Native(prepared.temp), Native(prepared.target),
                                 prepared.target, QStringLiteral("replace"))) {
    error->operation = QStringLiteral("copy %1 to").arg(ResolvePath(source));
    return error;
  }
  return std::nullopt;
}

FileStatus DeleteFile(const QString& path) {
  const ResolvedName r = Resolve(path);
  const QString p = QFile::decodeName(r.path);
  struct stat st;
  if (!r.found || ::lstat(r.path.constData(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return MakeError(QStringLiteral("delete"), p, SystemReason(EISDIR));
  QString reason;
  if (const int err = System().Unlink(p, r.path.constData(), &reason); err && err != ENOENT) {
    return MakeError(QStringLiteral("delete"), p, reason);
  }
  return std::nullopt;
}

FileStatus RenameFile(const QString& from, const QString& to) {
  const QByteArray a = Resolve(from).path;
  const QByteArray b = Resolve(to).path;
  const QString shown = QFile::decodeName(b);
  const QString operation = QStringLiteral("rename %1 to").arg(QFile::decodeName(a));
  QString reason;
  if (System().Rename(shown, a.constData(), b.constData(), &reason)) {
    return MakeError(operation, shown, reason);
  }
  const QByteArray dirA = SplitPath(a).first;
  const QByteArray dirB = SplitPath(b).first;
  if (SyncDir(dirB, shown, &reason) || (dirA != dirB && SyncDir(dirA, shown, &reason))) {
    return MakeError(QStringLiteral("write"), shown, reason);
  }
  return std::nullopt;
}

FileStatus SyncDirectory(const QString& dir) {
  const QString shown = QString(dir).replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString reason;
  if (SyncDir(NativeDir(dir), shown, &reason)) {
    return MakeError(QStringLiteral("write"), shown, reason);
  }
  return std::nullopt;
}

}  // namespace velk::host
