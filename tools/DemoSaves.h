// The demo game's saved games: DIR/data/SAVEDGAMES.ARS, two invented saves
// laid out as the game writes them, in step with the demo's opponent list.
//
//   record 1  "Kit Marlowe"  owns places 3, 7 and 12, drives place 7
//   record 2  "Ada Sprocket" owns places 0 and 5, drives place 5
//
// Deleting the car at place 5 then shows each rule of keeping the saves in
// step: the first save's later places move down one, the second loses the
// car it drives and drives the car it still owns.
#pragma once

#include "files/Files.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace velk::demo {

struct DemoSave {
  const char* player;
  const char* date;
  const char* time;
  int32_t credits;
  int32_t skill;
  int32_t completed;
  std::vector<int32_t> owned;  // places in InstalledCars(), counted from 0
  int32_t driven;
};

// The saves, in file order.
std::vector<DemoSave> DemoSaves();

// The exact bytes of the saves file: a record of 0x328 bytes a save.
std::string DemoSavesBytes();

// Writes DIR/data/SAVEDGAMES.ARS; root ends in '/' and its data folder exists.
host::FileStatus WriteDemoSaves(const QString& root);

}  // namespace velk::demo
