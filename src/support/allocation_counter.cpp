/*
 * Both forms of operator new go through one helper that raises an atomic count before it calls
 * malloc, so a failed attempt counts too, and the delete forms hand the memory back to free.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> count{0};

void* Allocate(std::size_t size) {
  count.fetch_add(1, std::memory_order_relaxed);
  // Zero bytes become one, since malloc(0) may return null, which would then be thrown as
  // bad_alloc.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

long AllocationCount() {
  return count.load();
}

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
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
