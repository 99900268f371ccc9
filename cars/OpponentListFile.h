// Opponent list files: the game's "data\opponent.txt" and the tool's own
// "data\available.txt". A count line, then per car a header
// "// OPPONENT " + index with a sign blank, the eleven fields and two " "
// separator lines; CR LF line ends.
#pragma once

#include "cars/CarStore.h"
#include "host/Files.h"

#include <QString>

namespace velk {

enum class ListVariant {
  Installed,  // every record is taken
  Available,  // a record whose DriverName line is empty is dropped
};

struct ListReadReport {
  host::FileStatus error;  // the file could not be opened or read
  // The last record ended before its eleventh field: it is kept with the
  // missing fields empty, so a later write is well-formed.
  bool cutShort = false;
  // The file holds more records than a store has slots: the store is full
  // and nothing past its capacity was read.
  bool tooMany = false;
};

// Reads the file at path into store from slot 0 (its count is set to 0
// first). A record starts at any line whose first five characters upper-cased
// are "// OP"; the eleven lines after it are its fields, whatever they hold.
// Every other line is ignored.
ListReadReport ReadOpponentList(const QString& path, CarStore& store,
                                ListVariant variant);

// Writes the first count records of store to path, replacing the file there
// atomically: it holds its old or its new content in full at every moment.
host::FileStatus WriteOpponentList(const CarStore& store, int count,
                                   const QString& path);

}  // namespace velk
