#include "render/colour_bar.h"

#include <algorithm>
#include <cmath>

namespace {

// The default picture's bar: its width and height, how far it keeps from the canvas's top, and
// the width each bar takes with the room for its ticks and labels.
constexpr int32_t kBarWidth = 12;
constexpr int32_t kBarSlot = 56;
constexpr int32_t kTickLength = 4;
constexpr TRGB kBarInk{0, 0, 0};

void FillRectangle(TCanvas& canvas, int32_t left, int32_t top, int32_t width, int32_t height,
                   TRGB colour) {
  const int32_t right = std::min(canvas.Width(), left + width);
  const int32_t bottom = std::min(canvas.Height(), top + height);
  for (int32_t y = std::max(0, top); y < bottom; ++y) {
    for (int32_t x = std::max(0, left); x < right; ++x) canvas.PutPixel({x, y}, colour);
  }
}

int32_t TicksWithin(TValueRange range, double step) {
  return static_cast<int32_t>(std::floor(range.high / step) - std::ceil(range.low / step) + 1);
}

// The step of the ticks: of the steps 1, 2 and 5 times a power of ten, the largest that leaves
// kFewestBarTicks multiples of it in the range. Starting from the power of ten at or above the
// range's width, a tenth of it leaves at least one tick, a fiftieth at least five.
double TickStep(TValueRange range) {
  const double power = std::pow(10.0, std::ceil(std::log10(range.high - range.low)));
  constexpr double kMantissas[] = {1.0, 0.5, 0.2};
  constexpr int32_t kMostTries = 6;
  for (int32_t k = 0;; ++k) {
    const double step = power * kMantissas[k % 3] / std::pow(10.0, k / 3);
    if (k == kMostTries || TicksWithin(range, step) >= kFewestBarTicks) return step;
  }
}

}  // namespace

TColourBarPlace ColourBarPlace(int32_t canvasWidth, int32_t canvasHeight, TPixelScale scale,
                               int32_t index, int32_t count) {
  const int32_t slot = ScaledPixels(scale, kBarSlot);
  TColourBarPlace place;
  place.width = ScaledPixels(scale, kBarWidth);
  place.height = canvasHeight * 3 / 5;
  place.top = (canvasHeight - place.height) / 2;
  place.left = canvasWidth - (count - index) * slot;
  return place;
}

TBarTicks BarTicks(TValueRange range) {
  TBarTicks ticks;
  const double step = TickStep(range);
  const double first = std::ceil(range.low / step), last = std::floor(range.high / step);
  for (double k = first; k <= last && ticks.count < static_cast<int32_t>(ticks.values.size());
       ++k) {
    ticks.values[ticks.count++] = k * step;
  }
  return ticks;
}

int32_t BarRowOf(const TColourBarPlace& place, TValueRange range, double value) {
  const double t = (value - range.low) / (range.high - range.low);
  return place.top + place.height - 1 - static_cast<int32_t>(std::lround(t * (place.height - 1)));
}

void DrawColourBar(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale, TColourMap map,
                   TValueRange range, std::string_view name) {
  const int32_t line = ScaledPixels(scale, 1);
  FillRectangle(canvas, place.left - line, place.top - line, place.width + 2 * line,
                place.height + 2 * line, kBarInk);
  const int32_t last = kColourMapEntries - 1;
  for (int32_t row = 0; row < place.height; ++row) {
    const int32_t fromBottom = place.height - 1 - row;
    const int32_t entry =
        place.height > 1 ? (fromBottom * last + (place.height - 1) / 2) / (place.height - 1) : 0;
    FillRectangle(canvas, place.left, place.top + row, place.width, 1, ColourMapEntry(map, entry));
  }
  const TBarTicks ticks = BarTicks(range);
  const int32_t tickLeft = place.left + place.width + line;
  for (int32_t k = 0; k < ticks.count; ++k) {
    const int32_t row = BarRowOf(place, range, ticks.values[k]);
    FillRectangle(canvas, tickLeft, row - line / 2, ScaledPixels(scale, kTickLength), line,
                  kBarInk);
  }
  DrawColourBarLabels(canvas, place, scale, ticks, range, name);
}

void DrawColourBarLabels(TCanvas&, const TColourBarPlace&, TPixelScale, const TBarTicks&,
                         TValueRange, std::string_view) {}
