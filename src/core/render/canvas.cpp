#include "render/canvas.h"

#include <algorithm>

namespace {

int32_t PaddedRowBytes(int32_t width) {
  return (3 * width + 3) / 4 * 4;
}

}  // namespace

void TCanvas::SetSize(int32_t width, int32_t height) {
  // The padding bytes and the slack after the last row are white as well, and never shown. A
  // fresh vector, so that a smaller canvas gives the memory of a larger one back; taken first,
  // so that a canvas that cannot have it stays as it was.
  std::vector<uint8_t>(BytesFor(width, height), 255).swap(pixels_);
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = PaddedRowBytes(width_);
}

size_t TCanvas::BytesFor(int32_t width, int32_t height) {
  return static_cast<size_t>(PaddedRowBytes(std::max(width, 0))) * std::max(height, 0) +
         kSlackBytes;
}

void TCanvas::Fill(TRGB colour) {
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* pixel = ScanLine(y);
    uint8_t* const rowEnd = pixel + 3 * width_;
    for (; pixel != rowEnd; pixel += 3) {
      pixel[0] = colour.B;
      pixel[1] = colour.G;
      pixel[2] = colour.R;
    }
  }
}

void TCanvas::PutPixel(TScreenPoint point, TRGB colour) {
  uint8_t* pixel = ScanLine(point.Y) + 3 * point.X;
  pixel[0] = colour.B;
  pixel[1] = colour.G;
  pixel[2] = colour.R;
}

TRGB TCanvas::GetPixel(TScreenPoint point) const {
  const uint8_t* pixel = ScanLine(point.Y) + 3 * point.X;
  return {pixel[2], pixel[1], pixel[0]};
}
