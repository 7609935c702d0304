// Lines clipped at the canvas edge, for parameter lines over a surface and for axes, which reach
// off the canvas where DrawLine (raster.h) drops a segment whole. A clipped line has exactly the
// pixels that DrawLine's Bresenham trace gives the segment on a canvas large enough for both ends,
// those of them that lie on the canvas. The ends may lie anywhere in the 32-bit range: the trace
// starts at its first step on the canvas and ends at its last, so the work grows with the pixels
// drawn, never with the segment's length.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "render/canvas.h"

// The pixels of the segment on the canvas, the same in both directions.
void DrawLineClipped(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour);

// The rows rowBegin .. rowEnd - 1 of what DrawLineClipped draws, each exactly as it draws it. No
// byte of another row is read or written, so bands of rows may be drawn on several threads at
// once and together give the bytes of the whole line.
void DrawLineClippedRows(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour,
                         int32_t rowBegin, int32_t rowEnd);
