#include "render/interpolated_painting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fp_fault.h"
#include "render/bands.h"
#include "render/draw3d.h"
#include "render/line_raster.h"

namespace {

// A band of the corner projection and the colours takes at least this many quads.
constexpr int32_t kMinQuadsPerBand = 256;

// The records and corners are read in the painting order, far apart in a large store: those of
// a position this far on are fetched ahead.
constexpr int32_t kPrefetchDistance = 8;

// In painter's order every fragment is as near as every other, so that each passes the depth
// test and the later quad covers the earlier.
constexpr double kPainterDepth = 1.0;

// The rows the corners reach on the canvas; empty where they reach none.
TRowSpan RowsOf(const TDepthVertex* corner, int32_t height) {
  double low = corner[0].y, high = corner[0].y;
  for (int k = 1; k < 4; ++k) {
    low = std::min(low, corner[k].y);
    high = std::max(high, corner[k].y);
  }
  if (!(high >= -1.0) || !(low <= height)) return {};
  return {static_cast<int32_t>(std::max(-1.0, std::floor(low))),
          static_cast<int32_t>(std::min<double>(height, std::ceil(high)))};
}

// Where a corner falls on the canvas, with its depth; nowhere (a position that is not finite,
// which the filler draws nothing through) where it cannot be projected.
struct TVertexOf {
  const TCamera& camera;
  long double centralDividend;
  TDepthMode depth;

  TDepthVertex operator()(const TVector3& corner) const {
    TDepthVertex v;
    if (!camera.TryProjectToCanvas(corner, centralDividend, v.x, v.y, v.depth))
      v.x = v.y = std::numeric_limits<double>::quiet_NaN();
    if (depth == TDepthMode::PainterOrder) v.depth = kPainterDepth;
    return v;
  }
};

// The brightness of each corner of the records begin .. end - 1 under its own normal, taken
// from a neighbour where the corner is the same point with the same normal, as the corners'
// positions are (ProjectCornersOnce): corners at one grid point have the same normal.
void SetCornerBrightness(const TSurfaceQuad* quads, int32_t begin, int32_t end, int32_t rowLength,
                         const TQuadLighting& lighting, const TInterpolatedPaintStore& store) {
  const auto brightnessOf = [&](int32_t q, int k) {
    return ShadeOfPoint(quads[q].V[k], store.cornerNormals[4 * q + k], lighting).brightness;
  };
  const auto shared = [&](int32_t q, int k, int32_t neighbour, int neighbourCorner) {
    const int32_t at = 4 * neighbour + neighbourCorner;
    if (neighbour < begin || !SameCorner(quads[q].V[k], quads[neighbour].V[neighbourCorner]) ||
        !SameCorner(store.cornerNormals[4 * q + k], store.cornerNormals[at]))
      return false;
    store.vertices[4 * q + k].brightness = store.vertices[at].brightness;
    return true;
  };
  for (int32_t q = begin; q < end; ++q) {
    TDepthVertex* corner = store.vertices + 4 * q;
    if (!shared(q, 0, q - 1, 1)) corner[0].brightness = brightnessOf(q, 0);
    if (!shared(q, 1, q - rowLength, 2)) corner[1].brightness = brightnessOf(q, 1);
    corner[2].brightness = brightnessOf(q, 2);
    if (!shared(q, 3, q - 1, 2)) corner[3].brightness = brightnessOf(q, 3);
  }
}

// The record and the corners of the quad at a position of the order, on their way.
void FetchAhead(const TSurfaceQuad* quads, const TInterpolatedPaintStore& store, int32_t position) {
  const int32_t ahead = store.order[position].Index;
  // A record may reach into a third cache line: its first, middle and last bytes.
  const char* record = reinterpret_cast<const char*>(&quads[ahead]);
  __builtin_prefetch(record);
  __builtin_prefetch(record + sizeof(TSurfaceQuad) / 2);
  __builtin_prefetch(record + sizeof(TSurfaceQuad) - 1);
  __builtin_prefetch(&store.vertices[4 * ahead]);
  __builtin_prefetch(&store.vertices[4 * ahead + 2]);
}

// The corners and the colour of the quad at a position of the order, on their way to be
// painted.
void FetchPainted(const TInterpolatedPaintStore& store, int32_t position) {
  __builtin_prefetch(&store.orderedVertices[4 * position]);
  __builtin_prefetch(&store.orderedVertices[4 * position + 2]);
  __builtin_prefetch(&store.colours[position]);
}

// The colour of the quad at a position of the order, its corners in that order, and the rows
// they reach.
struct TQuadSetUp {
  int32_t canvasHeight;
  TQuadLighting lighting;
  TShading shading;
  const TRGB& rightColor;
  const TRGB& wrongColor;
  const TSurfaceColours& more;
  const TInterpolatedPaintStore& store;

  void operator()(const TSurfaceQuad* quads, int32_t position) const {
    const int32_t index = store.order[position].Index;
    const TSurfaceQuad& quad = quads[index];
    const TSurfaceColours::TPair colours = more.Of(index, rightColor, wrongColor);
    store.rowSpans[position] = {};
    if (shading == TShading::Flat) {
      store.colours[position] = QuadColour(quad, lighting, colours.right, colours.wrong);
    } else {
      const bool right = EyeSideOf(quad.V[1], FlatQuadNormal(quad), lighting) > 0;
      store.colours[position] = right ? colours.right : colours.wrong;
    }
    TDepthVertex* ordered = store.orderedVertices + 4 * position;
    std::copy_n(store.vertices + 4 * index, 4, ordered);
    store.rowSpans[position] = RowsOf(ordered, canvasHeight);
  }
};

// The pixel a corner's position rounds to, where it fits 32 bits.
bool TryPixelOf(const TDepthVertex& corner, TScreenPoint& pixel) {
  constexpr double kReach = 2147483647.0;
  if (!(std::fabs(corner.x) < kReach && std::fabs(corner.y) < kReach)) return false;
  pixel = {static_cast<int32_t>(std::nearbyint(corner.x)),
           static_cast<int32_t>(std::nearbyint(corner.y))};
  return true;
}

// The marked edges of the quad at the position, in its rows: in the quad's line colour, with
// smooth shading at the mean brightness of the edge's corners; depth-tested where a buffer is
// given. An edge with a corner beyond the 32-bit range of pixels is left out.
void DrawEdgesRows(TCanvas& canvas, const TInterpolatedPaintStore& store, TShading shading,
                   const TGridLinePainting& lines, int32_t position, const TDepthBuffer* depth,
                   int32_t rowBegin, int32_t rowEnd) {
  const int32_t index = store.order[position].Index;
  const TDepthVertex* v = store.orderedVertices + 4 * position;
  ForEachMarkedEdge(lines.edges[index], [&](int from, int to) {
    TScreenPoint p1, p2;
    if (!TryPixelOf(v[from], p1) || !TryPixelOf(v[to], p2)) return;
    TRGB colour = store.colours[position];
    if (shading == TShading::Smooth)
      colour = ScaledByBrightness(colour,
                                  static_cast<float>((v[from].brightness + v[to].brightness) / 2));
    colour = GridLineColour(lines.lines, colour);
    if (depth)
      DrawLineDepthTestedRows(canvas, *depth, {p1, v[from].depth}, {p2, v[to].depth}, colour,
                              rowBegin, rowEnd);
    else
      DrawLineClippedRows(canvas, p1, p2, colour, rowBegin, rowEnd);
  });
}

// The quads at positions high down to low that meet the rows, each as two triangles (0, 1, 2)
// and (2, 3, 0), each followed by its lines where they are given.
// The strokes from firstStroke on are drawn among them, each before the first quad below its
// place.
// In painter's order every corner is at kPainterDepth, 1, so every fragment passes and the
// depth buffer is left alone.
static_assert(kPainterDepth == 1.0);
void PaintRows(TCanvas& canvas, const TInterpolatedPaintStore& store, TPaintMode mode,
               const TGridLinePainting& lines, const TStrokesInOrder& strokes, size_t firstStroke,
               int32_t low, int32_t high, int32_t rowBegin, int32_t rowEnd) {
  const TShading shading = mode.shading;
  const bool tested = mode.depth == TDepthMode::Exact;
  PaintRowsAmongStrokes(
      canvas, store.rowSpans, strokes, firstStroke, low, high, rowBegin, rowEnd,
      [&](int32_t i) {
        const TDepthVertex* v = store.orderedVertices + 4 * i;
        const auto triangle = [&](const TDepthVertex& a, const TDepthVertex& b,
                                  const TDepthVertex& c, const auto& shade) {
          if (tested)
            FillDepthTriangleRows(canvas, *store.depth, a, b, c, shade, rowBegin, rowEnd);
          else
            FillUnitDepthTriangleRows(canvas, *store.depth, a, b, c, shade, rowBegin, rowEnd);
        };
        const auto fill = [&](const auto& shade) {
          triangle(v[0], v[1], v[2], shade);
          triangle(v[2], v[3], v[0], shade);
        };
        if (shading == TShading::Flat)
          fill(TFlatShade{store.colours[i]});
        else
          fill(TBrightnessShade{store.colours[i]});
        if (lines.On()) DrawEdgesRows(canvas, store, shading, lines, i, nullptr, rowBegin, rowEnd);
      },
      [&](int32_t i) { FetchPainted(store, i); });
}

// task(rowBegin, rowEnd) for bands of the canvas's rows, on the runner's threads.
template <typename TTask>
void ForEachRowBand(const TCanvas& canvas, const TBandRunner& bands, const TTask& task) {
  const int32_t bandRows = TriangleBandRows(bands, canvas.Height());
  const int32_t rowBands = (canvas.Height() + bandRows - 1) / bandRows;
  ForEachBandOf(bands, 0, rowBands, 1, [&](int32_t firstBand, int32_t endBand) {
    for (int32_t band = firstBand; band < endBand; ++band)
      task(band * bandRows, std::min(canvas.Height(), (band + 1) * bandRows));
  });
}

// The positions high down to low, painted by bands of rows among the strokes from firstStroke on.
void PaintPositions(TCanvas& canvas, const TInterpolatedPaintStore& store, TPaintMode mode,
                    const TGridLinePainting& lines, const TStrokesInOrder& strokes,
                    size_t firstStroke, int32_t low, int32_t high, const TBandRunner& bands) {
  ForEachRowBand(canvas, bands, [&](int32_t rowBegin, int32_t rowEnd) {
    PaintRows(canvas, store, mode, lines, strokes, firstStroke, low, high, rowBegin, rowEnd);
  });
}

// The lines of the positions high down to low, in that order, depth-tested, by bands of rows.
void DrawTestedLines(TCanvas& canvas, const TInterpolatedPaintStore& store, TShading shading,
                     const TGridLinePainting& lines, int32_t low, int32_t high,
                     const TBandRunner& bands) {
  ForEachRowBand(canvas, bands, [&](int32_t rowBegin, int32_t rowEnd) {
    ForEachMeetingRowsAhead(
        store.rowSpans, low, high, rowBegin, rowEnd, [&](int32_t i) { FetchPainted(store, i); },
        [&](int32_t i) {
          DrawEdgesRows(canvas, store, shading, lines, i, store.depth, rowBegin, rowEnd);
        });
  });
}

// The normals of each surface's quads in the grid it was sampled in, rows of its first row's
// length: the grids of two surfaces are not one grid, and a surface's last row has no
// neighbours in the next surface's first.
void SmoothNormalsOf(const TSurfaceQuad* quads, int32_t count, const TSurfaceColours& surfaces,
                     const TInterpolatedPaintStore& store, const TBandRunner& bands) {
  surfaces.ForEachSurface(count, [&](int32_t begin, int32_t end) {
    const TSurfaceQuad* grid = quads + begin;
    const int32_t records = end - begin;
    const int32_t columns = FirstRowLength(grid, records);
    const int32_t rows = records % columns == 0 ? records / columns : 1;
    SmoothCornerNormals(grid, rows, rows == 1 ? records : columns, store.normals,
                        store.cornerNormals + 4 * static_cast<size_t>(begin), bands);
  });
}

}  // namespace

void SortAndPaintInterpolated(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                              const TRGB& rightColor, const TRGB& wrongColor, TPaintMode mode,
                              RunHost& host, const TBandRunner& bands,
                              const TInterpolatedPaintStore& store, const TSurfaceColours& more,
                              const TGridLinePainting& lines, std::span<TKeyedStroke> strokes) {
  if (count <= 0) return;
  const TQuadLighting lighting = LightingOf(draw3d.Camera.Eye, draw3d.Light);
  if (mode.shading == TShading::Smooth) SmoothNormalsOf(quads, count, more, store, bands);
  const int32_t rowLength = FirstRowLength(quads, count);
  const TVertexOf vertexOf{draw3d.Camera, draw3d.Camera.CentralDividend(), mode.depth};
  // The order's keys, the corners and their brightness in one pass over the records, which the
  // sort does not read.
  ForEachBandOf(bands, 0, count, BandSizeFor(bands, 0, count, 4, kMinQuadsPerBand),
                [&](int32_t begin, int32_t end) {
                  for (int32_t i = begin; i < end; ++i) store.order[i] = {quads[i].Dist2, i};
                  ProjectCornersOnce(quads, begin, end, rowLength, store.vertices, vertexOf);
                  if (mode.shading == TShading::Smooth)
                    SetCornerBrightness(quads, begin, end, rowLength, lighting, store);
                });
  SortQuadOrder(store.order, 0, count - 1, bands, {&host, nullptr});
  if (mode.depth == TDepthMode::Exact) {
    ForEachRowBand(draw3d.Canvas, bands, [&](int32_t rowBegin, int32_t rowEnd) {
      store.depth->ClearRows(rowBegin, rowEnd);
    });
  }
  const TQuadSetUp setUp{
      draw3d.Canvas.Height(), lighting, mode.shading, rightColor, wrongColor, more, store};
  const bool linesAfterQuads = lines.On() && mode.depth == TDepthMode::Exact;
  const TGridLinePainting linesWithQuads = linesAfterQuads ? TGridLinePainting{} : lines;
  // With exact depth, the lines of the positions painted, low and above.
  const auto drawLinesFrom = [&](int32_t low) {
    if (linesAfterQuads && low < count)
      DrawTestedLines(draw3d.Canvas, store, mode.shading, lines, low, count - 1, bands);
  };
  const TStrokesInOrder strokesInOrder(
      mode.depth == TDepthMode::PainterOrder ? strokes : std::span<TKeyedStroke>{}, store.order,
      count);
  size_t firstStroke = 0;
  TTimedChunks chunks;
  for (int32_t high = count - 1; high >= 0;) {
    const int32_t low = high + 1 - chunks.Next(high + 1);
    TFirstFault fault;
    ForEachBandOf(bands, low, high + 1, BandSizeFor(bands, low, high + 1, 4, kMinQuadsPerBand),
                  [&](int32_t begin, int32_t end) {
                    for (int32_t i = begin; i < end; ++i) {
                      if (i + kPrefetchDistance < end)
                        FetchAhead(quads, store, i + kPrefetchDistance);
                      try {
                        setUp(quads, i);
                      } catch (const FloatingPointFault& failure) {
                        fault.Record(i, failure.kind());
                      }
                      store.sorted[i] = quads[store.order[i].Index];
                    }
                  });
    const int32_t painted = std::max(low, fault.Position() + 1);
    if (painted <= high) {
      PaintPositions(draw3d.Canvas, store, mode, linesWithQuads, strokesInOrder, firstStroke,
                     painted, high, bands);
      firstStroke = strokesInOrder.FirstAtOrBelow(painted - 1);
      draw3d.SetWorkingColour(store.colours[painted]);
    }
    for (int32_t i = high; i >= painted; --i)
      if (i % 100 == 0) host.repaint();
    chunks.Done();
    host.answerUser();
    if (fault.Position() >= 0) {
      drawLinesFrom(painted);
      throw FloatingPointFault(fault.Kind());
    }
    high = low - 1;
  }
  drawLinesFrom(0);
}
