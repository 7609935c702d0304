// The colour maps carry the published tables: their end colours are the published ones rounded
// to bytes, a position picks the entry floor(256 t), and a colour bar shows the map's first
// entry at its bottom and its last at its top, in a black frame, with ticks at round values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "font_support.h"
#include "render/colour_bar.h"
#include "render/colour_maps.h"
#include "render/text.h"

namespace {

struct TMapEndsCase {
  const char* name;
  TColourMap map;
  TRGB first, last;
};

void PrintTo(const TMapEndsCase& c, std::ostream* os) {
  *os << c.name;
}

class MapEndsTest : public testing::TestWithParam<TMapEndsCase> {};

TEST_P(MapEndsTest, AreThePublishedEndColoursAndTheBarShowsThem) {
  const TMapEndsCase& c = GetParam();
  EXPECT_EQ(ColourMapEntry(c.map, 0), c.first);
  EXPECT_EQ(ColourMapEntry(c.map, kColourMapEntries - 1), c.last);
  EXPECT_EQ(ColourMapNamed(c.name), c.map);

  TCanvas canvas;
  canvas.SetSize(505, 355);
  const TPixelScale scale{2, 1};
  const TColourBarPlace place = ColourBarPlace(canvas.Width(), canvas.Height(), scale, 0, 1);
  DrawColourBar(canvas, place, scale, c.map, {-1.0, 1.0}, BarTicks({-1.0, 1.0}), "z");
  const int32_t middle = place.left + place.width / 2;
  EXPECT_EQ(canvas.GetPixel({middle, place.top + place.height - 1}), c.first);
  EXPECT_EQ(canvas.GetPixel({middle, place.top}), c.last);
  // The frame, two pixels wide at twice the default scale, and nothing right of the ticks.
  EXPECT_EQ(canvas.GetPixel({middle, place.top - 2}), (TRGB{0, 0, 0}));
  EXPECT_EQ(canvas.GetPixel({middle, place.top - 3}), kWhite);
  EXPECT_EQ(canvas.GetPixel({place.left - 1, place.top + 5}), (TRGB{0, 0, 0}));
  // From bottom to top the ramp walks the map's entries in order.
  int32_t entry = 0;
  for (int32_t y = place.top + place.height - 1; y >= place.top; --y) {
    const TRGB pixel = canvas.GetPixel({middle, y});
    while (entry < kColourMapEntries && !(ColourMapEntry(c.map, entry) == pixel)) ++entry;
    ASSERT_LT(entry, kColourMapEntries) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Published, MapEndsTest,
    testing::Values(TMapEndsCase{"viridis", TColourMap::Viridis, {68, 1, 84}, {253, 231, 37}},
                    TMapEndsCase{"cividis", TColourMap::Cividis, {0, 34, 78}, {254, 232, 56}},
                    TMapEndsCase{"plasma", TColourMap::Plasma, {13, 8, 135}, {240, 249, 33}},
                    TMapEndsCase{"inferno", TColourMap::Inferno, {0, 0, 4}, {252, 255, 164}},
                    TMapEndsCase{"magma", TColourMap::Magma, {0, 0, 4}, {252, 253, 191}},
                    // Moreland's end colours as he gives them in bytes.
                    TMapEndsCase{"coolwarm", TColourMap::Coolwarm, {59, 76, 192}, {180, 4, 38}},
                    TMapEndsCase{"gray", TColourMap::Gray, {0, 0, 0}, {255, 255, 255}}),
    CaseName<TMapEndsCase>);

TEST(MapColour, PicksTheEntryOfThePositionAndTheEndsBeyondThem) {
  const struct {
    double t;
    int32_t entry;
  } cases[] = {{0.0, 0}, {0.5, 128}, {0.999, 255},   {1.0, 255},
               {-3, 0},  {7, 255},   {1.0 / 256, 1}, {std::nan(""), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(MapColour(TColourMap::Gray, c.t), ColourMapEntry(TColourMap::Gray, c.entry)) << c.t;
  }
  EXPECT_EQ(ColourMapNamed("jet"), std::nullopt);
}

// Moreland's map passes through a light grey in its middle.
TEST(MapColour, CoolwarmIsNearlyWhiteInItsMiddle) {
  const TRGB middle = MapColour(TColourMap::Coolwarm, 0.5);
  for (const uint8_t channel : {middle.R, middle.G, middle.B}) {
    EXPECT_GE(channel, 215);
    EXPECT_LE(channel, 225);
  }
}

TEST(BarTicks, AreTheNiceTicksInsideTheRange) {
  const struct {
    TValueRange range;
    std::vector<std::string> labels;
  } cases[] = {
      {{0, 1}, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
      {{-2.3, 4.1}, {"-2", "0", "2", "4"}},
      {{-1, 1}, {"-1", "-0.5", "0", "0.5", "1"}},
      {{1000, 1010}, {"1000", "1002", "1004", "1006", "1008", "1010"}},
      {{-0.03, 0.07}, {"-0.02", "0", "0.02", "0.04", "0.06"}},
      // A range that is an end's rounding off a tick keeps that tick.
      {{0.1 + 0.2, 0.7}, {"0.3", "0.4", "0.5", "0.6", "0.7"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> labels;
    for (const TTick& tick : BarTicks(c.range)) {
      labels.push_back(tick.label);
      EXPECT_GE(tick.value, c.range.low - 1e-12);
      EXPECT_LE(tick.value, c.range.high + 1e-12);
    }
    EXPECT_EQ(labels, c.labels) << c.range.low << ".." << c.range.high;
  }
}

// The labels go right of the tick marks and above the frame, never over the bar, and stay
// inside the canvas also for the rightmost bar with long numbers.
TEST(ColourBarLabels, StandClearOfTheBarAndInsideTheCanvas) {
  const std::unique_ptr<TFont> font = LoadDefaultFont();
  ASSERT_NE(font, nullptr);
  for (const TPixelScale scale : {TPixelScale{1, 1}, TPixelScale{4, 1}}) {
    TCanvas plain, labelled;
    for (TCanvas* canvas : {&plain, &labelled})
      canvas->SetSize(505 * scale.Pixels, 355 * scale.Pixels);
    const TColourBarPlace place = ColourBarPlace(plain.Width(), plain.Height(), scale, 0, 1);
    const TValueRange range{-0.0125, 0.0125};
    const TTickList ticks = BarTicks(range);
    DrawColourBar(plain, place, scale, TColourMap::Viridis, range, ticks, "sin(r)*s");
    DrawColourBar(labelled, place, scale, TColourMap::Viridis, range, ticks, "sin(r)*s",
                  font.get());
    const int32_t frameRight = place.left + place.width + ScaledPixels(scale, 1);
    const int32_t tickRight = frameRight + ScaledPixels(scale, 4);
    int32_t beside = 0, above = 0;
    for (int32_t y = 0; y < plain.Height(); ++y) {
      for (int32_t x = 0; x < plain.Width(); ++x) {
        if (plain.GetPixel({x, y}) == labelled.GetPixel({x, y})) continue;
        const bool overBar = x >= place.left - 1 && x < frameRight && y >= place.top - 1 &&
                             y <= place.top + place.height;
        ASSERT_FALSE(overBar) << x << "," << y;
        EXPECT_LT(x, plain.Width() - 1);
        if (y < place.top - 1) ++above;
        if (x >= tickRight && y >= place.top - 1) ++beside;
      }
    }
    EXPECT_GT(beside, 0);
    EXPECT_GT(above, 0);
  }
}

// Bars stand side by side at the right edge, the first leftmost, none past the canvas.
TEST(ColourBarPlace, SideBySideInTheOrderGiven) {
  const TPixelScale scale{1, 1};
  const TColourBarPlace first = ColourBarPlace(505, 355, scale, 0, 3);
  const TColourBarPlace last = ColourBarPlace(505, 355, scale, 2, 3);
  EXPECT_LT(first.left + first.width, last.left);
  EXPECT_LT(last.left + last.width, 505);
  EXPECT_EQ(first.top, last.top);
  EXPECT_GT(first.height, 355 / 2);
}

}  // namespace
