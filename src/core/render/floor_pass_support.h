// What the steps of the shadow and floor pass share: the shade map's layout, the canvas area
// the pass works on, its progress figures, and a few exact conversions.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "draw3d.h"
#include "numeric.h"
#include "run_host.h"

namespace floor_pass {

// The shade map's layout: entry (x, y) at x * kShadeRows + y.
inline constexpr int32_t kShadeColumns = 511;
inline constexpr int32_t kShadeRows = 361;

// Values from here on are rounded to infinity when stored as a double.
inline constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p1023L;

// Stores an extended value as a double unless it would overflow; no status flag is raised.
inline bool StoreFinite(long double value, double& stored) {
  if (!(std::fabs(value) < kDoubleOverflow)) return false;
  stored = static_cast<double>(value);
  return true;
}

// Trunc of a value from 0 up to 2^62, without the switch of the control word that a truncating
// conversion of an 80-bit value costs.
inline int64_t TruncNonNegative(long double value) {
  const int64_t nearest = X87RoundToInt64(value);
  return static_cast<long double>(nearest) > value ? nearest - 1 : nearest;
}

// that float too. The expressions below stay far inside it (a few units of 1e-16).
inline constexpr double kSinglePrecisionSlack = 1e-13;

// The float that value rounds to when no value within the slack rounds to another; NaN if one
// might.
inline float CertainFloat(double value) {
  const float low = static_cast<float>(value - kSinglePrecisionSlack);
  return low == static_cast<float>(value + kSinglePrecisionSlack)
             ? low
             : std::numeric_limits<float>::quiet_NaN();
}

// The pass works on the canvas as it is sized when each loop starts, within the shade map.
inline int32_t PassWidth(const TDraw3D& draw3d) {
  return std::min(draw3d.CanvasWidth(), kShadeColumns);
}
inline int32_t PassHeight(const TDraw3D& draw3d) {
  return std::min(draw3d.CanvasHeight(), kShadeRows);
}

inline void SetProgress(RunHost& host, int32_t scale, int32_t row, int32_t height, int32_t base) {
  host.setProgress(TruncToInt32(static_cast<long double>(scale) * row / height) + base);
}

// A table of the bytes value(0) .. value(size - 1): the blur and the compositing look their
// exact extended-precision results up instead of computing them per pixel.
template <size_t size, typename Value>
std::array<uint8_t, size> ByteTable(Value value) {
  std::array<uint8_t, size> table{};
  for (size_t i = 0; i < size; ++i) table[i] = static_cast<uint8_t>(value(static_cast<int32_t>(i)));
  return table;
}

}  // namespace floor_pass
