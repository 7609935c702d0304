/*
 * Turns drags and zooms of the picture into new window limits, and the limits into box texts. Pan
 * and zoom work on plain numbers in long double and round to double at the end; only
 * PictureWindowTexts shortens the limits, by the size of a pixel on each axis.
 */
#include "run/picture_window.h"

#include <algorithm>
#include <cmath>

#include "base/decimal.h"
#include "run/box_reading.h"

namespace {

// The double is the largest power of ten that is exact; no window needs finer.
constexpr int kMostDecimals = 22;

double LimitOfBox(const std::string& text, const TFormulaScope& scope) {
  return ReadBox(text, TBoxKind::Limit, &scope).value;
}

// The magnification that keeps the height within the zoom's bounds, never turned into its
// opposite.
double BoundedFactor(double height, double factor) {
  // The limits may be typed in reverse order, which makes the height negative.
  height = std::abs(height);
  // A height of 4 magnified 10 times is held to 4 / 1 = 4; at a height of 0.5 the quotient is 0.5,
  // and the outer max makes it 1, no zoom at all.
  if (factor > 1) return std::max(1.0, std::min(factor, height / kLowestWindowHeight));
  return std::min(1.0, std::max(factor, height / kHighestWindowHeight));
}

double Towards(long double fixed, double limit, double factor) {
  return static_cast<double>(fixed + (limit - fixed) / factor);
}

// The decimals of the largest power of ten no more than a tenth of the pixel.
int DecimalsForPixel(double extent, int32_t pixels) {
  const double tenthOfPixel = std::abs(extent) / pixels / 10;
  // An empty window, an infinite one or NaN has no usable logarithm, so its limits are rounded to
  // whole numbers.
  if (!(tenthOfPixel > 0) || !std::isfinite(tenthOfPixel)) return 0;
  // An extent of 19 over 500 pixels gives 0.0038, whose logarithm has the floor -3: 3 decimals. An
  // extent of 1000000 gives 200 and so -2, steps of a hundred.
  return std::clamp(-static_cast<int>(std::floor(std::log10(tenthOfPixel))), -kMostDecimals,
                    kMostDecimals);
}

std::string LimitText(double value, int decimals) {
  return FormatShortest(RoundToDecimals(value, decimals));
}

}  // namespace

TPictureWindow PictureWindowOfPanel(const TPanelModel& panel) {
  const TFormulaScope scope = ScopeOfPanel(panel);
  return {LimitOfBox(panel.EditX1, scope), LimitOfBox(panel.EditX2, scope),
          LimitOfBox(panel.EditY1, scope), LimitOfBox(panel.EditY2, scope)};
}

TPictureWindow PannedWindow(const TPictureWindow& window, TPicturePixels picture, double dx,
                            double dy) {
  // Dragging 50 of 500 pixels to the right over -12 to 7 moves both limits down by 1.9, to -13.9
  // and 5.1. Rows count downwards, so the vertical shift has the opposite sign.
  const long double right = dx * (static_cast<long double>(window.x2) - window.x1) / picture.width;
  const long double up = dy * (static_cast<long double>(window.y2) - window.y1) / picture.height;
  return {static_cast<double>(window.x1 - right), static_cast<double>(window.x2 - right),
          static_cast<double>(window.y1 + up), static_cast<double>(window.y2 + up)};
}

TPictureWindow ZoomedWindow(const TPictureWindow& window, TPicturePixels picture, double column,
                            double row, double factor) {
  // The height alone bounds the factor, which then scales both axes, so the window keeps its
  // proportions.
  factor = BoundedFactor(window.y2 - window.y1, factor);
  const long double x =
      window.x1 + column * (static_cast<long double>(window.x2) - window.x1) / picture.width;
  const long double y =
      window.y2 - row * (static_cast<long double>(window.y2) - window.y1) / picture.height;
  return {Towards(x, window.x1, factor), Towards(x, window.x2, factor),
          Towards(y, window.y1, factor), Towards(y, window.y2, factor)};
}

TPictureWindowTexts PictureWindowTexts(const TPictureWindow& window, TPicturePixels picture) {
  const int across = DecimalsForPixel(window.x2 - window.x1, picture.width);
  const int down = DecimalsForPixel(window.y2 - window.y1, picture.height);
  return {LimitText(window.x1, across), LimitText(window.x2, across), LimitText(window.y1, down)};
}
