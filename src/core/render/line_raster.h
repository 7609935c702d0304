// Lines clipped at the canvas edge, for parameter lines over a surface and for axes, which reach
// off the canvas where DrawLine (raster.h) drops a segment whole. A clipped line has exactly the
// pixels that DrawLine's Bresenham trace gives the segment on a canvas large enough for both ends,
// those of them that lie on the canvas. The ends may lie anywhere in the 32-bit range: the trace
// starts at its first step on the canvas and ends at its last, so the work grows with the pixels
// drawn, never with the segment's length.
#pragma once

#include <cstdint>
#include <span>

#include "base/types.h"
#include "render/canvas.h"
#include "render/depth_raster.h"

// The pixels of the segment on the canvas, the same in both directions.
void DrawLineClipped(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour);

// The rows rowBegin .. rowEnd - 1 of what DrawLineClipped draws, each exactly as it draws it. No
// byte of another row is read or written, so bands of rows may be drawn on several threads at
// once and together give the bytes of the whole line.
void DrawLineClippedRows(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour,
                         int32_t rowBegin, int32_t rowEnd);

// An end of a depth-tested line: its pixel and its view depth, the distance from the eye along
// the viewing direction (positive in front of the eye).
struct TDepthPoint {
  TScreenPoint pixel;
  double depth = 0.0;
};

// A line pixel passes the depth test when its depth, less this fraction of itself, is at most the
// depth the buffer holds there. A line along a surface's grid runs over the edges of the
// surface's own triangles, but each of its pixels lies up to half a pixel off the ideal line,
// where the triangles' depth differs from the line's by half their depth change from pixel to
// pixel across it. On the default view (about 1/660 of the eye's distance per pixel) that stays
// below 1/512 of the depth for triangles turned up to about 68 degrees from the eye, and finer
// canvases only shrink it; a fold of the surface that lies in front of the line by more than
// 1/512 of its depth (0.05 units at the default distance of 25) still hides it. The bias is
// relative because the depth buffer's floats, too, resolve a fixed fraction of the depth.
inline constexpr long double kLineDepthBias = 1.0L / 512;

// The pixels of DrawLineClipped(p1.pixel, p2.pixel) that pass the depth test against
// `depthBuffer`, one float per canvas pixel, row after row (Width() * Height() of them; another
// size throws std::invalid_argument). The depth at each pixel is interpolated as for
// perspective-correct triangles: its reciprocal is linear along the line, in proportion to the
// steps taken along the major axis from the first end. The ends are ordered by column, row and
// depth before the trace, so both directions give the same pixels and the same depths, and a
// segment of one pixel has the nearer depth. A line whose end depth is not a positive finite
// number draws nothing.
//
// The buffer is read and never written: a line hides neither another line nor a triangle painted
// after it, and lines may be drawn in any order, or by bands of rows at once, with one result.
void DrawLineDepthTested(TCanvas& canvas, std::span<const float> depthBuffer, TDepthPoint p1,
                         TDepthPoint p2, TRGB colour);

// The rows rowBegin .. rowEnd - 1 of what DrawLineDepthTested draws, as DrawLineClippedRows gives
// those of DrawLineClipped; of the buffer, only the values of those rows are read.
void DrawLineDepthTestedRows(TCanvas& canvas, std::span<const float> depthBuffer, TDepthPoint p1,
                             TDepthPoint p2, TRGB colour, int32_t rowBegin, int32_t rowEnd);

// The same rows against the depth-tested filler's buffer, which holds 1/depth (kFar where nothing
// was drawn): a pixel is drawn where its depth, less the bias, is at most the depth the filler
// left there, or where it left none. A buffer of another size than the canvas throws
// std::invalid_argument.
void DrawLineDepthTestedRows(TCanvas& canvas, const TDepthBuffer& depthBuffer, TDepthPoint p1,
                             TDepthPoint p2, TRGB colour, int32_t rowBegin, int32_t rowEnd);
