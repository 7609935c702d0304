// Counts every allocation of this test program, to show that a run allocates nothing for its
// points, quads or pixels.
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

TEST_F(RunTest, AWholeRunAllocatesTheSameForAnyGrid) {
  TQuietRunHost silent;
  TPanelModel small;
  SetText(small.EditSegm, "4");
  plotter->Plocha(small, silent);  // the first run may set up what the formula engine keeps
  const long forSmallGrid = AllocationsDuring([&] { plotter->Plocha(small, silent); });
  const long forDefaultGrid = AllocationsDuring([&] { plotter->Plocha(panel, silent); });
  EXPECT_EQ(forSmallGrid, forDefaultGrid);
  EXPECT_EQ(plotter->QuadCount, 10000);
}

}  // namespace
