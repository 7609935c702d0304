// A canvas's pixels as bytes, for comparing two canvases without their row padding.
#pragma once

#include <cstdint>
#include <vector>

#include "render/canvas.h"

// The canvas's pixel bytes row after row, without the padding.
inline std::vector<uint8_t> PixelsOf(const TCanvas& canvas) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    const uint8_t* row = canvas.ScanLine(y);
    pixels.insert(pixels.end(), row, row + 3 * canvas.Width());
  }
  return pixels;
}
