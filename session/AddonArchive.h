// An add-on's archive read as a stream through libarchive: zip, 7z, rar,
// tar and tar compressed by any filter libarchive knows (gzip, bzip2, xz,
// zstd, ...). Entries come one after another, each with its header (name,
// type, declared size) and then, when asked, its bytes in blocks; nothing
// is unpacked anywhere, and no more than one block is held at a time.
//
// The bytes read from the archive's file are counted as they are read, so
// that a caller can tell how many bytes an entry gave per byte of the
// archive (an archive built to fill the disk gives thousands).
#pragma once

#include "files/Files.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace velk {

enum class ArchiveEntryType {
  File,
  Directory,
  SymbolicLink,
  HardLink,
  Device,  // a character or block device
  Fifo,
  Socket,
  Other,
};

struct ArchiveEntry {
  // The entry's name as the archive writes it, decoded from UTF-8 (or, when
  // its bytes are not UTF-8, from Windows-1252, the game's code page).
  QString path;
  ArchiveEntryType type = ArchiveEntryType::Other;
  // The size the header declares; -1 when it declares none.
  int64_t size = -1;
};

class ArchiveReader {
 public:
  // The block in which the archive's file is read.
  static constexpr size_t kReadBlock = size_t(1) << 16;

  ArchiveReader();
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens the archive at path (a regular file) and reads as far as its
  // first header. A file that is no archive libarchive reads fails here,
  // with libarchive's words as the reason.
  [[nodiscard]] host::FileStatus Open(const QString& path);

  // The next entry's header; false at the archive's end or when reading
  // failed (error() says why). The bytes of an entry not read are passed
  // over.
  bool Next(ArchiveEntry& entry);

  // Reads the current entry's bytes, handing them to sink block by block
  // in order (holes of a sparse entry as zeros); sink returns false to stop
  // the reading there. A failure of the archive is returned (and kept in
  // error()).
  using Sink = std::function<bool(std::string_view block)>;
  [[nodiscard]] host::FileStatus ReadData(const Sink& sink);

  // The bytes read from the archive's file so far, a part read again
  // (after a seek) counted again.
  int64_t bytesRead() const;
  // libarchive's name of the archive's format ("ZIP 2.0 (deflation)"),
  // known once the first header is read.
  QString formatName() const;
  // The archive's path as opened.
  const QString& path() const;
  const host::FileStatus& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when the file at path is an archive whose first header libarchive
// reads as zip, 7z, rar or tar (compressed or not): an add-on, to a front
// end that is given a file.
bool IsAddonArchive(const QString& path);

}  // namespace velk
