#include "render/quads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <vector>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/run_host.h"
#include "base/x87.h"
#include "render/bands.h"
#include "render/draw3d.h"
#include "render/line_raster.h"
#include "render/raster.h"
#include "render/vector.h"

namespace {

// The light cosine scales one channel; its absolute value is truncated towards zero. A byte
// times a double is exact in extended precision. Its double rounding truncates to the same
// integer unless it rounded up onto that integer, which the comparison takes back; this avoids
// the slow switch of the rounding mode that truncating an extended value costs.
uint8_t ShadedChannel(uint8_t channel, double lightCos) {
  const long double exact = std::fabs(static_cast<long double>(channel) * lightCos);
  if (!(exact < 256)) return static_cast<uint8_t>(TruncToInt32(exact));  // a NaN faults here
  const int32_t truncated = static_cast<int32_t>(static_cast<double>(exact));
  return static_cast<uint8_t>(truncated > exact ? truncated - 1 : truncated);
}

// The normal at corner 1 from the first triangle, which serves the whole quad; the edge to
// corner 0 is taken first, so that of two edges that fault the same one always does.
TVector3 QuadNormal(const TSurfaceQuad& quad) {
  const TVector3 toCorner0 = VecSub(quad.V[1], quad.V[0]);
  const TVector3 toCorner2 = VecSub(quad.V[1], quad.V[2]);
  return VecCross(toCorner2, toCorner0);
}

// Bounds under which the sign of the cosine towards the eye is the sign of its dot product.
// A sum of squares of at least kSurelyDirected has a stored root of at least about 1e-24, above
// kShortestDirection; one of at most kSurelyModest a root of about 1e100 at most, which stores
// without overflow. With both lengths at most about 1e100, a dot product of at least
// kSurelyVisibleDot divided by them is at least about 1e-300, so its double is a normal number
// of the dot product's sign; a zero dot product gives a zero cosine.
constexpr long double kSurelyDirected = 1e-48L;
constexpr long double kSurelyModest = 1e200L;
constexpr double kModestLength = 1e100;
constexpr double kSurelyVisibleDot = 1e-100;

// The sign of VecCos(toEye, normal), with its faults, given the normal's stored length.
int32_t EyeSide(TVector3 toEye, TVector3 normal, double normalLength) {
  const long double squares = ExtendedSquares(toEye.x, toEye.y, toEye.z);
  if (squares >= kSurelyDirected && squares <= kSurelyModest && normalLength <= kModestLength) {
    if (normalLength < kShortestDirection) return 0;
    const double dot = VecDot(toEye, normal);
    if (std::fabs(dot) >= kSurelyVisibleDot) return dot > 0.0 ? 1 : -1;
    if (dot == 0.0) return 0;
  }
  const double eyeCos = VecCos(toEye, normal);
  return eyeCos > 0.0 ? 1 : eyeCos < 0.0 ? -1 : 0;
}

// The colour of a quad on the side `eyeSide` under the cosine towards the light.
TRGB ShadedColour(int32_t eyeSide, double lightCos, const TRGB& rightColor,
                  const TRGB& wrongColor) {
  const TRGB& colour = eyeSide > 0 ? rightColor : wrongColor;
  const TRGB shaded{ShadedChannel(colour.R, lightCos), ShadedChannel(colour.G, lightCos),
                    ShadedChannel(colour.B, lightCos)};
  // The eye and the light on opposite sides of the quad's plane: the visible side is unlit. The
  // product of the two cosines in extended precision cannot underflow to zero, so only the
  // signs decide.
  if ((eyeSide > 0 && lightCos < 0.0) || (eyeSide < 0 && lightCos > 0.0)) return TRGB{0, 0, 0};
  return shaded;
}

// The quad in its colour as two triangles (0, 1, 2) and (2, 3, 0) through its corners' pixels,
// and the colour left as the working colour.
void PaintQuad(TDraw3D& draw3d, TRGB colour, const TScreenPoint* pixel) {
  draw3d.SetWorkingColour(colour);
  FillQuad(draw3d.Canvas, pixel, colour);
}

// The same triangle by triangle, for the plain painting that the others are compared with.
void PaintQuadByTriangles(TDraw3D& draw3d, TRGB colour, const TScreenPoint* pixel) {
  draw3d.SetWorkingColour(colour);
  FillTriangle(draw3d.Canvas, pixel[0], pixel[1], pixel[2], colour);
  FillTriangle(draw3d.Canvas, pixel[2], pixel[3], pixel[0], colour);
}

// How many quads ahead the painting in sorted order fetches its records.
constexpr int32_t kPrefetchDistance = 8;

// The records are read in the sorted order, far apart in a large store: the record of a
// position and its pixels are fetched ahead.
void FetchAhead(const TSurfaceQuad* quads, const TQuadPaintStore& store, int32_t position) {
  const int32_t ahead = store.order[position].Index;
  __builtin_prefetch(&quads[ahead]);
  __builtin_prefetch(&quads[ahead].V[3]);
  __builtin_prefetch(&store.cornerPixels[4 * ahead]);
}

// --- The painting in sorted order, on the run's threads. ---
//
// The quads are painted farthest first. A row's bytes depend only on the triangles that cross
// it, in that order, so bands of rows can be painted at the same time, each walking the whole
// list and painting what crosses it. The list is taken in chunks: the colours of a chunk's
// quads, then the chunk painted by bands of rows, then the host's repaints and its answer to
// the user for the chunk's quads on the calling thread, as the painting quad by quad would make
// them. The colours are read at the start of each chunk.

// A band of the corner projection or of the colours takes at least this many quads.
constexpr int32_t kMinQuadsPerBand = 256;
// A band of the copying of the sorted records.
constexpr int32_t kRecordsPerCopyBand = 2048;

// The colours and rows of the positions begin .. end - 1, the highest first as the painting
// takes them; a colour that faults ends the band with its position recorded.
void ColourPositions(const TQuadLighting& lighting, const TSurfaceQuad* quads,
                     const TQuadPaintStore& store, int32_t begin, int32_t end, TRGB rightColor,
                     TRGB wrongColor, const TSurfaceColours& more, TFirstFault& fault) {
  for (int32_t i = end - 1; i >= begin; --i) {
    if (i - kPrefetchDistance >= begin) FetchAhead(quads, store, i - kPrefetchDistance);
    const int32_t index = store.order[i].Index;
    try {
      const TSurfaceColours::TPair colours = more.Of(index, rightColor, wrongColor);
      store.colours[i] = QuadColour(quads[index], lighting, colours.right, colours.wrong);
    } catch (const FloatingPointFault& failure) {
      fault.Record(i, failure.kind());
      return;
    }
    // The bands of rows read the pixels in order.
    std::copy_n(store.cornerPixels + 4 * index, 4, store.orderedPixels + 4 * i);
    store.rowSpans[i] = RowSpanOf(store.orderedPixels + 4 * i);
  }
}

// What follows each quad in its rows: nothing, or its parameter lines. The painting is made for
// one of the two, so that the painting without lines does not ask after them at every quad.
struct TNoQuadLines {
  void operator()(TCanvas&, const TScreenPoint*, int32_t, TRGB, int32_t, int32_t) const {}
};
struct TQuadLines {
  const TGridLinePainting& lines;
  void operator()(TCanvas& canvas, const TScreenPoint* pixels, int32_t index, TRGB colour,
                  int32_t rowBegin, int32_t rowEnd) const {
    DrawQuadEdgesRows(canvas, pixels, lines.edges[index], GridLineColour(lines.lines, colour),
                      rowBegin, rowEnd);
  }
};

// Positions from high down to low of the painting order, painted by bands of rows, while other
// bands copy their records into place.
template <typename TLines>
void PaintPositions(TCanvas& canvas, const TSurfaceQuad* quads, const TQuadPaintStore& store,
                    const TLines& quadLines, const TStrokesInOrder& strokes, size_t firstStroke,
                    int32_t low, int32_t high, const TBandRunner& bands) {
  const int32_t bandRows = TriangleBandRows(bands, canvas.Height());
  const int32_t rowBands = (canvas.Height() + bandRows - 1) / bandRows;
  const int32_t copyBands = (high - low + kRecordsPerCopyBand) / kRecordsPerCopyBand;
  const auto paintRows = [&](int32_t rowBegin, int32_t rowEnd) {
    PaintRowsAmongStrokes(
        canvas, store.rowSpans, strokes, firstStroke, low, high, rowBegin, rowEnd, [&](int32_t i) {
          FillQuadRows(canvas, store.orderedPixels + 4 * i, store.colours[i], rowBegin, rowEnd);
          quadLines(canvas, store.orderedPixels + 4 * i, store.order[i].Index, store.colours[i],
                    rowBegin, rowEnd);
        });
  };
  const auto copyRecords = [&](int32_t begin, int32_t end) {
    for (int32_t i = begin; i < end; ++i) {
      if (i + kPrefetchDistance < end) FetchAhead(quads, store, i + kPrefetchDistance);
      store.sorted[i] = quads[store.order[i].Index];
    }
  };
  ForEachBandOf(bands, 0, rowBands + copyBands, 1, [&](int32_t band, int32_t) {
    if (band < rowBands) {
      paintRows(band * bandRows, std::min(canvas.Height(), (band + 1) * bandRows));
    } else {
      const int32_t begin = low + (band - rowBands) * kRecordsPerCopyBand;
      copyRecords(begin, std::min(high + 1, begin + kRecordsPerCopyBand));
    }
  });
}

// On one thread each quad is coloured, painted and copied while its record is at hand, as the
// painting has always gone.
template <typename TLines>
void PaintOneByOne(TDraw3D& draw3d, const TQuadLighting& lighting, const TSurfaceQuad* quads,
                   int32_t count, const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
                   const TQuadPaintStore& store, const TSurfaceColours& more,
                   const TLines& quadLines, const TStrokesInOrder& strokes) {
  const int32_t rows = draw3d.Canvas.Height();
  size_t stroke = 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    if (i >= kPrefetchDistance) FetchAhead(quads, store, i - kPrefetchDistance);
    stroke = strokes.DrawAbove(draw3d.Canvas, stroke, i, 0, rows);
    const int32_t index = store.order[i].Index;
    const TSurfaceColours::TPair colours = more.Of(index, rightColor, wrongColor);
    const TRGB colour = QuadColour(quads[index], lighting, colours.right, colours.wrong);
    PaintQuad(draw3d, colour, &store.cornerPixels[4 * index]);
    quadLines(draw3d.Canvas, &store.cornerPixels[4 * index], index, colour, 0, rows);
    // Copied while it is at hand: moving the records into place afterwards would fetch each
    // one again.
    store.sorted[i] = quads[index];
    if (i % 100 == 0) host.repaint();
    if (i % kAnswerUserEvery == 0) host.answerUser();
  }
  strokes.DrawAbove(draw3d.Canvas, stroke, -1, 0, rows);
}

// The positions count - 1 down to 0 of the sorted order, chunk by chunk, with the repaints after
// every position that is a multiple of 100 and the working colour of the last quad painted. A
// colour that faults ends the painting there, as painting quad by quad would: the quads before
// it in the order are painted and copied, and the fault is raised.
template <typename TLines>
void PaintInOrder(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                  const TRGB& wrongColor, RunHost& host, const TBandRunner& bands,
                  const TQuadPaintStore& store, const TSurfaceColours& more,
                  const TLines& quadLines, const TStrokesInOrder& strokes) {
  const TQuadLighting lighting = LightingOf(draw3d.Camera.Eye, draw3d.Light);
  if (bands.ThreadCount() == 1) {
    PaintOneByOne(draw3d, lighting, quads, count, rightColor, wrongColor, host, store, more,
                  quadLines, strokes);
    return;
  }
  TTimedChunks chunks;
  size_t firstStroke = 0;
  for (int32_t high = count - 1; high >= 0;) {
    const int32_t low = high + 1 - chunks.Next(high + 1);
    TFirstFault fault;
    const TRGB right = rightColor, wrong = wrongColor;
    ForEachBandOf(bands, low, high + 1, BandSizeFor(bands, low, high + 1, 4, kMinQuadsPerBand),
                  [&](int32_t begin, int32_t end) {
                    ColourPositions(lighting, quads, store, begin, end, right, wrong, more, fault);
                  });
    const int32_t painted = std::max(low, fault.Position() + 1);
    if (painted <= high) {
      PaintPositions(draw3d.Canvas, quads, store, quadLines, strokes, firstStroke, painted, high,
                     bands);
      firstStroke = strokes.FirstAtOrBelow(painted - 1);
      draw3d.SetWorkingColour(store.colours[painted]);
    }
    for (int32_t i = high; i >= painted; --i) {
      if (i % 100 == 0) host.repaint();
    }
    chunks.Done();
    host.answerUser();
    if (fault.Position() >= 0) throw FloatingPointFault(fault.Kind());
    high = low - 1;
  }
  // Without quads, every stroke is drawn.
  strokes.DrawAbove(draw3d.Canvas, firstStroke, -1, 0, draw3d.Canvas.Height());
}

// A value stored in single precision; one too large for it is an overflow, as for a double.
float StoreSingle(long double value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && std::isfinite(value)) RaiseOverflow();
  return stored;
}

}  // namespace

TStrokesInOrder::TStrokesInOrder(std::span<TKeyedStroke> strokes, const TQuadOrderEntry* order,
                                 int32_t count)
    : strokes_(strokes) {
  for (size_t k = 0; k < strokes.size(); ++k) {
    const float key = strokes[k].Dist2;
    strokes[k].place = static_cast<int32_t>(
        std::partition_point(order, order + count,
                             [key](const TQuadOrderEntry& e) { return !(key < e.Dist2); }) -
        order);
    strokes[k].given = static_cast<int32_t>(k);
  }
  // Ties keep the order given; a full order needs no stable sort's temporary buffer.
  std::sort(strokes.begin(), strokes.end(), [](const TKeyedStroke& a, const TKeyedStroke& b) {
    return a.place != b.place ? a.place > b.place : a.given < b.given;
  });
}

size_t TStrokesInOrder::DrawAbove(TCanvas& canvas, size_t next, int32_t position, int32_t rowBegin,
                                  int32_t rowEnd) const {
  for (; next < strokes_.size() && strokes_[next].place > position; ++next) {
    const TKeyedStroke& stroke = strokes_[next];
    DrawLineClippedRows(canvas, stroke.from, stroke.to, stroke.colour, rowBegin, rowEnd);
  }
  return next;
}

size_t TStrokesInOrder::FirstAtOrBelow(int32_t position) const {
  return static_cast<size_t>(
      std::partition_point(strokes_.begin(), strokes_.end(),
                           [position](const TKeyedStroke& s) { return s.place > position; }) -
      strokes_.begin());
}

float SortKeyOf(const TVector3& eye, const TVector3& point) {
  const long double dx = static_cast<long double>(eye.x) - point.x;
  const long double dy = static_cast<long double>(eye.y) - point.y;
  const long double dz = static_cast<long double>(eye.z) - point.z;
  return StoreSingle(dx * dx + dy * dy + dz * dz);
}

[[gnu::noinline]] TRGB QuadColour(const TSurfaceQuad& quad, TVector3 eye, TVector3 light,
                                  const TRGB& rightColor, const TRGB& wrongColor) {
  const TVector3 normal = QuadNormal(quad);
  const double eyeCos = VecCos(VecSub(quad.V[1], eye), normal);
  const double lightCos = VecCos(normal, light);
  const TRGB& colour = eyeCos > 0.0 ? rightColor : wrongColor;
  const TRGB shaded{ShadedChannel(colour.R, lightCos), ShadedChannel(colour.G, lightCos),
                    ShadedChannel(colour.B, lightCos)};
  // The eye and the light on opposite sides of the quad's plane: the visible side is unlit. The
  // product in extended precision cannot underflow to zero, so only the signs decide.
  if (static_cast<long double>(eyeCos) * lightCos < 0.0L) return TRGB{0, 0, 0};
  return shaded;
}

TQuadLighting LightingOf(TVector3 eye, TVector3 light) {
  TQuadLighting lighting{eye, light};
  lighting.lightLengthStored =
      TryStoreDouble(ExtendedLength(light.x, light.y, light.z), lighting.lightLength);
  return lighting;
}

// Once the edges and the normal are stored, every value is finite and every fault left is an
// overflow, so computing fewer of them changes no fault as long as each one that can overflow
// is still computed. The normal's length is the same in both cosines, the light's the same for
// every quad; the length towards the eye is needed only near the bounds of EyeSide. The cosine
// towards the light is computed as VecCos computes it.
TSideAndLight SideAndLightOf(TVector3 point, TVector3 normal, const TQuadLighting& lighting) {
  const TVector3 toEye = VecSub(point, lighting.eye);
  if (!lighting.lightLengthStored) [[unlikely]] {
    const double eyeCos = VecCos(toEye, normal);
    return {eyeCos > 0.0 ? 1 : eyeCos < 0.0 ? -1 : 0, VecCos(normal, lighting.light)};
  }
  const double normalLength = VecLength(normal);
  return {EyeSide(toEye, normal, normalLength),
          CosineOfLengths(normal, lighting.light, normalLength, lighting.lightLength)};
}

// Where the normal and the light are both at most kModestLength long, their dot product is at
// most about 1e200 in size and the cosine at most about 1: the cosine towards the light cannot
// fault, and only the faults of the direction to the eye and of the normal's length are left,
// computed in the same order.
int32_t EyeSideOf(TVector3 point, TVector3 normal, const TQuadLighting& lighting) {
  if (!lighting.lightLengthStored || !(lighting.lightLength <= kModestLength)) [[unlikely]]
    return SideAndLightOf(point, normal, lighting).eyeSide;
  const TVector3 toEye = VecSub(point, lighting.eye);
  const double normalLength = VecLength(normal);
  if (!(normalLength <= kModestLength)) [[unlikely]]
    return SideAndLightOf(point, normal, lighting).eyeSide;
  return EyeSide(toEye, normal, normalLength);
}

TRGB QuadColour(const TSurfaceQuad& quad, const TQuadLighting& lighting, const TRGB& rightColor,
                const TRGB& wrongColor) {
  if (!lighting.lightLengthStored) [[unlikely]]
    return QuadColour(quad, lighting.eye, lighting.light, rightColor, wrongColor);
  const TSideAndLight seen = SideAndLightOf(quad.V[1], QuadNormal(quad), lighting);
  return ShadedColour(seen.eyeSide, seen.lightCos, rightColor, wrongColor);
}

int32_t FirstRowLength(const TSurfaceQuad* quads, int32_t count) {
  int32_t q = 1;
  while (q < count && !SameCorner(quads[q].V[1], quads[0].V[2])) ++q;
  return q;
}

void PaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                const TRGB& wrongColor, RunHost& host) {
  for (int32_t i = count - 1; i >= 0; --i) {
    TScreenPoint pixel[4];
    draw3d.Camera.ProjectToPixels(quads[i].V, 4, pixel);
    PaintQuadByTriangles(
        draw3d, QuadColour(quads[i], draw3d.Camera.Eye, draw3d.Light, rightColor, wrongColor),
        pixel);
    if (i % 100 == 0) host.repaint();
    if (i % kAnswerUserEvery == 0) host.answerUser();
  }
}

void SortAndPaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                       const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
                       const TBandRunner& bands, const TQuadPaintStore& store,
                       const TSurfaceColours& more, const TGridLinePainting& lines,
                       std::span<TKeyedStroke> strokes) {
  const int32_t rowLength = FirstRowLength(quads, count);
  const TCamera& camera = draw3d.Camera;
  const long double centralDividend = camera.CentralDividend();
  const auto pixelOf = [&camera, centralDividend](const TVector3& corner) {
    return camera.PixelOf(corner, centralDividend);
  };
  ForEachBandOf(bands, 0, count, BandSizeFor(bands, 0, count, 4, kMinQuadsPerBand),
                [&](int32_t begin, int32_t end) {
                  ProjectCornersOnce(quads, begin, end, rowLength, store.cornerPixels, pixelOf);
                  for (int32_t i = begin; i < end; ++i) store.order[i] = {quads[i].Dist2, i};
                });
  SortQuadOrder(store.order, 0, count - 1, bands, {&host, nullptr});
  const TStrokesInOrder strokesInOrder(strokes, store.order, count);
  if (lines.On()) {
    PaintInOrder(draw3d, quads, count, rightColor, wrongColor, host, bands, store, more,
                 TQuadLines{lines}, strokesInOrder);
  } else {
    PaintInOrder(draw3d, quads, count, rightColor, wrongColor, host, bands, store, more,
                 TNoQuadLines{}, strokesInOrder);
  }
}
