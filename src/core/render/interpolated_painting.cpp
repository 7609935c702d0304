#include "render/interpolated_painting.h"

#include <algorithm>
#include <cmath>

#include "base/fp_fault.h"
#include "render/bands.h"
#include "render/draw3d.h"

namespace {

// A band of the corner projection and the colours takes at least this many quads.
constexpr int32_t kMinQuadsPerBand = 256;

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

// The corners on the canvas with their depths; false where one cannot be projected.
bool ProjectCorners(const TCamera& camera, long double centralDividend, const TSurfaceQuad& quad,
                    TDepthMode depth, TDepthVertex* corner) {
  for (int k = 0; k < 4; ++k) {
    TDepthVertex& v = corner[k];
    if (!camera.TryProjectToCanvas(quad.V[k], centralDividend, v.x, v.y, v.depth)) return false;
    if (depth == TDepthMode::PainterOrder) v.depth = kPainterDepth;
  }
  return true;
}

// What the painting needs of one quad: its corners, its colour and, when smooth, the
// brightness at each corner.
struct TQuadSetUp {
  const TDraw3D& draw3d;
  long double centralDividend;
  TQuadLighting lighting;
  TPaintMode mode;
  const TRGB& rightColor;
  const TRGB& wrongColor;
  const TInterpolatedPaintStore& store;

  void operator()(const TSurfaceQuad* quads, int32_t position) const {
    const int32_t index = store.order[position].Index;
    const TSurfaceQuad& quad = quads[index];
    TDepthVertex* corner = store.vertices + 4 * position;
    store.rowSpans[position] = {};
    if (mode.shading == TShading::Flat) {
      store.colours[position] = QuadColour(quad, lighting, rightColor, wrongColor);
    } else {
      const bool right =
          ShadeOfPoint(quad.V[1], FlatQuadNormal(quad), lighting.eye, lighting.light).rightSide;
      store.colours[position] = right ? rightColor : wrongColor;
      for (int k = 0; k < 4; ++k)
        corner[k].brightness = ShadeOfPoint(quad.V[k], store.cornerNormals[4 * index + k],
                                            lighting.eye, lighting.light)
                                   .brightness;
    }
    if (ProjectCorners(draw3d.Camera, centralDividend, quad, mode.depth, corner))
      store.rowSpans[position] = RowsOf(corner, draw3d.Canvas.Height());
  }
};

// The quads at positions high down to low that meet the rows, each as two triangles (0, 1, 2)
// and (2, 3, 0).
void PaintRows(TCanvas& canvas, const TInterpolatedPaintStore& store, TShading shading, int32_t low,
               int32_t high, int32_t rowBegin, int32_t rowEnd) {
  ForEachMeetingRows(store.rowSpans, low, high, rowBegin, rowEnd, [&](int32_t i) {
    const TDepthVertex* v = store.vertices + 4 * i;
    const auto fill = [&](const auto& shade) {
      FillDepthTriangleRows(canvas, *store.depth, v[0], v[1], v[2], shade, rowBegin, rowEnd);
      FillDepthTriangleRows(canvas, *store.depth, v[2], v[3], v[0], shade, rowBegin, rowEnd);
    };
    if (shading == TShading::Flat)
      fill(TFlatShade{store.colours[i]});
    else
      fill(TBrightnessShade{store.colours[i]});
  });
}

// The positions high down to low, painted by bands of rows.
void PaintPositions(TCanvas& canvas, const TInterpolatedPaintStore& store, TShading shading,
                    int32_t low, int32_t high, const TBandRunner& bands) {
  const int32_t bandRows = TriangleBandRows(bands, canvas.Height());
  const int32_t rowBands = (canvas.Height() + bandRows - 1) / bandRows;
  ForEachBandOf(bands, 0, rowBands, 1, [&](int32_t firstBand, int32_t endBand) {
    for (int32_t band = firstBand; band < endBand; ++band)
      PaintRows(canvas, store, shading, low, high, band * bandRows,
                std::min(canvas.Height(), (band + 1) * bandRows));
  });
}

// The grid the quads were sampled in: rows of the first row's length.
void SmoothNormalsOf(const TSurfaceQuad* quads, int32_t count, const TInterpolatedPaintStore& store,
                     const TBandRunner& bands) {
  const int32_t columns = FirstRowLength(quads, count);
  const int32_t rows = count % columns == 0 ? count / columns : 1;
  SmoothCornerNormals(quads, rows, rows == 1 ? count : columns, store.normals, store.cornerNormals,
                      bands);
}

}  // namespace

void SortAndPaintInterpolated(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                              const TRGB& rightColor, const TRGB& wrongColor, TPaintMode mode,
                              RunHost& host, const TBandRunner& bands,
                              const TInterpolatedPaintStore& store) {
  if (count <= 0) return;
  ForEachBandOf(bands, 0, count, BandSizeFor(bands, 0, count, 4, kMinQuadsPerBand),
                [&](int32_t begin, int32_t end) {
                  for (int32_t i = begin; i < end; ++i) store.order[i] = {quads[i].Dist2, i};
                });
  SortQuadOrder(store.order, 0, count - 1, bands, {&host, nullptr});
  if (mode.shading == TShading::Smooth) SmoothNormalsOf(quads, count, store, bands);
  store.depth->Clear();
  const TQuadSetUp setUp{draw3d,
                         draw3d.Camera.CentralDividend(),
                         LightingOf(draw3d.Camera.Eye, draw3d.Light),
                         mode,
                         rightColor,
                         wrongColor,
                         store};
  TTimedChunks chunks;
  for (int32_t high = count - 1; high >= 0;) {
    const int32_t low = high + 1 - chunks.Next(high + 1);
    TFirstFault fault;
    ForEachBandOf(bands, low, high + 1, BandSizeFor(bands, low, high + 1, 4, kMinQuadsPerBand),
                  [&](int32_t begin, int32_t end) {
                    for (int32_t i = begin; i < end; ++i) {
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
      PaintPositions(draw3d.Canvas, store, mode.shading, painted, high, bands);
      draw3d.SetWorkingColour(store.colours[painted]);
    }
    for (int32_t i = high; i >= painted; --i)
      if (i % 100 == 0) host.repaint();
    chunks.Done();
    host.answerUser();
    if (fault.Position() >= 0) throw FloatingPointFault(fault.Kind());
    high = low - 1;
  }
}
