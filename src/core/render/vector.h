// Vector helpers, computed in extended precision with their results stored as doubles. Inline:
// the shading takes several of them for every quad, and an extended value keeps all its bits
// whether it stays in a register or is spilled.
#pragma once

#include <cmath>

#include "base/types.h"
#include "base/x87.h"

// A vector shorter than this gives the cosine 0: it has no direction to speak of.
inline constexpr long double kShortestDirection = 1e-25L;

// The sum of the squares of (x, y, z), in that order, before it is stored.
inline long double ExtendedSquares(long double x, long double y, long double z) {
  return x * x + y * y + z * z;
}

// The length of (x, y, z) before it is stored.
inline long double ExtendedLength(long double x, long double y, long double z) {
  return std::sqrt(ExtendedSquares(x, y, z));
}

// The vector from one point to another: to - from.
inline TVector3 VecSub(TVector3 from, TVector3 to) {
  return {StoreDouble(static_cast<long double>(to.x) - from.x),
          StoreDouble(static_cast<long double>(to.y) - from.y),
          StoreDouble(static_cast<long double>(to.z) - from.z)};
}

inline double VecDot(TVector3 u, TVector3 w) {
  return StoreDouble(static_cast<long double>(u.x) * w.x + static_cast<long double>(u.y) * w.y +
                     static_cast<long double>(u.z) * w.z);
}

inline TVector3 VecCross(TVector3 u, TVector3 w) {
  return {StoreDouble(static_cast<long double>(u.y) * w.z - static_cast<long double>(u.z) * w.y),
          StoreDouble(static_cast<long double>(u.z) * w.x - static_cast<long double>(u.x) * w.z),
          StoreDouble(static_cast<long double>(u.x) * w.y - static_cast<long double>(u.y) * w.x)};
}

inline double VecLength(TVector3 u) {
  return StoreDouble(ExtendedLength(u.x, u.y, u.z));
}

// VecCos of u and w from their stored lengths.
inline double CosineOfLengths(TVector3 u, TVector3 w, double lengthU, double lengthW) {
  if (lengthU < kShortestDirection || lengthW < kShortestDirection) return 0.0;
  return StoreDouble(static_cast<long double>(VecDot(u, w)) / lengthU / lengthW);
}

// The cosine of the angle between u and w; 0 when either length is below kShortestDirection.
inline double VecCos(TVector3 u, TVector3 w) {
  const double lengthU = VecLength(u);
  const double lengthW = VecLength(w);
  return CosineOfLengths(u, w, lengthU, lengthW);
}
