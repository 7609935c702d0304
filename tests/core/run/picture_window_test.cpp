// Pan and zoom of the picture window: the windows they give, the short texts the boxes then
// hold, the bounds of the zoom, and the window the boxes' texts read as.
#include "run/picture_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/decimal.h"

namespace {

constexpr TPictureWindow kDefaultWindow{-12, 7, -7, 6.30};
constexpr TPicturePixels kDefaultPicture{505, 355};

struct TWindowCase {
  const char* name;
  TPictureWindow window;
  TPicturePixels picture;
  // A pan by (a, b) pixels, or with a factor a zoom by it about the column a and the row b.
  double a, b;
  double factor;  // 0 for a pan
  TPictureWindowTexts expected;
};

std::vector<std::string> Texts(const TPictureWindowTexts& texts) {
  return {texts.x1, texts.x2, texts.y1};
}

TPictureWindow Moved(const TWindowCase& c) {
  if (c.factor == 0) return PannedWindow(c.window, c.picture, c.a, c.b);
  return ZoomedWindow(c.window, c.picture, c.a, c.b, c.factor);
}

class PictureWindowMoves : public testing::TestWithParam<TWindowCase> {};

// A fifth of the width is 3.8 picture units, a fifth of the height 2.66; the default window
// writes its limits to thousandths, a pixel being 0.0376 wide.
const TWindowCase kWindowCases[] = {
    {"PanRight", kDefaultWindow, kDefaultPicture, 101, 0, 0, {"-15.8", "3.2", "-7"}},
    {"PanDown", kDefaultWindow, kDefaultPicture, 0, 71, 0, {"-12", "7", "-4.34"}},
    {"PanByAThirdOfAPixel",
     kDefaultWindow,
     kDefaultPicture,
     -1.0 / 3,
     0,
     0,
     {"-11.987", "7.013", "-7"}},
    {"ZoomInAboutTheCentre",
     kDefaultWindow,
     kDefaultPicture,
     252.5,
     177.5,
     1.25,
     {"-10.1", "5.1", "-5.67"}},
    {"ZoomInAboutTheTopLeftCorner",
     kDefaultWindow,
     kDefaultPicture,
     0,
     0,
     1.25,
     {"-12", "3.2", "-4.34"}},
    {"ZoomOutAboutTheBottomRightCorner",
     kDefaultWindow,
     kDefaultPicture,
     505,
     355,
     0.5,
     {"-31", "7", "-7"}},
    {"ZoomInStopsAtTheLowestHeight",
     {0, 2, 0, 1.4},
     kDefaultPicture,
     0,
     355,
     2,
     {"0", "1.4286", "0"}},
    {"ZoomInBelowTheLowestHeightKeepsTheWindow",
     {0, 1, 0, 0.7},
     kDefaultPicture,
     0,
     355,
     2,
     {"0", "1", "0"}},
    {"ZoomOutStopsAtTheHighestHeight",
     {0, 1e7, 0, 7e6},
     kDefaultPicture,
     0,
     355,
     0.1,
     {"0", "14286000", "0"}},
    // Far from the origin the texts keep the digits a pixel needs, and no more.
    {"PanFarFromTheOrigin",
     {1e6, 1e6 + 5.05, 0, 3.55},
     kDefaultPicture,
     1,
     0,
     0,
     {"999999.99", "1000005.04", "0"}},
    // A wide window rounds to hundreds.
    {"PanAWideWindow",
     {-5e5, 5e5, -3.5e5, 3.5e5},
     {500, 350},
     1,
     0,
     0,
     {"-502000", "498000", "-350000"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PictureWindowMoves, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<TWindowCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(PictureWindowMoves, GivesShortTexts) {
  const TWindowCase& c = GetParam();
  EXPECT_EQ(Texts(PictureWindowTexts(Moved(c), c.picture)), Texts(c.expected));
}

// The point under the cursor at the start is under it after the pan or the zoom.
TEST_P(PictureWindowMoves, KeepsThePointUnderTheCursor) {
  const TWindowCase& c = GetParam();
  const TPictureWindow& before = c.window;
  const TPictureWindow after = Moved(c);
  const auto worldX = [&](const TPictureWindow& w, double column) {
    return w.x1 + column * (w.x2 - w.x1) / c.picture.width;
  };
  const auto worldY = [&](const TPictureWindow& w, double row) {
    return w.y2 - row * (w.y2 - w.y1) / c.picture.height;
  };
  const double pixel = (before.x2 - before.x1) / c.picture.width;
  const double column = c.factor == 0 ? 0 : c.a;
  const double row = c.factor == 0 ? 0 : c.b;
  const double dx = c.factor == 0 ? c.a : 0;
  const double dy = c.factor == 0 ? c.b : 0;
  EXPECT_NEAR(worldX(after, column + dx), worldX(before, column), 1e-9 * pixel);
  EXPECT_NEAR(worldY(after, row + dy), worldY(before, row), 1e-9 * pixel);
}

// The texts read as the run reads them: a constant formula and a definition by their values, and
// a text that is no value as 0.
TEST(PictureWindowOfPanel, ReadsTheBoxesAsTheRunDoes) {
  TPanelModel panel;
  panel.Definitions = "w = 10";
  panel.EditX1 = "-w";
  panel.EditX2 = "w/4";
  panel.EditY1 = "abc";
  panel.EditY2 = "6.30";
  const TPictureWindow window = PictureWindowOfPanel(panel);
  EXPECT_EQ((std::vector<double>{window.x1, window.x2, window.y1, window.y2}),
            (std::vector<double>{-10, 2.5, 0, TextToLimit("6.30")}));
}

}  // namespace
