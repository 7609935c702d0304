// Colouring a surface by a value: which value, through which map, over which range, and what a
// run computes of it: each quad's value, the ranges of the surfaces that share a colour bar, and
// each quad's base colour. Nothing here allocates during a run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "render/colour_maps.h"
#include "render/quads.h"

// How one surface is coloured. Value is empty for its two colours as always; "x", "y" or "z" for
// a coordinate of its points; any other text a formula of r and s, "r" and "s" among them. The
// range is that of the values of the surfaces that share its bar unless it is given.
struct TColourBy {
  std::string Value;
  TColourMap Map = TColourMap::Viridis;
  std::optional<TValueRange> Range;
  bool BothSides = false;  // the value's colours on both sides, not only the right one
  bool On() const { return !Value.empty(); }
  friend bool operator==(const TColourBy&, const TColourBy&) = default;
};

// The coordinate a value names, 0 for x to 2 for z; none for a formula.
std::optional<int32_t> CoordinateOf(std::string_view value);

// "A..B" as a range with A below B, each a decimal number; none for any other text.
std::optional<TValueRange> ParseValueRange(std::string_view text);
// The range as ParseValueRange reads it back to the same two numbers.
std::string ValueRangeText(const TValueRange& range);

// The mean of the four corners' coordinate of each of quads[0 .. count - 1], into values.
void CoordinateMeans(const TSurfaceQuad* quads, int32_t count, int32_t coordinate, double* values);

// The sides of a surface that take its value's colours, its sides swapped or not.
TValueSides ValueSidesOf(const TColourBy& colourBy, bool swapped);

// A sampled surface coloured by a value, its records first .. end - 1 of the store.
struct TColouredSurface {
  const TColourBy* colourBy = nullptr;
  int32_t first = 0;
  int32_t end = 0;
};

// The surfaces coloured by the same value through the same map, with the same given range,
// share one bar and one range: the given one, or that of all their values together.
inline constexpr int32_t kMaxDrawnColourBars = 4;
bool ShareABar(const TColourBy& a, const TColourBy& b);
// A bar keeps its own copy of what it shows, so that it outlives the scene it was made from.
struct TColourBar {
  TColourBy colourBy;  // that of the first surface of the bar
  TValueRange range;
};
struct TColourBars {
  std::array<TColourBar, kMaxMoreSurfaces + 1> bars{};
  int32_t count = 0;
};

// The bars of the surfaces, in the order in which the surfaces come, into `bars`, and each
// quad's colour of its value through its bar's map and range into colours. The bars' texts are
// copied into the room they had, so that bars of no longer texts than before take no memory.
void ColourBarsOf(const TColouredSurface* surfaces, int32_t count, const double* values,
                  TRGB* colours, TColourBars& bars);
