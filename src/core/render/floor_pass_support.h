// What the steps of the shadow and floor pass share: its progress figures, the stretches of
// columns its per-column tables cover, and the byte tables of exact conversions.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/band_runner.h"
#include "base/run_host.h"
#include "base/x87.h"
#include "render/bands.h"
#include "render/canvas.h"
#include "render/shadow_floor.h"

// A per-pixel loop built twice, for processors with 256-bit vectors (AVX2) and for any x86-64,
// the one to run chosen once as the program loads. Both builds round alike: the same IEEE
// operations in the same order, none fused into another (AVX2 brings no fused multiply-add).
#define PENUMBRIX_WIDE_VECTORS [[gnu::target_clones("avx2", "default")]]

// Every function that takes or returns vector lanes is inlined into a row loop: no call passes
// them, so the warning that their calling convention differs between the builds does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace floor_pass {

// --- Vector lanes. ---

// Each lane is computed with exactly the operations of one double (or float), in the same order,
// so it holds the same value: the vector instructions round as the scalar ones do, and nothing
// is contracted. Four lanes fill the 256-bit registers of the wide build and take two 128-bit
// instructions in the plain one.
inline constexpr int kLanes = 4;
typedef double TDoubleLanes __attribute__((vector_size(8 * kLanes)));
typedef int64_t TLaneMask __attribute__((vector_size(8 * kLanes)));
typedef float TFloatLanes __attribute__((vector_size(4 * kLanes)));
typedef int32_t TFloatLaneMask __attribute__((vector_size(4 * kLanes)));

template <typename Lanes, typename Value>
[[gnu::always_inline]] inline Lanes Broadcast(Value value) {
  Lanes lanes;
  for (int lane = 0; lane < kLanes; ++lane) lanes[lane] = value;
  return lanes;
}

// kLanes values from memory, which need not be aligned.
template <typename Lanes, typename Value>
[[gnu::always_inline]] inline Lanes LoadLanes(const Value* values) {
  Lanes lanes;
  __builtin_memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

template <typename Lanes, typename Value>
[[gnu::always_inline]] inline void StoreLanes(Lanes lanes, Value* values) {
  __builtin_memcpy(values, &lanes, sizeof lanes);
}

// |x| by clearing the sign bit, as fabs does.
[[gnu::always_inline]] inline TDoubleLanes Abs(TDoubleLanes x) {
  return reinterpret_cast<TDoubleLanes>(reinterpret_cast<TLaneMask>(x) &
                                        Broadcast<TLaneMask>(INT64_MAX));
}

// std::clamp(x, low, high) lane by lane: a NaN stays a NaN.
[[gnu::always_inline]] inline TFloatLanes Clamp(TFloatLanes x, float low, float high) {
  const TFloatLanes lows = Broadcast<TFloatLanes>(low), highs = Broadcast<TFloatLanes>(high);
  return x < lows ? lows : (highs < x ? highs : x);
}

// The floats of CertainFloat for each lane: low, and whether every value within the slack of
// the lane rounds to it.
struct TCertainFloats {
  TFloatLanes low;
  TFloatLaneMask certain;
};

[[gnu::always_inline]] inline TCertainFloats CertainFloats(TDoubleLanes value) {
  const TFloatLanes low = __builtin_convertvector(value - kSinglePrecisionSlack, TFloatLanes);
  const TFloatLanes high = __builtin_convertvector(value + kSinglePrecisionSlack, TFloatLanes);
  return {low, low == high};
}

// Whether any lane of the mask is set.
template <typename Mask>
[[gnu::always_inline]] inline bool AnyLane(Mask mask) {
  for (int lane = 0; lane < kLanes; ++lane)
    if (mask[lane]) return true;
  return false;
}

// Called once per row of each per-pixel step, which also lets the host answer the user. A step's
// rows are done at once, by bands on the runner's threads, and then reported one by one on the
// calling thread, in order: the host hears the same calls in the same order as when the rows
// were done one after the other. A step over the default picture's rows takes a few
// milliseconds even on one thread, well within the time the host may go unanswered.
inline void SetProgress(RunHost& host, int32_t scale, int32_t row, int32_t height, int32_t base) {
  host.answerUser();
  host.setProgress(TruncToInt32(static_cast<long double>(scale) * row / height) + base);
}

// A row of a per-pixel step is a few microseconds of work: a band takes at least this many.
inline constexpr int32_t kMinRowsPerBand = 2;

// rows(bandBegin, bandEnd) over [begin, end) by bands of rows on the runner's threads.
template <typename RowsTask>
void ForRowBands(const TBandRunner& bands, int32_t begin, int32_t end, const RowsTask& rows) {
  ForEachBandOf(bands, begin, end, BandSizeFor(bands, begin, end, 2, kMinRowsPerBand), rows);
}

// The per-column tables of a step, on the stack, hold this many columns: the default canvas's
// in one stretch. A wider canvas is taken a stretch of columns after the other, each over all
// its rows; every pixel is computed as in one stretch.
inline constexpr int32_t kTableColumns = 512;

// stretch(first, last) for the stretches of at most kTableColumns columns that cover
// [begin, end), from the left.
template <typename StretchTask>
void ForColumnStretches(int32_t begin, int32_t end, const StretchTask& stretch) {
  for (int32_t first = begin; first < end; first += kTableColumns) {
    stretch(first, std::min(end, first + kTableColumns));
  }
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
