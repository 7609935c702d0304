// Counts every allocation of the program that includes this header (in one source file only: it
// replaces the global operator new and delete).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline std::atomic<long> count{0};

inline void* Allocate(std::size_t size) {
  count.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
}  // namespace allocation_counter

// The number of allocations made so far.
inline long AllocationCount() {
  return allocation_counter::count.load();
}

void* operator new(std::size_t size) {
  return allocation_counter::Allocate(size);
}
void* operator new[](std::size_t size) {
  return allocation_counter::Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
