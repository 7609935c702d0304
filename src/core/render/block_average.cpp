#include "render/block_average.h"

#include <cstddef>

#include "render/bands.h"

namespace {

// A band of rows takes at least this many.
constexpr int32_t kMinRowsPerBand = 4;

// Rows begin .. end - 1 of target from the blocks of source, the factor known to the compiler
// so that the loops over a block unroll and the division becomes a multiplication.
template <int32_t kFactor>
void AverageRows(const TCanvas& source, TCanvas& target, int32_t begin, int32_t end) {
  constexpr int32_t kCount = kFactor * kFactor;
  const int32_t w = target.Width();
  const ptrdiff_t stride = source.Stride();
  for (int32_t y = begin; y < end; ++y) {
    const uint8_t* in = source.ScanLine(y * kFactor);
    uint8_t* out = target.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, out += 3, in += 3 * kFactor) {
      for (int k = 0; k < 3; ++k) {
        int32_t sum = 0;
        for (int32_t dy = 0; dy < kFactor; ++dy) {
          for (int32_t dx = 0; dx < kFactor; ++dx) sum += in[dy * stride + 3 * dx + k];
        }
        out[k] = static_cast<uint8_t>((2 * sum + kCount) / (2 * kCount));
      }
    }
  }
}

template <int32_t kFactor>
void AverageAll(const TCanvas& source, TCanvas& target, const TBandRunner& bands) {
  const int32_t h = target.Height();
  ForEachBandOf(
      bands, 0, h, BandSizeFor(bands, 0, h, 2, kMinRowsPerBand),
      [&](int32_t begin, int32_t end) { AverageRows<kFactor>(source, target, begin, end); });
}

}  // namespace

void AverageBlocks(const TCanvas& source, int32_t factor, TCanvas& target,
                   const TBandRunner& bands) {
  switch (factor) {
    case 1:
      return AverageAll<1>(source, target, bands);
    case 2:
      return AverageAll<2>(source, target, bands);
    case 3:
      return AverageAll<3>(source, target, bands);
    default:
      return AverageAll<4>(source, target, bands);
  }
}
