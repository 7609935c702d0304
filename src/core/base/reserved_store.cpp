#include "base/reserved_store.h"

#include <sys/mman.h>

#include <limits>

namespace {

// The size of a huge page of the processor's memory map.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// Stores this large are mapped in huge pages where the system offers them: a grid that fills
// them takes one page fault per 2 MB instead of one per 4 kB, and the painting, which reads
// the records in the order of their distance, misses the address cache far less often. A
// small grid touches at most one huge page more of each.
constexpr size_t kHugePagesFrom = 2 * kHugePageBytes;

void* ReserveInHugePages(size_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max() - kHugePageBytes) return nullptr;
  const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  void* memory = std::aligned_alloc(kHugePageBytes, rounded);
  // Only advice: without huge pages the memory is the same, in small pages.
  if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

}  // namespace

void* ReserveStoreBytes(size_t count, size_t size, TStoreStart start) {
  if (count == 0) return nullptr;
  if (size > std::numeric_limits<size_t>::max() / count) throw std::bad_alloc();
  void* memory = nullptr;
  if (start == TStoreStart::Zeroed) {
    memory = std::calloc(count, size);
  } else if (count * size >= kHugePagesFrom) {
    memory = ReserveInHugePages(count * size);
  } else {
    memory = std::malloc(count * size);
  }
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
