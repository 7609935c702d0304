#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "render/draw3d.h"
#include "run/sampling.h"
#include "run_fixture.h"

namespace {

// The segment counts next to the largest that always fits the store.
const std::string kLargestFitting = std::to_string(kMaxSegmentCount);
const std::string kOneMore = std::to_string(kMaxSegmentCount + 1);

struct GridGuardCase {
  const char* name;
  std::string segments;
  const char *r1, *r2, *s1, *s2;
  std::string_view message;
};

class GridGuardTest : public RunTest, public testing::WithParamInterface<GridGuardCase> {};

TEST_P(GridGuardTest, NamesTheProblemAndDrawsNothing) {
  const GridGuardCase& c = GetParam();
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  plotter->Plocha(panel, host);
  ExpectEndedBeforeDrawing(c.message);
  EXPECT_EQ(plotter->QuadCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridGuardTest,
    testing::Values(
        // No segments, or a negative count, would divide by zero or walk away from the limit.
        GridGuardCase{"ZeroSegments", "0", "2", "6.75", "0", "6.28", kBadSegmentCount},
        GridGuardCase{"ZeroSegmentsAndEqualLimits", "0", "2", "2", "0", "0", kBadSegmentCount},
        GridGuardCase{"NegativeSegments", "-5", "2", "6.75", "0", "6.28", kBadSegmentCount},
        GridGuardCase{"SegmentsNotANumber", "many", "2", "6.75", "0", "6.28", kBadSegmentCount},
        // 500 x 500 quads, and a single row of 10^6 columns, exceed the store.
        GridGuardCase{"FiveHundredSegments", "500", "2", "6.75", "0", "6.28", kBadSegmentCount},
        GridGuardCase{"OneMoreThanAlwaysFits", kOneMore, "2", "6.75", "0", "6.28",
                      kBadSegmentCount},
        GridGuardCase{"MillionColumns", "1000000", "6.75", "2", "0", "6.28", kBadSegmentCount},
        // A step of 0 never reaches the upper limit.
        GridGuardCase{"EqualLimitsOfR", "100", "2", "2", "0", "6.28", kEqualLimitsR},
        GridGuardCase{"EqualLimitsOfS", "100", "2", "6.75", "1", "1", kEqualLimitsS},
        // One step back lands on the upper limit, which does not exceed it, and goes on down.
        GridGuardCase{"OneSegmentReversedR", "1", "1", "0", "0", "1", kReversedLimitsR},
        GridGuardCase{"OneSegmentReversedS", "1", "0", "1", "1", "0", kReversedLimitsS}),
    CaseName<GridGuardCase>);

TEST_F(RunTest, ASingleRowOfManyColumnsFitsTheStore) {
  UseParameterFormulas();
  SetText(panel.EditSegm, "100000");
  SetText(panel.EditBoundR1, "1");
  SetText(panel.EditBoundR2, "0");
  ASSERT_TRUE(plotter->PrepareRun(panel, host)) << host.Errors()[0];
  ASSERT_TRUE(plotter->SampleSurface(host));
  EXPECT_EQ(plotter->QuadCount, CountGridQuads(plotter->Draw3D, kQuadStoreSize));
  EXPECT_GE(plotter->QuadCount, 100000);
}

struct GridSizeCase {
  const char* name;
  std::string segments;
  const char *r1, *r2, *s1, *s2;
};

class GridCountTest : public RunTest, public testing::WithParamInterface<GridSizeCase> {};

// The count made before sampling must be exactly what the sampling stores.
TEST_P(GridCountTest, AgreesWithTheSampling) {
  const GridSizeCase& c = GetParam();
  UseParameterFormulas();
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  const int64_t counted = CountGridQuads(plotter->Draw3D, kQuadStoreSize);
  ASSERT_TRUE(plotter->SampleSurface(host));
  EXPECT_EQ(plotter->QuadCount, counted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridCountTest,
    testing::Values(GridSizeCase{"DefaultGrid", "100", "2", "6.75", "0", "6.28"},
                    GridSizeCase{"UnitSquare", "4", "0", "1", "0", "1"},
                    GridSizeCase{"NarrowS", "3", "0", "1", "0", "0.7"},
                    GridSizeCase{"RoundingSteps", "7", "-1.3", "2.9", "0.1", "0.3"},
                    GridSizeCase{"ReversedR", "2", "5", "-5", "0", "1"},
                    GridSizeCase{"LargestDefaultGrid", kLargestFitting, "2", "6.75", "0", "6.28"},
                    GridSizeCase{"LargestUnitSquare", kLargestFitting, "0", "1", "0", "1"}),
    CaseName<GridSizeCase>);

TEST_F(RunTest, TheLargestSegmentCountFitsEvenWithTheExtraRowAndColumn) {
  SetText(panel.EditSegm, kLargestFitting);
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  EXPECT_EQ(CountGridQuads(plotter->Draw3D, kQuadStoreSize),
            (kMaxSegmentCount + 1) * (kMaxSegmentCount + 1));
}

// One segment more fits when the roundings add no row and no column, as with the limits 0 to 1;
// with the default limits they add one (see the guard cases above).
TEST_F(RunTest, OneSegmentMoreFitsWhenTheRoundingAddsNoRowOrColumn) {
  SetGrid(kOneMore, "0", "1", "0", "1");
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  EXPECT_EQ(CountGridQuads(plotter->Draw3D, kQuadStoreSize),
            (kMaxSegmentCount + 1) * (kMaxSegmentCount + 1));
}

// A step below half the spacing of doubles at the limits leaves the parameter where it is.
TEST(CheckGrid, NamesAStepTooSmallToMoveTheParameter) {
  TDraw3D d;
  d.SMin = 0.0;
  d.SMax = 1.0;
  d.SStep = 0.25;
  d.RMin = 1e17;
  d.RMax = 1e17 + 64;
  d.RStep = 1.0;
  EXPECT_EQ(CheckGrid(d, 64, kQuadStoreSize), kTinyStepR);
  std::swap(d.RMin, d.SMin);
  std::swap(d.RMax, d.SMax);
  std::swap(d.RStep, d.SStep);
  EXPECT_EQ(CheckGrid(d, 64, kQuadStoreSize), kTinyStepS);
  d.SStep = 16.0;
  EXPECT_EQ(CheckGrid(d, 64, kQuadStoreSize), std::string_view{});
}

}  // namespace
