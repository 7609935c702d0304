// Parameter lines over whole runs. A flat square seen from straight above, 5 pixels to the unit,
// puts the grid on whole pixels: its lines of constant r are rows of pixels and its lines of
// constant s columns, so which lines are drawn, in what colour and how far can be read off the
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "case_name.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

using TPixel = std::pair<int32_t, int32_t>;  // column, row
using TPixelSet = std::set<TPixel>;

constexpr TRGB kInk{255, 0, 0};  // a colour no surface, floor or shadow of these runs has

constexpr TPaintMode kPainter{};
constexpr TPaintMode kExact{TDepthMode::Exact, TShading::Flat};
constexpr TPaintMode kPainterSmooth{TDepthMode::PainterOrder, TShading::Smooth};
constexpr TPaintMode kExactSmooth{TDepthMode::Exact, TShading::Smooth};

// The window -50.6 .. 50.4 by -35.2 .. 35.8 on the 505 x 355 canvas: 5 pixels to the unit, x = 0
// at column 253 and y = 0 at row 179. Seen from above with the horizontal view angle 0, the
// picture's horizontal axis is y and its vertical one -x: the square's point (r, s) is the pixel
// (253 + 5 s, 179 + 5 r).
constexpr int32_t kPixelsPerUnit = 5;
constexpr int32_t kColumnOfZero = 253;
constexpr int32_t kRowOfZero = 179;

class GridLinesRunTest : public RunTest {
 protected:
  // The square x = r, y = s, z = 0 over -half .. half in both parameters.
  void UseSquare(int32_t half, int32_t segments) {
    UseParameterFormulas();
    const std::string low = std::to_string(-half), high = std::to_string(half);
    SetGrid(std::to_string(segments), low, high, low, high);
    SetText(panel.EditAlfaView, "0");
    SetText(panel.EditBetaView, "90");
    SetText(panel.EditX1, "-50.6");
    SetText(panel.EditX2, "50.4");
    SetText(panel.EditY1, "-35.2");
    SetText(panel.EditY2, "35.8");
  }

  void Draw(TPaintMode mode, const TGridLines& lines) {
    ASSERT_EQ(plotter->SetPaintMode(mode), std::nullopt);
    ASSERT_EQ(plotter->SetGridLines(lines), std::nullopt);
    plotter->Plocha(SceneOf(panel, *plotter), host);
    ASSERT_TRUE(host.Errors().empty());
  }

  TPixelSet PixelsOf(TRGB colour) const {
    const TCanvas& canvas = plotter->Draw3D.Canvas;
    TPixelSet pixels;
    for (int32_t y = 0; y < canvas.Height(); ++y)
      for (int32_t x = 0; x < canvas.Width(); ++x)
        if (Pixel(x, y) == colour) pixels.insert({x, y});
    return pixels;
  }

  // The pixels of the lines of constant x at low, low + step, ... and high, each across y from
  // low to high, and of those of constant y alike, as far as they lie on the canvas.
  TPixelSet RectangleLines(int32_t xLow, int32_t xHigh, int32_t xStep, int32_t yLow, int32_t yHigh,
                           int32_t yStep) const {
    const TCanvas& canvas = plotter->Draw3D.Canvas;
    const auto column = [](int32_t y) { return kColumnOfZero + kPixelsPerUnit * y; };
    const auto row = [](int32_t x) { return kRowOfZero + kPixelsPerUnit * x; };
    TPixelSet pixels;
    const auto add = [&](int32_t c, int32_t r) {
      if (c >= 0 && c < canvas.Width() && r >= 0 && r < canvas.Height()) pixels.insert({c, r});
    };
    for (int32_t x = xLow;; x = std::min(x + xStep, xHigh)) {
      for (int32_t c = column(yLow); c <= column(yHigh); ++c) add(c, row(x));
      if (x == xHigh) break;
    }
    for (int32_t y = yLow;; y = std::min(y + yStep, yHigh)) {
      for (int32_t r = row(xLow); r <= row(xHigh); ++r) add(column(y), r);
      if (y == yHigh) break;
    }
    return pixels;
  }

  // The square's lines numbered 0, every, 2 every, ... and `segments` from its lower limits.
  TPixelSet SquareLines(int32_t half, int32_t segments, int32_t every) const {
    const int32_t step = 2 * half / segments * std::min(every, segments);
    return RectangleLines(-half, half, step, -half, half, step);
  }
};

struct TSquareCase {
  std::string name;
  TPaintMode mode;
  int32_t half;  // the square's parameters run from -half to half
  int32_t segments;
  int32_t every;
};

class SquareLinesTest : public GridLinesRunTest, public testing::WithParamInterface<TSquareCase> {};

// Exactly the lines of every N-th row and column and of the border are drawn, whole, in every
// mode; on a square larger than the canvas they reach its edges, also in painter's order, which
// leaves out the quads that reach off the canvas.
TEST_P(SquareLinesTest, DrawsEveryNthLineAndTheBorderOnTheirPixels) {
  const TSquareCase& c = GetParam();
  UseSquare(c.half, c.segments);
  Draw(c.mode, {c.every, kInk});
  EXPECT_EQ(PixelsOf(kInk), SquareLines(c.half, c.segments, c.every));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SquareLinesTest,
    testing::Values(TSquareCase{"EveryOther", kPainter, 8, 8, 2},
                    // Lines 0, 3 and 6, and the border at 8.
                    TSquareCase{"EveryThirdOfEight", kPainter, 8, 8, 3},
                    TSquareCase{"EveryLine", kPainter, 8, 16, 1},
                    TSquareCase{"OnlyTheBorder", kPainter, 8, 8, kMostGridLineSpacing},
                    TSquareCase{"ExactEveryThird", kExact, 8, 8, 3},
                    TSquareCase{"SmoothEveryOther", kPainterSmooth, 8, 8, 2},
                    TSquareCase{"ExactSmoothEveryLine", kExactSmooth, 8, 16, 1},
                    TSquareCase{"LargerThanTheCanvas", kPainter, 100, 20, 1},
                    TSquareCase{"ExactLargerThanTheCanvas", kExact, 100, 20, 2}),
    CaseName<TSquareCase>);

// Without a colour of their own the lines take the square's colour at half its brightness.
TEST_F(GridLinesRunTest, LinesTakeTheQuadsColourHalved) {
  for (const TPaintMode mode : {kPainter, kExact}) {
    UseSquare(8, 8);
    Draw(mode, {2, std::nullopt});
    const TRGB surface = Pixel(kColumnOfZero + 2, kRowOfZero + 2);
    const TRGB half{static_cast<uint8_t>(surface.R / 2), static_cast<uint8_t>(surface.G / 2),
                    static_cast<uint8_t>(surface.B / 2)};
    EXPECT_EQ(PixelsOf(half), SquareLines(8, 8, 2)) << (mode == kExact ? "exact" : "painter");
  }
}

// A second surface, a square of 6 segments beside the first one's 8, has the lines of its own
// grid: every other one of x from -6 to 6 and of y from 19 to 31.
TEST_F(GridLinesRunTest, EachSurfaceHasTheLinesOfItsOwnGrid) {
  for (const TPaintMode mode : {kPainter, kExact}) {
    UseSquare(8, 8);
    TSurfaceTexts beside;
    beside.EditRovX = "r";
    beside.EditRovY = "s+25";
    beside.EditRovZ = "0";
    beside.EditSegm = "6";
    beside.EditBoundR1 = beside.EditBoundS1 = "-6";
    beside.EditBoundR2 = beside.EditBoundS2 = "6";
    panel.MoreSurfaces = {beside};
    Draw(mode, {2, kInk});
    TPixelSet expected = SquareLines(8, 8, 2);
    expected.merge(RectangleLines(-6, 6, 4, 19, 31, 4));
    EXPECT_EQ(PixelsOf(kInk), expected) << (mode == kExact ? "exact" : "painter");
  }
}

// A sheet folded under itself, seen from above: r from -9 to 1 is a layer one unit below the
// square x = r - 5, y = s, z = 0 that r from 1 to 9 makes, and a wall joins them. The lines of
// the lower layer and the wall are hidden, as the quads painted over them hide them in painter's
// order and the depth test does with exact depth: the picture shows the lines of the square
// alone, every other one of x from -4 to 4 and of y from -9 to 9.
TEST_F(GridLinesRunTest, LinesBeneathTheSurfaceAreHidden) {
  for (const TPaintMode mode : {kPainter, kExact}) {
    UseSquare(9, 18);
    SetText(panel.EditRovX, "max(abs(r),1)-5");
    SetText(panel.EditRovZ, "(min(max(r,-1),1)-1)/2");
    Draw(mode, {2, kInk});
    EXPECT_EQ(PixelsOf(kInk), RectangleLines(-4, 4, 2, -9, 9, 2))
        << (mode == kExact ? "exact" : "painter");
  }
}

}  // namespace
