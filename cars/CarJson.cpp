/*
 * Builds JSON from car records, one object per car, with the text decoded.
 */
#include "cars/CarJson.h"

#include "files/Text.h"

namespace velk {

QJsonObject CarToJson(CarView car) {
  QJsonObject object;
  for (int i = 0; i < CarRecord::kFieldCount; ++i) {
    // QJsonObject keeps its keys sorted, so the fields lose their file order here.
    object.insert(QLatin1String(kCarFieldNames[i]), host::FromGameText(car.field(i)));
  }
  return object;
}

QJsonArray StoreToJson(const CarStore& store) {
  QJsonArray array;
  for (int i = 0; i < store.count(); ++i) array.append(CarToJson(store.slot(i)));
  return array;
}

}  // namespace velk
