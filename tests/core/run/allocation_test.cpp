// Counts every allocation of this test program, to show that a run allocates nothing for its
// points, quads or pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "run_fixture.h"

namespace {
std::atomic<long> allocationCount{0};

void* CountedAllocation(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocation(size);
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

namespace {

long AllocationsDuring(const std::function<void()>& work) {
  const long before = allocationCount.load();
  work();
  return allocationCount.load() - before;
}

TEST_F(RunTest, SamplingFloorAndPaintingAllocateNothing) {
  TSilentHost silent;
  ASSERT_TRUE(plotter->PrepareRun(panel, silent));
  const long allocations = AllocationsDuring([&] {
    plotter->SampleSurface(silent);
    plotter->CastShadowAndFloor(silent);
    plotter->PaintSurface(silent);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(plotter->QuadCount, 10000);
}

TEST_F(RunTest, AWholeRunAllocatesTheSameForAnyGrid) {
  TSilentHost silent;
  TPanelModel small;
  SetText(small.EditSegm, "4");
  plotter->Plocha(small, silent);  // the first run may set up what the formula engine keeps
  const long forSmallGrid = AllocationsDuring([&] { plotter->Plocha(small, silent); });
  const long forDefaultGrid = AllocationsDuring([&] { plotter->Plocha(panel, silent); });
  EXPECT_EQ(forSmallGrid, forDefaultGrid);
  EXPECT_EQ(plotter->QuadCount, 10000);
}

}  // namespace
