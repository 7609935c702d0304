// Helpers shared by the canvas, rasteriser and camera tests.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "base/types.h"
#include "render/canvas.h"

// The tests draw on a canvas of the program's size, whose last column and row are 504 and 354.
inline constexpr int32_t kTestCanvasWidth = 505;
inline constexpr int32_t kTestCanvasHeight = 355;

// A pixel as (column, row), ordered for comparing sets of pixels.
using TPixel = std::pair<int32_t, int32_t>;
using TPixelSet = std::set<TPixel>;

inline TCanvas CanvasOfSize(int32_t width, int32_t height) {
  TCanvas canvas;
  canvas.SetSize(width, height);
  return canvas;
}

// Every pixel that does not hold the given colour.
inline TPixelSet PixelsOtherThan(const TCanvas& canvas, TRGB colour) {
  TPixelSet pixels;
  for (int32_t y = 0; y < canvas.Height(); ++y)
    for (int32_t x = 0; x < canvas.Width(); ++x)
      if (!(canvas.GetPixel({x, y}) == colour)) pixels.insert({x, y});
  return pixels;
}

// Every pixel that holds the given colour.
inline TPixelSet PixelsOf(const TCanvas& canvas, TRGB colour) {
  TPixelSet pixels;
  for (int32_t y = 0; y < canvas.Height(); ++y)
    for (int32_t x = 0; x < canvas.Width(); ++x)
      if (canvas.GetPixel({x, y}) == colour) pixels.insert({x, y});
  return pixels;
}
