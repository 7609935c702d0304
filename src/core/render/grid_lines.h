// Parameter lines: the lines of constant r and of constant s through every N-th row and column of
// the parameter grid, drawn over the surface along the edges of its quads, so that one sees how
// r and s run across it.
//
// Each line is drawn by the quads on both sides of it, right after each is painted; the clipped
// line has the same pixels in both directions, so whichever of the two is painted later leaves
// the whole line, in its own shade. With exact depth the lines are drawn after every quad, in
// the same order, and tested against the depth the quads left.
#pragma once

#include <cstdint>
#include <optional>

#include "base/types.h"
#include "render/canvas.h"
#include "render/depth_raster.h"

// As many as the largest grid has segments: a spacing beyond the grid leaves its border alone.
inline constexpr int32_t kMostGridLineSpacing = 447;

// Which lines are drawn, and in what colour.
struct TGridLines {
  int32_t every = 0;           // every N-th line of the grid, its border included; 0: none
  std::optional<TRGB> colour;  // none: each quad's own colour at half its brightness

  bool On() const { return every > 0; }
  friend bool operator==(const TGridLines&, const TGridLines&) = default;
};

// A quad's edges that lie on lines drawn, bit k for the edge from corner k to corner k + 1 (mod
// 4). With the corners at (r, s), (r, s + ds), (r + dr, s + ds), (r + dr, s), edges 0 and 2 lie
// on lines of constant r, edges 1 and 3 on lines of constant s.
using TQuadEdges = uint8_t;

// The edges of a grid of `rows` rows of `columns` quads, stored row after row from edges[0], that
// lie on the lines drawn: the lines of constant r and of constant s numbered 0, every, 2 every,
// ... from the lower limits, and the last ones at the upper limits.
void MarkGridLineEdges(TQuadEdges* edges, int32_t rows, int32_t columns, int32_t every);

// What the painting needs to draw the lines; no lines where edges is null.
struct TGridLinePainting {
  TGridLines lines;
  const TQuadEdges* edges = nullptr;  // per record of the quad store, by its index there

  bool On() const { return edges != nullptr; }
};

// The colour of a quad's lines: the one given, or the quad's painted colour at half its
// brightness (each channel halved, rounded down), which follows the side and the light.
inline TRGB GridLineColour(const TGridLines& lines, TRGB quadColour) {
  if (lines.colour) return *lines.colour;
  return {static_cast<uint8_t>(quadColour.R / 2), static_cast<uint8_t>(quadColour.G / 2),
          static_cast<uint8_t>(quadColour.B / 2)};
}

// draw(from, to) for each marked edge, by its corners, in the order of the edges.
template <typename TDraw>
void ForEachMarkedEdge(TQuadEdges edges, const TDraw& draw) {
  for (int k = 0; k < 4; ++k)
    if (edges & (1u << k)) draw(k, (k + 1) % 4);
}

// The marked edges between a quad's corner pixels, clipped, in the rows rowBegin .. rowEnd - 1
// (DrawLineClippedRows). An edge with a corner at TCamera::kOffCanvas, where a corner could not be
// projected, is left out.
void DrawQuadEdgesRows(TCanvas& canvas, const TScreenPoint* corner, TQuadEdges edges, TRGB colour,
                       int32_t rowBegin, int32_t rowEnd);
