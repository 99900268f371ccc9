// A store of cars: 4097 record slots allocated once, and a count. Slots 0 to
// count-1 hold the cars in list order; slots beyond the count are never read.
#pragma once

#include "cars/CarRecord.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace velk {

class CarStore {
 public:
  static constexpr int kCapacity = 4097;

  CarStore();
  CarStore(const CarStore&) = delete;
  CarStore& operator=(const CarStore&) = delete;

  int16_t count() const { return count_; }
  bool full() const { return count_ >= kCapacity; }

  // Slot i, 0 <= i < kCapacity.
  const CarRecord& slot(int i) const { return slots_[i]; }
  CarRecord& slot(int i) { return slots_[i]; }

  // Empties the store; the slots keep their buffers for reuse.
  void Clear() { count_ = 0; }
  // Counts in the next free slot and returns it for the caller to fill in
  // place (what it held before is left there: the caller sets every field).
  // Null when the store is full.
  CarRecord* AppendSlot() { return full() ? nullptr : &slots_[count_++]; }

  // Exchanges the cars of two stores.
  friend void swap(CarStore& a, CarStore& b) noexcept {
    std::swap(a.slots_, b.slots_);
    std::swap(a.count_, b.count_);
  }

  // Counts out the last car (its slot keeps its buffers for reuse).
  void RemoveLast() {
    if (count_ > 0) --count_;
  }

 private:
  std::unique_ptr<CarRecord[]> slots_;
  int16_t count_ = 0;
};

// Copies record into slot [count] and adds 1 to the count. A full store is
// left unchanged and false is returned.
bool AppendCar(CarStore& store, const CarRecord& record);

// Removes the car at index (0 <= index < count): later cars move down one
// slot, keeping their order, and the count drops by 1.
void RemoveCarAt(CarStore& store, int16_t index);

}  // namespace velk
