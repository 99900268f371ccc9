// The keys of the cars in the stores, counted: a key held by any car is
// found in constant time, whatever the stores hold. Built from both stores
// in one pass (two full stores take about a millisecond), and kept up to
// date by Add and Remove as cars come and go.
#pragma once

#include "cars/CarName.h"
#include "cars/CarStore.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace velk {

class CarKeyIndex {
 public:
  CarKeyIndex() = default;

  // Forgets every key.
  void Clear();

  // Adds the key of every car in slots 0 to count-1 of store.
  void AddStore(const CarStore& store);

  // One more car with this key (a key as CarKey gives it).
  void AddKey(const std::string& key);
  // One car fewer with this key; a key that no car holds any more is gone.
  void RemoveKey(const std::string& key);
  bool ContainsKey(const std::string& key) const;

  // The same for a car name, through CarKey.
  void AddName(std::string_view carName) { AddKey(CarKey(carName)); }
  void RemoveName(std::string_view carName) { RemoveKey(CarKey(carName)); }
  bool ContainsName(std::string_view carName) const { return ContainsKey(CarKey(carName)); }

  // How many distinct keys are held.
  size_t size() const { return counts_.size(); }

 private:
  std::unordered_map<std::string, int> counts_;
};

}  // namespace velk
