// The colour bar: a map's colours from the low end of a value's range at the bottom to the high
// end at the top, in a frame, with tick marks at round values. It is neither lit nor shaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/canvas.h"
#include "render/colour_maps.h"
#include "render/shadow_floor.h"
#include "render/text.h"
#include "render/ticks.h"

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

// The column that what else the canvas shows keeps left of, where `count` bars stand at its right
// edge: the first of their strip, frames included, less the gap a label keeps from its mark.
double LeftOfColourBars(int32_t canvasWidth, TPixelScale scale, int32_t count);

// The ticks of a range: those of the axes' nice ticks over it that lie inside it, low to high.
TTickList BarTicks(TValueRange range);

// The row of the canvas at which a value of the range lies on a bar.
int32_t BarRowOf(const TColourBarPlace& place, TValueRange range, double value);

// The bar of a map over a range: its colours row by row, the map's first entry on the bottom row
// and its last on the top row, its frame and the marks of its ticks (BarTicks of the range), and
// with a font their labels (DrawColourBarLabels).
void DrawColourBar(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale, TColourMap map,
                   TValueRange range, const TTickList& ticks, std::string_view name,
                   TFont* font = nullptr);

// The labels of a bar: each tick's value right of its mark and the value's name above the bar,
// at the default picture's label size enlarged by the scale, shifted left where they would
// reach past the canvas's right edge.
void DrawColourBarLabels(TCanvas& canvas, const TColourBarPlace& place, TPixelScale scale,
                         const TTickList& ticks, TValueRange range, std::string_view name,
                         TFont& font);
