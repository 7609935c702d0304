// What the steps of the shadow and floor pass share: the canvas area the pass works on, its
// progress figures, and the byte tables of exact conversions.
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

namespace floor_pass {

// The pass works on the canvas as it is sized when each loop starts, within the shade map.
inline int32_t PassWidth(const TCanvas& canvas) {
  return std::min(canvas.Width(), kShadeMapColumns);
}
inline int32_t PassHeight(const TCanvas& canvas) {
  return std::min(canvas.Height(), kShadeMapRows);
}

// Called once per row of each per-pixel step, which also lets the host answer the user.
inline void SetProgress(RunHost& host, int32_t scale, int32_t row, int32_t height, int32_t base) {
  host.answerUser();
  host.setProgress(TruncToInt32(static_cast<long double>(scale) * row / height) + base);
}

// The rows of a per-pixel step are taken in chunks: each chunk by bands of rows on the runner's
// threads, then its rows are reported one by one on the calling thread, in order, as the step
// has always reported them; the host hears the same calls in the same order.
inline constexpr int32_t kRowsPerChunk = 128;
// A row of a per-pixel step is a few microseconds of work: a band takes at least this many.
inline constexpr int32_t kMinRowsPerBand = 2;

// chunk(chunkBegin, chunkEnd) for the chunks of [begin, end), and after each chunk
// afterRow(row) for each of its rows.
template <typename ChunkTask, typename AfterRow>
void ForRowsInChunks(int32_t begin, int32_t end, const ChunkTask& chunk, const AfterRow& afterRow) {
  for (int32_t first = begin; first < end; first += kRowsPerChunk) {
    const int32_t chunkEnd = std::min(end, first + kRowsPerChunk);
    chunk(first, chunkEnd);
    for (int32_t row = first; row < chunkEnd; ++row) afterRow(row);
  }
}

// rows(bandBegin, bandEnd) over [begin, end) by bands of rows on the runner's threads.
template <typename RowsTask>
void ForRowBands(const TBandRunner& bands, int32_t begin, int32_t end, const RowsTask& rows) {
  ForEachBandOf(bands, begin, end, BandSizeFor(bands, begin, end, 2, kMinRowsPerBand), rows);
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
