// The canvas memory, its mapping between picture coordinates and pixels, and single pixels.
#include <algorithm>

#include "base/decimal.h"
#include "base/x87.h"
#include "render/draw3d.h"

namespace {

// A row of 24-bit pixels padded to a whole number of 4-byte words, as in a device-independent
// bitmap (and as QImage expects of a wrapped buffer).
int32_t PaddedRowBytes(int32_t width) {
  return (3 * width + 3) / 4 * 4;
}

// The pixel scale of one axis: canvas pixels per world unit of the window. Equal limits are a
// division by zero; the quotient is computed in extended precision and stored as a double.
double PixelScale(int32_t pixels, double low, double high) {
  return StoreDouble(CheckedDivide(pixels, static_cast<long double>(high) - low));
}

}  // namespace

void TDraw3D::SetCanvasSize(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = PaddedRowBytes(width_);
  // A fresh white bitmap; the padding bytes and the slack after the last row are white as well
  // and never shown.
  pixels_.assign(static_cast<size_t>(stride_) * height_ + kCanvasSlackBytes, 255);
}

void TDraw3D::FillCanvas(uint8_t red, uint8_t green, uint8_t blue) {
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* pixel = ScanLine(y);
    uint8_t* const rowEnd = pixel + 3 * width_;
    for (; pixel != rowEnd; pixel += 3) {
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    }
  }
}

void TDraw3D::SetWindow(double xMin, double xMax, double yMin, double yMax) {
  // ScaleX is stored before the vertical division can fail, so equal vertical limits leave the
  // new ScaleX with the old offsets.
  ScaleX = PixelScale(width_, xMin, xMax);
  ScaleY = PixelScale(height_, yMin, yMax);
  OffsetX = StoreDouble(-static_cast<long double>(xMin) * ScaleX);
  OffsetY = StoreDouble(static_cast<long double>(yMax) * ScaleY);
}

int32_t TDraw3D::WorldToCol(double x) const {
  return RoundToInt32(ColumnPosition(x));
}

int32_t TDraw3D::WorldToRow(double y) const {
  return RoundToInt32(RowPosition(y));
}

double TDraw3D::ColToWorld(int32_t column) const {
  return StoreDouble(CheckedDivide(column - static_cast<long double>(OffsetX), ScaleX));
}

double TDraw3D::RowToWorld(int32_t row) const {
  return StoreDouble(CheckedDivide(static_cast<long double>(OffsetY) - row, ScaleY));
}

void TDraw3D::PutPixel(TScreenPoint point, uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* pixel = ScanLine(point.Y) + 3 * point.X;
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

void TDraw3D::GetPixel(TScreenPoint point, uint8_t& red, uint8_t& green, uint8_t& blue) const {
  const uint8_t* pixel = ScanLine(point.Y) + 3 * point.X;
  blue = pixel[0];
  green = pixel[1];
  red = pixel[2];
}
