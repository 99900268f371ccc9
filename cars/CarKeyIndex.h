// The keys of the cars in the stores: a key held by any car is found in
// constant time, whatever the stores hold. The import builds it from both
// stores when it starts (two full stores take about a millisecond) and adds
// the key of each car it brings in, so no other command has to keep it.
#pragma once

#include "cars/CarName.h"
#include "cars/CarStore.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace velk {

class CarKeyIndex {
 public:
  // Adds the key of every car in slots 0 to count-1 of store.
  void AddStore(const CarStore& store);

  // A key as CarKey gives it.
  void AddKey(std::string key) { keys_.insert(std::move(key)); }
  bool ContainsKey(const std::string& key) const { return keys_.count(key) != 0; }
  // The same for a car name, through CarKey.
  bool ContainsName(std::string_view carName) const { return ContainsKey(CarKey(carName)); }

  // How many distinct keys are held.
  size_t size() const { return keys_.size(); }

 private:
  std::unordered_set<std::string> keys_;
};

}  // namespace velk
