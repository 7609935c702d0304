// The picture's pixels: 24-bit rows of blue, green and red bytes, each row padded to a whole
// number of 4-byte words, as in a device-independent bitmap (and as QImage expects of a wrapped
// buffer). The canvas knows nothing of what is drawn on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/types.h"

inline constexpr TRGB kWhite{255, 255, 255};

class TCanvas {
 public:
  // Sizes the canvas, all white (a negative size counts as 0). The memory is allocated here and
  // nowhere else, so a view that wraps Bits() stays valid until the next SetSize.
  void SetSize(int32_t width, int32_t height);
  // The bytes SetSize allocates for that size: the padded rows and the slack.
  static size_t BytesFor(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Bytes from the start of one row to the start of the next.
  int32_t Stride() const { return stride_; }
  // The address of a row's first byte.
  uint8_t* ScanLine(int32_t row) { return pixels_.data() + static_cast<size_t>(row) * stride_; }
  const uint8_t* ScanLine(int32_t row) const {
    return pixels_.data() + static_cast<size_t>(row) * stride_;
  }
  // The whole canvas memory, row 0 first (for showing or saving it without a copy).
  const uint8_t* Bits() const { return pixels_.data(); }

  // Every pixel in the colour; the padding and the slack keep their bytes.
  void Fill(TRGB colour);
  // Single pixels; the caller keeps the point inside the canvas.
  void PutPixel(TScreenPoint point, TRGB colour);
  TRGB GetPixel(TScreenPoint point) const;

  // Bytes kept after the last row, so that the triangle filler may read and rewrite rows in
  // whole 64- and 32-byte blocks that reach past a row's last pixel.
  static constexpr size_t kSlackBytes = 64;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  std::vector<uint8_t> pixels_;
};
