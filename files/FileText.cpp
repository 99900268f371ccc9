/*
 * Serves small blocks from operator new and large ones from anonymous mappings; Return picks the
 * matching release from bytes alone, so it must get the same value Get did.
 */
#include "files/FileText.h"

#include <sys/mman.h>
#include <unistd.h>

namespace velk::host::page_memory {

namespace {

size_t WholePages(size_t bytes) {
  static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  // Rounds up: with 4096-byte pages, 262145 bytes become 65 pages, 266240 bytes.
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* Get(size_t bytes) {
  if (bytes < kPagedBytes) return ::operator new(bytes);
  void* block = ::mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void Return(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kPagedBytes) {
    ::operator delete(block);
  } else {
    ::munmap(block, WholePages(bytes));
  }
}

}  // namespace velk::host::page_memory
