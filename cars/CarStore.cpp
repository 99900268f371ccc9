#include "cars/CarStore.h"

#include <utility>

namespace velk {

CarStore::CarStore() : slots_(new CarRecord[kCapacity]) {}

bool AppendCar(CarStore& store, const CarRecord& record) {
  CarRecord* slot = store.AppendSlot();
  if (!slot) return false;
  *slot = record;
  return true;
}

void RemoveCarAt(CarStore& store, int16_t index) {
  const int n = store.count();
  if (index < 0 || index >= n) return;
  // Each later car moves down one slot. Swapping instead of copying keeps
  // the field buffers alive for reuse; the leftover beyond the count is
  // never read.
  for (int j = index + 1; j < n; ++j) {
    std::swap(store.slot(j - 1), store.slot(j));
  }
  store.RemoveLast();
}

}  // namespace velk
