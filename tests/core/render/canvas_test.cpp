/*
 * Pins down the memory layout of TCanvas that code writing straight to its rows relies on: rows
 * stored top down from Bits(), three bytes per pixel, with padding after each row and slack after
 * the last. Pixels are checked both through GetPixel and as raw bytes from ScanLine.
 */
#include "render/canvas.h"

#include <gtest/gtest.h>

#include "canvas_support.h"

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  TCanvas canvas = CanvasOfSize(kTestCanvasWidth, kTestCanvasHeight);
};

TEST(CanvasLayout, RowsArePaddedToWholeWords) {
  struct Case {
    int32_t width;
    int32_t stride;
  };
  // Three bytes per pixel are rounded up to a multiple of 4: width 2 needs 6 and takes 8, width
  // 505 needs 1515 and takes 1516.
  for (const Case& c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{505, 1516}}) {
    const TCanvas canvas = CanvasOfSize(c.width, 3);
    EXPECT_EQ(canvas.Stride(), c.stride) << "width " << c.width;
    EXPECT_EQ(canvas.ScanLine(2) - canvas.ScanLine(0), 2 * c.stride);
    EXPECT_EQ(canvas.ScanLine(0), canvas.Bits());
  }
}

TEST_F(CanvasTest, SizedCanvasIsWhite) {
  EXPECT_EQ(canvas.Width(), 505);
  EXPECT_EQ(canvas.Height(), 355);
  EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty());
}

TEST_F(CanvasTest, FillStoresBlueGreenRedAndLeavesThePaddingAndTheSlack) {
  canvas.Fill({10, 20, 30});
  for (int32_t y : {0, 177, 354}) {
    const uint8_t* row = canvas.ScanLine(y);
    for (int32_t x : {0, 1, 252, 504}) {
      EXPECT_EQ(row[3 * x], 30);
      EXPECT_EQ(row[3 * x + 1], 20);
      EXPECT_EQ(row[3 * x + 2], 10);
    }
    EXPECT_EQ(row[3 * 505], 255) << "padding";
  }
  // Reads the very last slack byte, which a fill running past the final row could overwrite.
  EXPECT_EQ(canvas.ScanLine(354)[canvas.Stride() + TCanvas::kSlackBytes - 1], 255) << "slack";
  EXPECT_TRUE(PixelsOtherThan(canvas, {10, 20, 30}).empty());
}

TEST_F(CanvasTest, PutPixelChangesOnlyThatPixel) {
  canvas.PutPixel({504, 354}, {1, 2, 3});
  EXPECT_EQ(canvas.GetPixel({504, 354}), (TRGB{1, 2, 3}));
  const uint8_t* pixel = canvas.ScanLine(354) + 3 * 504;
  EXPECT_EQ(pixel[0], 3);
  EXPECT_EQ(pixel[2], 1);
  EXPECT_EQ(PixelsOtherThan(canvas, kWhite), (TPixelSet{{504, 354}}));
}

}  // namespace
