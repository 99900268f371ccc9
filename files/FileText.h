// A file's text read whole into memory. Large texts live in whole pages of
// their own that are mapped in at once: the file's bytes are then copied
// into page-aligned memory without a page fault for every 4 KiB, which on
// virtual machines more than halves the time to read a list of a few
// megabytes. Small texts use the ordinary heap.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace velk::host {

// Gets and returns memory for FileText. A block of at least kPagedBytes is
// mapped pages, populated at once; a smaller one comes from operator new.
// Which of the two a block is follows from its size alone, so deallocate
// needs no record of it. Throws std::bad_alloc when no memory is left.
namespace page_memory {
inline constexpr size_t kPagedBytes = size_t(256) << 10;
void* Get(size_t bytes);
void Return(void* block, size_t bytes) noexcept;
}  // namespace page_memory

template <class T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(page_memory::Get(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { page_memory::Return(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

using FileText = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

}  // namespace velk::host
