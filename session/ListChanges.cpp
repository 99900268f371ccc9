/*
 * Compares lists as multisets of cars: one side is tallied by key, then the other side's cars use
 * up the tallies, and those left over are the result. FindCar and EqualCarsBefore number equal
 * cars, so that one of several can be found again.
 */
#include "session/ListChanges.h"

#include <string>
#include <unordered_map>

namespace velk {
namespace {

// One key per car: its fields with their lengths, so that no two cars
// share one.
std::string KeyOf(CarView car) {
  // The lengths mark where fields end: "ab", "c" gives "2:ab1:c" while "a", "bc" gives "1:a2:bc";
  // plain joining would make both "abc".
  std::string key;
  for (int i = 0; i < CarRecord::kFieldCount; ++i) {
    const std::string_view field = car.field(i);
    key += std::to_string(field.size());
    key += ':';
    key += field;
  }
  return key;
}

using Counts = std::unordered_map<std::string, int>;

// Adds to what counts already holds, which lets two lists share one tally.
void Count(const CarStore& store, Counts& counts) {
  for (int i = 0; i < store.count(); ++i) ++counts[KeyOf(store.slot(i))];
}

// The cars of from not used up by counts, in order.
void Lacking(const CarStore& from, Counts& counts, std::vector<CarRecord>& out) {
  for (int i = 0; i < from.count(); ++i) {
    const CarView car = from.slot(i);
    auto it = counts.find(KeyOf(car));
    if (it != counts.end() && it->second > 0) {
      // Each match is used up, so the earliest equal cars pair off and the later surplus is
      // reported.
      --it->second;
    } else {
      out.push_back(car.ToRecord());
    }
  }
}

}  // namespace

std::vector<CarRecord> CarsLacking(const CarStore& from, const CarStore& to) {
  Counts counts;
  Count(to, counts);
  std::vector<CarRecord> out;
  Lacking(from, counts, out);
  return out;
}

std::vector<CarRecord> CarsLacking(const CarStore& fromA, const CarStore& fromB,
                                   const CarStore& toA, const CarStore& toB) {
  Counts counts;
  Count(toA, counts);
  Count(toB, counts);
  std::vector<CarRecord> out;
  // Both calls draw on the same tally; the result has fromA's cars first.
  Lacking(fromA, counts, out);
  Lacking(fromB, counts, out);
  return out;
}

int FindCar(const CarStore& store, const CarRecord& car, int k) {
  const CarView wanted(car);
  for (int i = 0; i < store.count(); ++i) {
    // k drops only on a match: with equal cars at 2, 5 and 9, k = 1 returns 5.
    if (store.slot(i) == wanted && k-- == 0) return i;
  }
  return -1;
}

// The result is the k with which FindCar returns to index in the same store. The index must be a
// valid slot.
int EqualCarsBefore(const CarStore& store, int index) {
  const CarView car = store.slot(index);
  int before = 0;
  for (int i = 0; i < index; ++i) {
    if (store.slot(i) == car) ++before;
  }
  return before;
}

}  // namespace velk
