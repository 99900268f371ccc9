/*
 * Reads and writes pack files: a header of two little-endian 32-bit numbers (total size, count of
 * files), a table with one fixed-size entry per file, then the files' bytes, each padded to a
 * multiple of 4. The table holds sizes but no offsets, so a file's place is found by adding up the
 * padded sizes before it. Reading goes through CountOf and then EntriesOf, whether the pack lies
 * in memory or is read through a PackFile. The entries they give are used later to fetch single
 * files, with the pack opened anew. The writer applies the same name rules and count limit as the
 * reader.
 */
#include "game/Pack.h"

#include "files/FileSystem.h"
#include "files/Text.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

// Goes through unsigned char because a plain char may be signed: a byte such as 0x80 would
// otherwise be sign-extended over the higher bytes. The bytes 10 02 00 00 give 0x210, which is
// 528. p needs no alignment.
uint32_t U32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0. The 64-bit type keeps a size near
// 4 GiB from wrapping to 0.
uint64_t Padded(uint64_t size) { return (size + 3) & ~uint64_t(3); }

QString Shown(std::string_view name) { return host::EscapeControls(host::FromGameText(name)); }

// "the table's file 3, "CAR.DAT"" (without the name when it has none).
QString EntryLabel(size_t index, std::string_view name) {
  QString label = QStringLiteral("the table's file %1").arg(index + 1);
  if (!name.empty()) label += QStringLiteral(", \"%1\"").arg(Shown(name));
  return label;
}

// A null reason means the caller does not want the text. The callers here ignore the result and
// return their own empty value.
bool Refuse(QString* reason, const QString& why) {
  if (reason) *reason = why;
  return false;
}

// The count of files from the header, when the table it announces fits in
// a pack of packSize bytes.
std::optional<int32_t> CountOf(std::string_view header, uint64_t packSize, QString* reason) {
  if (header.size() < kPackHeaderBytes) {
    Refuse(reason, QStringLiteral("it is shorter than a pack's header of %1 bytes").arg(kPackHeaderBytes));
    return std::nullopt;
  }
  // Taken as signed, so a stored count of 0xFFFFFFFF is -1 and is refused below.
  const auto count = int32_t(U32(header.data() + 4));
  if (count < 0) {
    Refuse(reason, QStringLiteral("its count of files is negative (%1)").arg(count));
    return std::nullopt;
  }
  if (count > kMaxPackEntries) {
    Refuse(reason, QStringLiteral("its table lists %1 files, more than the %2 VELK reads")
                       .arg(count)
                       .arg(kMaxPackEntries));
    return std::nullopt;
  }
  // The count is known to be non-negative here, so widening it cannot turn it into a huge number.
  // Three entries of 56 bytes after the 8-byte header need a pack of at least 176 bytes.
  if (kPackHeaderBytes + uint64_t(count) * kPackEntryBytes > packSize) {
    Refuse(reason, QStringLiteral("its table of %1 files runs past the end of the pack").arg(count));
    return std::nullopt;
  }
  return count;
}

// The entries of a table of count files (table holds their 56 bytes each)
// in a pack of packSize bytes.
std::optional<PackTable> EntriesOf(std::string_view table, int32_t count, uint64_t packSize,
                                   uint32_t totalSize, QString* reason) {
  PackTable out;
  out.totalSize = totalSize;
  out.packSize = packSize;
  out.entries.reserve(size_t(count));
  // The first file begins right behind the table. With two files that is 8 + 2 * 56 = 120; if the
  // first has 5 bytes, the second begins at 128.
  uint64_t offset = kPackHeaderBytes + uint64_t(count) * kPackEntryBytes;
  for (size_t i = 0; i < size_t(count); ++i) {
    const char* p = table.data() + i * kPackEntryBytes;
    const char* raw = p + 4;
    // The search stays within the name field, so a name without a NUL cannot run on into the next
    // entry.
    const void* nul = std::memchr(raw, 0, kPackNameBytes);
    if (!nul) {
      Refuse(reason, EntryLabel(i, {}) + QStringLiteral(": its name fills all %1 bytes without "
                                                        "an ending NUL").arg(kPackNameBytes));
      return std::nullopt;
    }
    const std::string_view name(raw, size_t(static_cast<const char*>(nul) - raw));
    for (size_t k = name.size(); k < kPackNameBytes; ++k) {
      if (raw[k] != 0) {
        Refuse(reason, EntryLabel(i, name) + QStringLiteral(": its name is followed by bytes "
                                                            "other than NUL"));
        return std::nullopt;
      }
    }
    // The name was cut at its first NUL inside the field, so the tests for length and for a NUL
    // cannot fail here; the others can.
    if (const auto problem = PackNameProblem(name)) {
      Refuse(reason, EntryLabel(i, name) + QStringLiteral(": ") + *problem);
      return std::nullopt;
    }
    const uint32_t size = U32(p);
    // Tests the size without its padding, so the last file may lack its padding bytes. The sum is
    // made in 64 bits and cannot wrap.
    if (offset + size > packSize) {
      Refuse(reason, EntryLabel(i, name) + QStringLiteral(" (%1 bytes at %2) runs past the end "
                                                          "of the pack").arg(size).arg(offset));
      return std::nullopt;
    }
    out.entries.push_back(PackEntry{std::string(name), offset, size});
    offset += Padded(size);
  }
  return out;
}

// A pack file open for reading at chosen places; closed with the object.
class PackFile {
 public:
  ~PackFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens path, its names looked up as host::ResolvePath does when resolve,
  // else taken as spelled.
  host::FileStatus Open(const QString& path, bool resolve) {
    path_ = resolve ? host::ResolvePath(path) : path;
    const QByteArray native = QFile::encodeName(path_);
    QString reason;
    // Non-blocking, so that a FIFO without a writer cannot stop the open; a
    // regular file reads the same either way.
    if (host::CurrentFileSystem().Open(path_, native.constData(),
                                       O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, &fd_,
                                       &reason)) {
      fd_ = -1;
      return host::FileError{QStringLiteral("open"), path_, reason};
    }
    struct stat st;
    // Asks about the open descriptor and not the path, so the type and size belong to the very
    // file that will be read.
    if (::fstat(fd_, &st) != 0) return Fail(QStringLiteral("open"), host::SystemReason(errno));
    if (!S_ISREG(st.st_mode)) {
      return Fail(QStringLiteral("open"), S_ISDIR(st.st_mode)
                                              ? QStringLiteral("not a regular file (a directory)")
                                              : QStringLiteral("not a regular file"));
    }
    // The length at the time of opening. Later checks measure against it, and a file that shrinks
    // afterwards shows up as a short read.
    size_ = uint64_t(st.st_size);
    return std::nullopt;
  }

  // Reads n bytes from offset into out; fewer when the file ends first.
  host::FileStatus ReadAt(uint64_t offset, size_t n, std::string& out) {
    // Allocates all n bytes up front, so callers first bound n by size(); a false size in a table
    // then cannot ask for more memory than the file is long.
    out.resize(n);
    // No seek is needed when the descriptor already stands at offset, as when the rest of a table
    // is read right after its beginning.
    if (offset != pos_ && ::lseek(fd_, off_t(offset), SEEK_SET) < 0)
      return Fail(QStringLiteral("read"), host::SystemReason(errno));
    pos_ = offset;
    size_t done = 0;
    // One read may give fewer bytes than asked for, so it goes on until n are there or a read of 0
    // bytes marks the end of the file.
    while (done < n) {
      size_t got = 0;
      QString reason;
      if (host::CurrentFileSystem().Read(path_, fd_, out.data() + done, n - done, &got, &reason)) {
        out.resize(done);
        // Where the descriptor stands after a failed read is not known; this value makes the next
        // ReadAt seek.
        pos_ = UINT64_MAX;
        return host::FileError{QStringLiteral("read"), path_, reason};
      }
      if (got == 0) break;
      done += got;
    }
    pos_ += done;
    out.resize(done);
    return std::nullopt;
  }

  uint64_t size() const { return size_; }
  const QString& path() const { return path_; }

 private:
  // Closes the file at once, so nothing can be read from the object afterwards. The reason is made
  // from errno before the call, and so before close can change errno.
  host::FileStatus Fail(const QString& operation, const QString& reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return host::FileError{operation, path_, reason};
  }

  // -1 while no file is open; the destructor closes anything else.
  int fd_ = -1;
  uint64_t size_ = 0;
  // Where the descriptor stands, kept by ReadAt to save seeks.
  uint64_t pos_ = 0;
  QString path_;
};

// The table of an open pack: its first headBytes bytes (at least the
// header) read at once, then what is left of the table; *head keeps all
// that was read.
std::optional<PackTable> TableOf(PackFile& file, size_t headBytes, std::string* head, QString* reason) {
  std::string first;
  // Never more than the file holds; an empty file gives no bytes, and CountOf then refuses it as
  // too short. A headBytes of 568 takes in the whole table of a pack of 10 files with one read.
  const size_t want = size_t(std::min<uint64_t>(std::max(headBytes, kPackHeaderBytes), file.size()));
  if (auto error = file.ReadAt(0, want, first)) {
    Refuse(reason, error->message());
    return std::nullopt;
  }
  const std::optional<int32_t> count = CountOf(first, file.size(), reason);
  if (!count) return std::nullopt;
  // CountOf has checked that this end lies within the file's length, which also bounds the second
  // read.
  const size_t tableEnd = kPackHeaderBytes + size_t(*count) * kPackEntryBytes;
  if (first.size() < tableEnd) {
    std::string rest;
    if (auto error = file.ReadAt(first.size(), tableEnd - first.size(), rest)) {
      Refuse(reason, error->message());
      return std::nullopt;
    }
    first += rest;
  }
  if (first.size() < tableEnd) {
    // The file was cut short after its length was taken.
    Refuse(reason, QStringLiteral("its table of %1 files runs past the end of the pack").arg(*count));
    return std::nullopt;
  }
  std::optional<PackTable> table = EntriesOf(std::string_view(first).substr(kPackHeaderBytes),
                                             *count, file.size(), U32(first.data()), reason);
  // Must come after EntriesOf, which looks into first; the entries hold copies of the names, so
  // the move does not disturb them. head is filled even when EntriesOf refused the table.
  if (head) *head = std::move(first);
  return table;
}

// An entry larger than most gives its first most bytes, without an error.
host::FileStatus EntryOf(PackFile& file, const PackEntry& entry, std::string& out, size_t most) {
  out.clear();
  const size_t wanted = std::min(size_t(entry.size), most);
  // The entry may come from a table read earlier through another open, so it is held against the
  // file's present length.
  if (entry.offset + wanted > file.size())
    return host::FileError{QStringLiteral("read"), file.path(),
                           QStringLiteral("the pack is shorter than its table says (it changed "
                                          "since the table was read)")};
  if (auto error = file.ReadAt(entry.offset, wanted, out)) return error;
  if (out.size() < wanted)
    return host::FileError{QStringLiteral("read"), file.path(),
                           QStringLiteral("the pack ended early (it changed while it was read)")};
  return std::nullopt;
}

}  // namespace

// Compares without regard to case, and the first match wins when names repeat. The lengths must
// agree first, as the comparison covers only name.size() characters and would take "CAR.DATA" for
// "CAR.DAT". The pointer is good only while entries stays unchanged.
const PackEntry* PackTable::Find(std::string_view name) const {
  for (const PackEntry& entry : entries) {
    if (entry.name.size() == name.size() &&
        qstrnicmp(entry.name.data(), name.data(), qsizetype(name.size())) == 0)
      return &entry;
  }
  return nullptr;
}

std::optional<PackTable> ReadPackTable(std::string_view bytes, QString* reason) {
  const std::optional<int32_t> count = CountOf(bytes.substr(0, kPackHeaderBytes), bytes.size(), reason);
  if (!count) return std::nullopt;
  // substr throws when it starts past the end, but CountOf has already refused bytes shorter than
  // the header.
  return EntriesOf(bytes.substr(kPackHeaderBytes), *count, bytes.size(), U32(bytes.data()), reason);
}

std::optional<PackTable> ReadPackTableFile(const QString& path, QString* reason) {
  PackFile file;
  if (auto error = file.Open(path, true)) {
    Refuse(reason, error->message());
    return std::nullopt;
  }
  return TableOf(file, 0, nullptr, reason);
}

std::optional<PackTable> ReadPackTableAsSpelled(const QString& path, QString* reason,
                                                std::string* head, size_t headBytes) {
  PackFile file;
  if (auto error = file.Open(path, false)) {
    Refuse(reason, error->message());
    return std::nullopt;
  }
  return TableOf(file, headBytes, head, reason);
}

// Gives a view into bytes, valid only as long as they are. An offset past the end gives an empty
// view, and an entry that runs over the end is cut there.
std::string_view PackEntryBytes(std::string_view bytes, const PackEntry& entry) {
  if (entry.offset > bytes.size()) return {};
  return bytes.substr(size_t(entry.offset), entry.size);
}

host::FileStatus ReadPackEntry(const QString& path, const PackEntry& entry, std::string& out,
                               size_t most) {
  // Cleared before the open, so a failed open leaves no earlier contents in out.
  out.clear();
  PackFile file;
  if (auto error = file.Open(path, true)) return error;
  return EntryOf(file, entry, out, most);
}

host::FileStatus ReadPackEntryAsSpelled(const QString& path, const PackEntry& entry,
                                        std::string& out, size_t most) {
  out.clear();
  PackFile file;
  if (auto error = file.Open(path, false)) return error;
  return EntryOf(file, entry, out, most);
}

// ---- writing ---------------------------------------------------------------------

std::optional<QString> PackNameProblem(std::string_view name) {
  if (name.empty()) return QStringLiteral("its name is empty");
  // One byte of the field stays free for the ending NUL, which EntriesOf insists on.
  if (name.size() >= kPackNameBytes)
    return QStringLiteral("its name is longer than %1 bytes").arg(kPackNameBytes - 1);
  if (name.find('\0') != std::string_view::npos) return QStringLiteral("its name holds a NUL");
  if (name.find('/') != std::string_view::npos) return QStringLiteral("its name holds \"/\"");
  if (name.find('\\') != std::string_view::npos) return QStringLiteral("its name holds \"\\\"");
  // Refused anywhere in the name, so "A..B" is refused too.
  if (name.find("..") != std::string_view::npos) return QStringLiteral("its name holds \"..\"");
  return std::nullopt;
}

// Checks nothing itself: a name too long for its field would be cut and a total over 32 bits would
// wrap, so WritePack tests both first. One member of 5 bytes gives 8 + 56 + 8 = 72 bytes.
std::string PackBytes(const std::vector<PackMember>& members) {
  uint64_t total = kPackHeaderBytes + members.size() * kPackEntryBytes;
  for (const PackMember& m : members) total += Padded(m.bytes.size());
  std::string out;
  out.reserve(size_t(total));
  PutU32(out, uint32_t(total));
  PutU32(out, uint32_t(members.size()));
  for (const PackMember& m : members) {
    PutU32(out, uint32_t(m.bytes.size()));
    std::string name = m.name;
    name.resize(kPackNameBytes, '\0');
    out += name;
    // Fills the entry up to its full size; EntriesOf does not look at these four bytes.
    out.append(4, '\0');
  }
  // Must keep the order of the table, since the reader finds each file only by the sizes before
  // it.
  for (const PackMember& m : members) {
    out += m.bytes;
    out.append(size_t(Padded(m.bytes.size()) - m.bytes.size()), '\0');
  }
  return out;
}

// All checks come before the file is opened, so a refused pack leaves path untouched.
host::FileStatus WritePack(const QString& path, const std::vector<PackMember>& members) {
  uint64_t total = kPackHeaderBytes + members.size() * kPackEntryBytes;
  for (const PackMember& m : members) {
    if (const auto problem = PackNameProblem(m.name))
      return host::FileError{QStringLiteral("write"), path,
                             QStringLiteral("\"%1\" cannot be a name in a pack: %2")
                                 .arg(Shown(m.name), *problem)};
    total += Padded(m.bytes.size());
  }
  // The header stores the total in 32 bits; as no member is larger than the total, each size then
  // fits its field too.
  if (total > UINT32_MAX || members.size() > size_t(kMaxPackEntries))
    return host::FileError{QStringLiteral("write"), path,
                           QStringLiteral("a pack holds less than 4 GiB in at most %1 files")
                               .arg(kMaxPackEntries)};
  host::TextWriter writer;
  if (auto error = writer.Open(path)) return error;
  writer.Write(PackBytes(members));
  return writer.Commit();
}

}  // namespace velk
