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

namespace floor_pass {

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
