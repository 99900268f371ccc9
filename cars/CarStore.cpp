#include "cars/CarStore.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace velk {

namespace {

size_t FieldBytes(const CarView& car) {
  size_t n = 0;
  for (int f = 0; f < CarView::kFieldCount; ++f) n += car.field(f).size();
  return n;
}

// True when a field of car lies in text (its bytes would move if text grew).
bool Overlaps(const CarView& car, std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  for (int f = 0; f < CarView::kFieldCount; ++f) {
    const char* p = car.field(f).data();
    if (!car.field(f).empty() && p >= begin && p < end) return true;
  }
  return false;
}

}  // namespace

// The car slots are left uninitialised: a slot is written when a car is
// counted in, and slots beyond the count are never read, so an empty store
// touches none of their memory.
CarStore::CarStore() : cars_(std::make_unique_for_overwrite<Car[]>(kCapacity)) {}

CarView CarStore::slot(int index) const {
  assert(index >= 0 && index < count_);
  const Car& car = cars_[index];
  CarView view;
  for (int f = 0; f < CarView::kFieldCount; ++f) {
    view.field(f) = std::string_view(text_.data() + car[f].offset, car[f].size);
  }
  return view;
}

void CarStore::Clear() {
  count_ = 0;
  text_.clear();
  liveBytes_ = 0;
}

bool CarStore::Append(CarView car) {
  if (full()) return false;
  const size_t need = FieldBytes(car);
  if (text_.size() + need > text_.capacity()) {
    // The text is about to move: a car viewing it is copied out first.
    if (Overlaps(car, text_)) {
      const CarRecord copy = car.ToRecord();
      return Append(copy);
    }
    if (text_.size() - liveBytes_ > liveBytes_) {
      // Most of the text is no longer any car's: keep only what is.
      Compact(need);
    } else {
      text_.reserve(std::max(text_.capacity() * 2, text_.size() + need));
    }
  }
  if (text_.size() + need > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("CarStore: the cars' text is too long");
  }
  Car& slot = cars_[count_];
  for (int f = 0; f < CarView::kFieldCount; ++f) {
    const std::string_view field = car.field(f);
    slot[f] = Span{uint32_t(text_.size()), uint32_t(field.size())};
    text_.append(field);
  }
  liveBytes_ += need;
  ++count_;
  return true;
}

void CarStore::RemoveAt(int index) {
  if (index < 0 || index >= count_) return;
  for (const Span& span : cars_[index]) liveBytes_ -= span.size;
  std::memmove(&cars_[index], &cars_[index + 1], sizeof(Car) * size_t(count_ - index - 1));
  --count_;
  if (count_ == 0) Clear();
}

void CarStore::AdoptText(host::FileText text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("CarStore: the cars' text is too long");
  }
  text_ = std::move(text);
  count_ = 0;
  liveBytes_ = 0;
}

host::FileText CarStore::TakeText() {
  Clear();
  return std::move(text_);
}

bool CarStore::AppendInText(const std::array<std::string_view, CarRecord::kFieldCount>& fields) {
  if (full()) return false;
  Car& slot = cars_[count_];
  for (int f = 0; f < CarView::kFieldCount; ++f) {
    const std::string_view field = fields[f];
    if (field.empty()) {
      slot[f] = Span{0, 0};
      continue;
    }
    assert(field.data() >= text_.data() && field.data() + field.size() <= text_.data() + text_.size());
    slot[f] = Span{uint32_t(field.data() - text_.data()), uint32_t(field.size())};
    liveBytes_ += field.size();
  }
  ++count_;
  return true;
}

void CarStore::Compact(size_t extra) {
  host::FileText text;
  text.reserve(std::max(liveBytes_ + extra, liveBytes_ * 2));
  for (int i = 0; i < count_; ++i) {
    for (Span& span : cars_[i]) {
      const uint32_t offset = uint32_t(text.size());
      text.append(text_, span.offset, span.size);
      span.offset = offset;
    }
  }
  text_.swap(text);
}

bool AppendCar(CarStore& store, CarView car) { return store.Append(car); }

void RemoveCarAt(CarStore& store, int16_t index) { store.RemoveAt(index); }

}  // namespace velk
