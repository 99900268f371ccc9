// Opponent list files: the game's "data\opponent.txt" and the tool's own
// "data\available.txt", read and written in the layout of ListFormat.h.
#pragma once

#include "cars/CarStore.h"
#include "cars/ListFormat.h"
#include "files/Files.h"

#include <QString>

#include <string>
#include <string_view>

#include <cstdint>

namespace velk {

enum class ListVariant {
  Installed,  // every record is taken
  Available,  // a record whose DriverName line is empty is dropped
};

// A list file longer than this is refused unread: a real list of the most
// cars a store holds is far smaller.
inline constexpr int64_t kMaxListFileBytes = int64_t(64) << 20;

struct ListReadReport {
  host::FileStatus error;  // the file could not be opened or read
  // The file is longer than kMaxListFileBytes (its length is fileBytes): it
  // was refused without being read and the store is empty.
  bool tooLarge = false;
  int64_t fileBytes = 0;
  // The 1-based number of a line longer than host::kMaxLineBytes: the file
  // was refused there and the store is empty. 0 when there is none.
  uint64_t longLine = 0;
  // The last record ended before its eleventh field: it is kept with the
  // missing fields empty, so a later write is well-formed.
  bool cutShort = false;
  // The file holds more records than a store has slots: the store is full
  // and nothing past its capacity was read.
  bool tooMany = false;
};

// Reads the file at path into store from slot 0 (its count is set to 0
// first). A file that is too large or has a line too long is refused (see
// ListReadReport) and leaves the store empty. Records are taken by
// kInstalledListRules or kAvailableListRules (ListFormat.h): one starts at
// any header (IsRecordHeader); the eleven lines after it are its fields,
// whatever they hold. Every other line is ignored.
ListReadReport ReadOpponentList(const QString& path, CarStore& store,
                                ListVariant variant);
// The same reading of a list's bytes already read or held in memory (one
// taken out of an archive); the store keeps the text. A text longer than
// kMaxListFileBytes is refused as too large.
ListReadReport ReadOpponentListText(host::FileText text, CarStore& store, ListVariant variant);

// Writes the first count records of store to path, replacing the file there
// atomically: it holds its old or its new content in full at every moment.
[[nodiscard]] host::FileStatus WriteOpponentList(const CarStore& store, int count,
                                   const QString& path);

// The bytes WriteOpponentList writes for the first count records of store.
std::string OpponentListText(const CarStore& store, int count);

// The same file written in full and flushed beside path, not yet in place
// (host::PreparedFile): the caller installs it, with others, as one step.
[[nodiscard]] host::FileStatus PrepareOpponentList(const CarStore& store, int count,
                                                   const QString& path,
                                                   host::PreparedFile& prepared);

}  // namespace velk
