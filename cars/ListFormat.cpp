/*
 * Recognises the header lines at which list readers start a record.
 */
#include "cars/ListFormat.h"

#include "cars/CarName.h"

namespace velk {

bool IsRecordHeader(std::string_view line) {
  if (line.size() < kRecordHeaderStart.size()) return false;
  for (size_t i = 0; i < kRecordHeaderStart.size(); ++i) {
    if (UpperGameChar(line[i]) != kRecordHeaderStart[i]) return false;
  }
  return true;
}

bool IsFirstRecordHeader(std::string_view line) {
  // The prefix is skipped unchecked, its one blank included; a line no longer than it yields
  // false.
  size_t i = kCarFileHeader.size();
  while (i < line.size() && line[i] == ' ') ++i;
  return i < line.size() && line[i] == '0';
}

}  // namespace velk
