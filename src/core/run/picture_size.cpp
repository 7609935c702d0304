/*
 * Checks picture sizes against the limits and clamps a requested size to a drawable one. Both
 * apply the same rule: a side plus the margin, times the antialias factor, must fit
 * kMaxCanvasSide.
 */
#include "run/picture_size.h"

#include <algorithm>

namespace {

// The longest client side whose canvas, antialias times finer, is at most kMaxCanvasSide.
int32_t LongestSide(int32_t maximum, int32_t antialias) {
  // With factor 4 this is 16384 / 4 - 5 = 4091, below both client maxima; with factor 2 it is
  // 8187, so the maximum passed in decides.
  return std::min(maximum, kMaxCanvasSide / antialias - kCanvasMargin);
}

}  // namespace

bool IsClientSizeInRange(int32_t width, int32_t height) {
  return width >= kMinClientWidth && width <= kMaxClientWidth && height >= kMinClientHeight &&
         height <= kMaxClientHeight;
}

bool IsAntialiasInRange(int32_t antialias) {
  return antialias >= 1 && antialias <= kMaxAntialias;
}

bool IsDrawable(const TPictureSize& size) {
  // The range checks come first, which keeps the canvas products far from int32_t overflow.
  return IsClientSizeInRange(size.ClientWidth, size.ClientHeight) &&
         IsAntialiasInRange(size.Antialias) && size.CanvasWidth() <= kMaxCanvasSide &&
         size.CanvasHeight() <= kMaxCanvasSide;
}

TPictureSize DrawableSizeFor(int32_t clientWidth, int32_t clientHeight, int32_t antialias) {
  // Clamped first because LongestSide divides by it.
  const int32_t factor = std::clamp(antialias, 1, kMaxAntialias);
  return {std::clamp(clientWidth, kMinClientWidth, LongestSide(kMaxClientWidth, factor)),
          std::clamp(clientHeight, kMinClientHeight, LongestSide(kMaxClientHeight, factor)),
          factor};
}
