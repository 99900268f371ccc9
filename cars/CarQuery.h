// Finding cars in a list by the name a player gives: the name's key
// (CarKey) against the key of each car's CarName, as the import's duplicate
// test compares cars.
#pragma once

#include "cars/CarStore.h"

#include <string_view>
#include <vector>

namespace velk {

// The indexes, in list order, of the cars of store (slots 0 to count-1)
// whose CarKey equals CarKey(name): letter case, TABs and blanks at the ends
// make no difference. name is in the game's bytes (Windows-1252).
std::vector<int> FindCarsByName(const CarStore& store, std::string_view name);

}  // namespace velk
