#include "cars/CarKeyIndex.h"

namespace velk {

void CarKeyIndex::Clear() { counts_.clear(); }

void CarKeyIndex::AddStore(const CarStore& store) {
  counts_.reserve(counts_.size() + size_t(store.count()));
  for (int i = 0; i < store.count(); ++i) ++counts_[CarKey(store.slot(i).CarName)];
}

void CarKeyIndex::AddKey(const std::string& key) { ++counts_[key]; }

void CarKeyIndex::RemoveKey(const std::string& key) {
  auto it = counts_.find(key);
  if (it == counts_.end()) return;
  if (--it->second <= 0) counts_.erase(it);
}

bool CarKeyIndex::ContainsKey(const std::string& key) const {
  return counts_.find(key) != counts_.end();
}

}  // namespace velk
