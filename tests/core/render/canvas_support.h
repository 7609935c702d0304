// Helpers shared by the canvas, rasteriser and camera tests.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "base/types.h"
#include "render/draw3d.h"

inline constexpr int32_t kCanvasWidth = 505;
inline constexpr int32_t kCanvasHeight = 355;
inline constexpr TRGB kWhite{255, 255, 255};
inline constexpr TRGB kMarker{254, 254, 254};

// A pixel as (column, row), ordered for comparing sets of pixels.
using TPixel = std::pair<int32_t, int32_t>;
using TPixelSet = std::set<TPixel>;

inline TRGB PixelAt(const TDraw3D& draw3d, int32_t x, int32_t y) {
  TRGB colour;
  draw3d.GetPixel({x, y}, colour.R, colour.G, colour.B);
  return colour;
}

// Every pixel that does not hold the given colour.
inline TPixelSet PixelsOtherThan(const TDraw3D& draw3d, TRGB colour) {
  TPixelSet pixels;
  for (int32_t y = 0; y < draw3d.CanvasHeight(); ++y)
    for (int32_t x = 0; x < draw3d.CanvasWidth(); ++x)
      if (!(PixelAt(draw3d, x, y) == colour)) pixels.insert({x, y});
  return pixels;
}

// Every pixel that holds the given colour.
inline TPixelSet PixelsOf(const TDraw3D& draw3d, TRGB colour) {
  TPixelSet pixels;
  for (int32_t y = 0; y < draw3d.CanvasHeight(); ++y)
    for (int32_t x = 0; x < draw3d.CanvasWidth(); ++x)
      if (PixelAt(draw3d, x, y) == colour) pixels.insert({x, y});
  return pixels;
}
