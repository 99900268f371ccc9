// A store of cars: at most kCapacity cars in list order, their field bytes
// side by side in one text the store owns. A loaded list keeps the file's
// text as it was read and points into it, so a long list costs one
// allocation, not one per field.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarView.h"
#include "files/FileText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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

  // The car at index, 0 <= index < count(). The view is valid until the
  // store next changes.
  CarView slot(int index) const;

  // Empties the store; its memory is kept for reuse.
  void Clear();

  // ---- loading a file's cars without copying their bytes ------------------
  // Empties the store and makes text its own: the cars then added with
  // AppendInText point into it.
  void AdoptText(host::FileText text);
  // Empties the store and hands over its text, emptied but with its memory,
  // so that the next text can be read into that memory and adopted.
  host::FileText TakeText();
  // The text given to AdoptText, for finding the cars' fields in it.
  std::string_view text() const { return text_; }
  // Adds a car whose every field is empty or a part of text(). A full store
  // is left unchanged and false is returned.
  bool AppendInText(const std::array<std::string_view, CarRecord::kFieldCount>& fields);

  // Exchanges the cars of two stores.
  friend void swap(CarStore& a, CarStore& b) noexcept {
    a.text_.swap(b.text_);
    std::swap(a.cars_, b.cars_);
    std::swap(a.count_, b.count_);
    std::swap(a.liveBytes_, b.liveBytes_);
  }

 private:
  friend bool AppendCar(CarStore& store, CarView car);
  friend void RemoveCarAt(CarStore& store, int16_t index);

  // AppendCar and RemoveCarAt.
  bool Append(CarView car);
  void RemoveAt(int index);

  // Where a field's bytes lie in text_.
  struct Span {
    uint32_t offset;
    uint32_t size;
  };
  using Car = std::array<Span, CarRecord::kFieldCount>;

  // Rewrites text_ to hold only the live cars' bytes, with room for extra
  // more; the cars' spans follow.
  void Compact(size_t extra);

  host::FileText text_;
  std::unique_ptr<Car[]> cars_;
  int16_t count_ = 0;
  // The bytes of text_ that live cars' fields use (the rest is file text
  // around them, or fields of cars since removed).
  size_t liveBytes_ = 0;
};

// Copies car in behind the last car of store and returns true; a full store
// is left unchanged and false is returned. car may view a car of store.
bool AppendCar(CarStore& store, CarView car);

// Removes the car at index (0 <= index < count): later cars move down one
// place, keeping their order, and the count drops by 1.
void RemoveCarAt(CarStore& store, int16_t index);

}  // namespace velk
