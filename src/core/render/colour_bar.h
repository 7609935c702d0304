// The colour bar: a map's colours from the low end of a value's range at the bottom to the high
// end at the top, in a frame, with tick marks at round values. It is neither lit nor shaded.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "render/canvas.h"
#include "render/colour_maps.h"
#include "render/shadow_floor.h"

// The rectangle of a bar's colours on the canvas, its frame and ticks outside it.
struct TColourBarPlace {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The place of bar `index` of `count` side by side at the canvas's right edge, the first leftmost,
// each with room on its right for its ticks and their labels; sized as the default picture's
// bars enlarged by the scale.
TColourBarPlace ColourBarPlace(int32_t canvasWidth, int32_t canvasHeight, TPixelScale scale,
                               int32_t index, int32_t count);

// The tick values of a range: the multiples of the largest step (1, 2 or 5 times a power of ten)
// that gives at least kFewestBarTicks of them inside it, low to high.
inline constexpr int32_t kFewestBarTicks = 4;
struct TBarTicks {
  std::array<double, 16> values{};
  int32_t count = 0;
};
TBarTicks BarTicks(TValueRange range);

// The row of the canvas at which a value of the range lies on a bar.
int32_t BarRowOf(const TColourBarPlace& place, TValueRange range, double value);

// The bar of a map over a range: its colours row by row, the map's first entry on the bottom row
// and its last on the top row, its frame and its ticks, and its labels (DrawColourBarLabels).
void DrawColourBar(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale, TColourMap map,
                   TValueRange range, std::string_view name);

// The labels of a bar: each tick's value beside it and the value's name above the bar. The
// picture has no text yet, so this draws nothing; it is the one place that will draw them.
void DrawColourBarLabels(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale,
                         const TBarTicks& ticks, TValueRange range, std::string_view name);
