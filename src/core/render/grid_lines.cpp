#include "render/grid_lines.h"

#include "render/camera.h"
#include "render/line_raster.h"

namespace {

// Line k of a grid of `last` segments is drawn: every `every`-th from the first, and the last.
bool IsDrawnLine(int32_t k, int32_t last, int32_t every) {
  return k % every == 0 || k == last;
}

bool IsOffCanvas(TScreenPoint pixel) {
  return pixel.X == TCamera::kOffCanvas.X && pixel.Y == TCamera::kOffCanvas.Y;
}

}  // namespace

void MarkGridLineEdges(TQuadEdges* edges, int32_t rows, int32_t columns, int32_t every) {
  for (int32_t row = 0; row < rows; ++row) {
    // Row i runs from the line of constant r numbered i (edge 0) to the one numbered i + 1
    // (edge 2), column j from the line of constant s numbered j (edge 3) to j + 1 (edge 1).
    const TQuadEdges alongR = static_cast<TQuadEdges>(
        (IsDrawnLine(row, rows, every) ? 1u : 0u) | (IsDrawnLine(row + 1, rows, every) ? 4u : 0u));
    TQuadEdges* rowEdges = edges + static_cast<size_t>(row) * columns;
    for (int32_t column = 0; column < columns; ++column) {
      rowEdges[column] =
          static_cast<TQuadEdges>(alongR | (IsDrawnLine(column, columns, every) ? 8u : 0u) |
                                  (IsDrawnLine(column + 1, columns, every) ? 2u : 0u));
    }
  }
}

void DrawQuadEdgesRows(TCanvas& canvas, const TScreenPoint* corner, TQuadEdges edges, TRGB colour,
                       int32_t rowBegin, int32_t rowEnd) {
  ForEachMarkedEdge(edges, [&](int from, int to) {
    if (IsOffCanvas(corner[from]) || IsOffCanvas(corner[to])) return;
    DrawLineClippedRows(canvas, corner[from], corner[to], colour, rowBegin, rowEnd);
  });
}
