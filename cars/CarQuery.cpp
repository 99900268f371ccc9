/*
 * Searches a store in one linear pass, computing the wanted key once and each car's key anew on
 * every call.
 */
#include "cars/CarQuery.h"

#include "cars/CarName.h"

#include <string>

namespace velk {

std::vector<int> FindCarsByName(const CarStore& store, std::string_view name) {
  const std::string key = CarKey(name);
  std::vector<int> found;
  for (int i = 0; i < store.count(); ++i) {
    if (CarKey(store.slot(i).CarName) == key) found.push_back(i);
  }
  return found;
}

}  // namespace velk
