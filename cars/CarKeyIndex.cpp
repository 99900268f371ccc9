/*
 * Fills the key set from a store; cars with equal keys share one entry.
 */
#include "cars/CarKeyIndex.h"

namespace velk {

void CarKeyIndex::AddStore(const CarStore& store) {
  keys_.reserve(keys_.size() + size_t(store.count()));
  for (int i = 0; i < store.count(); ++i) keys_.insert(CarKey(store.slot(i).CarName));
}

}  // namespace velk
