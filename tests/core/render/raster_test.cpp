#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
  // The last two span the whole 32-bit range, whose width does not fit 32 bits.
  const TScreenPoint offCanvas[] = {{505, 10}, {500, 355},     {-1, 10},
                                    {500, -1}, {INT32_MIN, 5}, {495, INT32_MAX}};
  for (TScreenPoint vertex : offCanvas) Fill({490, 5}, vertex, {495, 20});
  Fill({INT32_MAX, 3}, {INT32_MIN, 3}, {3, 4});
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

// Canvases of random bytes where a good part of the pixels hold the marker, so that the fill's
// treatment of earlier marker pixels is exercised; the width leaves one byte of padding per row.
class RandomCanvasTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 61;
  static constexpr int32_t kHeight = 43;

  void Scribble(TCanvas& canvas, int32_t rowBegin, int32_t rowEnd) {
    std::uniform_int_distribution<int32_t> byte(0, 255), kind(0, 3);
    for (int32_t y = rowBegin; y < rowEnd; ++y) {
      uint8_t* row = canvas.ScanLine(y);
      for (int32_t k = 0; k < canvas.Stride(); k += 3) {
        const bool marker = kind(random) == 0;
        for (int32_t b = k; b < std::min(k + 3, canvas.Stride()); ++b)
          row[b] = static_cast<uint8_t>(marker ? kOutlineMarker.B : byte(random));
      }
    }
  }

  TScreenPoint AnyPoint() {
    std::uniform_int_distribution<int32_t> column(-1, kWidth), row(-1, kHeight);
    return {column(random), row(random)};
  }
  TScreenPoint Near(TScreenPoint p, int32_t reach) {
    std::uniform_int_distribution<int32_t> offset(0, reach);
    return {p.X + offset(random), p.Y + offset(random)};
  }
  // Tiny, small and large triangles, also reaching off the canvas, and an ink that now and then
  // is the marker itself.
  std::array<TScreenPoint, 3> AnyTriangle(int trial) {
    const TScreenPoint p = AnyPoint();
    const int32_t reach = std::array<int32_t, 4>{1, 2, 6, kWidth}[trial % 4];
    return {Near(p, reach), Near(p, reach), Near(p, reach)};
  }
  TRGB AnyInk(int trial) {
    std::uniform_int_distribution<int32_t> byte(0, 255);
    if (trial % 11 == 0) return kOutlineMarker;
    return {static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
            static_cast<uint8_t>(byte(random))};
  }

  static size_t Bytes(const TCanvas& canvas) {
    return static_cast<size_t>(canvas.Stride()) * canvas.Height() + TCanvas::kSlackBytes;
  }
  static bool SameRows(const TCanvas& a, const TCanvas& b, int32_t rowBegin, int32_t rowEnd) {
    rowBegin = std::clamp(rowBegin, 0, a.Height());
    rowEnd = std::clamp(rowEnd, rowBegin, a.Height());
    return std::memcmp(a.ScanLine(rowBegin), b.ScanLine(rowBegin),
                       static_cast<size_t>(a.Stride()) * (rowEnd - rowBegin)) == 0;
  }

  std::mt19937 random{4711};
};

// The shortcut for triangles within a 2 x 2 box against the filler's general road, on canvases
// full of marker pixels; the larger triangles check that the shortcut is taken for no other.
TEST_F(RandomCanvasTest, TheTinyTriangleShortcutFillsAsTheOutlineDoes) {
  TCanvas shortcut = CanvasOfSize(kWidth, kHeight);
  for (int trial = 0; trial < 20000; ++trial) {
    if (trial % 50 == 0) Scribble(shortcut, 0, kHeight);
    TCanvas plain = shortcut;
    const auto [p1, p2, p3] = AnyTriangle(trial % 8 < 6 ? 0 : trial);
    const TRGB ink = AnyInk(trial);
    FillTriangle(shortcut, p1, p2, p3, ink);
    FillTriangleByOutline(plain, p1, p2, p3, ink);
    ASSERT_EQ(std::memcmp(shortcut.Bits(), plain.Bits(), Bytes(plain)), 0)
        << "trial " << trial << ": (" << p1.X << ", " << p1.Y << "), (" << p2.X << ", " << p2.Y
        << "), (" << p3.X << ", " << p3.Y << ")";
  }
}

// A band of rows filled by itself holds exactly what the whole fill leaves in those rows, and
// what it leaves depends on nothing outside them: the rows around the band are scribbled over
// differently first, and must come back untouched (padding and slack included).
TEST_F(RandomCanvasTest, ABandOfRowsIsFilledAsTheWholeTriangleFillsItAndNothingElse) {
  TCanvas original = CanvasOfSize(kWidth, kHeight);
  std::uniform_int_distribution<int32_t> edge(-2, kHeight + 2);
  for (int trial = 0; trial < 20000; ++trial) {
    if (trial % 50 == 0) Scribble(original, 0, kHeight);
    int32_t rowBegin = edge(random), rowEnd = edge(random);
    if (rowEnd < rowBegin) std::swap(rowBegin, rowEnd);
    const auto [p1, p2, p3] = AnyTriangle(trial);
    const TRGB ink = AnyInk(trial);

    TCanvas whole = original;
    FillTriangle(whole, p1, p2, p3, ink);
    TCanvas band = original;
    Scribble(band, 0, std::clamp(rowBegin, 0, kHeight));
    Scribble(band, std::clamp(rowEnd, 0, kHeight), kHeight);
    const TCanvas around = band;
    FillTriangleRows(band, p1, p2, p3, ink, rowBegin, rowEnd);

    const auto where = [&] {
      return testing::Message() << "trial " << trial << ", rows " << rowBegin << ".." << rowEnd
                                << ": (" << p1.X << ", " << p1.Y << "), (" << p2.X << ", " << p2.Y
                                << "), (" << p3.X << ", " << p3.Y << ")";
    };
    ASSERT_TRUE(SameRows(band, whole, rowBegin, rowEnd)) << where();
    ASSERT_TRUE(SameRows(band, around, 0, rowBegin)) << where();
    ASSERT_TRUE(SameRows(band, around, rowEnd, kHeight)) << where();
    ASSERT_EQ(std::memcmp(band.ScanLine(kHeight), around.ScanLine(kHeight), TCanvas::kSlackBytes),
              0)
        << where();
  }
}

// A quad filled in one go against its two triangles filled one after the other, on canvases
// full of marker pixels: tiny quads (also narrower than 2 x 2, with corners repeated), larger
// ones and ones reaching off the canvas, whole and by bands of rows.
TEST_F(RandomCanvasTest, AQuadFillsAsItsTwoTrianglesDo) {
  TCanvas original = CanvasOfSize(kWidth, kHeight);
  std::uniform_int_distribution<int32_t> edge(-2, kHeight + 2);
  for (int trial = 0; trial < 40000; ++trial) {
    if (trial % 50 == 0) Scribble(original, 0, kHeight);
    const TScreenPoint p = AnyPoint();
    const int32_t reach = trial % 8 < 6 ? 1 : std::array<int32_t, 2>{2, kWidth}[trial % 2];
    const std::array<TScreenPoint, 4> corner = {Near(p, reach), Near(p, reach), Near(p, reach),
                                                Near(p, reach)};
    const TRGB ink = AnyInk(trial);
    const bool banded = trial % 3 == 0;
    int32_t rowBegin = banded ? edge(random) : 0, rowEnd = banded ? edge(random) : kHeight;
    if (rowEnd < rowBegin) std::swap(rowBegin, rowEnd);

    TCanvas plain = original;
    FillTriangleRows(plain, corner[0], corner[1], corner[2], ink, rowBegin, rowEnd);
    FillTriangleRows(plain, corner[2], corner[3], corner[0], ink, rowBegin, rowEnd);
    TCanvas quad = original;
    if (banded) {
      FillQuadRows(quad, corner.data(), ink, rowBegin, rowEnd);
    } else {
      FillQuad(quad, corner.data(), ink);
    }
    ASSERT_EQ(std::memcmp(quad.Bits(), plain.Bits(), Bytes(plain)), 0)
        << "trial " << trial << ", rows " << rowBegin << ".." << rowEnd << ": (" << corner[0].X
        << ", " << corner[0].Y << "), (" << corner[1].X << ", " << corner[1].Y << "), ("
        << corner[2].X << ", " << corner[2].Y << "), (" << corner[3].X << ", " << corner[3].Y
        << ")";
  }
}

}  // namespace
