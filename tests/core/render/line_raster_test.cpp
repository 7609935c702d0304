#include "render/line_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "canvas_support.h"
#include "case_name.h"
#include "render/raster.h"

namespace {

constexpr TRGB kInk{10, 20, 30};
constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
constexpr float kCleared = std::numeric_limits<float>::infinity();

// The segment's axes as DrawLine traces them from its left end, in 64 bits.
struct TSlope {
  TScreenPoint first;
  int64_t major, minor, rowSign;
  bool steep;
};

TSlope SlopeOf(TScreenPoint p1, TScreenPoint p2) {
  if (p2.X < p1.X) std::swap(p1, p2);
  const int64_t dx = int64_t{p2.X} - p1.X, dy = int64_t{p2.Y} - p1.Y;
  const int64_t rise = std::abs(dy);
  const bool steep = rise > dx;
  return {p1, steep ? rise : dx, steep ? dx : rise, dy > 0 ? 1 : -1, steep};
}

bool OnCanvas(int64_t x, int64_t y, int32_t width, int32_t height) {
  return x >= 0 && x < width && y >= 0 && y < height;
}

// The walking reference: every step of Bresenham's trace of the whole segment on a plane without
// bounds, from its left end as DrawLine takes it; kept where the pixel lies on the canvas.
TPixelSet WalkedPixels(TScreenPoint p1, TScreenPoint p2, int32_t width, int32_t height) {
  const TSlope s = SlopeOf(p1, p2);
  int64_t x = s.first.X, y = s.first.Y;
  TPixelSet pixels;
  int64_t decision = 2 * s.minor - s.major;
  for (int64_t k = 0;; ++k) {
    if (OnCanvas(x, y, width, height)) pixels.insert({x, y});
    if (k == s.major) break;
    const bool sideways = decision > 0;
    (s.steep ? y : x) += s.steep ? s.rowSign : 1;
    if (sideways) (s.steep ? x : y) += s.steep ? 1 : s.rowSign;
    decision += 2 * s.minor - (sideways ? 2 * s.major : 0);
  }
  return pixels;
}

// The same pixels by their closed form, for ends anywhere in the 32-bit range: at each column (or
// row, for a steep segment) of the canvas that the segment spans, the minor coordinate nearest
// the ideal line, a tie going to the left end's side.
TPixelSet NearestPixels(TScreenPoint p1, TScreenPoint p2, int32_t width, int32_t height) {
  const TSlope s = SlopeOf(p1, p2);
  const auto nearestOffset = [&](int64_t k) -> int64_t {
    if (s.major == 0) return 0;
    const __int128 product = static_cast<__int128>(k) * s.minor;
    const int64_t whole = static_cast<int64_t>(product / s.major);
    const int64_t rest = static_cast<int64_t>(product % s.major);
    return whole + (2 * rest > s.major ? 1 : 0);
  };
  TPixelSet pixels;
  const int32_t majorEnd = s.steep ? height : width;
  for (int64_t along = 0; along < majorEnd; ++along) {
    const int64_t k = s.steep ? (along - s.first.Y) * s.rowSign : along - s.first.X;
    if (k < 0 || k > s.major) continue;
    const int64_t x = s.steep ? s.first.X + nearestOffset(k) : along;
    const int64_t y = s.steep ? along : s.first.Y + s.rowSign * nearestOffset(k);
    if (OnCanvas(x, y, width, height)) pixels.insert({x, y});
  }
  return pixels;
}

std::string Describe(TScreenPoint p1, TScreenPoint p2) {
  std::ostringstream text;
  text << "(" << p1.X << ", " << p1.Y << ") to (" << p2.X << ", " << p2.Y << ")";
  return text.str();
}

// The pixels a clipped line leaves on a white canvas; every other pixel must stay white.
TPixelSet ClippedPixels(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2) {
  canvas.Fill(kWhite);
  DrawLineClipped(canvas, p1, p2, kInk);
  TPixelSet pixels = PixelsOf(canvas, kInk);
  EXPECT_EQ(PixelsOtherThan(canvas, kWhite).size(), pixels.size()) << Describe(p1, p2);
  return pixels;
}

size_t CanvasBytes(const TCanvas& canvas) {
  return static_cast<size_t>(canvas.Stride()) * canvas.Height() + TCanvas::kSlackBytes;
}

bool SameBytes(const TCanvas& a, const TCanvas& b) {
  return std::memcmp(a.Bits(), b.Bits(), CanvasBytes(a)) == 0;
}

class LineRasterTest : public testing::Test {
 protected:
  static constexpr int32_t kWidth = 61;
  static constexpr int32_t kHeight = 43;

  static TScreenPoint Clamped(int64_t x, int64_t y) {
    return {static_cast<int32_t>(std::clamp<int64_t>(x, kLowest, kHighest)),
            static_cast<int32_t>(std::clamp<int64_t>(y, kLowest, kHighest))};
  }

  // A segment through (or near) a point just around the canvas, its ends on either side of it
  // up to `reach` pixels away along each axis, the reach spread evenly over its orders of
  // magnitude; ends past the 32-bit range are clamped to it. Most such segments cross the canvas.
  std::array<TScreenPoint, 2> AnySegment(double reach) {
    std::uniform_int_distribution<int64_t> column(-3, kWidth + 2), row(-3, kHeight + 2);
    std::uniform_real_distribution<double> magnitude(0.0, std::log(reach)), share(0.0, 1.0);
    const int64_t r = std::llround(std::exp(magnitude(random)));
    std::uniform_int_distribution<int64_t> offset(-r, r);
    const int64_t x = column(random), y = row(random), u = offset(random), v = offset(random);
    const double back = share(random);
    return {Clamped(x + u, y + v), Clamped(x - std::llround(back * static_cast<double>(u)),
                                           y - std::llround(back * static_cast<double>(v)))};
  }

  TScreenPoint AnyPixel() {
    std::uniform_int_distribution<int32_t> column(0, kWidth - 1), row(0, kHeight - 1);
    return {column(random), row(random)};
  }

  // Random bytes everywhere, padding and slack included.
  void Scribble(TCanvas& canvas) {
    std::uniform_int_distribution<int32_t> byte(0, 255);
    uint8_t* bytes = canvas.ScanLine(0);
    for (size_t i = 0; i < CanvasBytes(canvas); ++i) bytes[i] = static_cast<uint8_t>(byte(random));
  }

  std::mt19937 random{60413};
  TCanvas canvas = CanvasOfSize(kWidth, kHeight);
};

TEST_F(LineRasterTest, SegmentsOnTheCanvasDrawAsDrawLineDoes) {
  TCanvas plain = canvas;
  for (int trial = 0; trial < 3000; ++trial) {
    const TScreenPoint p1 = AnyPixel(), p2 = AnyPixel();
    canvas.Fill(kWhite);
    plain.Fill(kWhite);
    DrawLineClipped(canvas, p1, p2, kInk);
    DrawLine(plain, p1, p2, kInk);
    ASSERT_TRUE(SameBytes(canvas, plain)) << Describe(p1, p2);
  }
}

// Ends up to 30000 pixels off the canvas, walked in full by the reference; the closed form is
// checked against the walk on the way, for the test of huge segments below.
TEST_F(LineRasterTest, RandomSegmentsDrawTheWalkedPixelsThatLieOnTheCanvas) {
  int32_t crossing = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const auto [p1, p2] = AnySegment(30000.0);
    const TPixelSet walked = WalkedPixels(p1, p2, kWidth, kHeight);
    ASSERT_EQ(NearestPixels(p1, p2, kWidth, kHeight), walked) << Describe(p1, p2);
    ASSERT_EQ(ClippedPixels(canvas, p1, p2), walked) << Describe(p1, p2);
    ASSERT_EQ(ClippedPixels(canvas, p2, p1), walked) << Describe(p2, p1);
    crossing += !walked.empty();
  }
  EXPECT_GT(crossing, 2000) << "the segments should mostly cross the canvas";
}

// Ends anywhere in the 32-bit range, up to its extremes: no walk of the whole segment could be
// waited for, and none is taken.
TEST_F(LineRasterTest, HugeSegmentsDrawTheNearestPixelsThatLieOnTheCanvas) {
  std::uniform_int_distribution<int32_t> any(kLowest, kHighest);
  std::uniform_int_distribution<int32_t> extreme(0, 1);
  const auto anyExtreme = [&] { return extreme(random) == 0 ? kLowest : kHighest; };
  int32_t crossing = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    auto [p1, p2] = AnySegment(0x1p33);
    if (trial % 5 == 0) p1 = {anyExtreme(), any(random)};
    if (trial % 7 == 0) p2 = {any(random), anyExtreme()};
    const TPixelSet nearest = NearestPixels(p1, p2, kWidth, kHeight);
    ASSERT_EQ(ClippedPixels(canvas, p1, p2), nearest) << Describe(p1, p2);
    ASSERT_EQ(ClippedPixels(canvas, p2, p1), nearest) << Describe(p2, p1);
    crossing += !nearest.empty();
  }
  EXPECT_GT(crossing, 5000) << "the segments should often cross the canvas";
}

TPixelSet Row(int32_t y, int32_t first, int32_t last) {
  TPixelSet pixels;
  for (int32_t x = first; x <= last; ++x) pixels.insert({x, y});
  return pixels;
}

TPixelSet Column(int32_t x, int32_t first, int32_t last) {
  TPixelSet pixels;
  for (int32_t y = first; y <= last; ++y) pixels.insert({x, y});
  return pixels;
}

// Pixels (x, y0 + slope x) for x = 0 .. last.
TPixelSet Diagonal(int32_t y0, int32_t slope, int32_t last) {
  TPixelSet pixels;
  for (int32_t x = 0; x <= last; ++x) pixels.insert({x, y0 + slope * x});
  return pixels;
}

struct TShapeCase {
  std::string name;
  TScreenPoint p1, p2;
  TPixelSet pixels;
};

// On a canvas of 20 x 10 pixels.
class LineShapeTest : public testing::TestWithParam<TShapeCase> {};

TEST_P(LineShapeTest, DrawsThePixelsOnTheCanvasInBothDirections) {
  const TShapeCase& c = GetParam();
  TCanvas canvas = CanvasOfSize(20, 10);
  EXPECT_EQ(ClippedPixels(canvas, c.p1, c.p2), c.pixels);
  EXPECT_EQ(ClippedPixels(canvas, c.p2, c.p1), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LineShapeTest,
    testing::Values(
        TShapeCase{"HorizontalAcross", {-1000, 3}, {1000, 3}, Row(3, 0, 19)},
        TShapeCase{"HorizontalOverTheWholeRange", {kLowest, 9}, {kHighest, 9}, Row(9, 0, 19)},
        TShapeCase{"HorizontalEndingInside", {-50, 0}, {4, 0}, Row(0, 0, 4)},
        TShapeCase{"VerticalOverTheWholeRange", {19, kHighest}, {19, kLowest}, Column(19, 0, 9)},
        TShapeCase{"VerticalEndingInside", {0, 5}, {0, 1000}, Column(0, 5, 9)},
        TShapeCase{"DiagonalOverTheWholeRange",
                   {kLowest, kLowest},
                   {kHighest, kHighest},
                   Diagonal(0, 1, 9)},
        TShapeCase{"AntidiagonalThroughTwoCorners", {-5, 14}, {14, -5}, Diagonal(9, -1, 9)},
        // Entered at its fifth step, where the trace has already taken one step down.
        TShapeCase{"ShallowEnteringMidway",
                   {-4, 0},
                   {8, 3},
                   {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 3}}},
        TShapeCase{"SteepEnteringMidway",
                   {0, -4},
                   {3, 8},
                   {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 7}, {3, 8}}},
        TShapeCase{"TouchingOnlyTheCorner", {-1, 1}, {1, -1}, {{0, 0}}},
        TShapeCase{"PointOnTheCanvas", {4, 4}, {4, 4}, {{4, 4}}},
        TShapeCase{"PointOffTheCanvas", {20, 4}, {20, 4}, {}},
        TShapeCase{"LeftOfTheCanvas", {-1, -100}, {-1, 100}, {}},
        TShapeCase{"BelowTheCanvas", {kLowest, 10}, {kHighest, 10}, {}},
        TShapeCase{"PastTheCorner", {-10, 1}, {1, -10}, {}},
        TShapeCase{"PastTheCornerOverTheWholeRange", {kLowest, kHighest}, {kHighest, kLowest}, {}},
        TShapeCase{"EndingBeforeTheCanvas", {-100, -50}, {-1, 0}, {}}),
    CaseName<TShapeCase>);

// Each band drawn by itself leaves the whole line's bytes in its rows and every other byte
// (padding and slack included) as it was, so that bands drawn at once on several threads give
// the whole line; drawn one after the other they give it byte for byte.
TEST_F(LineRasterTest, BandsOfRowsDrawTheWholeLineAndTouchNothingElse) {
  std::vector<float> depthBuffer(static_cast<size_t>(kWidth) * kHeight);
  std::uniform_real_distribution<float> bufferDepth(1.0f, 3.0f);
  std::uniform_real_distribution<double> lineDepth(0.5, 4.0);
  std::uniform_int_distribution<int32_t> firstEdge(-3, 0), bandRows(0, 12);
  TCanvas original = canvas;
  for (int trial = 0; trial < 3000; ++trial) {
    if (trial % 100 == 0) {
      Scribble(original);
      for (float& depth : depthBuffer) depth = bufferDepth(random);
    }
    const auto [p1, p2] = AnySegment(trial % 2 == 0 ? 200.0 : 0x1p33);
    const bool depthTested = trial % 3 == 0;
    const TDepthPoint end1{p1, lineDepth(random)}, end2{p2, lineDepth(random)};
    const auto draw = [&](TCanvas& target, int32_t begin, int32_t end) {
      if (depthTested) {
        DrawLineDepthTestedRows(target, depthBuffer, end1, end2, kInk, begin, end);
      } else {
        DrawLineClippedRows(target, end1.pixel, end2.pixel, kInk, begin, end);
      }
    };
    TCanvas whole = original;
    draw(whole, 0, kHeight);
    TCanvas banded = original;
    for (int32_t begin = firstEdge(random), end; begin < kHeight + 3; begin = end) {
      end = begin + bandRows(random);
      TCanvas alone = original;
      draw(alone, begin, end);
      TCanvas expected = original;
      for (int32_t y = std::max(begin, 0); y < std::min(end, kHeight); ++y)
        std::memcpy(expected.ScanLine(y), whole.ScanLine(y), 3 * kWidth);
      ASSERT_TRUE(SameBytes(alone, expected))
          << Describe(p1, p2) << ", rows " << begin << " .. " << end - 1;
      draw(banded, begin, end);
    }
    ASSERT_TRUE(SameBytes(banded, whole)) << Describe(p1, p2);
  }
}

// The depth at a pixel is interpolated from the ends' depths by the trace's own steps, so a line
// drawn the other way round, also a vertical one or a single pixel with two depths, meets the same
// buffer with the same depths; with nothing in the buffer it is the clipped line.
TEST_F(LineRasterTest, DepthTestedLinesAreTheSameInBothDirections) {
  std::vector<float> depthBuffer(static_cast<size_t>(kWidth) * kHeight, kCleared);
  std::uniform_real_distribution<float> bufferDepth(1.0f, 3.0f);
  std::uniform_real_distribution<double> lineDepth(0.5, 4.0);
  TCanvas reversed = canvas;
  for (int trial = 0; trial < 4000; ++trial) {
    const bool cleared = trial % 10 == 0;
    for (float& depth : depthBuffer) depth = cleared ? kCleared : bufferDepth(random);
    auto [p1, p2] = AnySegment(trial % 2 == 0 ? 200.0 : 0x1p33);
    if (trial % 5 == 1) p2.X = p1.X;
    if (trial % 5 == 2) p2 = p1;
    const TDepthPoint end1{p1, lineDepth(random)}, end2{p2, lineDepth(random)};
    canvas.Fill(kWhite);
    reversed.Fill(kWhite);
    DrawLineDepthTested(canvas, depthBuffer, end1, end2, kInk);
    DrawLineDepthTested(reversed, depthBuffer, end2, end1, kInk);
    ASSERT_TRUE(SameBytes(canvas, reversed)) << Describe(p1, p2) << ", trial " << trial;
    if (cleared) {
      TCanvas clipped = CanvasOfSize(kWidth, kHeight);
      DrawLineClipped(clipped, p1, p2, kInk);
      ASSERT_TRUE(SameBytes(canvas, clipped)) << Describe(p1, p2);
    }
  }
}

// Each pixel of random segments, huge ones too, over a buffer that holds, there, the pixel's
// perspective-correct depth less the bias, moved a millionth nearer or farther at random: the line
// shows exactly where the buffer lies farther. The depth at a pixel is the reciprocal of the ends'
// reciprocal depths interpolated by the share of the major axis's steps taken.
TEST_F(LineRasterTest, EachPixelHasThePerspectiveCorrectDepth) {
  constexpr long double kMargin = 1e-6L;
  std::vector<float> depthBuffer(static_cast<size_t>(kWidth) * kHeight);
  std::uniform_real_distribution<double> lineDepth(0.5, 40.0);
  std::bernoulli_distribution farther(0.5);
  TCanvas reversed = canvas;
  for (int trial = 0; trial < 2000; ++trial) {
    const auto [p1, p2] = AnySegment(trial % 2 == 0 ? 200.0 : 0x1p33);
    const double depth1 = lineDepth(random), depth2 = lineDepth(random);
    const TSlope s = SlopeOf(p1, p2);
    const bool leftFirst = s.first.X == p1.X && s.first.Y == p1.Y;
    const long double firstDepth = leftFirst ? depth1 : depth2;
    const long double lastDepth = leftFirst ? depth2 : depth1;
    std::fill(depthBuffer.begin(), depthBuffer.end(), 0.0f);
    TPixelSet shown;
    for (const TPixel& pixel : NearestPixels(p1, p2, kWidth, kHeight)) {
      const int64_t k =
          s.steep ? std::abs(pixel.second - int64_t{s.first.Y}) : pixel.first - int64_t{s.first.X};
      const long double t = s.major == 0 ? 0.0L : static_cast<long double>(k) / s.major;
      // A single pixel takes the nearer depth.
      const long double depth = s.major == 0 ? std::min(firstDepth, lastDepth)
                                             : 1.0L / ((1.0L - t) / firstDepth + t / lastDepth);
      const bool behind = farther(random);
      depthBuffer[static_cast<size_t>(pixel.second) * kWidth + pixel.first] = static_cast<float>(
          depth * (1.0L - kLineDepthBias) * (behind ? 1.0L + kMargin : 1.0L - kMargin));
      if (behind) shown.insert(pixel);
    }
    canvas.Fill(kWhite);
    reversed.Fill(kWhite);
    DrawLineDepthTested(canvas, depthBuffer, {p1, depth1}, {p2, depth2}, kInk);
    DrawLineDepthTested(reversed, depthBuffer, {p2, depth2}, {p1, depth1}, kInk);
    ASSERT_EQ(PixelsOf(canvas, kInk), shown) << Describe(p1, p2) << ", trial " << trial;
    ASSERT_EQ(PixelsOf(reversed, kInk), shown) << Describe(p2, p1) << ", trial " << trial;
  }
}

struct TDepthCase {
  std::string name;
  float bufferDepth;  // everywhere, in front of or behind the line's depth of 2
  bool drawn;
};

class ConstantDepthTest : public testing::TestWithParam<TDepthCase> {};

// A line at depth 2 that crosses the canvas, over a buffer of one depth everywhere: drawn whole or
// not at all. The depth-tested filler's buffer of reciprocal depths, whose far value is 0, gives
// the same.
TEST_P(ConstantDepthTest, LineIsDrawnWhereItIsNotBehindTheBufferByMoreThanTheBias) {
  const TDepthCase& c = GetParam();
  TCanvas canvas = CanvasOfSize(61, 43);
  const std::vector<float> depthBuffer(61 * 43, c.bufferDepth);
  TDepthBuffer inverseDepths;
  inverseDepths.SetSize(61, 43);
  for (int32_t y = 0; y < 43; ++y) std::fill_n(inverseDepths.Row(y), 61, 1.0f / c.bufferDepth);
  const TDepthPoint p1{{-300, 50}, 2.0}, p2{{400, -20}, 2.0};
  TCanvas clipped = canvas;
  DrawLineClipped(clipped, p1.pixel, p2.pixel, kInk);
  const TPixelSet expected = c.drawn ? PixelsOf(clipped, kInk) : TPixelSet{};
  ASSERT_FALSE(PixelsOf(clipped, kInk).empty());
  for (bool reversed : {false, true}) {
    for (bool inverse : {false, true}) {
      canvas.Fill(kWhite);
      const TDepthPoint from = reversed ? p2 : p1, to = reversed ? p1 : p2;
      if (inverse)
        DrawLineDepthTestedRows(canvas, inverseDepths, from, to, kInk, 0, 43);
      else
        DrawLineDepthTested(canvas, depthBuffer, from, to, kInk);
      EXPECT_EQ(PixelsOf(canvas, kInk), expected)
          << (reversed ? "reversed" : "") << (inverse ? " reciprocal depths" : "");
      EXPECT_EQ(PixelsOtherThan(canvas, kWhite).size(), expected.size());
    }
  }
}

constexpr float kBias = static_cast<float>(kLineDepthBias);

INSTANTIATE_TEST_SUITE_P(
    Buffers, ConstantDepthTest,
    testing::Values(TDepthCase{"Behind", 4.0f, true}, TDepthCase{"Equal", 2.0f, true},
                    TDepthCase{"InFrontWithinTheBias", 2.0f * (1.0f - kBias / 2), true},
                    TDepthCase{"InFrontByTheBias", 2.0f * (1.0f - kBias), true},
                    TDepthCase{"InFrontByTwiceTheBias", 2.0f * (1.0f - 2 * kBias), false},
                    TDepthCase{"InFront", 1.0f, false}, TDepthCase{"Cleared", kCleared, true},
                    TDepthCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false}),
    CaseName<TDepthCase>);

// From depth 1 at column -50 to depth 3 at column 150, against a buffer at depth 1.5: the
// reciprocal depth falls linearly, from 1 to 1/3, and reaches 1/1.5 halfway along the 200
// pixels, at column 50, and the bias lets the line on to column 50.4. A depth interpolated linearly
// would stop at column 0.
TEST(LineDepthTest, DepthIsInterpolatedAsForPerspectiveCorrectTriangles) {
  TCanvas canvas = CanvasOfSize(128, 8);
  const std::vector<float> depthBuffer(128 * 8, 1.5f);
  const TDepthPoint near{{-50, 5}, 1.0}, far{{150, 5}, 3.0};
  for (bool reversed : {false, true}) {
    canvas.Fill(kWhite);
    DrawLineDepthTested(canvas, depthBuffer, reversed ? far : near, reversed ? near : far, kInk);
    EXPECT_EQ(PixelsOf(canvas, kInk), Row(5, 0, 50)) << (reversed ? "reversed" : "");
  }
}

TEST(LineDepthTest, UnusableDepthsMisfitBuffersAndEmptyCanvasesDrawNothing) {
  TCanvas canvas = CanvasOfSize(20, 10);
  const std::vector<float> depthBuffer(200, kCleared);
  const double unusable[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
  for (double depth : unusable) {
    DrawLineDepthTested(canvas, depthBuffer, {{0, 0}, depth}, {{19, 9}, 1.0}, kInk);
    DrawLineDepthTested(canvas, depthBuffer, {{0, 0}, 1.0}, {{19, 9}, depth}, kInk);
  }
  const std::vector<float> misfit(199, kCleared);
  EXPECT_THROW(DrawLineDepthTested(canvas, misfit, {{0, 0}, 1.0}, {{19, 9}, 1.0}, kInk),
               std::invalid_argument);
  TDepthBuffer misfitInverse;
  misfitInverse.SetSize(20, 9);
  EXPECT_THROW(
      DrawLineDepthTestedRows(canvas, misfitInverse, {{0, 0}, 1.0}, {{19, 9}, 1.0}, kInk, 0, 10),
      std::invalid_argument);
  EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty());

  TCanvas empty = CanvasOfSize(0, 0);
  DrawLineClipped(empty, {kLowest, kLowest}, {kHighest, kHighest}, kInk);
  DrawLineDepthTested(empty, {}, {{kLowest, 0}, 1.0}, {{kHighest, 0}, 1.0}, kInk);
}

}  // namespace
