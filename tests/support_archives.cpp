/*
 * Builds archive files on disk for the tests from a list of items. WriteArchive is the way in: the
 * rar kind goes to WriteRar, which lays out the whole archive in memory before writing it, and the
 * other kinds go through libarchive, where SetFormat picks container and compressor and EntryOf
 * turns each item into the header that its data follows. On the rar side, Put and Crc32 supply the
 * numbers that RarBlock frames.
 */
#include "tests/support_archives.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <sys/sysmacros.h>

namespace velk::tests {

// There is no default case, so a compiler can warn when a new kind is left out; the empty string
// is reached just for a value outside the enum.
const char* KindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::TarGz: return "tar_gz";
    case ArchiveKind::TarXz: return "tar_xz";
    case ArchiveKind::TarZst: return "tar_zst";
    case ArchiveKind::Rar: return "rar";
  }
  return "";
}

const char* KindEnding(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return ".zip";
    case ArchiveKind::SevenZip: return ".7z";
    case ArchiveKind::Tar: return ".tar";
    case ArchiveKind::TarGz: return ".tar.gz";
    case ArchiveKind::TarXz: return ".tar.xz";
    case ArchiveKind::TarZst: return ".tar.zst";
    case ArchiveKind::Rar: return ".rar";
  }
  return "";
}

namespace {

// Must run before the archive is opened. A filter is added before its option is set, because the
// option is addressed to a filter by name.
void SetFormat(archive* a, ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: archive_write_set_format_zip(a); break;
    case ArchiveKind::SevenZip: archive_write_set_format_7zip(a); break;
    case ArchiveKind::Tar: archive_write_set_format_pax_restricted(a); break;
    case ArchiveKind::TarGz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      archive_write_set_filter_option(a, "gzip", "compression-level", "9");
      break;
    case ArchiveKind::TarXz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_xz(a);
      break;
    case ArchiveKind::TarZst:
      // Zstandard packs gigabytes of zeros in a fraction of a second.
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_zstd(a);
      archive_write_set_filter_option(a, "zstd", "compression-level", "1");
      break;
    case ArchiveKind::Rar:
      break;  // WriteRar
  }
}

// The caller owns the entry and must free it. The fixed time keeps the headers the same from run
// to run.
archive_entry* EntryOf(const ArchiveItem& item) {
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, item.path.c_str());
  archive_entry_set_perm(e, 0644);
  archive_entry_set_mtime(e, 1700000000, 0);
  switch (item.type) {
    case ArchiveItem::File:
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_size(e, la_int64_t(item.bytes.size()));
      break;
    case ArchiveItem::Zeros:
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_size(e, la_int64_t(item.zeros));
      break;
    case ArchiveItem::Folder:
      archive_entry_set_filetype(e, AE_IFDIR);
      // Replaces the 0644 set above, since a folder without the execute bits could not be entered
      // once unpacked.
      archive_entry_set_perm(e, 0755);
      break;
    case ArchiveItem::SymbolicLink:
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, item.bytes.c_str());
      break;
    case ArchiveItem::HardLink:
      // A hard link is a regular file entry that names its target; it gets no size, as
      // WriteArchive sends no data for it.
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_hardlink(e, item.bytes.c_str());
      break;
    case ArchiveItem::Device:
      archive_entry_set_filetype(e, AE_IFCHR);
      archive_entry_set_rdev(e, makedev(1, 3));
      break;
    case ArchiveItem::Fifo:
      archive_entry_set_filetype(e, AE_IFIFO);
      break;
  }
  return e;
}

// ---- rar, version 4, stored ------------------------------------------------------

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the constant
    // is mixed in without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  // For no bytes at all the start value is merely inverted, which gives 0, the checksum a folder
  // without bytes gets.
  return ~c;
}

// Lowest byte first: the value 0x0123 in 2 bytes becomes 0x23, 0x01. Bits above the given width
// are dropped.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

// A block: the low half of the CRC-32 of what follows it, its type, flags
// and size, and the rest of its header.
std::string RarBlock(uint8_t type, uint16_t flags, const std::string& rest) {
  std::string body(1, char(type));
  Put(body, flags, 2);
  // The 7 counts the checksum (2), type (1), flags (2) and this size field (2); the archive's
  // header with its 6 further bytes therefore says 13.
  Put(body, 7 + rest.size(), 2);
  body += rest;
  std::string block;
  Put(block, Crc32(body) & 0xffff, 2);
  return block + body;
}

bool WriteRar(const QString& path, const std::vector<ArchiveItem>& items) {
  // The length is given because the signature ends in a zero byte, which a plain C string would
  // lose.
  std::string out("Rar!\x1a\x07\x00", 7);
  out += RarBlock(0x73, 0, std::string(6, '\0'));  // the archive's header
  for (const ArchiveItem& item : items) {
    // Other item types, Zeros among them, are refused before the file is opened, so nothing is
    // written at path.
    if (item.type != ArchiveItem::File && item.type != ArchiveItem::Folder) return false;
    const bool folder = item.type == ArchiveItem::Folder;
    std::string name = item.path;
    while (!name.empty() && name.back() == '/') name.pop_back();
    for (char& c : name) c = c == '/' ? '\\' : c;  // as Windows writes it
    std::string rest;
    Put(rest, item.bytes.size(), 4);  // packed
    Put(rest, item.bytes.size(), 4);  // unpacked
    rest.push_back(2);                // made on Windows
    Put(rest, Crc32(item.bytes), 4);
    Put(rest, 0x5A210000u, 4);        // a DOS time
    rest.push_back(20);               // unpacks with version 2.0
    rest.push_back(0x30);             // stored
    Put(rest, name.size(), 2);
    Put(rest, folder ? 0x10 : 0x20, 4);
    rest += name;
    // The item's bytes come after the block, outside its size and its header checksum; they have
    // their own checksum in rest.
    out += RarBlock(0x74, uint16_t(0x8000 | (folder ? 0xE0 : 0)), rest) + item.bytes;
  }
  out += RarBlock(0x7B, 0x4000, std::string());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

}  // namespace

bool WriteArchive(const QString& path, ArchiveKind kind, const std::vector<ArchiveItem>& items) {
  if (kind == ArchiveKind::Rar) return WriteRar(path, items);
  archive* a = archive_write_new();
  SetFormat(a, kind);
  bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
  // One shared 1 MiB block is sent again and again, so a huge file of zeros costs no more memory
  // than this.
  static const std::string zeros(size_t(1) << 20, '\0');
  for (const ArchiveItem& item : items) {
    if (!ok) break;
    archive_entry* e = EntryOf(item);
    ok = archive_write_header(a, e) == ARCHIVE_OK;
    archive_entry_free(e);
    if (ok && item.type == ArchiveItem::File && !item.bytes.empty()) {
      ok = archive_write_data(a, item.bytes.data(), item.bytes.size()) ==
           la_ssize_t(item.bytes.size());
    }
    // Runs for Zeros items alone. With 2.5 MiB left it sends 1 MiB, 1 MiB and then 0.5 MiB,
    // matching the size EntryOf declared.
    for (int64_t left = item.type == ArchiveItem::Zeros ? item.zeros : 0; ok && left > 0;) {
      const size_t n = size_t(std::min<int64_t>(left, int64_t(zeros.size())));
      ok = archive_write_data(a, zeros.data(), n) == la_ssize_t(n);
      left -= int64_t(n);
    }
  }
  // Closing writes out what is still buffered and the format's ending, so a failure here spoils
  // the archive even when each item went in.
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  // The message belongs to the archive object and has to be read before that is freed.
  if (!ok) std::fprintf(stderr, "archive writer: %s\n", archive_error_string(a));
  archive_write_free(a);
  return ok;
}

}  // namespace velk::tests
