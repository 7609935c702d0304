#include "render/block_average.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas_pixels.h"
#include "threaded_bands.h"

namespace {

// A 4 x 2 canvas brought down by 2: each channel's mean, a half going up; the padding of the
// rows (4 x 3 bytes is a whole number of words, 2 x 3 is not) takes no part.
TEST(AverageBlocks, EachPixelIsTheRoundedMeanOfItsBlockChannelByChannel) {
  TCanvas fine;
  fine.SetSize(4, 2);
  // The left block: red 0, 1, 1, 0 (a half: 1), green 10, 11, 12, 13 (11.5: 12), blue all 255.
  fine.PutPixel({0, 0}, {0, 10, 255});
  fine.PutPixel({1, 0}, {1, 11, 255});
  fine.PutPixel({0, 1}, {1, 12, 255});
  fine.PutPixel({1, 1}, {0, 13, 255});
  // The right block: red 0, 0, 0, 1 (0.25: 0), green 200, 201, 201, 201 (200.75: 201), blue 3.
  fine.PutPixel({2, 0}, {0, 200, 3});
  fine.PutPixel({3, 0}, {0, 201, 3});
  fine.PutPixel({2, 1}, {0, 201, 3});
  fine.PutPixel({3, 1}, {1, 201, 3});
  TCanvas coarse;
  coarse.SetSize(2, 1);
  AverageBlocks(fine, 2, coarse, TSequentialBands());
  EXPECT_EQ(coarse.GetPixel({0, 0}), (TRGB{1, 12, 255}));
  EXPECT_EQ(coarse.GetPixel({1, 0}), (TRGB{0, 201, 3}));
  EXPECT_EQ(coarse.ScanLine(0)[6], 255) << "the padding is left alone";

  // A factor of 3: the nine bytes 0 .. 8 have the mean 4.
  TCanvas nine;
  nine.SetSize(3, 3);
  for (int32_t k = 0; k < 9; ++k) {
    const uint8_t value = static_cast<uint8_t>(k);
    nine.PutPixel({k % 3, k / 3}, {value, static_cast<uint8_t>(255 - value), 128});
  }
  TCanvas one;
  one.SetSize(1, 1);
  AverageBlocks(nine, 3, one, TSequentialBands());
  EXPECT_EQ(one.GetPixel({0, 0}), (TRGB{4, 251, 128}));
}

// Random canvases brought down by every factor: one thread and several give the same bytes,
// and a factor of 1 is a copy.
TEST(AverageBlocks, EveryThreadCountGivesTheSameBytes) {
  std::mt19937 random(4242);
  std::uniform_int_distribution<int32_t> side(1, 90), byte(0, 255);
  const TThreadedBands three(3);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t factor = 1 + trial % 4;
    TCanvas fine;
    fine.SetSize(factor * side(random), factor * side(random));
    for (int32_t y = 0; y < fine.Height(); ++y) {
      for (int32_t x = 0; x < 3 * fine.Width(); ++x) fine.ScanLine(y)[x] = byte(random);
    }
    TCanvas one, several;
    one.SetSize(fine.Width() / factor, fine.Height() / factor);
    several.SetSize(one.Width(), one.Height());
    AverageBlocks(fine, factor, one, TSequentialBands());
    AverageBlocks(fine, factor, several, three);
    ASSERT_EQ(PixelsOf(several), PixelsOf(one)) << "trial " << trial;
    if (factor == 1) {
      ASSERT_EQ(PixelsOf(one), PixelsOf(fine)) << "trial " << trial;
    }
  }
}

}  // namespace
