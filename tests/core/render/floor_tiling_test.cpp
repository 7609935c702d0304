#include "render/floor_tiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/fp_fault.h"
#include "base/x87.h"
#include "recording_host.h"
#include "render/camera.h"
#include "render/draw3d.h"
#include "threaded_bands.h"

namespace {

// The tile rule taken literally: a = Trunc(|(r - RMin) * 100 / (RMax - RMin)|) and
// b = Trunc(|(s - SMin) * 100 / (SMax - SMin)| - 1), the quotients in extended precision, Trunc
// through the program's own conversion, and a tile index that does not fit as the wrong colour.
bool LiteralFloorTile(double r, double s) {
  const long double low = kFloorLow, high = kFloorHigh;
  try {
    const int32_t a = TruncToInt32(std::fabs((r - low) * 100 / (high - low)));
    const int32_t b = TruncToInt32(std::fabs((s - low) * 100 / (high - low)) - 1);
    return (a / 2) % 2 != 0 && (b / 2) % 2 == 0;
  } catch (const FloatingPointFault&) {
    return false;
  }
}

// Values at, and a few units in the last place around, every cell edge of the floor and the
// edges where a tile index stops fitting 32 bits.
std::vector<double> CellEdges() {
  std::vector<double> edges;
  auto around = [&](double value) {
    double below = value, above = value;
    for (int k = 0; k < 4; ++k) {
      edges.push_back(below);
      edges.push_back(above);
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
    }
  };
  for (int k = -1200; k <= 1200; ++k) around(-10 + k * 0.2);
  for (int k = -3; k <= 3; ++k) around(-10 + k / 5.0);
  for (double limit : {0x1p31 / 5, (0x1p31 + 1) / 5}) {
    around(limit - 10);
    around(-limit - 10);
  }
  edges.push_back(NAN);
  edges.push_back(INFINITY);
  edges.push_back(-1e300);
  return edges;
}

TEST(FloorTile, MatchesTheLiteralQuotientsAndTruncations) {
  const std::vector<double> edges = CellEdges();
  for (double r : edges) {
    for (double s : {-10.0, -9.7, -9.5, -9.3, 3.1}) {
      ASSERT_EQ(IsRightFloorTile(r, s), LiteralFloorTile(r, s)) << std::hexfloat << r << ", " << s;
      ASSERT_EQ(IsRightFloorTile(s, r), LiteralFloorTile(s, r)) << std::hexfloat << s << ", " << r;
    }
  }
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> near(-30, 30);
  for (int k = 0; k < 200000; ++k) {
    const double r = near(random), s = near(random);
    ASSERT_EQ(IsRightFloorTile(r, s), LiteralFloorTile(r, s)) << std::hexfloat << r << ", " << s;
  }
}

// The fast road's verdict on one pixel against the definition's.
struct TRoadComparison {
  int64_t pixels = 0, undecided = 0, mismatches = 0;

  void Compare(const TCamera& camera, int32_t column, int32_t row) {
    double r, s;
    const bool right = FloorPixelIsRight(camera, column, row, r, s);
    const int fast = FloorTileIfCertain(camera, column, row);
    ++pixels;
    undecided += fast < 0;
    if (fast >= 0 && (fast == 1) != right) {
      ++mismatches;
      ADD_FAILURE() << "pixel " << column << ", " << row << ": the fast road says " << fast;
    }
  }
  void CompareAll(const TCamera& camera, int32_t width, int32_t height) {
    for (int32_t i = 0; i < height; ++i)
      for (int32_t j = 0; j < width; ++j) Compare(camera, j, i);
  }
};

// The pass's double-precision road against the definition, pixel by pixel: wherever the bound
// lets the fast road decide, it gives the definition's tile. First over views from all sides
// and heights, near and far, with windows wide enough to show the horizon, where the bound must
// leave hardly a pixel open; then looking straight down on floor points a tiny shift away from
// the cell edges, where the bound must leave the nearest open and decide the others.
TEST(FloorTiling, TheFastRoadGivesTheDefinitionsTileWhereverItDecides) {
  constexpr int32_t kWidth = 101, kHeight = 71;
  std::mt19937 random(20240607);
  std::uniform_real_distribution<double> alfa(0, 360), beta(-89, 89), dist(3, 80), low(-120, 5),
      span(0.5, 240);
  TRoadComparison views;
  for (int view = 0; view < 300; ++view) {
    SCOPED_TRACE(testing::Message() << "view " << view);
    TCamera camera;
    const double xMin = low(random), yMin = low(random);
    camera.SetWindow(xMin, xMin + span(random), yMin, yMin + span(random), kWidth, kHeight);
    camera.SetView(alfa(random), view % 7 == 0 ? 2 : beta(random), dist(random));
    views.CompareAll(camera, kWidth, kHeight);
  }
  EXPECT_EQ(views.mismatches, 0);
  EXPECT_GT(views.undecided, 0) << "no view reached a pixel that the bound leaves open";
  EXPECT_LT(views.undecided * 1000, views.pixels) << "the bound leaves too many pixels open";

  // Straight down, 4 pixels per unit: the floor point of a pixel is its picture point, a
  // quarter (on a cell edge) moved by the window's shift.
  std::uniform_int_distribution<int> exponent(-56, -24);
  TRoadComparison nearEdges;
  for (int view = 0; view < 200; ++view) {
    const double shift = std::ldexp(view % 2 ? 1.0 : -1.0, exponent(random));
    SCOPED_TRACE(testing::Message() << "shift " << shift);
    TCamera camera;
    camera.ProjMode = TProjection::Central;
    camera.Eye = {0, 0, 19};
    camera.ViewDir = {0, 0, 1};
    camera.E1x = 1;
    camera.E2y = 1;
    camera.SetWindow(-10 + shift, -10 + shift + kWidth / 4.0, 10 - kHeight / 4.0 + shift,
                     10 + shift, kWidth, kHeight);
    nearEdges.CompareAll(camera, kWidth, kHeight);
  }
  EXPECT_EQ(nearEdges.mismatches, 0);
  EXPECT_GT(nearEdges.undecided, 0);
  EXPECT_LT(nearEdges.undecided, nearEdges.pixels) << "the bound decides no pixel near an edge";
}

// The pass's tiling, its rows a vector of pixels at a time, against the definition pixel by
// pixel, on random views and canvas sizes (narrower than a vector, and wider than a stretch of
// the column tables), on one thread and on several.
TEST(FloorTiling, ThePassGivesEveryPixelTheDefinitionsTile) {
  constexpr TRGB kRight{200, 200, 255}, kWrong{255, 255, 200};
  std::mt19937 random(1618);
  std::uniform_real_distribution<double> alfa(0, 360), beta(-89, 89), dist(3, 80), low(-120, 5),
      span(0.5, 240);
  std::uniform_int_distribution<int32_t> width(1, 1100), height(1, 30);
  const TSequentialBands one;
  const TThreadedBands three(3);
  TRecordingHost host;
  for (int view = 0; view < 40; ++view) {
    TDraw3D draw3d;
    const int32_t w = view % 4 == 0 ? width(random) % 7 + 1 : width(random), h = height(random);
    draw3d.Canvas.SetSize(w, h);
    const double xMin = low(random), yMin = low(random);
    draw3d.Camera.SetWindow(xMin, xMin + span(random), yMin, yMin + span(random), w, h);
    draw3d.Camera.SetView(alfa(random), view % 7 == 0 ? 2 : beta(random), dist(random));
    for (const TBandRunner* bands : std::array<const TBandRunner*, 2>{&one, &three}) {
      TileFloor(draw3d, kRight, kWrong, host, *bands);
      for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
          double r, s;
          const TRGB expected = FloorPixelIsRight(draw3d.Camera, j, i, r, s) ? kRight : kWrong;
          ASSERT_EQ(draw3d.Canvas.GetPixel({j, i}), expected)
              << "view " << view << ", pixel " << j << ", " << i << ", " << bands->ThreadCount()
              << " threads";
        }
      }
    }
  }
}

}  // namespace
