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
