// Counts every allocation of this test program, to show that a run allocates nothing: not for
// its points, quads or pixels, and not for compiling the formulas either.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "allocation_counter.h"
#include "run/memory_limits.h"
#include "run_fixture.h"
#include "scene_of.h"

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
  const TScene scene = SceneOf(panel, *plotter), smallScene = SceneOf(small, *plotter);
  EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(scene, silent); }), 0);
  EXPECT_EQ(plotter->QuadCount, 10000);
  EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(smallScene, silent); }), 0);
  EXPECT_EQ(plotter->QuadCount, 16);
}

// Parameter lines take their store when they are set, in painter's order and with exact depth.
TEST_F(RunTest, ARunWithParameterLinesAllocatesNothing) {
  TQuietRunHost silent;
  for (const TPaintMode mode : {TPaintMode{}, TPaintMode{TDepthMode::Exact}}) {
    ASSERT_EQ(plotter->SetPaintMode(mode), std::nullopt);
    ASSERT_EQ(plotter->SetGridLines({1, std::nullopt}), std::nullopt);
    const TScene scene = SceneOf(panel, *plotter);
    EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(scene, silent); }), 0);
    EXPECT_EQ(silent.error(), "");
  }
}

// A scene of more quads than the stores hold takes larger ones before its first run; the next
// run of it allocates nothing.
TEST_F(RunTest, StoresGrownForSeveralSurfacesServeTheNextRunWithoutAllocating) {
  TQuietRunHost silent;
  SetText(panel.EditSegm, "447");
  panel.MoreSurfaces.resize(2);
  for (TSurfaceTexts& surface : panel.MoreSurfaces) surface.EditSegm = "447";
  ASSERT_EQ(plotter->SetPaintMode({TDepthMode::Exact, TShading::Smooth}), std::nullopt);
  const TScene scene = SceneOf(panel, *plotter);
  plotter->Plocha(scene, silent);
  ASSERT_EQ(silent.error(), "");
  EXPECT_EQ(plotter->QuadCount, 3 * 447 * 447);
  EXPECT_GE(plotter->QuadCapacity(), 3 * 447 * 447);
  EXPECT_EQ(AllocationsDuring([&] { plotter->Plocha(scene, silent); }), 0);
  EXPECT_EQ(plotter->QuadCount, 3 * 447 * 447);
}

// Text is shaped and rendered on the first run that draws it; a second run of the same scene
// finds its glyphs kept and allocates nothing, for the axes, the title and the bars' labels. The
// cross, painted among the quads as strokes, keeps its strokes' store too.
TEST(RunAllocations, ASecondRunWithAxesATitleAndBarLabelsAllocatesNothing) {
  for (const TAxesKind axes : {TAxesKind::Box, TAxesKind::Cross}) {
    SCOPED_TRACE(static_cast<int>(axes));
    TQuietRunHost silent;
    TPlotter plotter;
    TScene scene;
    scene.Annotations.axes = axes;
    scene.Annotations.title = "Ein Titel, größer: z = sin(r)";
    scene.Panel.SurfaceColourBy.Value = "z";
    scene.ColourBars = true;
    plotter.Plocha(scene, silent);
    ASSERT_EQ(silent.error(), "");
    EXPECT_EQ(AllocationsDuring([&] { plotter.Plocha(scene, silent); }), 0);
    EXPECT_EQ(silent.error(), "");
  }
}

// Stores that the memory limits do not allow are refused with the total, and the stores stay.
TEST(QuadStores, StoresBeyondTheMemoryLimitsAreRefusedAndTheOldOnesKept) {
  TPlotter plotter(1);
  const TMemoryLimitsSource before =
      SetMemoryLimitsSource([] { return TMemoryLimits{.AddressSpaceLeft = uint64_t{100} << 20}; });
  const std::optional<std::string> refusal = plotter.ReserveQuads(1000000);
  SetMemoryLimitsSource(before);
  ASSERT_TRUE(refusal);
  EXPECT_TRUE(
      refusal->starts_with("not enough memory for the 1000000 quads of the surfaces (about "))
      << *refusal;
  EXPECT_EQ(plotter.QuadCapacity(), kQuadStoreSize);
  EXPECT_EQ(plotter.Quads.size(), size_t{kQuadStoreSize});
  EXPECT_EQ(plotter.ReserveQuads(kQuadStoreSize), std::nullopt) << "what the stores hold";
}

// The pool's workers are made with it; handing them bands takes no memory.
TEST(RunAllocations, AWholeRunOnAnyNumberOfThreadsAllocatesNothing) {
  TQuietRunHost silent;
  const TScene scene;
  for (const int32_t threads : {1, 2, 3, 8, 0}) {
    TPlotter plotter(threads);
    EXPECT_EQ(AllocationsDuring([&] { plotter.Plocha(scene, silent); }), 0) << threads;
    EXPECT_EQ(plotter.QuadCount, 10000);
  }
}

// Once sized for a picture of another size, drawn finer or not, the stores hold every run at
// that size, on one thread and on several; sizing them again for the same size takes nothing.
TEST(RunAllocations, ARunAtAnotherSizeAllocatesNothingOnceTheStoresAreSized) {
  TQuietRunHost silent;
  TPanelModel panel;
  for (const TPictureSize size : {TPictureSize{1000, 700, 1}, TPictureSize{640, 200, 2}}) {
    for (const int32_t threads : {1, 3}) {
      TPlotter plotter(threads);
      ASSERT_EQ(plotter.SetPictureSize(size), std::nullopt);
      plotter.SetY2(panel, size.ClientWidth, size.ClientHeight);
      const TScene scene = SceneOf(panel, plotter);
      EXPECT_EQ(AllocationsDuring([&] {
                  EXPECT_EQ(plotter.SetPictureSize(size), std::nullopt);
                  plotter.Plocha(scene, silent);
                }),
                0)
          << size.ClientWidth << "x" << size.ClientHeight << " by " << size.Antialias << ", "
          << threads << " threads";
      EXPECT_EQ(silent.error(), "");
    }
  }
}

}  // namespace
