// Pictures of other sizes, and drawn finer for smooth edges: the stores follow the size, the
// default size gives the default picture, a larger picture is the default one enlarged, and the
// averaged picture is the same on every thread count.
#include "run/picture_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "canvas_pixels.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

// The default panel drawn at the size, its top limit following the size's aspect.
void Draw(TPlotter& plotter, const TPictureSize& size) {
  ASSERT_EQ(plotter.SetPictureSize(size), std::nullopt);
  TPanelModel panel;
  plotter.SetY2(panel, size.ClientWidth, size.ClientHeight);
  TQuietRunHost host;
  plotter.Plocha(SceneOf(panel, plotter), host);
  ASSERT_EQ(host.error(), "");
}

TEST(PictureSize, TheStoresFollowTheSizeAndAreKeptWhileItStays) {
  TPlotter plotter(1);
  ASSERT_EQ(plotter.SetPictureSize({640, 480, 1}), std::nullopt);
  const TCanvas& canvas = plotter.Draw3D.Canvas;
  EXPECT_EQ((std::vector<int32_t>{canvas.Width(), canvas.Height()}),
            (std::vector<int32_t>{645, 485}));
  EXPECT_EQ(plotter.ShadeMap.size(), size_t{651} * 491);
  EXPECT_EQ(&plotter.Picture(), &canvas);
  const uint8_t* bits = canvas.Bits();
  EXPECT_EQ(plotter.SetPictureSize({640, 480, 1}), std::nullopt);
  EXPECT_EQ(canvas.Bits(), bits) << "the same size keeps the memory";

  ASSERT_EQ(plotter.SetPictureSize({640, 480, 3}), std::nullopt);
  EXPECT_EQ((std::vector<int32_t>{canvas.Width(), canvas.Height(), plotter.Picture().Width(),
                                  plotter.Picture().Height()}),
            (std::vector<int32_t>{1935, 1455, 645, 485}));
  EXPECT_EQ(plotter.ShadeMap.size(), size_t{1941} * 1461);
}

TEST(PictureSize, TheLimitsOfTheClientSizeAndOfTheCanvasSide) {
  struct Case {
    TPictureSize size;
    bool drawable;
  };
  for (const Case& c : std::vector<Case>{{{64, 48, 1}, true},
                                         {{7680, 4320, 1}, true},
                                         {{7680, 4320, 2}, true},
                                         {{4091, 4091, 4}, true},
                                         {{4092, 48, 4}, false},
                                         {{7680, 4320, 3}, false},
                                         {{63, 48, 1}, false},
                                         {{64, 47, 1}, false},
                                         {{7681, 350, 1}, false},
                                         {{500, 4321, 1}, false},
                                         {{500, 350, 0}, false},
                                         {{500, 350, 5}, false}}) {
    EXPECT_EQ(IsDrawable(c.size), c.drawable)
        << c.size.ClientWidth << "x" << c.size.ClientHeight << " by " << c.size.Antialias;
  }
  // A view window of any size gets the nearest size that can be drawn.
  EXPECT_EQ(DrawableSizeFor(10, 0, 1), (TPictureSize{64, 48, 1}));
  EXPECT_EQ(DrawableSizeFor(9000, 9000, 4), (TPictureSize{4091, 4091, 4}));
  EXPECT_EQ(DrawableSizeFor(9000, 9000, 7), (TPictureSize{4091, 4091, 4}));
  EXPECT_EQ(DrawableSizeFor(9000, 9000, 2), (TPictureSize{7680, 4320, 2}));
  EXPECT_EQ(DrawableSizeFor(800, 600, 0), (TPictureSize{800, 600, 1}));
}

// A picture drawn at another size and then again at the default size is the default picture:
// nothing of the other size stays behind.
TEST(PictureSize, BackAtTheDefaultSizeTheRunDrawsTheDefaultPicture) {
  TPlotter fresh(1), resized(1);
  Draw(fresh, {});
  Draw(resized, {1000, 700, 2});
  Draw(resized, {});
  EXPECT_EQ(PixelsOf(resized.Picture()), PixelsOf(fresh.Picture()));
  EXPECT_TRUE(std::equal(resized.ShadeMap.begin(), resized.ShadeMap.end(), fresh.ShadeMap.begin(),
                         fresh.ShadeMap.end()));
}

TEST(PictureSize, APictureDrawnFinerIsTheSameOnEveryThreadCount) {
  TPlotter one(1), three(3);
  Draw(one, {500, 350, 2});
  Draw(three, {500, 350, 2});
  EXPECT_EQ(PixelsOf(three.Picture()), PixelsOf(one.Picture()));
  EXPECT_EQ(PixelsOf(three.Draw3D.Canvas), PixelsOf(one.Draw3D.Canvas));
}

// The mean absolute difference, per channel byte, between the default picture and another one
// of the same view brought to the default's pixels: each default pixel against the 2 x 2 pixels
// of the other nearest to its centre, mapped through the two cameras. A margin of `border`
// pixels is left out; the other picture may be shifted by some of its pixels.
double MeanDifferenceFromDefault(const TPlotter& standard, const TPlotter& other, int32_t border,
                                 int32_t shiftX = 0, int32_t shiftY = 0) {
  const TCamera& a = standard.Draw3D.Camera;
  const TCamera& b = other.Draw3D.Camera;
  const TCanvas& small = standard.Picture();
  const TCanvas& large = other.Draw3D.Canvas;
  double total = 0;
  long count = 0;
  for (int32_t y = border; y < small.Height() - border; ++y) {
    for (int32_t x = border; x < small.Width() - border; ++x) {
      const double column = b.ScaleX * a.ColToWorld(x) + b.OffsetX;
      const double row = b.OffsetY - b.ScaleY * a.RowToWorld(y);
      const int32_t left = static_cast<int32_t>(std::floor(column - 0.5)) + shiftX;
      const int32_t top = static_cast<int32_t>(std::floor(row - 0.5)) + shiftY;
      const TRGB pixel = small.GetPixel({x, y});
      const uint8_t mine[3] = {pixel.R, pixel.G, pixel.B};
      for (int k = 0; k < 3; ++k) {
        int32_t sum = 0;
        for (int32_t dy = 0; dy < 2; ++dy) {
          for (int32_t dx = 0; dx < 2; ++dx) {
            const TRGB their = large.GetPixel({left + dx, top + dy});
            sum += k == 0 ? their.R : k == 1 ? their.G : their.B;
          }
        }
        total += std::abs(sum / 4.0 - mine[k]);
        ++count;
      }
    }
  }
  return total / count;
}

// The shade map's entry of a pixel of the canvas of the plotter's size.
uint8_t ShadeOf(const TPlotter& plotter, int32_t x, int32_t y) {
  return plotter
      .ShadeMap[static_cast<size_t>(y) * (plotter.Draw3D.Canvas.Width() + kShadeMapMargin) + x];
}

// How soft the shadow's edge is: the mean absolute difference between the default picture's
// shade and the shade of the other, brought to the default's pixels as above, at the default's
// pixels next to a shadow's edge (where the shade changes by more than a fifth between
// neighbours).
double ShadeEdgeDifferenceFromDefault(const TPlotter& standard, const TPlotter& other) {
  const TCamera& a = standard.Draw3D.Camera;
  const TCamera& b = other.Draw3D.Camera;
  const TCanvas& small = standard.Draw3D.Canvas;
  double total = 0;
  long count = 0;
  for (int32_t y = 4; y < small.Height() - 4; ++y) {
    for (int32_t x = 4; x < small.Width() - 4; ++x) {
      const int32_t step = std::abs(ShadeOf(standard, x + 1, y) - ShadeOf(standard, x - 1, y)) +
                           std::abs(ShadeOf(standard, x, y + 1) - ShadeOf(standard, x, y - 1));
      if (step < 51) continue;
      const double column = b.ScaleX * a.ColToWorld(x) + b.OffsetX;
      const double row = b.OffsetY - b.ScaleY * a.RowToWorld(y);
      const int32_t left = static_cast<int32_t>(std::floor(column - 0.5));
      const int32_t top = static_cast<int32_t>(std::floor(row - 0.5));
      int32_t sum = 0;
      for (int32_t dy = 0; dy < 2; ++dy) {
        for (int32_t dx = 0; dx < 2; ++dx) sum += ShadeOf(other, left + dx, top + dy);
      }
      total += std::abs(sum / 4.0 - ShadeOf(standard, x, y));
      ++count;
    }
  }
  return count > 0 ? total / count : 1e9;
}

// Twice the size shows the same picture enlarged: the surface, its shadow and the floor where
// they were, so that the enlarged picture averaged back differs from the default one by little
// more than its edges, which fall on other pixels: 0.9 per byte at the best shift by at most one
// of its pixels, while shifts by three give 1.8 and more, and a wrong scale or aspect more still.
// And the shadow's edge is as soft: there the shades differ by about 8, where a blur of the
// default's three pixels would make the edge twice as sharp and give 14.
TEST(PictureSize, TwiceTheSizeIsTheDefaultPictureEnlarged) {
  TPlotter standard(0), twice(0);
  Draw(standard, {});
  Draw(twice, {1000, 700, 1});
  // The difference at the best of the shifts by at most one pixel of the larger picture, and at
  // the best of those by three (a pixel and a half of the default one).
  double nearest = 1e9, misplaced = 1e9;
  for (int32_t dy = -3; dy <= 3; ++dy) {
    for (int32_t dx = -3; dx <= 3; ++dx) {
      if (std::max(std::abs(dx), std::abs(dy)) == 2) continue;
      double& best = std::max(std::abs(dx), std::abs(dy)) <= 1 ? nearest : misplaced;
      best = std::min(best, MeanDifferenceFromDefault(standard, twice, 4, dx, dy));
    }
  }
  RecordProperty("MeanDifference", std::to_string(nearest));
  EXPECT_LT(nearest, 1.2);
  EXPECT_GT(misplaced, 1.5);
  const double edge = ShadeEdgeDifferenceFromDefault(standard, twice);
  RecordProperty("ShadeEdgeDifference", std::to_string(edge));
  EXPECT_LT(edge, 10.0);
}

}  // namespace
