/*
 * Makes the demo game's saved games as fixed-size binary records joined end to end, with no header
 * or count before them. Each record starts zeroed and is filled at fixed offsets from one save and
 * a seed that varies the filler values. Places in a save count from 0 in the installed car list.
 */
#include "tools/DemoSaves.h"

#include "tools/DemoGame.h"

#include <QSaveFile>

namespace velk::demo {
namespace {

constexpr size_t kRecordBytes = 0x328;

// Stores the lowest byte first on any host: 0x12345678 becomes 78 56 34 12. The record must
// already reach offset + 4.
void PutU32(std::string& record, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) record[offset + i] = char(uint8_t(value >> (8 * i)));
}

// A text in its room, NUL-padded.
void PutText(std::string& record, size_t offset, size_t room, const std::string& text) {
  // Leaves one byte for the NUL, so a room of 14 holds at most 13 characters.
  std::string padded = text.substr(0, room - 1);
  padded.resize(room, '\0');
  record.replace(offset, room, padded);
}

std::string Record(const DemoSave& save, unsigned seed) {
  std::string record(kRecordBytes, '\0');
  PutU32(record, 0x00, 0x12345678);
  PutText(record, 0x04, 14, save.player);
  // The name comes from the driven place, which keeps it in step with the number at 0x304: place 7
  // gives "BRAMBLE.TXT".
  PutText(record, 0x12, 32, InstalledCars()[size_t(save.driven)].FileName);
  PutText(record, 0x32, 0x20, save.date);
  PutText(record, 0x52, 0x22, save.time);
  // How often each race was completed: a few races a few times.
  for (size_t race = 0; race < 12; ++race) PutU32(record, 0x74 + 4 * race, (race * 7 + seed) % 3);
  PutU32(record, 0x204, uint32_t(save.credits));
  PutU32(record, 0x208, uint32_t(save.skill));
  PutU32(record, 0x20C, uint32_t(save.completed));
  PutU32(record, 0x210, uint32_t(save.owned.size()));
  // There are 60 slots before 0x304, so a longer owned list would run into the driven place.
  for (size_t i = 0; i < save.owned.size(); ++i) PutU32(record, 0x214 + 4 * i, uint32_t(save.owned[i]));
  PutU32(record, 0x304, uint32_t(save.driven));
  // The current race, then mission and power-up values.
  PutU32(record, 0x308, 4 + seed);
  for (size_t at = 0x30C; at < kRecordBytes; at += 4) PutU32(record, at, uint32_t(at + seed) % 5);
  return record;
}

}  // namespace

std::vector<DemoSave> DemoSaves() {
  return {
      {"Kit Marlowe", "14/03/1999", "21:47", 184500, 1, 0, {3, 7, 12}, 7},
      {"Ada Sprocket", "02/04/1999", "08:15", 23750, 0, 0, {0, 5}, 5},
  };
}

std::string DemoSavesBytes() {
  std::string bytes;
  unsigned seed = 0;
  for (const DemoSave& save : DemoSaves()) bytes += Record(save, seed++);
  return bytes;
}

// The root must end in '/' and its data folder must exist, as QSaveFile creates no folders.
host::FileStatus WriteDemoSaves(const QString& root) {
  const QString path = root + QStringLiteral("data/SAVEDGAMES.ARS");
  const std::string bytes = DemoSavesBytes();
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
      !f.commit())
    return host::FileError{QStringLiteral("write"), path, f.errorString()};
  return std::nullopt;
}

}  // namespace velk::demo
