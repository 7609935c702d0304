// Vector helpers, computed in extended precision with their results stored as doubles.
#pragma once

#include <cmath>

#include "base/types.h"

// The vector from one point to another: to - from.
TVector3 VecSub(TVector3 from, TVector3 to);
double VecDot(TVector3 u, TVector3 w);
TVector3 VecCross(TVector3 u, TVector3 w);
double VecLength(TVector3 u);
// The cosine of the angle between u and w; 0 when either length is below 1e-25.
double VecCos(TVector3 u, TVector3 w);

// The length of (x, y, z) before it is stored.
inline long double ExtendedLength(long double x, long double y, long double z) {
  return std::sqrt(x * x + y * y + z * z);
}
