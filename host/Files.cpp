#include "host/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk::host {

QString FileError::message() const {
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
  testing::FileOp op;
  QString suffix;
  QString reason;
  int skip;
};

std::vector<Fault>& Faults() {
  static std::vector<Fault> faults;
  return faults;
}

// The reason of an injected fault that strikes this operation, if any.
std::optional<QString> StrikingFault(testing::FileOp op, const QString& path) {
  auto& faults = Faults();
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->op != op || !path.endsWith(it->suffix, Qt::CaseInsensitive)) continue;
    if (it->skip > 0) {
      --it->skip;
      return std::nullopt;
    }
    QString reason = it->reason;
    faults.erase(it);
    return reason;
  }
  return std::nullopt;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

bool LstatExists(const QString& path) {
  struct stat st;
  return ::lstat(Native(path).constData(), &st) == 0;
}

}  // namespace

// ---- paths -----------------------------------------------------------------

namespace {

bool IsAscii(const char* s) {
  for (; *s; ++s) {
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  }
  return true;
}

// The entry of dir that matches name without regard to case, the first in
// name order when several do; empty when none does.
QByteArray FindCaseInsensitive(const QByteArray& dir, const QByteArray& name) {
  DIR* d = ::opendir(dir.isEmpty() ? "." : dir.constData());
  if (!d) return {};
  const bool asciiName = IsAscii(name.constData());
  const QString wide = QFile::decodeName(name);
  QByteArray best;
  while (const dirent* e = ::readdir(d)) {
    const char* entry = e->d_name;
    bool match;
    if (asciiName && IsAscii(entry)) {
      match = ::strcasecmp(entry, name.constData()) == 0;
    } else {
      match = QFile::decodeName(entry).compare(wide, Qt::CaseInsensitive) == 0;
    }
    if (match && (best.isEmpty() || std::strcmp(entry, best.constData()) < 0)) best = entry;
  }
  ::closedir(d);
  return best;
}

}  // namespace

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
        const QByteArray found = FindCaseInsensitive(current, part);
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
  return QFile::decodeName(current);
}

bool Exists(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st;
  if (::stat(Native(ResolvePath(path)).constData(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

// ---- reading ---------------------------------------------------------------

InputFile::~InputFile() { Close(); }

FileStatus InputFile::Open(const QString& path) {
  Close();
  path_ = ResolvePath(path);
  if (auto fault = StrikingFault(testing::FileOp::Open, path_)) {
    return MakeError(QStringLiteral("open"), path_, *fault);
  }
  int fd;
  do {
    fd = ::open(Native(path_).constData(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MakeError(QStringLiteral("open"), path_, SystemReason(errno));
  struct stat st;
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

FileStatus InputFile::Read(char* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return MakeError(QStringLiteral("read"), path_, SystemReason(EBADF));
  if (auto fault = StrikingFault(testing::FileOp::Read, path_)) {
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
  fd_ = -1;
}

// ---- writing ---------------------------------------------------------------

struct TextWriter::Impl {
  QSaveFile file;
  QString path;
  std::string buffer;
  FileStatus failure;
  bool open = false;

  // Hands the buffered bytes to the temporary file.
  void Flush() {
    if (failure || buffer.empty()) return;
    if (auto fault = StrikingFault(testing::FileOp::Write, path)) {
      // Part of the content reaches the temporary file before the failure.
      file.write(buffer.data(), qint64(buffer.size() / 2));
      failure = MakeError(QStringLiteral("write"), path, *fault);
      return;
    }
    if (file.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size())) {
      failure = MakeError(QStringLiteral("write"), path, file.errorString());
    }
    buffer.clear();
  }
};

TextWriter::TextWriter() : impl_(new Impl) {}

TextWriter::~TextWriter() {
  if (impl_->open) impl_->file.cancelWriting();
  delete impl_;
}

FileStatus TextWriter::Open(const QString& path) {
  impl_->path = ResolvePath(path);
  impl_->buffer.clear();
  impl_->failure.reset();
  if (auto fault = StrikingFault(testing::FileOp::Open, impl_->path)) {
    impl_->failure = MakeError(QStringLiteral("create"), impl_->path, *fault);
    return impl_->failure;
  }
  QFileInfo info(impl_->path);
  if (info.isDir()) {
    impl_->failure = MakeError(QStringLiteral("create"), impl_->path, SystemReason(EISDIR));
    return impl_->failure;
  }
  impl_->file.setFileName(impl_->path);
  if (!impl_->file.open(QIODevice::WriteOnly)) {
    impl_->failure =
        MakeError(QStringLiteral("create"), impl_->path, impl_->file.errorString());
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

FileStatus TextWriter::Commit() {
  if (!impl_->open) {
    return impl_->failure ? impl_->failure
                          : MakeError(QStringLiteral("write"), impl_->path,
                                      QStringLiteral("the file is not open"));
  }
  impl_->Flush();
  if (!impl_->failure) {
    if (auto fault = StrikingFault(testing::FileOp::Commit, impl_->path)) {
      impl_->failure = MakeError(QStringLiteral("replace"), impl_->path, *fault);
    }
  }
  if (impl_->failure) {
    impl_->file.cancelWriting();
    impl_->file.commit();  // discards the temporary file
    impl_->open = false;
    return impl_->failure;
  }
  impl_->open = false;
  if (!impl_->file.commit()) {
    impl_->failure =
        MakeError(QStringLiteral("replace"), impl_->path, impl_->file.errorString());
    return impl_->failure;
  }
  return std::nullopt;
}

FileStatus WriteEmptyFile(const QString& path) {
  TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  return writer.Commit();
}

// ---- copy and delete -------------------------------------------------------

FileStatus CopyFile(const QString& source, const QString& destination) {
  const QString from = ResolvePath(source);
  const QString to = ResolvePath(destination);
  for (const QString& p : {from, to}) {
    if (auto fault = StrikingFault(testing::FileOp::Copy, p)) {
      return MakeError(QStringLiteral("copy %1 to").arg(from), to, *fault);
    }
  }
  InputFile in;
  if (auto error = in.Open(from)) {
    error->operation = QStringLiteral("copy %1 to").arg(from);
    error->path = to;
    return error;
  }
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
  return std::nullopt;
}

FileStatus DeleteFile(const QString& path) {
  const QString p = ResolvePath(path);
  if (auto fault = StrikingFault(testing::FileOp::Delete, p)) {
    return MakeError(QStringLiteral("delete"), p, *fault);
  }
  if (!LstatExists(p)) return std::nullopt;
  if (QFileInfo(p).isDir()) {
    return MakeError(QStringLiteral("delete"), p, SystemReason(EISDIR));
  }
  if (::unlink(Native(p).constData()) != 0) {
    return MakeError(QStringLiteral("delete"), p, SystemReason(errno));
  }
  return std::nullopt;
}

// ---- test seam ---------------------------------------------------------------

namespace testing {

void InjectFault(FileOp op, const QString& pathSuffix, const QString& reason, int skip) {
  QString suffix = pathSuffix;
  suffix.replace(QLatin1Char('\\'), QLatin1Char('/'));
  Faults().push_back(Fault{op, suffix, reason, skip});
}

void ClearFaults() { Faults().clear(); }

int PendingFaults() { return int(Faults().size()); }

}  // namespace testing

}  // namespace velk::host
