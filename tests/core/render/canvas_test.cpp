#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/fp_fault.h"
#include "canvas_support.h"
#include "render/draw3d.h"

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() { draw3d.SetCanvasSize(kCanvasWidth, kCanvasHeight); }
  TDraw3D draw3d;
};

void ExpectMapping(const TDraw3D& draw3d, double scaleX, double scaleY, double offsetX,
                   double offsetY) {
  EXPECT_EQ(draw3d.ScaleX, scaleX);
  EXPECT_EQ(draw3d.ScaleY, scaleY);
  EXPECT_EQ(draw3d.OffsetX, offsetX);
  EXPECT_EQ(draw3d.OffsetY, offsetY);
}

TEST(CanvasLayout, RowsArePaddedToWholeWords) {
  struct Case {
    int32_t width;
    int32_t stride;
  };
  for (const Case& c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{505, 1516}}) {
    TDraw3D draw3d;
    draw3d.SetCanvasSize(c.width, 3);
    EXPECT_EQ(draw3d.CanvasStride(), c.stride) << "width " << c.width;
    EXPECT_EQ(draw3d.ScanLine(2) - draw3d.ScanLine(0), 2 * c.stride);
    EXPECT_EQ(draw3d.ScanLine(0), draw3d.CanvasBits());
  }
}

TEST_F(CanvasTest, SizedCanvasIsWhite) {
  EXPECT_EQ(draw3d.CanvasWidth(), 505);
  EXPECT_EQ(draw3d.CanvasHeight(), 355);
  EXPECT_TRUE(PixelsOtherThan(draw3d, kWhite).empty());
}

TEST_F(CanvasTest, FillCanvasStoresBlueGreenRed) {
  draw3d.FillCanvas(10, 20, 30);
  for (int32_t y : {0, 177, 354}) {
    const uint8_t* row = draw3d.ScanLine(y);
    for (int32_t x : {0, 1, 252, 504}) {
      EXPECT_EQ(row[3 * x], 30);
      EXPECT_EQ(row[3 * x + 1], 20);
      EXPECT_EQ(row[3 * x + 2], 10);
    }
  }
  EXPECT_TRUE(PixelsOtherThan(draw3d, {10, 20, 30}).empty());
}

TEST_F(CanvasTest, PutPixelChangesOnlyThatPixel) {
  draw3d.PutPixel({504, 354}, 1, 2, 3);
  EXPECT_EQ(PixelAt(draw3d, 504, 354), (TRGB{1, 2, 3}));
  const uint8_t* pixel = draw3d.ScanLine(354) + 3 * 504;
  EXPECT_EQ(pixel[0], 3);
  EXPECT_EQ(pixel[2], 1);
  EXPECT_EQ(PixelsOtherThan(draw3d, kWhite), (TPixelSet{{504, 354}}));
}

TEST_F(CanvasTest, SetWindowMapsTheWindowOntoTheCanvas) {
  draw3d.SetWindow(-10, 10, -5, 5);
  ExpectMapping(draw3d, 25.25, 35.5, 252.5, 177.5);

  // Exact halves go to the even neighbour; the edges map one past the last pixel.
  EXPECT_EQ(draw3d.WorldToCol(0), 252);
  EXPECT_EQ(draw3d.WorldToRow(0), 178);
  EXPECT_EQ(draw3d.WorldToCol(-10), 0);
  EXPECT_EQ(draw3d.WorldToCol(10), 505);
  EXPECT_EQ(draw3d.WorldToRow(5), 0);
  EXPECT_EQ(draw3d.WorldToRow(-5), 355);
  EXPECT_EQ(draw3d.WorldToCol(4), 354);  // 353.5
  EXPECT_EQ(draw3d.WorldToRow(2), 106);  // 106.5
  EXPECT_EQ(draw3d.ColToWorld(0), -10);
  EXPECT_EQ(draw3d.ColToWorld(505), 10);
  EXPECT_EQ(draw3d.RowToWorld(355), -5);
  EXPECT_EQ(draw3d.RowToWorld(0), 5);
}

TEST_F(CanvasTest, MirroredWindowHasNegativeScale) {
  draw3d.SetWindow(10, -10, -5, 5);
  EXPECT_EQ(draw3d.ScaleX, -25.25);
  EXPECT_EQ(draw3d.OffsetX, 252.5);
  EXPECT_EQ(draw3d.WorldToCol(-10), 505);
  EXPECT_EQ(draw3d.WorldToCol(10), 0);
}

TEST_F(CanvasTest, EqualHorizontalLimitsStoreNothing) {
  draw3d.SetWindow(-10, 10, -5, 5);
  try {
    draw3d.SetWindow(3, 3, -1, 1);
    FAIL() << "no fault";
  } catch (const FloatingPointFault& fault) {
    EXPECT_EQ(fault.kind(), TFaultKind::DivisionByZero);
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
  }
  ExpectMapping(draw3d, 25.25, 35.5, 252.5, 177.5);
}

TEST_F(CanvasTest, EqualVerticalLimitsStoreOnlyScaleX) {
  draw3d.SetWindow(-10, 10, -5, 5);
  EXPECT_THROW(draw3d.SetWindow(-1, 1, 2, 2), FloatingPointFault);
  ExpectMapping(draw3d, 252.5, 35.5, 252.5, 177.5);
}

TEST_F(CanvasTest, UnrepresentablePixelPositionsAreInvalidOperations) {
  draw3d.SetWindow(-10, 10, -5, 5);
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {1e12, -1e12, inf, std::nan("")}) {
    try {
      draw3d.WorldToCol(x);
      FAIL() << "no fault for column of " << x;
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), TFaultKind::InvalidOperation);
    }
    EXPECT_THROW(draw3d.WorldToRow(x), FloatingPointFault) << x;
  }
  // One pixel per unit: the last position that still fits, and the first half that does not.
  draw3d.SetWindow(0, 505, -355, 0);
  EXPECT_EQ(draw3d.WorldToCol(2147483647.25), 2147483647);
  EXPECT_THROW(draw3d.WorldToCol(2147483647.5), FloatingPointFault);
}

}  // namespace
