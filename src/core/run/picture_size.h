// The size of the picture: the view window's client area it is drawn for, and how many times
// finer in each direction it is drawn before blocks of pixels are averaged down (smooth edges).
#pragma once

#include <cstdint>

#include "run/picture_defaults.h"

inline constexpr int32_t kMinClientWidth = 64;
inline constexpr int32_t kMinClientHeight = 48;
inline constexpr int32_t kMaxClientWidth = 7680;
inline constexpr int32_t kMaxClientHeight = 4320;
inline constexpr int32_t kMinAntialias = 1;
inline constexpr int32_t kMaxAntialias = 4;
// No side of the canvas drawn on, the finer one included, is longer than this.
inline constexpr int32_t kMaxCanvasSide = 16384;

struct TPictureSize {
  int32_t ClientWidth = kClientWidth;
  int32_t ClientHeight = kClientHeight;
  int32_t Antialias = 1;  // 1: drawn at its own size

  bool operator==(const TPictureSize&) const = default;

  // The picture shown and saved: the client area and the canvas's hidden margin.
  int32_t PictureWidth() const { return ClientWidth + kCanvasMargin; }
  int32_t PictureHeight() const { return ClientHeight + kCanvasMargin; }
  // The canvas the run draws on, Antialias times finer.
  int32_t CanvasWidth() const { return Antialias * PictureWidth(); }
  int32_t CanvasHeight() const { return Antialias * PictureHeight(); }
};

// Whether the client size lies within the limits above, and the antialias factor from 1 to
// kMaxAntialias.
bool IsClientSizeInRange(int32_t width, int32_t height);
bool IsAntialiasInRange(int32_t antialias);
// Whether every part is in range and the canvas drawn on is at most kMaxCanvasSide a side.
bool IsDrawable(const TPictureSize& size);

// The size nearest to a view window's client area that can be drawn with the antialias factor
// (taken into its range): each side within its limits and short enough for the canvas.
TPictureSize DrawableSizeFor(int32_t clientWidth, int32_t clientHeight, int32_t antialias);
