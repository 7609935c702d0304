#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "canvas_support.h"

namespace {

constexpr TRGB kInk{10, 20, 30};

class RasterTest : public ::testing::Test {
 protected:
  void Fill(TScreenPoint p1, TScreenPoint p2, TScreenPoint p3) {
    FillTriangle(canvas, p1, p2, p3, kInk);
  }

  TCanvas canvas = CanvasOfSize(kTestCanvasWidth, kTestCanvasHeight);
};

// A filled row: columns first..last of row y.
struct TSpan {
  int32_t y;
  int32_t first;
  int32_t last;
};

TPixelSet PixelsOfSpans(std::initializer_list<TSpan> spans) {
  TPixelSet pixels;
  for (const TSpan& span : spans)
    for (int32_t x = span.first; x <= span.last; ++x) pixels.insert({x, span.y});
  return pixels;
}

struct TLineCase {
  TScreenPoint from;
  TScreenPoint to;
  TPixelSet pixels;
};

TEST_F(RasterTest, DrawLineSetsTheSamePixelsInBothDirections) {
  const TLineCase cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},  // shallow, down
      {{0, 2}, {4, 0}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},  // shallow, up
      {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},  // steep, down
      {{0, 4}, {2, 0}, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}},  // steep, up
      {{3, 3}, {3, 3}, {{3, 3}}},
      {{0, 3}, {0, 0}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {{2, 5}, {5, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {{1, 1}, {3, 3}, {{1, 1}, {2, 2}, {3, 3}}},
      {{1, 3}, {3, 1}, {{1, 3}, {2, 2}, {3, 1}}},
      {{504, 354}, {500, 353}, {{504, 354}, {503, 354}, {502, 353}, {501, 353}, {500, 353}}},
  };
  for (const TLineCase& c : cases) {
    for (bool reversed : {false, true}) {
      canvas.Fill(kWhite);
      if (reversed) {
        DrawLine(canvas, c.to, c.from, kInk);
      } else {
        DrawLine(canvas, c.from, c.to, kInk);
      }
      EXPECT_EQ(PixelsOf(canvas, kInk), c.pixels)
          << "(" << c.from.X << ", " << c.from.Y << ") to (" << c.to.X << ", " << c.to.Y << ")"
          << (reversed ? " reversed" : "");
      EXPECT_EQ(PixelsOtherThan(canvas, kWhite).size(), c.pixels.size());
    }
  }
}

TEST_F(RasterTest, SegmentWithAnEndOffTheCanvasSetsNoPixel) {
  const TScreenPoint offCanvas[] = {{505, 10}, {10, -1}, {-1, 10}, {10, 355}};
  for (TScreenPoint end : offCanvas) {
    DrawLine(canvas, {3, 3}, end, kInk);
    DrawLine(canvas, end, {3, 3}, kInk);
  }
  EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty());
}

struct TFillCase {
  const char* name;
  TScreenPoint p1, p2, p3;
  TPixelSet pixels;
};

TEST_F(RasterTest, FillTriangleFillsBetweenTheOutlinePixelsOfEachRow) {
  const TFillCase cases[] = {
      {"right angle",
       {0, 0},
       {4, 0},
       {0, 4},
       PixelsOfSpans({{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}})},
      // Not mirror-symmetric although the input is: the edges are traced from their left ends.
      {"isosceles",
       {2, 1},
       {6, 1},
       {4, 5},
       PixelsOfSpans({{1, 2, 6}, {2, 2, 5}, {3, 3, 5}, {4, 3, 4}, {5, 4, 4}})},
      {"three equal points", {7, 9}, {7, 9}, {7, 9}, {{7, 9}}},
      {"collinear",
       {0, 0},
       {4, 2},
       {8, 4},
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}}},
      {"vertex in the last column and row",
       {504, 350},
       {500, 354},
       {504, 354},
       PixelsOfSpans(
           {{350, 504, 504}, {351, 503, 504}, {352, 502, 504}, {353, 501, 504}, {354, 500, 504}})},
  };
  for (const TFillCase& c : cases) {
    canvas.Fill(kWhite);
    Fill(c.p1, c.p2, c.p3);
    EXPECT_EQ(PixelsOf(canvas, kInk), c.pixels) << c.name;
    EXPECT_EQ(PixelsOtherThan(canvas, kWhite).size(), c.pixels.size()) << c.name;
  }
}

TEST_F(RasterTest, PaintedMarkerWidensItsRowOnlyInsideTheBox) {
  canvas.PutPixel({2, 4}, kOutlineMarker);
  canvas.PutPixel({0, 3}, kOutlineMarker);
  Fill({2, 1}, {6, 1}, {4, 5});
  EXPECT_EQ(PixelsOf(canvas, kInk),
            PixelsOfSpans({{1, 2, 6}, {2, 2, 5}, {3, 3, 5}, {4, 2, 4}, {5, 4, 4}}));
  EXPECT_EQ(PixelsOf(canvas, kOutlineMarker), (TPixelSet{{0, 3}}));
}

TEST_F(RasterTest, TriangleReachingOffTheCanvasIsNotDrawnAtAll) {
  const TScreenPoint offCanvas[] = {{505, 10}, {500, 355}, {-1, 10}, {500, -1}};
  for (TScreenPoint vertex : offCanvas) Fill({490, 5}, vertex, {495, 20});
  EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty());
}

TEST_F(RasterTest, FillTriangleWritesRedGreenBlueAsBlueGreenRed) {
  FillTriangle(canvas, {5, 5}, {5, 5}, {5, 5}, {1, 2, 3});
  const uint8_t* pixel = canvas.ScanLine(5) + 3 * 5;
  EXPECT_EQ(pixel[0], 3);
  EXPECT_EQ(pixel[1], 2);
  EXPECT_EQ(pixel[2], 1);
}

// The fill of random triangles against its definition: the outline is drawn by itself on a
// blank canvas, and each row of the bounding box must then be filled exactly from the leftmost
// to the rightmost outline pixel of that row, over whatever earlier triangles left there.
TEST(RasterProperty, RandomTrianglesFillExactlyBetweenTheirOutlinePixels) {
  constexpr int32_t kWidth = 61;
  constexpr int32_t kHeight = 43;
  TCanvas picture = CanvasOfSize(kWidth, kHeight);
  TCanvas outline = picture;
  TCanvas expected = picture;
  const size_t canvasBytes = static_cast<size_t>(picture.Stride()) * kHeight;

  std::mt19937 random(20051);
  std::uniform_int_distribution<int32_t> column(0, kWidth - 1), row(0, kHeight - 1);
  std::uniform_int_distribution<int32_t> nearby(-4, 4), level(0, 253);
  const auto near = [&](TScreenPoint p) {
    return TScreenPoint{std::clamp(p.X + nearby(random), 0, kWidth - 1),
                        std::clamp(p.Y + nearby(random), 0, kHeight - 1)};
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const TScreenPoint p1{column(random), row(random)};
    const bool small = trial % 2 == 0;
    const TScreenPoint p2 = small ? near(p1) : TScreenPoint{column(random), row(random)};
    const TScreenPoint p3 = small ? near(p1) : TScreenPoint{column(random), row(random)};
    const TRGB ink{static_cast<uint8_t>(level(random)), static_cast<uint8_t>(level(random)),
                   static_cast<uint8_t>(level(random))};

    outline.Fill(kWhite);
    DrawLine(outline, p1, p2, kOutlineMarker);
    DrawLine(outline, p2, p3, kOutlineMarker);
    DrawLine(outline, p1, p3, kOutlineMarker);

    const int32_t yMin = std::min({p1.Y, p2.Y, p3.Y}), yMax = std::max({p1.Y, p2.Y, p3.Y});
    std::vector<TPixel> spans;
    for (int32_t y = yMin; y <= yMax; ++y) {
      int32_t first = kWidth, last = -1;
      for (int32_t x = 0; x < kWidth; ++x) {
        if (outline.GetPixel({x, y}) == kOutlineMarker) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
      ASSERT_LE(first, last) << "a row of the box without an outline pixel";
      spans.push_back({first, last});
    }
    std::memcpy(expected.ScanLine(0), picture.Bits(), canvasBytes);
    for (int32_t y = yMin; y <= yMax; ++y) {
      for (int32_t x = spans[y - yMin].first; x <= spans[y - yMin].second; ++x)
        expected.PutPixel({x, y}, ink);
    }

    FillTriangle(picture, p1, p2, p3, ink);
    ASSERT_EQ(0, std::memcmp(picture.Bits(), expected.Bits(), canvasBytes))
        << "trial " << trial << ": (" << p1.X << ", " << p1.Y << "), (" << p2.X << ", " << p2.Y
        << "), (" << p3.X << ", " << p3.Y << ")";
    ASSERT_TRUE(PixelsOf(picture, kOutlineMarker).empty()) << "trial " << trial;
  }
}

}  // namespace
