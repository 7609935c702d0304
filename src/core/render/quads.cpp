#include "render/quads.h"

#include <cmath>
#include <utility>

#include "base/decimal.h"
#include "base/run_host.h"
#include "base/x87.h"
#include "render/draw3d.h"
#include "render/raster.h"
#include "render/vector.h"

namespace {

struct TPartition {
  int32_t lowerEnd;    // the lower part is l .. lowerEnd
  int32_t upperStart;  // the upper part is upperStart .. r
};

// The sort looks at nothing but the keys, so records and order entries are sorted alike.
float KeyOf(const TSurfaceQuad& quad) {
  return quad.Dist2;
}
float KeyOf(const TQuadOrderEntry& entry) {
  return entry.Dist2;
}

// One partitioning step: two indices move inwards and exchange whole items until they cross.
// The pivot is the key of the middle item taken as a value before anything moves.
template <typename TItem>
TPartition Partition(TItem* items, int32_t l, int32_t r) {
  int32_t i = l;
  int32_t j = r;
  const float pivot = KeyOf(items[(l + r) / 2]);
  do {
    while (KeyOf(items[i]) < pivot) ++i;
    while (KeyOf(items[j]) > pivot) --j;
    if (i <= j) {
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  return {j, i};
}

template <typename TItem>
void Quicksort(TItem* items, int32_t l, int32_t r) {
  // The two parts are disjoint, so the order in which they are sorted does not change the result;
  // recursing into the smaller one and looping on the larger keeps the depth below log2(n).
  while (l < r) {
    const TPartition parts = Partition(items, l, r);
    if (parts.lowerEnd - l < r - parts.upperStart) {
      Quicksort(items, l, parts.lowerEnd);
      l = parts.upperStart;
    } else {
      Quicksort(items, parts.upperStart, r);
      r = parts.lowerEnd;
    }
  }
}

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

// The quad in its colour as two triangles (0, 1, 2) and (2, 3, 0) through its corners' pixels,
// and the colour left as the working colour.
void PaintQuad(TDraw3D& draw3d, const TSurfaceQuad& quad, const TScreenPoint* pixel,
               const TRGB& rightColor, const TRGB& wrongColor) {
  const TRGB colour = QuadColour(quad, draw3d.Camera.Eye, draw3d.Light, rightColor, wrongColor);
  draw3d.SetWorkingColour(colour);
  FillTriangle(draw3d.Canvas, pixel[0], pixel[1], pixel[2], colour);
  FillTriangle(draw3d.Canvas, pixel[2], pixel[3], pixel[0], colour);
}

// The pixel of a corner, taken from the corner of a neighbour that is the same point (the
// projection depends on nothing but the point), otherwise projected.
TScreenPoint CornerPixel(const TCamera& camera, const TVector3& corner,
                         const TSurfaceQuad* neighbour, int neighbourCorner,
                         const TScreenPoint* neighbourPixels) {
  if (neighbour && SameCorner(corner, neighbour->V[neighbourCorner])) {
    return neighbourPixels[neighbourCorner];
  }
  TScreenPoint pixel;
  camera.ProjectToPixels(&corner, 1, &pixel);
  return pixel;
}

// The pixels of every stored quad's corners, four per record in storage order. In a sampled
// grid a quad's corners 0 and 3 are the corners 1 and 2 of the quad before it, and its corner 1
// the corner 2 of the quad a row before.
void ProjectStoredCorners(const TCamera& camera, const TSurfaceQuad* quads, int32_t count,
                          TScreenPoint* pixels) {
  const int32_t rowLength = FirstRowLength(quads, count);
  for (int32_t q = 0; q < count; ++q) {
    const TVector3* corner = quads[q].V;
    const TSurfaceQuad* left = q > 0 ? &quads[q - 1] : nullptr;
    const TSurfaceQuad* above = q >= rowLength ? &quads[q - rowLength] : nullptr;
    const TScreenPoint* leftPixels = pixels + 4 * (q - 1);
    const TScreenPoint* abovePixels = pixels + 4 * (q - rowLength);
    TScreenPoint* pixel = pixels + 4 * q;
    pixel[0] = CornerPixel(camera, corner[0], left, 1, leftPixels);
    pixel[1] = CornerPixel(camera, corner[1], above, 2, abovePixels);
    pixel[2] = CornerPixel(camera, corner[2], nullptr, 0, nullptr);
    pixel[3] = CornerPixel(camera, corner[3], left, 2, leftPixels);
  }
}

// How many quads ahead the painting in sorted order fetches its records.
constexpr int32_t kPrefetchDistance = 8;

}  // namespace

TRGB QuadColour(const TSurfaceQuad& quad, TVector3 eye, TVector3 light, const TRGB& rightColor,
                const TRGB& wrongColor) {
  // The normal at corner 1 from the first triangle serves the whole quad.
  const TVector3 normal = VecCross(VecSub(quad.V[1], quad.V[2]), VecSub(quad.V[1], quad.V[0]));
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

void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r) {
  Quicksort(quads, l, r);
}

void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r) {
  Quicksort(order, l, r);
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
    PaintQuad(draw3d, quads[i], pixel, rightColor, wrongColor);
    if (i % 100 == 0) host.repaint();
  }
}

void SortAndPaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                       const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
                       const TQuadPaintStore& store) {
  ProjectStoredCorners(draw3d.Camera, quads, count, store.cornerPixels);
  for (int32_t i = 0; i < count; ++i) store.order[i] = {quads[i].Dist2, i};
  SortQuadOrder(store.order, 0, count - 1);
  for (int32_t i = count - 1; i >= 0; --i) {
    // The records are read in the sorted order, far apart in a large store: fetched ahead.
    if (i >= kPrefetchDistance) {
      const int32_t ahead = store.order[i - kPrefetchDistance].Index;
      __builtin_prefetch(&quads[ahead]);
      __builtin_prefetch(&quads[ahead].V[3]);
      __builtin_prefetch(&store.cornerPixels[4 * ahead]);
    }
    const int32_t index = store.order[i].Index;
    PaintQuad(draw3d, quads[index], &store.cornerPixels[4 * index], rightColor, wrongColor);
    // Copied while it is at hand: moving the records into place afterwards would fetch each
    // one again.
    store.sorted[i] = quads[index];
    if (i % 100 == 0) host.repaint();
  }
}
