/*
 * Does three-component vector arithmetic in long double and passes each finished result through
 * StoreDouble, with the cosine built on the length and dot product.
 */
#include "render/vector.h"

#include "base/x87.h"

namespace {

// A vector shorter than this gives the cosine 0: it has no direction to speak of.
constexpr long double kShortestDirection = 1e-25L;

}  // namespace

// The first argument is subtracted from the second: from (1, 0, 0) to (4, 0, 0) gives (3, 0, 0).
TVector3 VecSub(TVector3 from, TVector3 to) {
  return {StoreDouble(static_cast<long double>(to.x) - from.x),
          StoreDouble(static_cast<long double>(to.y) - from.y),
          StoreDouble(static_cast<long double>(to.z) - from.z)};
}

double VecDot(TVector3 u, TVector3 w) {
  return StoreDouble(static_cast<long double>(u.x) * w.x + static_cast<long double>(u.y) * w.y +
                     static_cast<long double>(u.z) * w.z);
}

// Order matters, as swapping u and w flips the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
TVector3 VecCross(TVector3 u, TVector3 w) {
  return {StoreDouble(static_cast<long double>(u.y) * w.z - static_cast<long double>(u.z) * w.y),
          StoreDouble(static_cast<long double>(u.z) * w.x - static_cast<long double>(u.x) * w.z),
          StoreDouble(static_cast<long double>(u.x) * w.y - static_cast<long double>(u.y) * w.x)};
}

double VecLength(TVector3 u) {
  return StoreDouble(ExtendedLength(u.x, u.y, u.z));
}

// Testing both lengths before dividing keeps a zero vector from causing a division by zero.
double VecCos(TVector3 u, TVector3 w) {
  const double lengthU = VecLength(u);
  const double lengthW = VecLength(w);
  if (lengthU < kShortestDirection || lengthW < kShortestDirection) return 0.0;
  return StoreDouble(static_cast<long double>(VecDot(u, w)) / lengthU / lengthW);
}
