#include "base/reserved_store.h"

#include <sys/mman.h>

#include <limits>

namespace {

// The size of a huge page of the processor's memory map.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// A store of at least one huge page starts on one, so that its records can be mapped in huge
// pages once a run is known to write them.
void* ReserveAlignedToHugePages(size_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max() - kHugePageBytes) return nullptr;
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  return std::aligned_alloc(kHugePageBytes, rounded);
}

}  // namespace

void* ReserveStoreBytes(size_t count, size_t size, TStoreStart start) {
  if (count == 0) return nullptr;
  if (size > std::numeric_limits<size_t>::max() / count) throw std::bad_alloc();
  void* memory = nullptr;
  if (start == TStoreStart::Zeroed) {
    memory = std::calloc(count, size);
  } else if (count * size >= kHugePageBytes) {
    memory = ReserveAlignedToHugePages(count * size);
  } else {
    memory = std::malloc(count * size);
  }
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Only the huge pages that the records fill whole: the first touch of one zeroes all 2 MB, and
// the system may compact memory to find it, which a run that writes a part of the page would
// pay for nothing (a picture of 10,000 quads at 1920 x 1080 sampled in 6 ms with its stores in
// huge pages, 0.5 ms without). A run that fills them takes one page fault per 2 MB instead of
// one per 4 kB (the largest grid on one thread, as a whole process: 131 ms, of which 24 ms in
// the system, against 166 and 39 in small pages). Only advice: without huge pages the memory is the
// same, in small pages.
void AdviseHugePages(void* records, size_t bytes) {
  const size_t whole = bytes / kHugePageBytes * kHugePageBytes;
  if (whole > 0) madvise(records, whole, MADV_HUGEPAGE);
}
