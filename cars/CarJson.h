// Cars as JSON for scripts: one object per car with the eleven fields under
// their field names, decoded from Windows-1252.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"
#include "cars/ListFormat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>

namespace velk {

// The field names in file order: "DriverName" ... "Line11".
inline constexpr std::array<const char*, CarRecord::kFieldCount> kCarFieldNames =
    ListFieldNames();

// {"DriverName": ..., ..., "Line11": ...}; each value is the field's bytes
// decoded by host::FromGameText.
QJsonObject CarToJson(CarView car);

// The cars of slots 0 to count-1 of store, in list order.
QJsonArray StoreToJson(const CarStore& store);

}  // namespace velk
