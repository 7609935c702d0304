// The quad store: one record per cell of the parameter grid.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/types.h"

// Corners V[0]..V[3] at (r, s), (r, s + ds), (r + dr, s + ds), (r + dr, s); Dist2 is the
// squared distance from the eye to corner 0, the sort key.
struct TSurfaceQuad {
  TVector3 V[4];
  float Dist2 = 0.0f;
};

// Whether two corners are the same bit for bit, as the sampling leaves the corners that
// neighbouring quads share; everything computed from a corner alone is then the same too.
inline bool SameCorner(const TVector3& a, const TVector3& b) {
  return std::memcmp(&a, &b, sizeof(TVector3)) == 0;
}

// The number of quads in the first row of a sampled grid, or count when there is no second
// row: the first quad of the second row has as its corner 1 the corner 2 of quad 0. Only a
// guess for other stores, for the passes that take a corner from a neighbour when the two are
// the same point.
int32_t FirstRowLength(const TSurfaceQuad* quads, int32_t count);

// The store holds this many records, indices 0 to 200000.
inline constexpr int32_t kQuadStoreSize = 200001;

class TDraw3D;
class RunHost;

// Sorts the records l..r inclusive in place into ascending order of Dist2 (quicksort with two
// inward-moving indices; the smaller part is handled first so the depth stays logarithmic).
void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r);

// The flat shading of a quad seen from the eye under the light: the right colour where the eye
// sees the side its normal points to, otherwise the wrong colour, either scaled by the cosine
// between the normal and the light; black where the eye and the light are on opposite sides.
TRGB QuadColour(const TSurfaceQuad& quad, TVector3 eye, TVector3 light, const TRGB& rightColor,
                const TRGB& wrongColor);

// Paints quads[count - 1] down to quads[0] through the camera, two filled triangles each in the
// quad's colour, which it leaves as the working colour; the host repaints after every index
// that is a multiple of 100. The colours are read when each quad is painted.
void PaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                const TRGB& wrongColor, RunHost& host);

// One entry of the painting order: a record's key and its index in the store.
struct TQuadOrderEntry {
  float Dist2 = 0.0f;
  int32_t Index = 0;
};

// Sorts order[l..r] by Dist2 with the same quicksort as SortQuads: the same comparisons and
// exchanges, so the indices end in the order in which SortQuads leaves the records.
void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r);

// Working storage of SortAndPaintQuads, allocated once by its owner, with room for every record
// the store can hold: four pixels and one order entry per record, and the sorted records.
struct TQuadPaintStore {
  TScreenPoint* cornerPixels;
  TQuadOrderEntry* order;
  TSurfaceQuad* sorted;
};

// SortQuads over a copy of quads[0 .. count - 1] followed by PaintQuads, with the same picture
// and repaints; the sorted records are left in store.sorted. The corners are projected once in
// storage order, where neighbouring quads share them, and the keys are sorted with their
// indices instead of whole records.
void SortAndPaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                       const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
                       const TQuadPaintStore& store);
