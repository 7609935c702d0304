#include "render/colour_bar.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// How far a label keeps from what it stands beside, and from the canvas's edge, as a share of its
// size.
int32_t LabelGap(int32_t labelPixels) {
  return std::max(labelPixels / 3, 1);
}

TTextStyle LabelStyle(TPixelScale scale) {
  return {.pixelSize = std::max(ScaledPixels(scale, kLabelPixels), 1),
          .colour = kBarInk,
          .halo = kWhite,
          .haloPixels = std::max(ScaledPixels(scale, kHaloPixels), 1)};
}

// The column where text `width` wide and starting at `left` keeps inside the canvas's right edge.
double KeptInside(double left, int32_t width, int32_t canvasWidth, int32_t margin) {
  return std::max(0.0, std::min(left, static_cast<double>(canvasWidth - margin - width)));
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

double LeftOfColourBars(int32_t canvasWidth, TPixelScale scale, int32_t count) {
  const int32_t frameLeft =
      ColourBarPlace(canvasWidth, 0, scale, 0, count).left - ScaledPixels(scale, 1);
  return frameLeft - LabelGap(LabelStyle(scale).pixelSize);
}

TTickList BarTicks(TValueRange range) {
  // The nice ticks reach to a tick at or beyond each end; only those on the bar are drawn. A
  // tick off an end by rounding alone is on it.
  const double slack = 1e-9 * std::fabs(range.high - range.low);
  TTickList inside;
  for (TTick& tick : NiceTicks(range.low, range.high).ticks) {
    if (tick.value >= range.low - slack && tick.value <= range.high + slack)
      inside.push_back(std::move(tick));
  }
  return inside;
}

int32_t BarRowOf(const TColourBarPlace& place, TValueRange range, double value) {
  const double t = (value - range.low) / (range.high - range.low);
  return place.top + place.height - 1 - static_cast<int32_t>(std::lround(t * (place.height - 1)));
}

void DrawColourBar(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale, TColourMap map,
                   TValueRange range, const TTickList& ticks, std::string_view name, TFont* font) {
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
  const int32_t tickLeft = place.left + place.width + line;
  for (const TTick& tick : ticks) {
    const int32_t row = BarRowOf(place, range, tick.value);
    FillRectangle(canvas, tickLeft, row - line / 2, ScaledPixels(scale, kTickLength), line,
                  kBarInk);
  }
  if (font != nullptr) DrawColourBarLabels(canvas, place, scale, ticks, range, name, *font);
}

void DrawColourBarLabels(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale,
                         const TTickList& ticks, TValueRange range, std::string_view name,
                         TFont& font) {
  const TTextStyle style = LabelStyle(scale);
  const int32_t gap = LabelGap(style.pixelSize);
  const int32_t margin = gap + style.haloPixels;
  const int32_t line = ScaledPixels(scale, 1);
  int32_t widest = 0;
  for (const TTick& tick : ticks)
    widest = std::max(widest, font.Measure(tick.label, style.pixelSize).Width());
  const double labelLeft =
      KeptInside(place.left + place.width + line + ScaledPixels(scale, kTickLength) + gap, widest,
                 canvas.Width(), margin);
  for (const TTick& tick : ticks) {
    font.DrawText(canvas, tick.label, labelLeft, BarRowOf(place, range, tick.value),
                  {THorizontalAnchor::Left, TVerticalAnchor::Middle}, style);
  }
  if (name.empty()) return;
  const int32_t nameWidth = font.Measure(name, style.pixelSize).Width();
  const double nameLeft =
      KeptInside(place.left + (place.width - nameWidth) / 2.0, nameWidth, canvas.Width(), margin);
  font.DrawText(canvas, name, nameLeft, place.top - line - gap,
                {THorizontalAnchor::Left, TVerticalAnchor::Bottom}, style);
}
