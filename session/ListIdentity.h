// Whether a list file still holds what this program read from it or last
// wrote to it. Only other bytes are a change: a new modification time (a
// touch), new permissions (a chmod), or a file system that numbers its
// files anew (a FUSE mount, a name cache) leave the bytes as they were.
#pragma once

#include "files/FileStamp.h"
#include "files/Files.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace velk {

// What a list file holds: no file, or these bytes (shared between copies,
// and compared byte for byte: taking them costs a copy, not a digest).
struct ListContent {
  bool exists = false;
  QByteArray bytes;

  bool operator==(const ListContent&) const = default;
};

// The content of a file holding exactly these bytes.
ListContent ContentOf(std::string_view bytes);

// Reads the file at path and gives what it holds (a missing file holds
// nothing). Reading stops past the longest list file a list may be, so a
// huge file costs no more than that. Fails with the system's reason when
// the file is there but cannot be read.
[[nodiscard]] host::FileStatus ReadContent(const QString& path, ListContent& content);

class ListIdentity {
 public:
  // Until told otherwise the file is known to be absent.
  ListIdentity();

  // The program read these bytes from the file or wrote them to it; they
  // alone count as its own from now on. `stamp`, when given, is the file as
  // it stood while they were read; without it the next check reads the
  // file again.
  void Reset(const ListContent& content, const std::optional<host::FileStamp>& stamp = {});
  // These bytes count as the program's own too: after a write that may or
  // may not have replaced the file, the old and the new; another program's
  // list that the player chose to replace.
  void Add(const ListContent& content);

  // Whether the file at path holds bytes of the program's own. The file as
  // last seen holding them answers at once; any other stamp makes the file
  // be read again and its bytes compared. When it is not the program's own,
  // `seen` is what it holds.
  [[nodiscard]] host::FileStatus Check(const QString& path, bool& ours, ListContent& seen);

 private:
  std::vector<ListContent> ours_;
  std::optional<host::FileStamp> stamp_;
};

}  // namespace velk
