/*
 * Draws short strings with a loaded font and checks what lands on the canvas against the anchor
 * and the measured extent. The canvas is filled, drawn on and read back as a pixel set, which
 * BoxOf shrinks to its bounds. Clipping and odd bytes are exercised by calls that only have to
 * return, and failed loading is tested without the fixture.
 */
#include "render/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "canvas_support.h"
#include "font_support.h"

namespace {

class TextTest : public testing::Test {
 protected:
  void SetUp() override {
    font = LoadDefaultFont();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the font
    // without checking it.
    ASSERT_NE(font, nullptr);
  }
  std::unique_ptr<TFont> font;
};

struct TBox {
  // The bounds start inside out, so the first pixel replaces all four; with no pixels they stay
  // that way.
  int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

TBox BoxOf(const TPixelSet& pixels) {
  TBox box;
  for (const auto& [x, y] : pixels) {
    box.minX = std::min(box.minX, x);
    box.maxX = std::max(box.maxX, x);
    box.minY = std::min(box.minY, y);
    box.maxY = std::max(box.maxY, y);
  }
  return box;
}

TEST_F(TextTest, PutsTheAnchorsPointWhereItIsAsked) {
  const TTextStyle style{.pixelSize = 20, .haloPixels = 0};
  const TTextExtent extent = font->Measure("Saddle", 20);
  EXPECT_GT(extent.Width(), 40);
  EXPECT_EQ(extent.Width(), font->Measure("Saddle", 20).Width());
  EXPECT_LT(font->Measure("Saddle", 10).Width(), extent.Width());

  TCanvas canvas = CanvasOfSize(kTestCanvasWidth, kTestCanvasHeight);
  font->DrawText(canvas, "Saddle", 250, 150, {THorizontalAnchor::Centre, TVerticalAnchor::Middle},
                 style);
  const TBox ink = BoxOf(PixelsOtherThan(canvas, kWhite));
  EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 250, 2);
  // Both bounds are inclusive, hence the 1: ink from column 220 to 279 is 60 wide.
  EXPECT_NEAR(ink.maxX - ink.minX + 1, extent.Width(), 3);
  EXPECT_GT(ink.minY, 150 - 20);
  EXPECT_LT(ink.maxY, 150 + 20);

  // Wipes the first word, whose ink around x = 250 would otherwise stretch the next box past its
  // limit of 101.
  canvas.Fill(kWhite);
  font->DrawText(canvas, "Saddle", 100, 40, {THorizontalAnchor::Right, TVerticalAnchor::Top},
                 style);
  const TBox right = BoxOf(PixelsOtherThan(canvas, kWhite));
  EXPECT_LE(right.maxX, 101);
  EXPECT_GE(right.minY, 40);
}

TEST_F(TextTest, DrawsAHaloOfTheBackgroundAroundTheGlyphs) {
  TCanvas canvas = CanvasOfSize(200, 60);
  const TRGB grey{90, 90, 90};
  canvas.Fill(grey);
  font->DrawText(canvas, "z = 2", 20, 30, {THorizontalAnchor::Left, TVerticalAnchor::Middle},
                 {.pixelSize = 24, .colour = {0, 0, 0}, .halo = kWhite, .haloPixels = 2});
  // Fill and glyphs are grey and black, so white can only come from the halo.
  EXPECT_FALSE(PixelsOf(canvas, kWhite).empty());
  EXPECT_FALSE(PixelsOf(canvas, TRGB{0, 0, 0}).empty());
  // Without a halo nothing is lighter than the grey under the text.
  canvas.Fill(grey);
  font->DrawText(canvas, "z = 2", 20, 30, {THorizontalAnchor::Left, TVerticalAnchor::Middle},
                 {.pixelSize = 24, .colour = {0, 0, 0}, .haloPixels = 0});
  for (int32_t y = 0; y < canvas.Height(); ++y)
    for (int32_t x = 0; x < canvas.Width(); ++x) ASSERT_LE(canvas.GetPixel({x, y}).R, grey.R);
}

TEST_F(TextTest, ClipsAtTheCanvasEdgeAndTakesAnyBytes) {
  TCanvas canvas = CanvasOfSize(40, 30);
  const TTextStyle style{.pixelSize = 30, .haloPixels = 3};
  for (const auto& [x, y] : {std::pair{-15.0, -10.0}, {35.0, 28.0}, {-1e6, 5.0}, {20.0, 1e6}})
    font->DrawText(canvas, "Plocha se stínem", x, y, {}, style);
  // The explicit length of 8 takes in the last byte, which opens a UTF-8 sequence that never
  // continues; 0xff and 0xfe are valid nowhere in UTF-8.
  font->DrawText(canvas, std::string("\xff\xfe bad \xc3", 8), 0, 0, {}, style);
  font->DrawText(canvas, "", 10, 10, {}, style);
  EXPECT_EQ(font->Measure("", 12).Width(), 0);
  // A byte that cannot be decoded still has to take up room.
  EXPECT_GT(font->Measure(std::string("\xff", 1), 12).Width(), 0);
}

TEST(FontLoad, RefusesAFileThatIsNoFont) {
  std::string error;
  EXPECT_EQ(TFont::Load("/nonexistent/font.ttf", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
  EXPECT_EQ(TFont::Load(PENUMBRIX_TEST_DATA "/../CMakeLists.txt", error), nullptr);
}

}  // namespace
