// A car seen without a copy: the eleven fields of a CarRecord, or of a car
// held in a CarStore, as views of their bytes. A view is valid as long as
// what it looks at is left unchanged: a CarRecord's fields, or a store until
// its next change.
#pragma once

#include "cars/CarRecord.h"

#include <string_view>

namespace velk {

struct CarView {
  std::string_view DriverName;
  std::string_view ShortDriverName;
  std::string_view CarName;
  std::string_view Strength;
  std::string_view CostToBuy;
  std::string_view NetAvailability;
  std::string_view FileName;
  std::string_view Line8;
  std::string_view Line9;
  std::string_view Line10;
  std::string_view Line11;

  static constexpr int kFieldCount = CarRecord::kFieldCount;

  CarView() = default;
  // Views the fields of record, which must outlive the view.
  CarView(const CarRecord& record)  // NOLINT(google-explicit-constructor): a record is a car
      : DriverName(record.DriverName),
        ShortDriverName(record.ShortDriverName),
        CarName(record.CarName),
        Strength(record.Strength),
        CostToBuy(record.CostToBuy),
        NetAvailability(record.NetAvailability),
        FileName(record.FileName),
        Line8(record.Line8),
        Line9(record.Line9),
        Line10(record.Line10),
        Line11(record.Line11) {}

  // Field i (0 = DriverName ... 10 = Line11), in file order.
  std::string_view field(int i) const { return this->*kFields[i]; }
  std::string_view& field(int i) { return this->*kFields[i]; }

  // A record holding copies of the fields.
  CarRecord ToRecord() const {
    CarRecord record;
    for (int i = 0; i < kFieldCount; ++i) record.field(i).assign(field(i));
    return record;
  }

  // Field by field, byte for byte; a CarRecord compares through its view.
  bool operator==(const CarView&) const = default;

 private:
  static constexpr std::string_view CarView::*kFields[kFieldCount] = {
      &CarView::DriverName, &CarView::ShortDriverName,
      &CarView::CarName,    &CarView::Strength,
      &CarView::CostToBuy,  &CarView::NetAvailability,
      &CarView::FileName,   &CarView::Line8,
      &CarView::Line9,      &CarView::Line10,
      &CarView::Line11};
};

}  // namespace velk
