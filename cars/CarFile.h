// Car files (".C2C"): one car in the layout of ListFormat.h (its header
// and eleven field lines), nothing before or after.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarView.h"
#include "files/Files.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// gameDir + "data\" + TidyName(CarName) + ".C2C"; gameDir ends in a path
// separator. The name's bytes are decoded from Windows-1252.
QString CarFilePath(const QString& gameDir, CarView record);
// The car file's name alone: TidyName(CarName) + ".C2C", decoded.
QString CarFileName(CarView record);

// The bytes of the car's file: the header and the eleven fields, each line
// followed by CR LF.
std::string CarFileText(CarView record);

// Creates the file at path with the twelve lines of the car. A file already
// there is never overwritten: it is left as it is and reported. A write that
// fails leaves no file behind.
[[nodiscard]] host::FileStatus WriteCarFile(const QString& path, CarView record);

struct CarFileRead {
  host::FileStatus error;   // could not be opened or read
  bool incomplete = false;  // fewer than twelve lines: no record is given
  // The 1-based number of a line among the first twelve that is longer
  // than host::kMaxLineBytes: the file is refused and no record is given.
  // 0 when there is none.
  uint64_t tooLongLine = 0;
  CarRecord record;

  // A record was read.
  bool ok() const { return !error && !incomplete && tooLongLine == 0; }
};

// Drops the first line unexamined and reads the next eleven into the
// record (kCarFileRules); lines after the twelfth are never read. A line
// over the limit stops the read at once.
CarFileRead ReadCarFile(const QString& path);

// The same reading of a car file's bytes held in memory (one taken out of
// an archive): the same record, the same refusals, no error.
CarFileRead ReadCarFileText(std::string_view text);

}  // namespace velk
