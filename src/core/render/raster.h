// The rasteriser: lines and filled triangles written straight into the canvas rows. Nothing is
// clipped: a line or triangle that leaves the canvas is not drawn at all.
#pragma once

#include "base/types.h"
#include "render/canvas.h"

// The filler draws a triangle's outline in this colour, one step below white, and every pixel
// that holds it inside the triangle's bounding box counts as part of the outline.
inline constexpr TRGB kOutlineMarker{254, 254, 254};

// The pixels of the segment by Bresenham's algorithm, the same in both directions.
void DrawLine(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour);

// The outline in kOutlineMarker, then each row of the bounding box from its first to its last
// marker pixel in the colour. A row's result depends on nothing but that row's pixels and the
// outline pixels in it.
void FillTriangle(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3, TRGB colour);

// The rows rowBegin .. rowEnd - 1 of what FillTriangle leaves, each exactly as it would leave
// it; no byte of another row (from a row's first byte up to the next row's first byte) is read
// or written, so bands of rows may be filled at the same time.
void FillTriangleRows(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3,
                      TRGB colour, int32_t rowBegin, int32_t rowEnd);

// The quad through corner[0 .. 3] in one colour as FillTriangle fills its triangles (0, 1, 2) and
// (2, 3, 0) one after the other, and its rows as FillTriangleRows fills them; a quad within a
// 2 x 2 box, as nearly all are on a finely divided surface, in one go.
void FillQuad(TCanvas& canvas, const TScreenPoint* corner, TRGB colour);
void FillQuadRows(TCanvas& canvas, const TScreenPoint* corner, TRGB colour, int32_t rowBegin,
                  int32_t rowEnd);

// FillTriangle by its definition alone, outline and rows, for every size: the plain twin of the
// shortcut FillTriangle takes for triangles that fit a 2 x 2 box.
void FillTriangleByOutline(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3,
                           TRGB colour);
