// The triangle filler against a plain per-pixel model of its rule, on a small canvas with a few
// pixels already painted (some in the marker colour) and a few triangles one after another,
// with points off the canvas, repeated points and huge coordinates.
//
// The rule: a triangle with any point off the canvas is not drawn at all. Otherwise its three
// sides are traced by Bresenham's algorithm from their left ends in the marker colour
// (254, 254, 254), then each row of the bounding box is painted from its first to its last
// marker pixel inside the box; a row without one stays as it is. A marker pixel that was on the
// canvas before counts as one of the outline.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "base/types.h"
#include "fuzz_check.h"
#include "render/canvas.h"
#include "render/raster.h"

namespace {

constexpr int32_t kLargestWidth = 48;  // more than two of the filler's 21-pixel scan windows
constexpr int32_t kLargestHeight = 24;
constexpr int32_t kMostPaintedPixels = 16;
constexpr int32_t kMostTriangles = 6;

// The canvas as a plain grid of colours.
class TModelCanvas {
 public:
  TModelCanvas(int32_t width, int32_t height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, kWhite) {}

  bool Holds(TScreenPoint p) const { return p.X >= 0 && p.X < width_ && p.Y >= 0 && p.Y < height_; }
  TRGB& At(int32_t x, int32_t y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  TRGB At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

 private:
  int32_t width_;
  int32_t height_;
  std::vector<TRGB> pixels_;
};

// Bresenham's segment from its left end: one pixel per step of the longer axis; the shorter
// axis steps when the decision value is positive (on a tie it stays).
void ModelSegment(TModelCanvas& canvas, TScreenPoint from, TScreenPoint to) {
  if (to.X < from.X) std::swap(from, to);
  const int32_t dx = to.X - from.X;
  const int32_t dy = std::abs(to.Y - from.Y);
  const int32_t yStep = to.Y > from.Y ? 1 : -1;
  int32_t x = from.X;
  int32_t y = from.Y;
  canvas.At(x, y) = kOutlineMarker;
  if (dx >= dy) {
    int32_t decision = 2 * dy - dx;
    for (int32_t k = 0; k < dx; ++k) {
      ++x;
      if (decision > 0) {
        y += yStep;
        decision -= 2 * dx;
      }
      decision += 2 * dy;
      canvas.At(x, y) = kOutlineMarker;
    }
  } else {
    int32_t decision = 2 * dx - dy;
    for (int32_t k = 0; k < dy; ++k) {
      y += yStep;
      if (decision > 0) {
        ++x;
        decision -= 2 * dy;
      }
      decision += 2 * dx;
      canvas.At(x, y) = kOutlineMarker;
    }
  }
}

void ModelTriangle(TModelCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3,
                   TRGB colour) {
  if (!canvas.Holds(p1) || !canvas.Holds(p2) || !canvas.Holds(p3)) return;
  ModelSegment(canvas, p1, p2);
  ModelSegment(canvas, p2, p3);
  ModelSegment(canvas, p1, p3);
  const int32_t xMin = std::min({p1.X, p2.X, p3.X});
  const int32_t xMax = std::max({p1.X, p2.X, p3.X});
  for (int32_t y = std::min({p1.Y, p2.Y, p3.Y}); y <= std::max({p1.Y, p2.Y, p3.Y}); ++y) {
    int32_t first = xMax + 1;
    int32_t last = xMin - 1;
    for (int32_t x = xMin; x <= xMax; ++x) {
      if (canvas.At(x, y) == kOutlineMarker) {
        first = std::min(first, x);
        last = x;
      }
    }
    for (int32_t x = first; x <= last; ++x) canvas.At(x, y) = colour;
  }
}

// Every pixel as in the model, and the padding bytes at the end of each row as they were.
void CheckSameCanvas(const TCanvas& canvas, const TModelCanvas& model,
                     const std::vector<uint8_t>& padding) {
  const int32_t width = canvas.Width();
  const int32_t paddingBytes = canvas.Stride() - 3 * width;
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const TRGB actual = canvas.GetPixel({x, y});
      const TRGB expected = model.At(x, y);
      if (!(actual == expected)) {
        std::fprintf(stderr, "pixel (%d, %d): %d,%d,%d where the model has %d,%d,%d\n", x, y,
                     actual.R, actual.G, actual.B, expected.R, expected.G, expected.B);
        FailFuzzCheck("the filler paints as its rule says");
      }
    }
    const uint8_t* rowPadding = canvas.ScanLine(y) + 3 * width;
    FuzzCheck(std::equal(rowPadding, rowPadding + paddingBytes,
                         padding.begin() + static_cast<ptrdiff_t>(y) * paddingBytes),
              "the padding after each row is kept");
  }
}

std::vector<uint8_t> PaddingOf(const TCanvas& canvas) {
  const int32_t width = canvas.Width();
  std::vector<uint8_t> padding;
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    const uint8_t* row = canvas.ScanLine(y);
    padding.insert(padding.end(), row + 3 * width, row + canvas.Stride());
  }
  return padding;
}

// --- What the input chooses. ---

TRGB ChooseColour(FuzzedDataProvider& choices) {
  switch (choices.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return kOutlineMarker;
    case 1:
      return kWhite;
    default: {
      const auto channel = [&choices] { return choices.ConsumeIntegral<uint8_t>(); };
      return TRGB{channel(), channel(), channel()};
    }
  }
}

// Mostly on the canvas or just beside it; now and then anywhere in 32 bits.
int32_t ChooseCoordinate(FuzzedDataProvider& choices, int32_t size) {
  if (choices.ConsumeIntegralInRange(0, 7) == 0) return choices.ConsumeIntegral<int32_t>();
  return choices.ConsumeIntegralInRange(-2, size + 1);
}

TScreenPoint ChoosePoint(FuzzedDataProvider& choices, int32_t width, int32_t height) {
  const int32_t x = ChooseCoordinate(choices, width);
  return {x, ChooseCoordinate(choices, height)};
}

// A point of its own, or (for a degenerate triangle) one of the points before it.
TScreenPoint ChooseCorner(FuzzedDataProvider& choices, const TScreenPoint* earlier, int count,
                          int32_t width, int32_t height) {
  if (count > 0 && choices.ConsumeIntegralInRange(0, 4) == 0)
    return earlier[choices.ConsumeIntegralInRange(0, count - 1)];
  return ChoosePoint(choices, width, height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider choices(data, size);
  const int32_t width = choices.ConsumeIntegralInRange(1, kLargestWidth);
  const int32_t height = choices.ConsumeIntegralInRange(1, kLargestHeight);
  TCanvas canvas;
  canvas.SetSize(width, height);
  TModelCanvas model(width, height);

  for (int32_t i = choices.ConsumeIntegralInRange(0, kMostPaintedPixels); i > 0; --i) {
    const TScreenPoint p{choices.ConsumeIntegralInRange(0, width - 1),
                         choices.ConsumeIntegralInRange(0, height - 1)};
    const TRGB colour = ChooseColour(choices);
    canvas.PutPixel(p, colour);
    model.At(p.X, p.Y) = colour;
  }
  const std::vector<uint8_t> padding = PaddingOf(canvas);

  for (int32_t i = 0; i < kMostTriangles && choices.remaining_bytes() > 0; ++i) {
    TScreenPoint corners[3];
    for (int k = 0; k < 3; ++k) corners[k] = ChooseCorner(choices, corners, k, width, height);
    const TRGB colour = ChooseColour(choices);
    FillTriangle(canvas, corners[0], corners[1], corners[2], colour);
    ModelTriangle(model, corners[0], corners[1], corners[2], colour);
    CheckSameCanvas(canvas, model, padding);
  }
  return 0;
}
