// What a file is on disk at one moment: which file (device and inode), its
// length and its change time. Two stamps of one name differ when another
// program replaced or changed the file in between.
#pragma once

#include <QString>

#include <cstdint>

namespace velk::host {

struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // last modification, nanoseconds since the epoch
  int64_t changedNs = 0;   // last status change (a rename, a link count)

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (resolved as ResolvePath does; a link is
// followed). A name with no file gives a stamp that only says so.
FileStamp StampOf(const QString& path);

// The stamp of the file at exactly this path in the file system's bytes,
// its names taken as spelled (no directory is read): for a caller that
// holds names already resolved and stamps many of them.
FileStamp StampAsSpelled(const char* nativePath);

}  // namespace velk::host
