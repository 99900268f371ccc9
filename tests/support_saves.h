// Invented saved games for the tests: records of "data\SAVEDGAMES.ARS" laid
// out from the file's description on their own (not through game/Saves), a
// line-up of numbered cars whose FileNames the records drive, and a way to
// say where two saves files differ.
#pragma once

#include "tests/support_cars.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velk::tests {

inline void PutSave32(std::string& bytes, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(uint8_t(uint32_t(value) >> (8 * i)));
}

inline void PutSaveText(std::string& bytes, size_t at, const std::string& text) {
  bytes.replace(at, text.size(), text);
  bytes[at + text.size()] = '\0';
}

// A record as the game writes one: every byte the game owns holds a pattern
// that no rewrite may touch, the rooms hold junk after their NUL, and the
// owned slots past the count hold stale places.
inline std::string SaveRecord(const std::string& fileName, const std::vector<int32_t>& owned,
                              int32_t driven, const std::string& player = "Kit") {
  std::string r(0x328, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = char((i * 37 + 11) & 0xFF);
  PutSave32(r, 0x00, 0x12345678);
  PutSaveText(r, 0x04, player);
  PutSaveText(r, 0x12, fileName);
  PutSaveText(r, 0x32, "14/03/1999");
  PutSaveText(r, 0x52, "21:47");
  PutSave32(r, 0x204, 184500);
  PutSave32(r, 0x208, 2);
  PutSave32(r, 0x20C, 1);
  PutSave32(r, 0x210, int32_t(owned.size()));
  for (size_t i = 0; i < owned.size(); ++i) PutSave32(r, 0x214 + 4 * i, owned[i]);
  PutSave32(r, 0x304, driven);
  return r;
}

// The record with what an update may change set: the owned count and
// places, the driven place, and the FileName when one is given.
inline std::string PatchedSave(std::string r, const std::vector<int32_t>& owned, int32_t driven,
                               const std::optional<std::string>& fileName = std::nullopt) {
  PutSave32(r, 0x210, int32_t(owned.size()));
  for (size_t i = 0; i < owned.size(); ++i) PutSave32(r, 0x214 + 4 * i, owned[i]);
  PutSave32(r, 0x304, driven);
  if (fileName) {
    std::string room = *fileName;
    room.resize(32, '\0');
    r.replace(0x12, 32, room);
  }
  return r;
}

// The offsets where two saves files differ, "" when they are equal: a
// failure names the bytes, not two dumps of them.
inline std::string SaveDifferences(const std::string& actual, const std::string& expected) {
  std::string out;
  if (actual.size() != expected.size()) {
    out = "size " + std::to_string(actual.size()) + " for " + std::to_string(expected.size()) + "; ";
  }
  int shown = 0;
  for (size_t i = 0; i < std::min(actual.size(), expected.size()) && shown < 12; ++i) {
    if (actual[i] == expected[i]) continue;
    char at[48];
    std::snprintf(at, sizeof at, "record %zu +0x%03zx: %02x for %02x; ", i / 0x328 + 1, i % 0x328,
                  unsigned(uint8_t(actual[i])), unsigned(uint8_t(expected[i])));
    out += at;
    ++shown;
  }
  return out;
}

// The field lines of the numbered car k: "Car k", driving from "CARk.TXT".
inline std::string NumberedCar(int k) {
  const std::string n = std::to_string(k);
  return "Driver " + n + "\r\nD" + n + "\r\nCar " + n + "\r\n3\r\n12000\r\nall\r\nCAR" + n +
         ".TXT\r\nl8\r\nl9\r\nl10\r\nl11 " + n + "\r\n";
}

// The numbered cars of the given numbers, in that order.
inline std::vector<std::string> NumberedCars(const std::vector<int>& numbers) {
  std::vector<std::string> cars;
  for (int k : numbers) cars.push_back(NumberedCar(k));
  return cars;
}

// The FileNames of the numbered cars of the given numbers: "CARk.TXT".
inline std::vector<std::string> NumberedFileNames(const std::vector<int>& numbers) {
  std::vector<std::string> names;
  for (int k : numbers) names.push_back("CAR" + std::to_string(k) + ".TXT");
  return names;
}

// 0, 1, ..., n - 1.
inline std::vector<int> Numbers(int n) {
  std::vector<int> numbers;
  for (int k = 0; k < n; ++k) numbers.push_back(k);
  return numbers;
}

// Two saves in step with the line-up
// Numbers(20): "Kit" owns places 3, 7 and 12 and drives 7; "Ada" owns 0 and
// 5 and drives 5.
inline std::string KitSave() { return SaveRecord("CAR7.TXT", {3, 7, 12}, 7, "Kit"); }
inline std::string AdaSave() { return SaveRecord("CAR5.TXT", {0, 5}, 5, "Ada"); }

}  // namespace velk::tests
