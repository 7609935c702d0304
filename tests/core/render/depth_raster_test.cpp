#include "render/depth_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "canvas_support.h"
#include "case_name.h"
#include "render/bands.h"
#include "threaded_bands.h"

namespace {

constexpr TRGB kInk{10, 20, 30};

using TTriangle = std::array<TDepthVertex, 3>;

TDepthVertex At(double x, double y, double depth = 1.0, double brightness = 1.0) {
  return {x, y, depth, brightness};
}

TDepthBuffer DepthOfSize(int32_t width, int32_t height) {
  TDepthBuffer depth;
  depth.SetSize(width, height);
  return depth;
}

// A pixel that is not white; the pixels the tests fill are never white.
bool Inked(const TCanvas& canvas, int32_t x, int32_t y) {
  const uint8_t* pixel = canvas.ScanLine(y) + 3 * x;
  return pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255;
}

// How many of the triangles hold each pixel (row after row), each drawn as if alone: every
// triangle is nearer than the ones before it, so that all of its fragments pass the depth test,
// and the shade counts them. The canvas is looked at whole after every triangle.
std::vector<int32_t> Coverage(const std::vector<TTriangle>& triangles, int32_t width,
                              int32_t height) {
  TCanvas canvas = CanvasOfSize(width, height);
  TDepthBuffer depth = DepthOfSize(width, height);
  std::vector<int32_t> count(static_cast<size_t>(width) * height, 0);
  int64_t fragments = 0;
  const auto countingShade = [&fragments](float) {
    ++fragments;
    return kInk;
  };
  for (size_t k = 0; k < triangles.size(); ++k) {
    TTriangle t = triangles[k];
    for (TDepthVertex& v : t) v.depth = 1.0 / static_cast<double>(k + 1);
    const int64_t before = fragments;
    FillDepthTriangle(canvas, depth, t[0], t[1], t[2], countingShade);
    int64_t inked = 0;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (!Inked(canvas, x, y)) continue;
        ++inked;
        ++count[static_cast<size_t>(y) * width + x];
        canvas.PutPixel({x, y}, kWhite);
      }
    }
    EXPECT_EQ(fragments - before, inked) << "triangle " << k << ": a fragment shaded but not drawn";
  }
  return count;
}

// Twice the signed area of a, b, p: exact for the small multiples of 1/256 the cases use.
double Orientation(const TDepthVertex& a, const TDepthVertex& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// -1 where the point lies strictly outside the triangle, 1 strictly inside, 0 on its boundary.
int32_t Side(const TTriangle& t, double px, double py) {
  const double s = Orientation(t[0], t[1], t[2].x, t[2].y) > 0 ? 1.0 : -1.0;
  bool onBoundary = false;
  for (int i = 0; i < 3; ++i) {
    const double o = s * Orientation(t[i], t[(i + 1) % 3], px, py);
    if (o < 0) return -1;
    onBoundary = onBoundary || o == 0;
  }
  return onBoundary ? 0 : 1;
}

struct TSharedEdgeCase {
  std::string name;
  // The triangles (p, q, a) and (q, p, b): a and b lie on either side of the edge p q.
  TDepthVertex p, q, a, b;
};

class SharedEdgeTest : public testing::TestWithParam<TSharedEdgeCase> {};

// Every pixel whose centre lies inside the union (the open shared edge included) is covered
// once, none outside it, and none on the outer boundary twice, whichever way round either
// triangle is given. The corners are multiples of 1/256, so that nothing is moved by snapping.
TEST_P(SharedEdgeTest, TheTwoTrianglesCoverEachPixelOfTheirUnionOnce) {
  constexpr int32_t kWidth = 48, kHeight = 40;
  const TSharedEdgeCase& c = GetParam();
  const TTriangle first = {c.p, c.q, c.a}, second = {c.q, c.p, c.b};
  for (const bool reverseFirst : {false, true}) {
    for (const bool reverseSecond : {false, true}) {
      const TTriangle one = reverseFirst ? TTriangle{c.q, c.p, c.a} : first;
      const TTriangle two = reverseSecond ? TTriangle{c.p, c.q, c.b} : second;
      const std::vector<int32_t> count = Coverage({one, two}, kWidth, kHeight);
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const int32_t s1 = Side(first, x, y), s2 = Side(second, x, y);
          const int32_t n = count[static_cast<size_t>(y) * kWidth + x];
          const bool onSharedEdge = s1 == 0 && s2 == 0 && Orientation(c.p, c.q, x, y) == 0 &&
                                    std::min(c.p.x, c.q.x) <= x && x <= std::max(c.p.x, c.q.x) &&
                                    std::min(c.p.y, c.q.y) <= y && y <= std::max(c.p.y, c.q.y) &&
                                    !(x == c.p.x && y == c.p.y) && !(x == c.q.x && y == c.q.y);
          const int32_t expected =
              s1 > 0 || s2 > 0 || onSharedEdge ? 1 : (s1 < 0 && s2 < 0 ? 0 : -1);
          if (expected >= 0) {
            ASSERT_EQ(n, expected) << "pixel (" << x << ", " << y << ")";
          } else {
            ASSERT_LE(n, 1) << "pixel (" << x << ", " << y << ") on the outer boundary";
          }
        }
      }
    }
  }
}

constexpr double kSixteenth = 1.0 / 16, kUnit = 1.0 / 256;

INSTANTIATE_TEST_SUITE_P(
    DepthRaster, SharedEdgeTest,
    testing::Values(
        TSharedEdgeCase{"Diagonal", At(3.25, 2.5), At(40.75, 33.125), At(38.5, 4.0625),
                        At(5.5, 30.875)},
        TSharedEdgeCase{"ThroughPixelCentres", At(4, 4), At(40, 31), At(40, 4), At(4, 31)},
        TSharedEdgeCase{"Level", At(2.5, 17), At(45.5, 17), At(20.25, 1.5), At(25.75, 38.5)},
        TSharedEdgeCase{"Upright", At(23, 0.5), At(23, 39.5), At(2.125, 20), At(46.5, 11.25)},
        TSharedEdgeCase{"Steep", At(20 + kSixteenth, 0), At(21 + 3 * kSixteenth, 39), At(30, 3.5),
                        At(10.5, 36)},
        TSharedEdgeCase{"Slivers", At(1.5, 10 + kUnit), At(46.5, 12 - kUnit), At(30, 11.25),
                        At(17, 10 + 180 * kUnit)},
        TSharedEdgeCase{"WithinAPixel", At(9.5, 9.75), At(10.5, 10.25), At(10.25, 9.5),
                        At(9.75, 10.5)},
        TSharedEdgeCase{"ReachingOff", At(-5.5, -3.25), At(52.5, 44.75), At(60, -8), At(-9, 50)}),
    CaseName<TSharedEdgeCase>);

// A grid of cells over the rectangle, the inner grid points moved at random (never so far that
// a cell stops being convex), each cell cut along a random diagonal into two triangles given in
// random windings.
std::vector<TTriangle> RandomMesh(const std::vector<double>& columns,
                                  const std::vector<double>& rows, std::mt19937& random) {
  const size_t nx = columns.size(), ny = rows.size();
  std::vector<TDepthVertex> point(nx * ny);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  for (size_t j = 0; j < ny; ++j) {
    for (size_t i = 0; i < nx; ++i) {
      const bool inner = i > 0 && i + 1 < nx && j > 0 && j + 1 < ny;
      const double dx = inner ? jitter(random) * std::min(columns[i] - columns[i - 1],
                                                          columns[i + 1] - columns[i])
                              : 0.0;
      const double dy =
          inner ? jitter(random) * std::min(rows[j] - rows[j - 1], rows[j + 1] - rows[j]) : 0.0;
      point[j * nx + i] = At(columns[i] + dx, rows[j] + dy);
    }
  }
  std::bernoulli_distribution coin;
  std::vector<TTriangle> triangles;
  const auto add = [&](TDepthVertex a, TDepthVertex b, TDepthVertex c) {
    triangles.push_back(coin(random) ? TTriangle{a, b, c} : TTriangle{a, c, b});
  };
  for (size_t j = 0; j + 1 < ny; ++j) {
    for (size_t i = 0; i + 1 < nx; ++i) {
      const TDepthVertex& a = point[j * nx + i];
      const TDepthVertex& b = point[j * nx + i + 1];
      const TDepthVertex& c = point[(j + 1) * nx + i + 1];
      const TDepthVertex& d = point[(j + 1) * nx + i];
      if (coin(random)) {
        add(a, b, c);
        add(c, d, a);
      } else {
        add(a, b, d);
        add(b, c, d);
      }
    }
  }
  std::shuffle(triangles.begin(), triangles.end(), random);
  return triangles;
}

// Lines from `from` to `to` about `step` apart, at random places between.
std::vector<double> RandomLines(double from, double to, double step, std::mt19937& random) {
  std::uniform_real_distribution<double> place(0.2, 0.8);
  std::vector<double> lines = {from};
  for (double at = from + step; at < to - step; at += step) lines.push_back(at + place(random));
  lines.push_back(to);
  return lines;
}

struct TSquareMeshCase {
  std::string name;
  // The square's sides, and lines beyond them on every side (far off, for the cut to reach).
  double low, high;
  std::vector<double> beyond;
};

class SquareMeshTest : public testing::TestWithParam<TSquareMeshCase> {};

// A random mesh of a square covers the pixels whose centres it holds once, with the top-left
// rule on its own sides (the square's low sides hold their centres, its high sides do not), and
// nothing else.
TEST_P(SquareMeshTest, CoversEachPixelOnce) {
  constexpr int32_t kWidth = 72, kHeight = 56;
  const TSquareMeshCase& c = GetParam();
  std::mt19937 random(2024);
  std::vector<double> lines = RandomLines(c.low, c.high, 2.3, random);
  for (double b : c.beyond) {
    lines.insert(lines.begin(), c.low - b);
    lines.push_back(c.high + b);
  }
  const double low = lines.front(), high = lines.back();
  const std::vector<int32_t> count = Coverage(RandomMesh(lines, lines, random), kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inside = low <= x && x < high && low <= y && y < high;
      ASSERT_EQ(count[static_cast<size_t>(y) * kWidth + x], inside ? 1 : 0)
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DepthRaster, SquareMeshTest,
    testing::Values(TSquareMeshCase{"WithinTheCanvas", 3, 51.5, {}},
                    TSquareMeshCase{"LargerThanTheCanvas", -20.3, 90.7, {}},
                    TSquareMeshCase{"ReachingFarOff", -6.1, 80.4, {3e5, 1e7, 4e12, 1e300}}),
    CaseName<TSquareMeshCase>);

// A fan about a point of the canvas whose outer corners lie far off, up to astronomically far:
// the edges from the centre are cut in the triangles on both sides of them to the same points,
// so that the canvas is covered once.
TEST(DepthRasterTest, AFanReachingFarOffCoversTheCanvasOnce) {
  constexpr int32_t kWidth = 40, kHeight = 30, kSpokes = 48;
  constexpr double kTurn = 6.283185307179586;
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const double radius : {1e7, 1e15, 1e250}) {
    const TDepthVertex centre = At(kWidth * unit(random), kHeight * unit(random));
    std::vector<TDepthVertex> rim;
    for (int32_t k = 0; k < kSpokes; ++k) {
      const double angle = (k + 0.8 * unit(random)) * kTurn / kSpokes;
      rim.push_back(At(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
    }
    std::vector<TTriangle> fan;
    for (int32_t k = 0; k < kSpokes; ++k) {
      fan.push_back(k % 2 == 0 ? TTriangle{centre, rim[k], rim[(k + 1) % kSpokes]}
                               : TTriangle{rim[(k + 1) % kSpokes], rim[k], centre});
    }
    EXPECT_EQ(Coverage(fan, kWidth, kHeight),
              std::vector<int32_t>(static_cast<size_t>(kWidth) * kHeight, 1))
        << "radius " << radius;
  }
}

struct TRectangleCase {
  std::string name;
  double left, top, right, bottom;
  // The pixels it holds: columns first .. last, rows first .. last.
  int32_t firstColumn, lastColumn, firstRow, lastRow;
};

class RectangleTest : public testing::TestWithParam<TRectangleCase> {};

// A rectangle of two triangles, cut either way, holds the pixels from its left and top sides
// up to before its right and bottom ones, as far as they are on the canvas, however far off it
// reaches.
TEST_P(RectangleTest, HoldsThePixelsWhoseCentresItHolds) {
  constexpr int32_t kWidth = 30, kHeight = 20;
  const TRectangleCase& c = GetParam();
  const TDepthVertex a = At(c.left, c.top), b = At(c.right, c.top), d = At(c.left, c.bottom),
                     e = At(c.right, c.bottom);
  for (const auto& triangles : {std::vector<TTriangle>{{a, b, e}, {e, d, a}},
                                std::vector<TTriangle>{{a, b, d}, {b, e, d}}}) {
    const std::vector<int32_t> count = Coverage(triangles, kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool held =
            c.firstColumn <= x && x <= c.lastColumn && c.firstRow <= y && y <= c.lastRow;
        ASSERT_EQ(count[static_cast<size_t>(y) * kWidth + x], held ? 1 : 0)
            << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DepthRaster, RectangleTest,
    testing::Values(TRectangleCase{"WholePixels", 2, 3, 7, 9, 2, 6, 3, 8},
                    TRectangleCase{"BetweenCentres", 2.5, 3.5, 7.5, 9.5, 3, 7, 4, 9},
                    TRectangleCase{"HalfOffTheLeft", -10, 4, 10, 12, 0, 9, 4, 11},
                    TRectangleCase{"HalfOffTheBottomRight", 20.25, 15.25, 40, 40, 21, 29, 16, 19},
                    TRectangleCase{"OverTheCanvas", -1e3, -1e3, 1e3, 1e3, 0, 29, 0, 19},
                    TRectangleCase{"FarOverTheCanvas", -1e15, -1e9, 1e12, 5e6, 0, 29, 0, 19},
                    TRectangleCase{"FarOffAndAlongTheTop", -1e15, -1e9, 1e12, 1, 0, 29, 0, 0},
                    TRectangleCase{"WhollyOff", 30, 0, 50, 20, 0, -1, 0, -1},
                    TRectangleCase{"FarAndWhollyOff", -1e12, 20, 1e12, 1e12, 0, -1, 0, -1}),
    CaseName<TRectangleCase>);

// A single triangle around the canvas, of every reach, fills it once, with the depth of its
// plane.
TEST(DepthRasterTest, ATriangleMuchLargerThanTheCanvasFillsIt) {
  constexpr int32_t kWidth = 30, kHeight = 20;
  for (const double reach : {40.0, 1e4, 3e6, 1e9, 1e15, 1e300}) {
    // 1/depth runs from 1 at the canvas origin by 1/(4 reach) per pixel to the right.
    const auto vertex = [reach](double x, double y) {
      return At(x * reach, y * reach, 1.0 / (1.0 + x / 4));
    };
    const TTriangle t = {vertex(-1, -1), vertex(3, -1), vertex(-1, 3)};
    EXPECT_EQ(Coverage({t}, kWidth, kHeight),
              std::vector<int32_t>(static_cast<size_t>(kWidth) * kHeight, 1))
        << "reach " << reach;
    TCanvas canvas = CanvasOfSize(kWidth, kHeight);
    TDepthBuffer depth = DepthOfSize(kWidth, kHeight);
    FillDepthTriangle(canvas, depth, t[0], t[1], t[2], TFlatShade{kInk});
    for (const auto& [x, y] : {TPixel{0, 0}, TPixel{29, 0}, TPixel{13, 19}}) {
      EXPECT_NEAR(depth.Row(y)[x], 1.0 + x / (4 * reach), 1e-6) << "reach " << reach;
    }
  }
}

// The rows of a triangle that reaches off a small canvas are the rows of the same triangle on
// a larger canvas, moved by whole pixels so that it lies on it: colours and depths, bit for bit.
TEST(DepthRasterTest, APartOffTheCanvasIsDrawnAsOnALargerCanvas) {
  constexpr int32_t kWidth = 37, kHeight = 29, kMargin = 60;
  std::mt19937 random(99);
  std::uniform_real_distribution<double> x(-55, kWidth + 55), y(-55, kHeight + 55), depth(1, 20),
      brightness(0, 1);
  TCanvas small = CanvasOfSize(kWidth, kHeight);
  TCanvas large = CanvasOfSize(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
  TDepthBuffer smallDepth = DepthOfSize(kWidth, kHeight);
  TDepthBuffer largeDepth = DepthOfSize(kWidth + 2 * kMargin, kHeight + 2 * kMargin);
  for (int trial = 0; trial < 400; ++trial) {
    TTriangle t;
    for (TDepthVertex& v : t) v = At(x(random), y(random), depth(random), brightness(random));
    TTriangle moved = t;
    for (TDepthVertex& v : moved) {
      v.x += kMargin;
      v.y += kMargin;
    }
    const TBrightnessShade shade{{200, 150, 100}};
    FillDepthTriangle(small, smallDepth, t[0], t[1], t[2], shade);
    FillDepthTriangle(large, largeDepth, moved[0], moved[1], moved[2], shade);
    for (int32_t row = 0; row < kHeight; ++row) {
      ASSERT_EQ(
          std::memcmp(small.ScanLine(row), large.ScanLine(row + kMargin) + 3 * kMargin, 3 * kWidth),
          0)
          << "trial " << trial << ", row " << row;
      ASSERT_EQ(std::memcmp(smallDepth.Row(row), largeDepth.Row(row + kMargin) + kMargin,
                            sizeof(float) * kWidth),
                0)
          << "trial " << trial << ", row " << row;
    }
  }
}

// Every order of the corners draws the same colours and depths, bit for bit, also for
// triangles cut to the reach of the corners.
TEST(DepthRasterTest, EveryOrderOfTheCornersDrawsTheSame) {
  constexpr int32_t kSize = 40;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 300; ++trial) {
    const double reach = trial % 3 == 2 ? 1e8 : 50;
    std::array<TDepthVertex, 3> v;
    for (TDepthVertex& corner : v) {
      corner = At(kSize / 2 + (2 * unit(random) - 1) * reach,
                  kSize / 2 + (2 * unit(random) - 1) * reach, 1 + 4 * unit(random), unit(random));
    }
    const TBrightnessShade shade{{250, 128, 3}};
    TCanvas first = CanvasOfSize(kSize, kSize);
    TDepthBuffer firstDepth = DepthOfSize(kSize, kSize);
    FillDepthTriangle(first, firstDepth, v[0], v[1], v[2], shade);
    std::array<int, 3> order = {0, 1, 2};
    while (std::next_permutation(order.begin(), order.end())) {
      TCanvas other = CanvasOfSize(kSize, kSize);
      TDepthBuffer otherDepth = DepthOfSize(kSize, kSize);
      FillDepthTriangle(other, otherDepth, v[order[0]], v[order[1]], v[order[2]], shade);
      ASSERT_EQ(
          std::memcmp(other.Bits(), first.Bits(), static_cast<size_t>(first.Stride()) * kSize), 0)
          << "trial " << trial;
      ASSERT_EQ(std::memcmp(otherDepth.Row(0), firstDepth.Row(0), sizeof(float) * kSize * kSize), 0)
          << "trial " << trial;
    }
  }
}

struct TUnusableCase {
  std::string name;
  TTriangle triangle;
};

class UnusableTriangleTest : public testing::TestWithParam<TUnusableCase> {};

TEST_P(UnusableTriangleTest, DrawsNothing) {
  TCanvas canvas = CanvasOfSize(20, 20);
  TDepthBuffer depth = DepthOfSize(20, 20);
  const TTriangle& t = GetParam().triangle;
  FillDepthTriangle(canvas, depth, t[0], t[1], t[2], TBrightnessShade{kInk});
  FillDepthTriangle(canvas, depth, t[0], t[1], t[2], TFlatShade{kInk});
  EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty());
  for (int32_t row = 0; row < 20; ++row) {
    EXPECT_TRUE(std::all_of(depth.Row(row), depth.Row(row) + 20,
                            [](float v) { return v == TDepthBuffer::kFar; }));
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    DepthRaster, UnusableTriangleTest,
    testing::Values(
        TUnusableCase{"OnePoint", {At(5, 5), At(5, 5), At(5, 5)}},
        TUnusableCase{"TwoCornersTheSame", {At(2, 3), At(15, 12), At(2, 3)}},
        TUnusableCase{"OnALine", {At(1, 1), At(10, 10), At(19, 19)}},
        // Corners 1/4096 pixel off a line snap onto it.
        TUnusableCase{"OnALineOnceSnapped", {At(1, 1), At(10, 10 + 1.0 / 4096), At(19, 19)}},
        TUnusableCase{"FarOnALine", {At(-1e12, -1e12), At(10, 10), At(1e14, 1e14)}},
        TUnusableCase{"PositionNotANumber", {At(1, 1), At(kNaN, 10), At(19, 1)}},
        TUnusableCase{"PositionInfinite", {At(1, 1), At(10, kInfinity), At(19, 1)}},
        TUnusableCase{"DepthZero", {At(1, 1, 0.0), At(10, 19), At(19, 1)}},
        TUnusableCase{"DepthNegative", {At(1, 1), At(10, 19, -2.0), At(19, 1)}},
        TUnusableCase{"DepthInfinite", {At(1, 1), At(10, 19), At(19, 1, kInfinity)}},
        TUnusableCase{"DepthWithoutAFiniteReciprocal", {At(1, 1), At(10, 19), At(19, 1, 1e-310)}},
        TUnusableCase{"BrightnessNotANumber", {At(1, 1), At(10, 19, 1, kNaN), At(19, 1)}},
        TUnusableCase{"BrightnessOverDepthInfinite",
                      {At(1, 1), At(10, 19, 1e-300, 1e300), At(19, 1)}}),
    CaseName<TUnusableCase>);

// A picture of a central projection: the eye at the origin looking along +z, a point (X, Y, Z)
// at the pixel (kCentreX + kFocal X / Z, kCentreY + kFocal Y / Z).
constexpr int32_t kPictureWidth = 64, kPictureHeight = 48;
constexpr double kFocal = 40, kCentreX = 32, kCentreY = 24;

// A plane Z = z0 + zx X + zy Y, and the depth of its point seen at a position of the picture.
struct TPlane {
  double z0, zx, zy;
  double DepthAt(double x, double y) const {
    const double u = (x - kCentreX) / kFocal, v = (y - kCentreY) / kFocal;
    return z0 / (1 - zx * u - zy * v);
  }
};

// The plane seen over a rectangle of the picture, as two triangles whose corners carry the
// plane's depths.
std::array<TTriangle, 2> PlaneOver(const TPlane& plane, double left, double top, double right,
                                   double bottom) {
  const auto corner = [&plane](double x, double y) { return At(x, y, plane.DepthAt(x, y)); };
  const TDepthVertex a = corner(left, top), b = corner(right, top), c = corner(right, bottom),
                     d = corner(left, bottom);
  return {TTriangle{a, b, c}, TTriangle{c, d, a}};
}

// Two planes that cross in the picture: the nearer one is seen at every pixel but those within
// a pixel of where they cross, and the depth stored is the nearer plane's, in either order of
// painting.
TEST(DepthRasterTest, TwoCrossingPlanesMeetWhereTheyCross) {
  const TPlane first{10, 0.3, 0}, second{12, -0.2, 0.1};
  // Where the depths are equal: 10 (1 + 0.2 u - 0.1 v) = 12 (1 - 0.3 u), that is 5.6 u - v = 2,
  // or in pixels 5.6 x - y = 235.2.
  const auto pixelsFromCrossing = [](double x, double y) {
    return std::fabs(5.6 * x - y - 235.2) / std::hypot(5.6, 1.0);
  };
  constexpr TRGB kFirst{200, 0, 0}, kSecond{0, 0, 200};
  for (const bool firstFirst : {true, false}) {
    TCanvas canvas = CanvasOfSize(kPictureWidth, kPictureHeight);
    TDepthBuffer depth = DepthOfSize(kPictureWidth, kPictureHeight);
    const auto paint = [&](const TPlane& plane, TRGB colour) {
      for (const TTriangle& t : PlaneOver(plane, -10, -10, 74, 58))
        FillDepthTriangle(canvas, depth, t[0], t[1], t[2], TFlatShade{colour});
    };
    paint(firstFirst ? first : second, firstFirst ? kFirst : kSecond);
    paint(firstFirst ? second : first, firstFirst ? kSecond : kFirst);
    int32_t seenFirst = 0, seenSecond = 0;
    for (int32_t y = 0; y < kPictureHeight; ++y) {
      for (int32_t x = 0; x < kPictureWidth; ++x) {
        const double z1 = first.DepthAt(x, y), z2 = second.DepthAt(x, y);
        const TRGB seen = canvas.GetPixel({x, y});
        seenFirst += seen == kFirst;
        seenSecond += seen == kSecond;
        EXPECT_NEAR(depth.Row(y)[x], 1 / std::min(z1, z2), 1e-6 / std::min(z1, z2))
            << "pixel (" << x << ", " << y << ")";
        if (pixelsFromCrossing(x, y) <= 1) continue;
        ASSERT_EQ(seen, z1 < z2 ? kFirst : kSecond) << "pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_GT(seenFirst, 100);
    EXPECT_GT(seenSecond, 100);
  }
}

// Of fragments equally near, the one drawn later stays; a farther one never replaces a nearer.
TEST(DepthRasterTest, AnEquallyNearFragmentReplacesAndAFartherOneDoesNot) {
  TCanvas canvas = CanvasOfSize(20, 20);
  TDepthBuffer depth = DepthOfSize(20, 20);
  const TTriangle t = {At(1, 1, 3.0), At(19, 2, 5.0), At(4, 18, 7.0)};
  const auto fill = [&](const TTriangle& triangle, TRGB colour) {
    FillDepthTriangle(canvas, depth, triangle[0], triangle[1], triangle[2], TFlatShade{colour});
  };
  constexpr TRGB kFirst{1, 2, 3}, kLater{4, 5, 6}, kFarther{7, 8, 9};
  fill(t, kFirst);
  const TPixelSet pixels = PixelsOf(canvas, kFirst);
  ASSERT_FALSE(pixels.empty());
  fill(t, kLater);
  EXPECT_EQ(PixelsOf(canvas, kLater), pixels);
  TTriangle farther = t;
  for (TDepthVertex& v : farther) v.depth *= 1.0001;
  fill(farther, kFarther);
  EXPECT_EQ(PixelsOf(canvas, kLater), pixels);
}

// The brightness across a plane seen in steep perspective, painted by a shade that writes it
// in 16 bits, is the brightness of the plane's point seen at each pixel, far from what an
// interpolation along the screen would give.
TEST(DepthRasterTest, TheBrightnessIsInterpolatedOnThePlane) {
  const TPlane plane{10, 0.9, 0.2};
  // The brightness of the plane's point seen at (x, y), linear in its X.
  const auto brightnessAt = [&plane](double x, double y) {
    return (plane.DepthAt(x, y) * (x - kCentreX) / kFocal + 30) / 80;
  };
  const auto corner = [&](double x, double y) {
    return At(x, y, plane.DepthAt(x, y), brightnessAt(x, y));
  };
  const TTriangle t = {corner(-2, -3), corner(70, 10), corner(5, 52)};
  const auto sixteenBits = [](float brightness) {
    const auto level =
        static_cast<uint32_t>(std::lround(std::clamp(brightness, 0.0f, 1.0f) * 65535));
    return TRGB{static_cast<uint8_t>(level >> 8), static_cast<uint8_t>(level & 255), 1};
  };
  TCanvas canvas = CanvasOfSize(kPictureWidth, kPictureHeight);
  TDepthBuffer depth = DepthOfSize(kPictureWidth, kPictureHeight);
  FillDepthTriangle(canvas, depth, t[0], t[1], t[2], sixteenBits);
  double furthestFromScreenLinear = 0;
  int32_t drawn = 0;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    for (int32_t x = 0; x < kPictureWidth; ++x) {
      if (!Inked(canvas, x, y)) continue;
      ++drawn;
      const TRGB seen = canvas.GetPixel({x, y});
      const double brightness = (seen.R * 256 + seen.G) / 65535.0;
      ASSERT_NEAR(brightness, brightnessAt(x, y), 2e-5) << "pixel (" << x << ", " << y << ")";
      EXPECT_NEAR(depth.Row(y)[x], 1 / plane.DepthAt(x, y), 1e-6 / plane.DepthAt(x, y));
      // The screen's barycentric weights of the pixel centre.
      const double area = Orientation(t[0], t[1], t[2].x, t[2].y);
      const double w0 = Orientation(t[1], t[2], x, y) / area;
      const double w1 = Orientation(t[2], t[0], x, y) / area;
      const double screenLinear =
          w0 * t[0].brightness + w1 * t[1].brightness + (1 - w0 - w1) * t[2].brightness;
      furthestFromScreenLinear =
          std::max(furthestFromScreenLinear, std::fabs(screenLinear - brightnessAt(x, y)));
    }
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_GT(furthestFromScreenLinear, 0.05);
}

// Random triangles of every size, some reaching far off, in a random band of rows: the band
// holds what the whole fill leaves there, and no other row of the canvas (its padding
// included) or of the depth buffer is touched.
TEST(DepthRasterTest, ABandOfRowsIsFilledAsTheWholeAndNothingElse) {
  constexpr int32_t kWidth = 61, kHeight = 43;  // rows with one byte of padding
  std::mt19937 random(31);
  std::uniform_real_distribution<double> unit(0, 1), depthOf(1, 9);
  std::uniform_int_distribution<int32_t> edge(-2, kHeight + 2), byte(0, 255);
  const auto scribble = [&](TCanvas& canvas, TDepthBuffer& depth) {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t k = 0; k < canvas.Stride(); ++k)
        canvas.ScanLine(y)[k] = static_cast<uint8_t>(byte(random));
      for (int32_t x = 0; x < kWidth; ++x) depth.Row(y)[x] = static_cast<float>(unit(random));
    }
  };
  TCanvas original = CanvasOfSize(kWidth, kHeight);
  TDepthBuffer originalDepth = DepthOfSize(kWidth, kHeight);
  for (int trial = 0; trial < 3000; ++trial) {
    if (trial % 50 == 0) scribble(original, originalDepth);
    const double reach = std::array<double, 5>{1.5, 6, 40, 400, 1e9}[trial % 5];
    const double cx = unit(random) * kWidth, cy = unit(random) * kHeight;
    TTriangle t;
    for (TDepthVertex& v : t) {
      v = At(cx + (2 * unit(random) - 1) * reach, cy + (2 * unit(random) - 1) * reach,
             depthOf(random), unit(random));
    }
    int32_t rowBegin = edge(random), rowEnd = edge(random);
    if (rowEnd < rowBegin) std::swap(rowBegin, rowEnd);
    const TBrightnessShade shade{{90, 180, 250}};

    TCanvas whole = original, band = original;
    TDepthBuffer wholeDepth = originalDepth, bandDepth = originalDepth;
    FillDepthTriangle(whole, wholeDepth, t[0], t[1], t[2], shade);
    FillDepthTriangleRows(band, bandDepth, t[0], t[1], t[2], shade, rowBegin, rowEnd);
    for (int32_t y = 0; y < kHeight; ++y) {
      const bool inBand = rowBegin <= y && y < rowEnd;
      const TCanvas& expected = inBand ? whole : original;
      const TDepthBuffer& expectedDepth = inBand ? wholeDepth : originalDepth;
      ASSERT_EQ(std::memcmp(band.ScanLine(y), expected.ScanLine(y), band.Stride()), 0)
          << "trial " << trial << ", rows " << rowBegin << ".." << rowEnd << ", row " << y;
      ASSERT_EQ(std::memcmp(bandDepth.Row(y), expectedDepth.Row(y), sizeof(float) * kWidth), 0)
          << "trial " << trial << ", rows " << rowBegin << ".." << rowEnd << ", row " << y;
    }
  }
}

// Triangles of every reach with every corner at depth 1, over a depth buffer that holds far or
// 1 as painter's order leaves it: the fill without the depth test draws the bytes the tested
// fill draws, in either shade, and leaves the buffer as it was.
TEST(DepthRasterTest, AtUnitDepthTheUntestedFillDrawsWhatTheTestedOneDraws) {
  constexpr int32_t kWidth = 61, kHeight = 43;
  std::mt19937 random(41);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int32_t> edge(-2, kHeight + 2);
  TCanvas tested = CanvasOfSize(kWidth, kHeight), untested = CanvasOfSize(kWidth, kHeight);
  TDepthBuffer testedDepth = DepthOfSize(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) testedDepth.Row(y)[x] = (x + y) % 3 ? 1.0f : 0.0f;
  const TDepthBuffer unitDepth = testedDepth;
  TDepthBuffer untestedDepth = testedDepth;
  for (int trial = 0; trial < 4000; ++trial) {
    const double reach = std::array<double, 6>{0.7, 1.5, 6, 40, 400, 1e9}[trial % 6];
    const double cx = unit(random) * kWidth, cy = unit(random) * kHeight;
    TTriangle t;
    for (TDepthVertex& v : t) {
      v = At(cx + (2 * unit(random) - 1) * reach, cy + (2 * unit(random) - 1) * reach, 1.0,
             1.2 * unit(random) - 0.1);
    }
    int32_t rowBegin = edge(random), rowEnd = edge(random);
    if (rowEnd < rowBegin) std::swap(rowBegin, rowEnd);
    const TRGB base{static_cast<uint8_t>(trial), 180, 250};
    if (trial % 2) {
      FillDepthTriangleRows(tested, testedDepth, t[0], t[1], t[2], TFlatShade{base}, rowBegin,
                            rowEnd);
      FillUnitDepthTriangleRows(untested, untestedDepth, t[0], t[1], t[2], TFlatShade{base},
                                rowBegin, rowEnd);
    } else {
      FillDepthTriangleRows(tested, testedDepth, t[0], t[1], t[2], TBrightnessShade{base}, rowBegin,
                            rowEnd);
      FillUnitDepthTriangleRows(untested, untestedDepth, t[0], t[1], t[2], TBrightnessShade{base},
                                rowBegin, rowEnd);
    }
    for (int32_t y = 0; y < kHeight; ++y) {
      ASSERT_EQ(std::memcmp(untested.ScanLine(y), tested.ScanLine(y), tested.Stride()), 0)
          << "trial " << trial << ", row " << y;
      ASSERT_EQ(std::memcmp(untestedDepth.Row(y), unitDepth.Row(y), sizeof(float) * kWidth), 0)
          << "trial " << trial << ", row " << y;
    }
  }
}

// A mesh painted by bands of rows on several threads, each band cleared and filled by itself,
// is the picture painted whole, byte for byte, in every split.
TEST(DepthRasterTest, BandsOnThreadsPaintTheWholePicture) {
  constexpr int32_t kWidth = 90, kHeight = 70;
  std::mt19937 random(5);
  std::vector<TTriangle> mesh = RandomMesh(RandomLines(-7.5, 97.25, 3.1, random),
                                           RandomLines(-4.5, 75.5, 2.7, random), random);
  std::uniform_real_distribution<double> depthOf(2, 4), brightness(0, 1);
  for (TTriangle& t : mesh) {
    for (TDepthVertex& v : t) {
      v.depth = depthOf(random);
      v.brightness = brightness(random);
    }
  }
  const TBrightnessShade shade{{250, 200, 150}};
  TCanvas whole = CanvasOfSize(kWidth, kHeight);
  TDepthBuffer wholeDepth = DepthOfSize(kWidth, kHeight);
  for (const TTriangle& t : mesh) FillDepthTriangle(whole, wholeDepth, t[0], t[1], t[2], shade);

  const TThreadedBands three(3), eight(8);
  for (const TThreadedBands* runner : {&three, &eight}) {
    for (const int32_t bandRows : {1, 4, 13, kHeight}) {
      TCanvas banded = CanvasOfSize(kWidth, kHeight);
      TDepthBuffer bandedDepth = DepthOfSize(kWidth, kHeight);
      ForEachBandOf(*runner, 0, kHeight, bandRows, [&](int32_t rowBegin, int32_t rowEnd) {
        bandedDepth.ClearRows(rowBegin, rowEnd);
        for (const TTriangle& t : mesh) {
          FillDepthTriangleRows(banded, bandedDepth, t[0], t[1], t[2], shade, rowBegin, rowEnd);
        }
      });
      EXPECT_EQ(
          std::memcmp(banded.Bits(), whole.Bits(), static_cast<size_t>(whole.Stride()) * kHeight),
          0)
          << bandRows << " rows a band";
      for (int32_t y = 0; y < kHeight; ++y) {
        ASSERT_EQ(std::memcmp(bandedDepth.Row(y), wholeDepth.Row(y), sizeof(float) * kWidth), 0)
            << bandRows << " rows a band, row " << y;
      }
    }
  }
}

TEST(DepthRasterTest, ScaledByBrightnessTakesTheBrightnessWithinZeroAndOne) {
  const TRGB base{200, 101, 7};
  EXPECT_EQ(ScaledByBrightness(base, 1.0f), base);
  EXPECT_EQ(ScaledByBrightness(base, 0.5f), (TRGB{100, 50, 3}));
  EXPECT_EQ(ScaledByBrightness(base, 1.5f), base);
  EXPECT_EQ(ScaledByBrightness(base, 0.0f), (TRGB{0, 0, 0}));
  EXPECT_EQ(ScaledByBrightness(base, -2.0f), (TRGB{0, 0, 0}));
  EXPECT_EQ(ScaledByBrightness(base, std::numeric_limits<float>::quiet_NaN()), (TRGB{0, 0, 0}));
}

TEST(DepthRasterTest, ClearRowsClearsThoseRowsOnly) {
  TDepthBuffer depth = DepthOfSize(5, 4);
  for (int32_t y = 0; y < 4; ++y) std::fill(depth.Row(y), depth.Row(y) + 5, 2.0f);
  depth.ClearRows(1, 3);
  depth.ClearRows(-5, -1);
  depth.ClearRows(4, 9);
  for (int32_t y = 0; y < 4; ++y) {
    const float expected = y == 1 || y == 2 ? TDepthBuffer::kFar : 2.0f;
    EXPECT_TRUE(
        std::all_of(depth.Row(y), depth.Row(y) + 5, [expected](float v) { return v == expected; }))
        << "row " << y;
  }
  depth.Clear();
  EXPECT_TRUE(std::all_of(depth.Row(0), depth.Row(0) + 20,
                          [](float v) { return v == TDepthBuffer::kFar; }));
}

}  // namespace
