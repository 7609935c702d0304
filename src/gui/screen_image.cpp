#include "screen_image.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>

#include "render/bands.h"
#include "render/canvas.h"

namespace {

constexpr uint32_t kOpaque = 0xff000000;
constexpr uint32_t kColourBytes = 0x00ffffff;

// One load for a pixel: its fourth byte is the next pixel's, the row's padding or the canvas's
// slack, all inside the canvas memory, and is masked off.
uint32_t ScreenPixel(const uint8_t* row, int32_t x) {
  uint32_t bytes = 0;
  std::memcpy(&bytes, row + 3 * static_cast<size_t>(x), sizeof bytes);
  return (bytes & kColourBytes) | kOpaque;
}

// The columns [first, last] of a row that changed; first > last when none did.
struct TColumns {
  int32_t first;
  int32_t last;
};

TColumns CopyRow(const uint8_t* from, uint32_t* to, int32_t width) {
  int32_t first = 0;
  while (first < width && to[first] == ScreenPixel(from, first)) ++first;
  if (first == width) return {width, -1};
  int32_t last = width - 1;
  while (to[last] == ScreenPixel(from, last)) --last;
  for (int32_t x = first; x <= last; ++x) to[x] = ScreenPixel(from, x);
  return {first, last};
}

void LowerTo(std::atomic<int32_t>& bound, int32_t value) {
  int32_t seen = bound.load(std::memory_order_relaxed);
  while (value < seen && !bound.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

void RaiseTo(std::atomic<int32_t>& bound, int32_t value) {
  int32_t seen = bound.load(std::memory_order_relaxed);
  while (value > seen && !bound.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

// The bounds of what changed, gathered from the bands.
struct TChangedBounds {
  std::atomic<int32_t> left{std::numeric_limits<int32_t>::max()};
  std::atomic<int32_t> top{std::numeric_limits<int32_t>::max()};
  std::atomic<int32_t> right{-1};
  std::atomic<int32_t> bottom{-1};

  void Add(int32_t first, int32_t last, int32_t firstRow, int32_t lastRow) {
    LowerTo(left, first);
    RaiseTo(right, last);
    LowerTo(top, firstRow);
    RaiseTo(bottom, lastRow);
  }
  QRect Rect() const {
    if (right.load() < 0) return {};
    return QRect(QPoint(left.load(), top.load()), QPoint(right.load(), bottom.load()));
  }
};

// A row is a microsecond or two of work: a band takes at least this many.
constexpr int32_t kMinRowsPerBand = 8;

}  // namespace

QImage ScreenImageFor(const TCanvas& canvas) {
  return QImage(canvas.Width(), canvas.Height(), QImage::Format_RGB32);
}

QRect CopyCanvasToScreenImage(const TCanvas& canvas, QImage& image, const TBandRunner& bands) {
  const int32_t width = canvas.Width();
  const int32_t height = canvas.Height();
  uchar* const screen = image.bits();  // detaches here, on the calling thread, if ever
  const qsizetype stride = image.bytesPerLine();
  TChangedBounds changed;
  const auto rows = [&](int32_t begin, int32_t end) {
    TColumns band{width, -1};
    int32_t firstRow = -1;
    int32_t lastRow = -1;
    for (int32_t y = begin; y < end; ++y) {
      const TColumns row =
          CopyRow(canvas.ScanLine(y), reinterpret_cast<uint32_t*>(screen + y * stride), width);
      if (row.first > row.last) continue;
      band = {std::min(band.first, row.first), std::max(band.last, row.last)};
      if (firstRow < 0) firstRow = y;
      lastRow = y;
    }
    if (firstRow >= 0) changed.Add(band.first, band.last, firstRow, lastRow);
  };
  ForEachBandOf(bands, 0, height, BandSizeFor(bands, 0, height, 2, kMinRowsPerBand), rows);
  return changed.Rect();
}
