// The game's saved games "data\SAVEDGAMES.ARS", read only: records of 0x328
// bytes one after another (the game appends one at each save), little-endian,
// each naming the player's cars by their place in the opponent list.
//
// A record, by offset: 0x00 the value 0x12345678; 0x04 the player's name
// (NUL-ended, 14 bytes of room); 0x12 the FileName of the car the player
// drives (32 bytes of room); 0x32 and 0x52 the date and time as text; 0x204
// credits; 0x208 skill level; 0x20C game completed; 0x210 the number of cars
// owned; 0x214 their places (room for 60, 32-bit each); 0x304 the place of
// the car driven. The other bytes are the game's own and are kept as read.
//
// A file VELK cannot follow is one whose size is no multiple of 0x328, or
// that holds a record without 0x12345678 at its start or with an owned count
// outside 0..60: it is reported, and never written.
#pragma once

#include "files/Files.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

inline constexpr size_t kSaveRecordBytes = 0x328;
inline constexpr uint32_t kSaveRecordMark = 0x12345678;
inline constexpr int kMostOwnedCars = 60;
// The longest saves file VELK reads: some twenty thousand saves.
inline constexpr size_t kMaxSavesFileBytes = size_t(16) << 20;

// Where the game keeps each value in a record.
namespace save_offset {
inline constexpr size_t kMark = 0x00;
inline constexpr size_t kPlayer = 0x04;
inline constexpr size_t kPlayerRoom = 14;
inline constexpr size_t kCarFileName = 0x12;
inline constexpr size_t kCarFileNameRoom = 32;
inline constexpr size_t kDate = 0x32;
inline constexpr size_t kDateRoom = 0x20;
inline constexpr size_t kTime = 0x52;
inline constexpr size_t kTimeRoom = 0x22;
inline constexpr size_t kCredits = 0x204;
inline constexpr size_t kSkill = 0x208;
inline constexpr size_t kCompleted = 0x20C;
inline constexpr size_t kOwnedCount = 0x210;
inline constexpr size_t kOwned = 0x214;
inline constexpr size_t kDriven = 0x304;
}  // namespace save_offset

// One saved game as the game holds it.
struct SaveRecord {
  std::string bytes;  // the record's 0x328 bytes as read
  // Texts are the file's bytes up to their NUL (the whole room when it has
  // none).
  std::string player;
  std::string carFileName;  // the FileName of the car driven
  std::string date;
  std::string time;
  int32_t credits = 0;
  int32_t skill = 0;
  int32_t completed = 0;
  std::vector<int32_t> owned;  // places in the opponent list, counted from 0
  int32_t driven = 0;          // the place of the car driven

  // "the save of "Anna" (record 2, 12/05/24 14:22)": record counted from 1.
  QString describe(int index) const;
};

struct SavesReading {
  bool exists = false;  // there is a saves file
  QString path;         // as found on disk (where it would be when there is none)
  std::string bytes;    // the file's bytes as read
  // The file could not be read: nothing of it is known.
  host::FileStatus error;
  // Set when the file is not one VELK can follow: why, naming the record.
  std::optional<QString> unfollowable;
  std::vector<SaveRecord> records;  // in file order; empty unless followable()

  // Read and followed: its records may be rewritten.
  bool followable() const { return exists && !error && !unfollowable; }
  // Why the file is never written, in a player's words, naming the file;
  // empty when it may be.
  QString problem() const;
};

// The records in the bytes of a saves file (exists is set; path is not).
SavesReading ReadSaves(std::string_view bytes);

// The record of 0x328 bytes at the start of bytes, read without a check.
SaveRecord ReadSaveRecord(std::string_view bytes);

// "data\SAVEDGAMES.ARS" of the game directory gameDir (ending in a
// separator), its names found in any letter case; exists is false and
// nothing but path set when there is none.
SavesReading ReadSavesFile(const QString& gameDir);

}  // namespace velk
