// One opponent car: eleven text fields in the order of the field lines of
// the game's files. Fields hold the file's bytes exactly, without their line
// end; nothing is ever parsed, trimmed or converted.
#pragma once

#include <string>

namespace velk {

struct CarRecord {
  std::string DriverName;
  std::string ShortDriverName;
  std::string CarName;
  std::string Strength;
  std::string CostToBuy;
  std::string NetAvailability;
  std::string FileName;
  std::string Line8;
  std::string Line9;
  std::string Line10;
  std::string Line11;

  static constexpr int kFieldCount = 11;

  // Field i (0 = DriverName ... 10 = Line11), in file order.
  std::string& field(int i) { return this->*kFields[i]; }
  const std::string& field(int i) const { return this->*kFields[i]; }

  bool operator==(const CarRecord&) const = default;

 private:
  static constexpr std::string CarRecord::*kFields[kFieldCount] = {
      &CarRecord::DriverName, &CarRecord::ShortDriverName,
      &CarRecord::CarName,    &CarRecord::Strength,
      &CarRecord::CostToBuy,  &CarRecord::NetAvailability,
      &CarRecord::FileName,   &CarRecord::Line8,
      &CarRecord::Line9,      &CarRecord::Line10,
      &CarRecord::Line11};
};

}  // namespace velk
