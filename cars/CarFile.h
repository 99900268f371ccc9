// Car files (".C2C"): one car as the bare header "// OPPONENT " and its
// eleven field lines, CR LF line ends, nothing before or after.
#pragma once

#include "cars/CarRecord.h"
#include "host/Files.h"

#include <QString>

namespace velk {

// gameDir + "data\" + TidyName(CarName) + ".C2C"; gameDir ends in a path
// separator. The name's bytes are decoded from Windows-1252.
QString CarFilePath(const QString& gameDir, const CarRecord& record);

// Creates the file at path with the twelve lines of the car. A file already
// there is never overwritten: it is left as it is and reported. A write that
// fails leaves no file behind.
host::FileStatus WriteCarFile(const QString& path, const CarRecord& record);

struct CarFileRead {
  host::FileStatus error;   // could not be opened or read
  bool incomplete = false;  // fewer than twelve lines: no record is given
  CarRecord record;
};

// Drops the first line unexamined and reads the next eleven into the
// record; lines after the twelfth are never read.
CarFileRead ReadCarFile(const QString& path);

}  // namespace velk
