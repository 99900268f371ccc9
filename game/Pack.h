// The game's packs (".TWT"): many files in one, with a table in front. The
// car packs "data\cars\B.TWT", the pictures' packs "BCI.TWT" and the game's
// archive "DATA.TWT" all share this layout:
//
//   a 32-bit little-endian total size,
//   a 32-bit little-endian signed count of files,
//   per file 56 bytes: a 32-bit size, a 48-byte name padded with NUL and
//   4 unused bytes,
//   then the files' bytes in table order, each padded to a multiple of 4.
//
// Names have no folders. A table VELK accepts has a count that is not
// negative, every file's bytes within the pack, and names of 1 to 47 bytes
// padded with NUL and free of '/', '\' and "..". Anything else makes the
// pack unreadable to VELK, with a reason that names the table's entry.
#pragma once

#include "files/Files.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

inline constexpr size_t kPackHeaderBytes = 8;
inline constexpr size_t kPackEntryBytes = 56;
inline constexpr size_t kPackNameBytes = 48;
// The most files a table VELK reads may list: a table of more is refused
// before it is read, so a hostile count cannot make VELK hold millions of
// names.
inline constexpr int32_t kMaxPackEntries = int32_t(1) << 20;

struct PackEntry {
  std::string name;     // the name's bytes before the padding
  uint64_t offset = 0;  // where the file's bytes begin in the pack
  uint32_t size = 0;    // the file's length in bytes
};

struct PackTable {
  uint32_t totalSize = 0;  // the header's total size, as it stands (not checked)
  uint64_t packSize = 0;   // the pack's length when its table was read
  std::vector<PackEntry> entries;  // in table order

  // The first entry whose name equals name without regard to the case of
  // ASCII letters, as the game looks names up; nullptr when none does.
  const PackEntry* Find(std::string_view name) const;
};

// The table of a pack held in memory. On a table VELK does not accept:
// nothing, and *reason (when given) says why, naming the entry ("the
// table's file 3, "CAR.DAT", runs past the end of the pack").
std::optional<PackTable> ReadPackTable(std::string_view bytes, QString* reason = nullptr);

// The same for the pack file at path (resolved as host::ResolvePath does):
// only its header and table are read, whatever its length. A file that
// cannot be opened or read gives nothing and a reason that names it.
std::optional<PackTable> ReadPackTableFile(const QString& path, QString* reason = nullptr);

// The same for a path spelled as on disk (no name is looked up in another
// letter case), for a caller that resolved the names itself and reads many
// packs: the pack's first headBytes bytes are read at once (more when its
// table is longer), and when head is given it keeps every byte read, the
// header and the table among them, so that small files at the front of the
// pack need no second read.
std::optional<PackTable> ReadPackTableAsSpelled(const QString& path, QString* reason = nullptr,
                                                std::string* head = nullptr,
                                                size_t headBytes = 4096);

// The bytes of an entry of a table read from bytes by ReadPackTable.
std::string_view PackEntryBytes(std::string_view bytes, const PackEntry& entry);

// Reads into out the first min(entry.size, most) bytes of an entry of the
// table of the pack file at path (resolved as host::ResolvePath does). A
// pack shorter now than the entry's end (changed since its table was read)
// is an error that says so.
[[nodiscard]] host::FileStatus ReadPackEntry(const QString& path, const PackEntry& entry,
                                             std::string& out, size_t most = SIZE_MAX);
// The same for a path spelled as on disk.
[[nodiscard]] host::FileStatus ReadPackEntryAsSpelled(const QString& path, const PackEntry& entry,
                                                      std::string& out, size_t most = SIZE_MAX);

// ---- writing ---------------------------------------------------------------------

struct PackMember {
  std::string name;
  std::string bytes;
};

// Why name cannot be a pack's file name (empty, longer than 47 bytes, a
// NUL, '/', '\' or ".." in it); nothing when it can.
std::optional<QString> PackNameProblem(std::string_view name);

// A pack of the members in their order, in the layout above: the total size
// is the pack's length, the padding and the unused bytes are NUL. Every
// name must pass PackNameProblem and the pack must stay under 4 GiB.
std::string PackBytes(const std::vector<PackMember>& members);

// Writes PackBytes(members) to path as the file services write (a
// temporary file beside it, flushed and renamed into place). A member name
// a pack cannot hold, or a pack of 4 GiB or more, is refused and nothing is
// written.
[[nodiscard]] host::FileStatus WritePack(const QString& path,
                                         const std::vector<PackMember>& members);

}  // namespace velk
