/*
 * Gives the quads of surfaces their colours from one value per quad. Surfaces with equal colouring
 * settings are grouped under one bar, the bar's range is taken as given or gathered from the
 * values of its surfaces, and each value is then mapped to a colour by its place in that range.
 * The values must be filled in before ColourBarsOf runs; CoordinateMeans does so for a coordinate.
 */
#include "run/colour_by.h"

#include <algorithm>
#include <cmath>

#include "base/decimal.h"

namespace {

// The least and greatest of the values of the records [first, end), joined into `range`.
void JoinRange(const double* values, int32_t first, int32_t end,
               std::optional<TValueRange>& range) {
  // The range may already hold the values of an earlier surface. The first value seeds both ends,
  // and an empty stretch of records leaves the range as it was.
  for (int32_t i = first; i < end; ++i) {
    if (!range) range = TValueRange{values[i], values[i]};
    range->low = std::min(range->low, values[i]);
    range->high = std::max(range->high, values[i]);
  }
}

// A single value widens by a half on each side, so that it takes the map's middle colour.
TValueRange SpreadRange(const std::optional<TValueRange>& range) {
  // Without any values the default range is returned. A range of 3..3 becomes 2.5..3.5, which puts
  // 3 at t = 0.5.
  if (!range) return {};
  if (range->low < range->high) return *range;
  return {range->low - 0.5, range->high + 0.5};
}

void MapValues(const double* values, int32_t first, int32_t end, TColourMap map,
               const TValueRange& range, TRGB* colours) {
  // Where long double is wider than double, the width of a range such as -1e308..1e308 does not
  // overflow.
  const long double width = static_cast<long double>(range.high) - range.low;
  for (int32_t i = first; i < end; ++i) {
    // The low end gives 0 and the high end 1. A given range may be narrower than the values, so t
    // can fall outside 0..1 and is passed on unclamped.
    const double t = static_cast<double>((values[i] - static_cast<long double>(range.low)) / width);
    colours[i] = MapColour(map, t);
  }
}

}  // namespace

// BothSides is left out: surfaces that differ only in it still share a bar.
bool ShareABar(const TColourBy& a, const TColourBy& b) {
  return a.Value == b.Value && a.Map == b.Map && a.Range == b.Range;
}

std::optional<int32_t> CoordinateOf(std::string_view value) {
  if (value.size() != 1 || value[0] < 'x' || value[0] > 'z') return std::nullopt;
  return value[0] - 'x';
}

std::optional<TValueRange> ParseValueRange(std::string_view text) {
  // Splits at the first "..", so "-1..2.5" gives "-1" and "2.5". Equal or reversed ends, as in
  // "3..1", give none.
  const size_t dots = text.find("..");
  if (dots == text.npos) return std::nullopt;
  const std::string_view low = text.substr(0, dots), high = text.substr(dots + 2);
  if (!IsNumberText(low) || !IsNumberText(high)) return std::nullopt;
  try {
    const TValueRange range{TextToNumber(low), TextToNumber(high)};
    if (range.low < range.high) return range;
  } catch (const FloatingPointFault&) {
    // beyond the range of a double
  }
  return std::nullopt;
}

std::string ValueRangeText(const TValueRange& range) {
  return FormatShortest(range.low) + ".." + FormatShortest(range.high);
}

void CoordinateMeans(const TSurfaceQuad* quads, int32_t count, int32_t coordinate, double* values) {
  const auto along = [coordinate](const TVector3& v) -> long double {
    return coordinate == 0 ? v.x : coordinate == 1 ? v.y : v.z;
  };
  for (int32_t q = 0; q < count; ++q) {
    const TVector3* v = quads[q].V;
    values[q] = static_cast<double>((along(v[0]) + along(v[1]) + along(v[2]) + along(v[3])) / 4);
  }
}

TValueSides ValueSidesOf(const TColourBy& colourBy, bool swapped) {
  if (!colourBy.On()) return TValueSides::None;
  if (colourBy.BothSides) return TValueSides::Both;
  return swapped ? TValueSides::Wrong : TValueSides::Right;
}

void ColourBarsOf(const TColouredSurface* surfaces, int32_t count, const double* values,
                  TRGB* colours, TColourBars& bars) {
  bars.count = 0;
  std::array<int32_t, kMaxMoreSurfaces + 1> barOf{};
  std::array<std::optional<TValueRange>, kMaxMoreSurfaces + 1> seen{};
  // Bars are settled for all surfaces before any colour is written, because a later surface can
  // still widen a shared range: values 0..2 and 1..5 under one bar are both mapped over 0..5.
  for (int32_t k = 0; k < count; ++k) {
    const TColourBy& colourBy = *surfaces[k].colourBy;
    int32_t bar = 0;
    while (bar < bars.count && !ShareABar(bars.bars[bar].colourBy, colourBy)) ++bar;
    if (bar == bars.count) bars.bars[bars.count++].colourBy = colourBy;
    barOf[k] = bar;
    JoinRange(values, surfaces[k].first, surfaces[k].end, seen[bar]);
  }
  for (int32_t bar = 0; bar < bars.count; ++bar) {
    const std::optional<TValueRange>& given = bars.bars[bar].colourBy.Range;
    // A given range wins over the values seen, even where they reach beyond it.
    bars.bars[bar].range = given ? *given : SpreadRange(seen[bar]);
  }
  for (int32_t k = 0; k < count; ++k) {
    const TColourBar& bar = bars.bars[barOf[k]];
    MapValues(values, surfaces[k].first, surfaces[k].end, bar.colourBy.Map, bar.range, colours);
  }
}
