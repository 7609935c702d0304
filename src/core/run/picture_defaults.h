// The picture as the program starts with it: the view window's client size, the canvas a little
// larger than it, and the two colours.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "render/picture_format.h"

// The view window's client area, from which the top limit of the picture window follows.
inline constexpr int32_t kClientWidth = 500;
inline constexpr int32_t kClientHeight = 350;

// The canvas is this much wider and taller than the client area, so that a thin margin of the
// picture stays hidden.
inline constexpr int32_t kCanvasMargin = 5;
inline constexpr int32_t kCanvasWidth = kClientWidth + kCanvasMargin;
inline constexpr int32_t kCanvasHeight = kClientHeight + kCanvasMargin;
// The view window shows the canvas from this column and row on.
inline constexpr int32_t kCanvasInset = 2;

// The side of the surface the normals point to and one set of floor tiles; the other side and
// the other tiles.
inline constexpr TRGB kDefaultRightColor{200, 200, 255};
inline constexpr TRGB kDefaultWrongColor{255, 255, 200};
