/*
 * Finds, reads, writes, copies and deletes files whose names may be given with backslashes or in
 * the wrong letter case. The operations first pass the path through ResolvePath, which asks a
 * shared cache of directory listings when the exact name is missing; successful commits, copies
 * and deletions are reported back to that cache. Writers collect lines in memory and make the
 * result final only in Commit, so an unfinished write is undone. Failures come back as a
 * FileError, and faults queued by a test can take the place of real ones at the start of an
 * operation or a step in it.
 */
#include "host/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velk::host {

QString FileError::message() const {
  // All three values go in with one arg call, so a "%1" inside a path is not taken for a
  // placeholder.
  return QStringLiteral("Could not %1 %2: %3").arg(operation, path, reason);
}

namespace {

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

FileError MakeError(const QString& operation, const QString& path,
                    const QString& reason) {
  return FileError{operation, path, reason};
}

// ---- injected faults (tests only) -----------------------------------------

struct Fault {
  seam::FileOp op;
  // Compared without regard to case with the end of the resolved path; an empty suffix matches any
  // path.
  QString suffix;
  QString reason;
  // How many matching operations still pass before the fault strikes: with 2, the third one fails.
  int skip;
};

std::vector<Fault>& Faults() {
  static std::vector<Fault> faults;
  return faults;
}

// The reason of an injected fault that strikes this operation, if any.
std::optional<QString> StrikingFault(seam::FileOp op, const QString& path) {
  auto& faults = Faults();
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->op != op || !path.endsWith(it->suffix, Qt::CaseInsensitive)) continue;
    // A fault that is still counting down ends the search, so one operation uses up one fault at
    // most, the earliest that matches.
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    // Copied out first, because erase destroys the fault that holds it. A fault strikes once and
    // is then gone.
    QString reason = it->reason;
    faults.erase(it);
    return reason;
  }
  return std::nullopt;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Looks at the name itself without following a link, so a link whose target is missing still
// exists here.
bool LstatExists(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0;
}

}  // namespace

// ---- paths -----------------------------------------------------------------

namespace {

bool IsAscii(const QByteArray& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The form in which two names that differ only in letter case are equal.
QByteArray FoldedName(const QByteArray& name) {
  // Plain ASCII names take the short way. Others are decoded to Unicode first, since lowering
  // single bytes would miss letters outside ASCII.
  if (IsAscii(name)) return name.toLower();
  return QFile::decodeName(name).toCaseFolded().toUtf8();
}

// Directories read for a case-insensitive lookup, kept so that an import
// writing thousands of car files into one directory reads it once, not once
// a file. A listing is used only while the directory is the same one with
// the same change times; the changes this program makes itself are entered
// as they are made (NoteNewName, NoteRemovedName).
class ListingCache {
 public:
  // The entry of dir that matches name without regard to case, the first
  // in name order when several do; empty when none does.
  QByteArray Find(const QByteArray& dir, const QByteArray& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    Listing* listing = Fresh(dir);
    if (!listing) return {};
    return listing->names.value(FoldedName(name));
  }

  void NoteNewName(const QByteArray& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [dir, name] = Split(path);
    for (Listing& l : listings_) {
      if (l.dir != dir) continue;
      QByteArray& best = l.names[FoldedName(name)];
      // The smallest name in byte order wins, the same rule Fresh uses: of "car.txt" and "CAR.TXT"
      // the second is kept, whatever order they were added in.
      if (best.isEmpty() || name < best) best = name;
      // Putting a file into the directory moves its times. Without the new stamp the next lookup
      // would take the listing for outdated and read the whole directory again.
      Stamp(l);
    }
  }

  void NoteRemovedName(const QByteArray& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [dir, name] = Split(path);
    for (Listing& l : listings_) {
      if (l.dir == dir) l.valid = false;  // another name may now come first
    }
  }

 private:
  struct Listing {
    QByteArray dir;
    // Device and inode tell a directory that was replaced by another of the same path from the one
    // that was read.
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    bool valid = false;
    QHash<QByteArray, QByteArray> names;  // folded -> first real name
  };

  // The directory keeps its slash: "cars/a.txt" gives "cars/" and "a.txt". ResolvePath passes
  // directories to Find in this same form, and the listings are matched by comparing these bytes.
  // A bare name gives an empty directory, which stands for the current one.
  static std::pair<QByteArray, QByteArray> Split(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {QByteArray(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
  }

  static bool Stat(const QByteArray& dir, struct stat& st) {
    return ::stat(dir.isEmpty() ? "." : dir.constData(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  static bool Same(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec && l.ctime.tv_sec == st.st_ctim.tv_sec &&
           l.ctime.tv_nsec == st.st_ctim.tv_nsec;
  }

  static void Stamp(Listing& l) {
    struct stat st;
    if (!Stat(l.dir, st)) {
      l.valid = false;
      return;
    }
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.ctime = st.st_ctim;
  }

  // Returns a listing that matches the directory as it is now, reading it again if needed, or null
  // if it can't be read. The pointer goes into listings_, so it holds only while the caller has
  // the lock and adds no listing.
  Listing* Fresh(const QByteArray& dir) {
    struct stat st;
    if (!Stat(dir, st)) return nullptr;
    Listing* slot = nullptr;
    for (Listing& l : listings_) {
      if (l.dir == dir) slot = &l;
    }
    if (slot && slot->valid && Same(*slot, st)) return slot;
    if (!slot) {
      // The listing added first makes room for the ninth directory, however recently it was used.
      if (listings_.size() >= kMaxListings) listings_.erase(listings_.begin());
      listings_.push_back(Listing{});
      slot = &listings_.back();
      slot->dir = dir;
    }
    slot->names.clear();
    // Stays false until the read is done, so a failed opendir leaves no half-filled listing in
    // use.
    slot->valid = false;
    DIR* d = ::opendir(dir.isEmpty() ? "." : dir.constData());
    if (!d) return nullptr;
    while (const dirent* e = ::readdir(d)) {
      const QByteArray name(e->d_name);
      if (name == "." || name == "..") continue;
      QByteArray& best = slot->names[FoldedName(name)];
      if (best.isEmpty() || name < best) best = name;
    }
    ::closedir(d);
    // These values were taken before the names were read. If the directory's times move during the
    // read, the stamp no longer fits and the next lookup reads it again.
    slot->dev = st.st_dev;
    slot->ino = st.st_ino;
    slot->mtime = st.st_mtim;
    slot->ctime = st.st_ctim;
    slot->valid = true;
    return slot;
  }

  static constexpr size_t kMaxListings = 8;
  std::mutex mutex_;
  std::vector<Listing> listings_;
};

ListingCache& Listings() {
  static ListingCache cache;
  return cache;
}

}  // namespace

// Goes through the path one component at a time. The exact name is tried first and wins; only if
// it is missing is a name in another case looked up. With "Data" on disk, "DATA\new.txt" becomes
// "Data/new.txt" even if new.txt doesn't exist yet. Repeated slashes collapse into one.
QString ResolvePath(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (p.isEmpty()) return p;

  const QByteArray native = Native(p);
  const bool absolute = native.startsWith('/');
  QByteArray current = absolute ? QByteArray("/") : QByteArray();
  bool onDisk = true;  // every component so far names something that exists
  for (const QByteArray& part : native.split('/')) {
    if (part.isEmpty()) continue;
    QByteArray name = part;
    if (onDisk && part != "." && part != "..") {
      struct stat st;
      const QByteArray exact = current + part;
      if (::lstat(exact.constData(), &st) != 0) {
        const QByteArray found = Listings().Find(current, part);
        if (found.isEmpty()) {
          // Nothing below a missing directory can exist, so the remaining components are kept as
          // they were given.
          onDisk = false;
        } else {
          name = found;
        }
      }
    }
    current += name;
    current += '/';
  }
  // The loop leaves a slash after the last component. It is kept if the caller wrote one, and the
  // root "/" is never cut to nothing.
  if (!native.endsWith('/') && current.size() > 1) current.chop(1);
  return QFile::decodeName(current);
}

bool Exists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st;
  if (::stat(Native(ResolvePath(path)).constData(), &st) != 0) return false;
  // Only regular files count: a directory gives false. stat follows links, so a link to a regular
  // file gives true.
  return S_ISREG(st.st_mode);
}

// ---- reading ---------------------------------------------------------------

InputFile::~InputFile() { Close(); }

FileStatus InputFile::Open(const QString& path) {
  Close();
  // Set before anything can fail, so that errors from here and from Read name the resolved path.
  path_ = ResolvePath(path);
  if (auto fault = StrikingFault(seam::FileOp::Open, path_)) {
    return MakeError(QStringLiteral("open"), path_, *fault);
  }
  int fd;
  do {
    fd = ::open(Native(path_).constData(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MakeError(QStringLiteral("open"), path_, SystemReason(errno));
  struct stat st;
  // Opening a directory for reading succeeds on Linux, so it has to be turned away here rather
  // than at the first read.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return MakeError(QStringLiteral("open"), path_, SystemReason(EISDIR));
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  fd_ = fd;
  return std::nullopt;
}

// Success with got at 0 means the end of the file when size isn't 0. A read may give fewer bytes
// than asked for, so callers go on until they get 0.
FileStatus InputFile::Read(char* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return MakeError(QStringLiteral("read"), path_, SystemReason(EBADF));
  if (auto fault = StrikingFault(seam::FileOp::Read, path_)) {
    return MakeError(QStringLiteral("read"), path_, *fault);
  }
  ssize_t n;
  do {
    n = ::read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MakeError(QStringLiteral("read"), path_, SystemReason(errno));
  got = size_t(n);
  return std::nullopt;
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the file as closed: a second Close does nothing, and Read then reports EBADF.
  fd_ = -1;
}

// ---- writing ---------------------------------------------------------------

struct TextWriter::Impl {
  // A replacement goes through a temporary file renamed over the target; a
  // new file is created exclusively and written in place.
  std::unique_ptr<QFileDevice> file;
  bool replace = true;
  QString path;
  std::string buffer;
  // The first failure sticks: later lines and flushes are ignored, and Commit returns it.
  FileStatus failure;
  // True from a successful Open until Discard or Finish; while it is true there is unfinished work
  // to undo.
  bool open = false;

  // Hands the buffered bytes to the file.
  void Flush() {
    if (failure || buffer.empty()) return;
    if (auto fault = StrikingFault(seam::FileOp::Write, path)) {
      // Part of the content reaches the file before the failure.
      file->write(buffer.data(), qint64(buffer.size() / 2));
      failure = MakeError(QStringLiteral("write"), path, *fault);
      return;
    }
    if (file->write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size())) {
      failure = MakeError(QStringLiteral("write"), path, file->errorString());
    }
    buffer.clear();
  }

  // Leaves no trace of an unfinished write: the target keeps its old
  // content, or a new file is removed again.
  void Discard() {
    if (!open) return;
    open = false;
    if (replace) {
      auto* save = static_cast<QSaveFile*>(file.get());
      save->cancelWriting();
      save->commit();  // discards the temporary file
    } else {
      // Open created this file with NewOnly, so the removal can't hit one that was there before.
      file->close();
      QFile::remove(path);
    }
  }

  bool Finish() {
    // Cleared first, so that the destructor's Discard leaves the finished file alone.
    open = false;
    if (replace) return static_cast<QSaveFile*>(file.get())->commit();
    // Flushing shows a late write error, such as a full disk, while the new file can still be
    // removed.
    const bool flushed = file->flush();
    file->close();
    if (!flushed || file->error() != QFileDevice::NoError) {
      QFile::remove(path);
      return false;
    }
    return true;
  }
};

TextWriter::TextWriter() : impl_(new Impl) {}

TextWriter::~TextWriter() {
  impl_->Discard();
  delete impl_;
}

FileStatus TextWriter::Open(const QString& path, WriteMode mode) {
  // Has to come before path and replace change, because Discard uses both to undo the previous
  // write.
  impl_->Discard();
  impl_->path = ResolvePath(path);
  impl_->replace = mode == WriteMode::Replace;
  impl_->buffer.clear();
  impl_->failure.reset();
  if (auto fault = StrikingFault(seam::FileOp::Open, impl_->path)) {
    impl_->failure = MakeError(QStringLiteral("create"), impl_->path, *fault);
    return impl_->failure;
  }
  QFileInfo info(impl_->path);
  if (info.isDir()) {
    impl_->failure = MakeError(QStringLiteral("create"), impl_->path, SystemReason(EISDIR));
    return impl_->failure;
  }
  bool opened;
  if (impl_->replace) {
    impl_->file = std::make_unique<QSaveFile>(impl_->path);
    opened = impl_->file->open(QIODevice::WriteOnly);
  } else {
    impl_->file = std::make_unique<QFile>(impl_->path);
    opened = impl_->file->open(QIODevice::WriteOnly | QIODevice::NewOnly);
  }
  if (!opened) {
    const QString reason = info.exists() && !impl_->replace ? SystemReason(EEXIST)
                                                            : impl_->file->errorString();
    impl_->failure = MakeError(QStringLiteral("create"), impl_->path, reason);
    return impl_->failure;
  }
  impl_->open = true;
  return std::nullopt;
}

void TextWriter::WriteLine(std::string_view text) {
  if (!impl_->open || impl_->failure) return;
  impl_->buffer.append(text);
  impl_->buffer.append("\r\n", 2);
  // Lines gather up to 1 MiB before they go to the file, so a write error may show only at a later
  // line or in Commit.
  if (impl_->buffer.size() >= (1u << 20)) impl_->Flush();
}

// Ends the write either way: on success the content is in place, on failure it is discarded. A
// second call after a success reports that the file is not open.
FileStatus TextWriter::Commit() {
  if (!impl_->open) {
    return impl_->failure ? impl_->failure
                          : MakeError(QStringLiteral("write"), impl_->path,
                                      QStringLiteral("the file is not open"));
  }
  impl_->Flush();
  if (!impl_->failure) {
    if (auto fault = StrikingFault(seam::FileOp::Commit, impl_->path)) {
      impl_->failure = MakeError(QStringLiteral("replace"), impl_->path, *fault);
    }
  }
  if (impl_->failure) {
    impl_->Discard();
    return impl_->failure;
  }
  if (!impl_->Finish()) {
    impl_->failure = MakeError(impl_->replace ? QStringLiteral("replace") : QStringLiteral("write"),
                               impl_->path, impl_->file->errorString());
    return impl_->failure;
  }
  // Only a finished file is entered, so lookups in any letter case find it without reading the
  // directory again.
  Listings().NoteNewName(Native(impl_->path));
  return std::nullopt;
}

FileStatus WriteEmptyFile(const QString& path) {
  TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  // With no line written the buffer is empty and Flush does nothing, which leaves a file of zero
  // bytes.
  return writer.Commit();
}

// ---- copy and delete -------------------------------------------------------

FileStatus CopyFile(const QString& source, const QString& destination) {
  const QString from = ResolvePath(source);
  const QString to = ResolvePath(destination);
  // Either end can be struck, so a test may name the source or the destination.
  for (const QString& p : {from, to}) {
    if (auto fault = StrikingFault(seam::FileOp::Copy, p)) {
      return MakeError(QStringLiteral("copy %1 to").arg(from), to, *fault);
    }
  }
  InputFile in;
  if (auto error = in.Open(from)) {
    // The reader's error speaks of opening or reading one file; reworded, the message reads "Could
    // not copy A to B: reason".
    error->operation = QStringLiteral("copy %1 to").arg(from);
    error->path = to;
    return error;
  }
  // The copy goes to a temporary file until commit, so a failure halfway leaves an existing
  // destination as it was.
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly)) {
    return MakeError(QStringLiteral("copy %1 to").arg(from), to, out.errorString());
  }
  std::vector<char> buffer(1 << 20);
  for (;;) {
    size_t got = 0;
    if (auto error = in.Read(buffer.data(), buffer.size(), got)) {
      out.cancelWriting();
      out.commit();
      error->operation = QStringLiteral("copy %1 to").arg(from);
      error->path = to;
      return error;
    }
    if (got == 0) break;
    if (out.write(buffer.data(), qint64(got)) != qint64(got)) {
      const QString reason = out.errorString();
      out.cancelWriting();
      out.commit();
      return MakeError(QStringLiteral("copy %1 to").arg(from), to, reason);
    }
  }
  if (!out.commit()) {
    return MakeError(QStringLiteral("copy %1 to").arg(from), to, out.errorString());
  }
  Listings().NoteNewName(Native(to));
  return std::nullopt;
}

FileStatus DeleteFile(const QString& path) {
  const QString p = ResolvePath(path);
  if (auto fault = StrikingFault(seam::FileOp::Delete, p)) {
    return MakeError(QStringLiteral("delete"), p, *fault);
  }
  // A file that is already gone counts as deleted. A link with a missing target is still there and
  // goes on to unlink.
  if (!LstatExists(p)) return std::nullopt;
  // isDir follows links, so a link to a directory is refused as well.
  if (QFileInfo(p).isDir()) {
    return MakeError(QStringLiteral("delete"), p, SystemReason(EISDIR));
  }
  if (::unlink(Native(p).constData()) != 0) {
    return MakeError(QStringLiteral("delete"), p, SystemReason(errno));
  }
  Listings().NoteRemovedName(Native(p));
  return std::nullopt;
}

// ---- test seam ---------------------------------------------------------------

namespace seam {

void InjectFault(FileOp op, const QString& pathSuffix, const QString& reason, int skip) {
  QString suffix = pathSuffix;
  // Resolved paths have forward slashes, so a suffix written with backslashes would never match.
  suffix.replace(QLatin1Char('\\'), QLatin1Char('/'));
  Faults().push_back(Fault{op, suffix, reason, skip});
}

void ClearFaults() { Faults().clear(); }

// Struck faults leave the list, so 0 tells a test that all it queued have happened.
int PendingFaults() { return int(Faults().size()); }

}  // namespace seam

}  // namespace velk::host
