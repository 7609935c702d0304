// The quad store: one record per cell of the parameter grid.
#pragma once

#include <cstdint>

#include "types.h"

// Corners V[0]..V[3] at (r, s), (r, s + ds), (r + dr, s + ds), (r + dr, s); Dist2 is the
// squared distance from the eye to corner 0, the sort key.
struct TSurfaceQuad {
  TVector3 V[4];
  float Dist2 = 0.0f;
};

// The store holds this many records, indices 0 to 200000.
inline constexpr int32_t kQuadStoreSize = 200001;

class TDraw3D;
class RunHost;

// Sorts the records l..r inclusive in place into ascending order of Dist2 (quicksort with two
// inward-moving indices; the smaller part is handled first so the depth stays logarithmic).
void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r);

// Paints quads[count - 1] down to quads[0], two filled triangles each, in the right or the wrong
// colour scaled by the light cosine; the host repaints after every index that is a multiple of
// 100. The colours are read when each quad is painted.
void PaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                const TRGB& wrongColor, RunHost& host);
