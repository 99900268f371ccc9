#include "cars/CarStore.h"

#include <utility>

namespace velk {

CarStore::CarStore() : slots_(new CarRecord[kCapacity]) {}

bool AppendCar(CarStore& store, const CarRecord& record) {
  if (store.full()) return false;
  store.slot(store.count()) = record;
  store.set_count(int16_t(store.count() + 1));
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
  store.set_count(int16_t(n - 1));
}

}  // namespace velk
