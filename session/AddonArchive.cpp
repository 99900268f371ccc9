/*
 * Gives out an archive's entries one by one through libarchive, which gets the file's bytes from a
 * descriptor by callbacks for reading, seeking and skipping. Open checks the file, registers the
 * callbacks and reads the first header ahead; Next hands out that header first and then asks
 * libarchive for more; ReadData streams the bytes of the entry Next gave last. They share one
 * Impl, and an error kept there stops both Next and ReadData until the reader is opened again.
 */
#include "session/AddonArchive.h"

#include "files/Text.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk {
namespace {

// The formats of add-ons, and no other: not cpio, ISO images or mtree (an
// mtree file names files of the machine it is read on). The filters are
// those libarchive holds itself; none runs another program on Debian.
void SupportAddonFormats(archive* a) {
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_gnutar(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_compress(a);
}

ArchiveEntryType TypeOf(archive_entry* e) {
  // A hard link is told by its link target, not by the file type. It is asked for first, since an
  // entry that also carries a regular file's type would otherwise pass for a File.
  if (archive_entry_hardlink(e) != nullptr) return ArchiveEntryType::HardLink;
  switch (archive_entry_filetype(e)) {
    case AE_IFREG: return ArchiveEntryType::File;
    case AE_IFDIR: return ArchiveEntryType::Directory;
    case AE_IFLNK: return ArchiveEntryType::SymbolicLink;
    case AE_IFCHR:
    case AE_IFBLK: return ArchiveEntryType::Device;
    case AE_IFIFO: return ArchiveEntryType::Fifo;
    case AE_IFSOCK: return ArchiveEntryType::Socket;
    default: break;
  }
  // A symbolic link some formats give without a file type.
  if (archive_entry_symlink(e) != nullptr) return ArchiveEntryType::SymbolicLink;
  return ArchiveEntryType::Other;
}

// The entry's name: UTF-8 when its bytes are UTF-8, else the game's code
// page.
QString NameOf(archive_entry* e) {
  const char* raw = archive_entry_pathname(e);
  if (raw == nullptr) raw = archive_entry_pathname_utf8(e);
  if (raw == nullptr) return QString();
  const QByteArray bytes(raw);
  // Stateless makes a sequence cut off at the end of the name an error instead of bytes kept for a
  // later call. A name ending in the lone byte E9 is thus read in the code page, as é.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  if (!utf8.hasError()) return decoded;
  return host::FromGameText(std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace

struct ArchiveReader::Impl {
  archive* a = nullptr;
  int fd = -1;
  QString path;
  int64_t read = 0;
  std::vector<char> block;
  host::FileStatus error;
  archive_entry* pending = nullptr;  // the first header, read by Open
  bool atEnd = false;

  ~Impl() { Close(); }

  // May be called again at no cost, as each handle is reset once released. The pending header
  // belongs to libarchive and dies with the archive, so it is dropped here too; path, count and
  // error stay to be asked for.
  void Close() {
    if (a) archive_read_free(a);
    a = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
    pending = nullptr;
  }

  // The words are copied into a QString at once, because libarchive's string lives only as long as
  // the archive does.
  host::FileError Fail(const QString& operation) {
    const char* words = a ? archive_error_string(a) : nullptr;
    error = host::FileError{operation, path,
                            words ? QString::fromLocal8Bit(words)
                                  : QStringLiteral("the archive cannot be read")};
    return *error;
  }

  // libarchive takes 0 as the end of the file and -1 as a failure. The same block is filled again
  // on each call, so its bytes hold only until the next one.
  static la_ssize_t Read(archive*, void* data, const void** buffer) {
    Impl& self = *static_cast<Impl*>(data);
    for (;;) {
      const ssize_t got = ::read(self.fd, self.block.data(), self.block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      self.read += got;
      *buffer = self.block.data();
      return got;
    }
  }

  static la_int64_t Seek(archive*, void* data, la_int64_t offset, int whence) {
    Impl& self = *static_cast<Impl*>(data);
    const off_t at = ::lseek(self.fd, off_t(offset), whence);
    return at < 0 ? ARCHIVE_FATAL : la_int64_t(at);
  }

  // Returning 0 says that nothing was skipped, and libarchive then reads the bytes instead. The
  // step is cut to what is left, since lseek would move past the end: with 100 bytes left, a
  // request for 4096 moves 100. Bytes skipped are not counted as read.
  static la_int64_t Skip(archive*, void* data, la_int64_t request) {
    Impl& self = *static_cast<Impl*>(data);
    const off_t here = ::lseek(self.fd, 0, SEEK_CUR);
    struct stat st;
    if (here < 0 || ::fstat(self.fd, &st) != 0) return 0;
    const la_int64_t step = std::min<la_int64_t>(request, la_int64_t(st.st_size) - here);
    if (step <= 0 || ::lseek(self.fd, off_t(step), SEEK_CUR) < 0) return 0;
    return step;
  }
};

ArchiveReader::ArchiveReader() : impl_(std::make_unique<Impl>()) {}

ArchiveReader::~ArchiveReader() = default;

host::FileStatus ArchiveReader::Open(const QString& path) {
  Impl& d = *impl_;
  d.Close();
  d.path = path;
  d.read = 0;
  d.atEnd = false;
  d.error.reset();
  d.block.resize(kReadBlock);
  const QByteArray native = QFile::encodeName(path);
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here before the file's type
  // can be checked. The flag is taken off again once the file is known to be regular.
  d.fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (d.fd < 0 || ::fstat(d.fd, &st) != 0) {
    d.error = host::FileError{QStringLiteral("open"), path, host::SystemReason(errno)};
    return d.error;
  }
  if (!S_ISREG(st.st_mode)) {
    d.error = host::FileError{QStringLiteral("open"), path, QStringLiteral("not a regular file")};
    return d.error;
  }
  ::fcntl(d.fd, F_SETFL, ::fcntl(d.fd, F_GETFL) & ~O_NONBLOCK);
  d.a = archive_read_new();
  SupportAddonFormats(d.a);
  // libarchive keeps this address for its callbacks; the Impl lives on the heap and does not move
  // while the archive is open.
  archive_read_set_callback_data(d.a, &d);
  archive_read_set_read_callback(d.a, &Impl::Read);
  archive_read_set_seek_callback(d.a, &Impl::Seek);
  archive_read_set_skip_callback(d.a, &Impl::Skip);
  if (archive_read_open1(d.a) != ARCHIVE_OK) return d.Fail(QStringLiteral("open the archive"));
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(d.a, &e);
  if (r == ARCHIVE_EOF) {
    // An archive without entries opens without error, and the first Next returns false.
    d.atEnd = true;
  } else if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
    d.pending = e;
  } else {
    return d.Fail(QStringLiteral("open the archive"));
  }
  return std::nullopt;
}

bool ArchiveReader::Next(ArchiveEntry& entry) {
  Impl& d = *impl_;
  if (!d.a || d.atEnd || d.error) return false;
  // The header read by Open is given out once; later calls find null here and read the next one.
  archive_entry* e = std::exchange(d.pending, nullptr);
  if (e == nullptr) {
    const int r = archive_read_next_header(d.a, &e);
    if (r == ARCHIVE_EOF) {
      d.atEnd = true;
      return false;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      d.Fail(QStringLiteral("read the archive"));
      return false;
    }
  }
  entry.path = NameOf(e);
  entry.type = TypeOf(e);
  entry.size = archive_entry_size_is_set(e) ? int64_t(archive_entry_size(e)) : -1;
  return true;
}

host::FileStatus ArchiveReader::ReadData(const Sink& sink) {
  Impl& d = *impl_;
  if (d.error) return d.error;
  if (!d.a) return host::FileError{QStringLiteral("read"), d.path, host::SystemReason(EBADF)};
  static const std::vector<char> zeros(kReadBlock, 0);
  int64_t at = 0;
  for (;;) {
    const void* buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(d.a, &buffer, &size, &offset);
    if (r == ARCHIVE_EOF) return std::nullopt;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return d.Fail(QStringLiteral("read the archive"));
    // A hole of a sparse entry.
    while (at < offset) {
      // at counts the bytes handed out and offset is where the block belongs. With at 0 and offset
      // 100000, the sink gets 65536 zeros, then 34464, then the block.
      const size_t n = size_t(std::min<int64_t>(offset - at, int64_t(zeros.size())));
      // A stop asked for by the sink is no failure, so the caller must remember for itself why it
      // stopped.
      if (!sink(std::string_view(zeros.data(), n))) return std::nullopt;
      at += int64_t(n);
    }
    if (size > 0 && !sink(std::string_view(static_cast<const char*>(buffer), size))) {
      return std::nullopt;
    }
    at += int64_t(size);
  }
}

int64_t ArchiveReader::bytesRead() const { return impl_->read; }

QString ArchiveReader::formatName() const {
  const char* name = impl_->a ? archive_format_name(impl_->a) : nullptr;
  return name ? QString::fromLatin1(name) : QString();
}

const QString& ArchiveReader::path() const { return impl_->path; }

const host::FileStatus& ArchiveReader::error() const { return impl_->error; }

bool IsAddonArchive(const QString& path) {
  ArchiveReader reader;
  // Open returns a value only on failure, hence the negation.
  return !reader.Open(path);
}

}  // namespace velk
