// Counts every allocation of this test program, to show that a run allocates nothing: not for
// its points, quads or pixels, and not for compiling the formulas either.
#include <gtest/gtest.h>

#include <functional>

#include "allocation_counter.h"
#include "run_fixture.h"

namespace {

long AllocationsDuring(const std::function<void()>& work) {
  const long before = AllocationCount();
  work();
  return AllocationCount() - before;
}

TEST_F(RunTest, SamplingFloorAndPaintingAllocateNothing) {
  TQuietRunHost silent;
  ASSERT_TRUE(plotter->PrepareRun(panel, silent));
  const long allocations = AllocationsDuring([&] {
    plotter->SampleSurface(silent);
    plotter->CastShadowAndFloor(silent);
    plotter->PaintSurface(silent);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(plotter->QuadCount, 10000);
}

TEST_F(RunTest, AWholeRunAllocatesNothing) {
  TQuietRunHost silent;
  TPanelModel small;
  SetText(small.EditSegm, "4");
  EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(panel, silent); }), 0);
  EXPECT_EQ(plotter->QuadCount, 10000);
  EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(small, silent); }), 0);
  EXPECT_EQ(plotter->QuadCount, 25);
}

}  // namespace
