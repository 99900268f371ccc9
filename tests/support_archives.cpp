#include "tests/support_archives.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <sys/sysmacros.h>

namespace velk::tests {

const char* KindName(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::TarGz: return "tar_gz";
    case ArchiveKind::TarXz: return "tar_xz";
    case ArchiveKind::TarZst: return "tar_zst";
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
  }
  return "";
}

namespace {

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
  }
}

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
      archive_entry_set_perm(e, 0755);
      break;
    case ArchiveItem::SymbolicLink:
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, item.bytes.c_str());
      break;
    case ArchiveItem::HardLink:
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

}  // namespace

bool WriteArchive(const QString& path, ArchiveKind kind, const std::vector<ArchiveItem>& items) {
  archive* a = archive_write_new();
  SetFormat(a, kind);
  bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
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
    for (int64_t left = item.type == ArchiveItem::Zeros ? item.zeros : 0; ok && left > 0;) {
      const size_t n = size_t(std::min<int64_t>(left, int64_t(zeros.size())));
      ok = archive_write_data(a, zeros.data(), n) == la_ssize_t(n);
      left -= int64_t(n);
    }
  }
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  if (!ok) std::fprintf(stderr, "archive writer: %s\n", archive_error_string(a));
  archive_write_free(a);
  return ok;
}

}  // namespace velk::tests
