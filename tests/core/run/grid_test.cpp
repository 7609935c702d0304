#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "case_name.h"
#include "render/draw3d.h"
#include "run/sampling.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

const std::string kLargest = std::to_string(kMaxSegmentCount);
const std::string kOneMore = std::to_string(kMaxSegmentCount + 1);

struct GridGuardCase {
  const char* name;
  std::string segments;
  const char *r1, *r2, *s1, *s2;
  const char* message;  // the text the user reads
};

class GridGuardTest : public RunTest, public testing::WithParamInterface<GridGuardCase> {};

TEST_P(GridGuardTest, NamesTheProblemAndDrawsNothing) {
  const GridGuardCase& c = GetParam();
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ExpectEndedBeforeDrawing(c.message);
  EXPECT_EQ(plotter->QuadCount, 0);
}

constexpr const char* kBadCount = "The number of segments must be between 1 and 447";

INSTANTIATE_TEST_SUITE_P(
    Cases, GridGuardTest,
    testing::Values(
        // No segments, or a negative count, give no grid.
        GridGuardCase{"ZeroSegments", "0", "2", "6.75", "0", "6.28", kBadCount},
        GridGuardCase{"ZeroSegmentsAndEqualLimits", "0", "2", "2", "0", "0", kBadCount},
        GridGuardCase{"NegativeSegments", "-5", "2", "6.75", "0", "6.28", kBadCount},
        GridGuardCase{"SegmentsNotANumber", "many", "2", "6.75", "0", "6.28", kBadCount},
        // 448 x 448 quads and more exceed the store, whatever the limits.
        GridGuardCase{"OneMoreThanFits", kOneMore, "0", "1", "0", "1", kBadCount},
        GridGuardCase{"OneMoreThanFitsReversed", kOneMore, "6.75", "2", "6.28", "0", kBadCount},
        GridGuardCase{"MillionSegments", "1000000", "6.75", "2", "0", "6.28", kBadCount},
        // Equal limits leave nothing to divide; they are named before a count that does not fit.
        GridGuardCase{"EqualLimitsOfR", "100", "2", "2", "0", "6.28", "The limits of r are equal"},
        GridGuardCase{"EqualLimitsOfS", "100", "2", "6.75", "1", "1", "The limits of s are equal"},
        GridGuardCase{"EqualLimitsOfBoth", "1", "3", "3", "1", "1", "The limits of s are equal"},
        GridGuardCase{"EqualLimitsAndTooManySegments", "500", "2", "2", "0", "6.28",
                      "The limits of r are equal"}),
    CaseName<GridGuardCase>);

struct GridCase {
  const char* name;
  std::string segments;
  const char *r1, *r2, *s1, *s2;
};

class GridShapeTest : public RunTest, public testing::WithParamInterface<GridCase> {};

// How far an accumulated parameter may lie from where the exact steps would put it: each of the
// segments moves it by a few roundings.
double AccumulatedRounding(int32_t segments, double lower, double upper) {
  return 4.0 * segments * DBL_EPSILON * std::max(std::fabs(lower), std::fabs(upper));
}

// With x = r and y = s, every corner shows its parameters: N rows of N quads, from the lower
// limits to the upper ones in the direction typed, never one step beyond.
TEST_P(GridShapeTest, HasSegmentCountRowsAndColumnsThatEndAtTheUpperLimits) {
  const GridCase& c = GetParam();
  UseParameterFormulas();
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  ASSERT_TRUE(plotter->PrepareRun(panel, host)) << host.Errors()[0];
  ASSERT_TRUE(plotter->SampleSurface(host));
  const TDraw3D& d = plotter->Draw3D;
  const int32_t n = plotter->SegmentCount;
  ASSERT_EQ(plotter->QuadCount, n * n);
  const double rTolerance = AccumulatedRounding(n, d.RMin, d.RMax);
  const double sTolerance = AccumulatedRounding(n, d.SMin, d.SMax);
  EXPECT_EQ(plotter->Quads[0].V[0].x, d.RMin);
  EXPECT_EQ(plotter->Quads[0].V[0].y, d.SMin);
  const TSurfaceQuad& last = plotter->Quads[n * n - 1];
  EXPECT_NEAR(last.V[2].x, d.RMax, rTolerance);
  EXPECT_NEAR(last.V[2].y, d.SMax, sTolerance);
  const auto [rLow, rHigh] = std::minmax(d.RMin, d.RMax);
  const auto [sLow, sHigh] = std::minmax(d.SMin, d.SMax);
  for (int32_t q = 0; q < n * n; ++q) {
    for (const TVector3& corner : plotter->Quads[q].V) {
      ASSERT_TRUE(corner.x >= rLow - rTolerance && corner.x <= rHigh + rTolerance)
          << "quad " << q << " at r " << corner.x;
      ASSERT_TRUE(corner.y >= sLow - sTolerance && corner.y <= sHigh + sTolerance)
          << "quad " << q << " at s " << corner.y;
    }
  }
  // Grid order: quad row * N + column starts on its row's r and its column's s.
  for (int32_t row = 0; row < n; row += std::max(1, n / 7)) {
    EXPECT_EQ(plotter->Quads[row * n].V[0].y, d.SMin) << "row " << row;
    EXPECT_EQ(plotter->Quads[row * n + n - 1].V[0].y, plotter->Quads[n - 1].V[0].y)
        << "row " << row;
    if (row > 0) {
      EXPECT_EQ(plotter->Quads[row * n].V[0].x, plotter->Quads[(row - 1) * n].V[2].x)
          << "row " << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridShapeTest,
    testing::Values(
        // Steps that add up exactly to the upper limits, where one row and column too many used
        // to reach a step beyond.
        GridCase{"UnitSquare", "4", "0", "1", "0", "1"},
        GridCase{"TenthsOfR", "10", "0", "1", "0", "1"},  // 100 quads
        GridCase{"HalfDisk", "4", "0", "1", "0", "3.1415926"},
        GridCase{"SphereToItsPoles", "60", "0", "6.28", "-1.5708", "1.5708"},
        // Where the roundings put the value after the last step beyond the limit.
        GridCase{"DefaultGrid", "100", "2", "6.75", "0", "6.28"},
        GridCase{"RoundingSteps", "7", "-1.3", "2.9", "0.1", "0.3"},
        // Upper limits below the lower ones, with many segments and with one.
        GridCase{"DescendingR", "4", "1", "0", "0", "1"},
        GridCase{"DescendingS", "3", "0", "1", "5", "1"},
        GridCase{"DescendingBoth", "7", "2.9", "-1.3", "0.3", "0.1"},
        GridCase{"OneSegmentDescending", "1", "1", "0", "1", "0"},
        GridCase{"OneSegment", "1", "0", "1", "0", "1"},
        // The largest count fills 199809 of the store's quads, whatever the limits.
        GridCase{"LargestUnitSquare", kLargest, "0", "1", "0", "1"},
        GridCase{"LargestDefaultGrid", kLargest, "2", "6.75", "0", "6.28"},
        GridCase{"LargestDescending", kLargest, "6.75", "2", "6.28", "0"}),
    CaseName<GridCase>);

// A step below half the spacing of doubles at the limits leaves the parameter where it is; the
// grid still ends after its rows.
TEST_F(RunTest, AStepTooSmallToMoveTheParameterStillEndsAfterItsRows) {
  UseParameterFormulas();
  SetGrid("4", "0", "1", "0", "1");
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  TDraw3D& d = plotter->Draw3D;
  d.RMin = 1e17;
  d.RMax = 1e17 + 64;
  d.RStep = 1.0;
  EXPECT_EQ(CheckGrid(d, 4, kQuadStoreSize), std::string_view{});
  ASSERT_TRUE(plotter->SampleSurface(host));
  EXPECT_EQ(plotter->QuadCount, 16);
  EXPECT_EQ(plotter->Quads[15].V[2].x, 1e17);
}

// The capacity given bounds the grid; the square of a large count does not wrap round.
TEST(CheckGrid, RefusesAGridBeyondTheCapacityGiven) {
  TDraw3D d;
  d.RMax = 1.0;
  d.SMax = 1.0;
  EXPECT_EQ(CheckGrid(d, 10, 100), std::string_view{});
  EXPECT_EQ(CheckGrid(d, 11, 120), kBadSegmentCount);
  EXPECT_EQ(CheckGrid(d, 0, 100), kBadSegmentCount);
  EXPECT_EQ(CheckGrid(d, 65536, kQuadStoreSize), kBadSegmentCount);  // 2^32 quads
}

}  // namespace
