#include "render/block_average.h"

#include <cstddef>

#include "render/bands.h"

namespace {

// A band of rows takes at least this many.
constexpr int32_t kMinRowsPerBand = 4;

// The rounded mean of one channel of a block whose top left byte of that channel is `corner`.
uint8_t BlockMean(const TCanvas& source, const uint8_t* corner, int32_t factor) {
  const int32_t count = factor * factor;
  int32_t sum = 0;
  for (int32_t dy = 0; dy < factor; ++dy) {
    const uint8_t* in = corner + static_cast<ptrdiff_t>(dy) * source.Stride();
    for (int32_t dx = 0; dx < factor; ++dx) sum += in[3 * dx];
  }
  return static_cast<uint8_t>((2 * sum + count) / (2 * count));
}

}  // namespace

void AverageBlocks(const TCanvas& source, int32_t factor, TCanvas& target,
                   const TBandRunner& bands) {
  const int32_t w = target.Width();
  const int32_t h = target.Height();
  ForEachBandOf(bands, 0, h, BandSizeFor(bands, 0, h, 2, kMinRowsPerBand),
                [&](int32_t begin, int32_t end) {
                  for (int32_t y = begin; y < end; ++y) {
                    const uint8_t* in = source.ScanLine(y * factor);
                    uint8_t* out = target.ScanLine(y);
                    for (int32_t x = 0; x < w; ++x, out += 3, in += 3 * factor) {
                      for (int k = 0; k < 3; ++k) out[k] = BlockMean(source, in + k, factor);
                    }
                  }
                });
}
