#include "render/floor_tiling.h"

#include <array>
#include <cmath>
#include <limits>

#include "base/run_host.h"
#include "render/draw3d.h"
#include "render/floor_pass_support.h"

namespace {

using namespace floor_pass;

// The extent of the floor tiling in both floor coordinates.
constexpr double kFloorLow = -10;
constexpr double kFloorHigh = 10;
// The floor coordinates use 10 as a single-precision constant.
constexpr float kFloorDistance = 10.0f;

// The tile rule of step 5 on the two truncated, scaled floor coordinates: a = rCells div 20,
// b = sCells div 20 - 1 (for a quotient below 1, b is -1 or 0; div truncates towards zero, so
// both count as even). True for the right colour.
bool TileOfCells(int64_t rCells, int64_t sCells) {
  const int64_t a = rCells / 20;
  const int64_t b = sCells / 20 - 1;
  return ((a / 2) % 2 != 0) & ((b / 2) % 2 == 0);
}

// Trunc(|(c - RMin) * 100|) in extended precision on the floor extent, or -1 where it is not
// below limit (or not a number). The double-precision product lies within 4e-16 of the extended
// one relative to its size, so where the ends of a wider interval truncate alike, that is the
// result; values next to an integer take the extended path.
int64_t ScaledFloorCoordinate(double c, long double limit) {
  const double quick = std::fabs((c - kFloorLow) * 100);
  const double margin = quick * 4e-15;
  if (quick + margin < static_cast<double>(limit)) {
    const int64_t low = static_cast<int64_t>(quick - margin);
    if (low == static_cast<int64_t>(quick + margin)) return low;
  }
  const long double exact = std::fabs((c - static_cast<long double>(kFloorLow)) * 100);
  return exact < limit ? TruncNonNegative(exact) : -1;
}

// One floor coordinate from the picture-plane point's numerators, or false where it is not a
// finite double (q3 equal to 10, or beyond the range of a double).
bool FloorCoordinate(long double eyeAlong, long double eyeZMinusQ3, long double distance, double q,
                     double& coordinate) {
  if (distance == 0.0L) return false;
  return TryStoreDouble((eyeZMinusQ3 * q + (eyeAlong - q) * distance) / distance, coordinate);
}

// The double-precision image of the floor numerators, each split into the part that depends on
// the column (with the constant terms) and the part that depends on the row, with the sums of
// the magnitudes of their terms, which bound every rounding error.
struct TFloorTerms {
  double q[3];
  double size[3];
};

void AddTerm(TFloorTerms& terms, int k, long double term) {
  terms.q[k] += static_cast<double>(term);
  terms.size[k] += std::fabs(static_cast<double>(term));
}

// The terms of Q1, Q2, Q3 (step 2 of the tiling) that depend on the picture x, and the constant
// ones.
TFloorTerms ColumnTerms(const TDraw3D& d, long double x) {
  const long double nx = d.ViewDir.x, ny = d.ViewDir.y, nz = d.ViewDir.z;
  TFloorTerms t{};
  AddTerm(t, 0, x * d.E2y * nz);
  AddTerm(t, 0, static_cast<long double>(d.E2x) * d.E3y);
  AddTerm(t, 0, -static_cast<long double>(d.E2y) * d.E3x);
  AddTerm(t, 0, -ny * d.E3y * x);
  AddTerm(t, 1, x * d.E3y * nx);
  AddTerm(t, 1, static_cast<long double>(d.E3x) * d.E1y);
  AddTerm(t, 1, -static_cast<long double>(d.E3y) * d.E1x);
  AddTerm(t, 1, -nz * d.E1y * x);
  AddTerm(t, 2, static_cast<long double>(d.E1x) * d.E2y);
  AddTerm(t, 2, x * d.E1y * ny);
  AddTerm(t, 2, -nx * d.E2y * x);
  AddTerm(t, 2, -static_cast<long double>(d.E1y) * d.E2x);
  return t;
}

// The terms that depend on the picture y.
TFloorTerms RowTerms(const TDraw3D& d, long double y) {
  const long double nx = d.ViewDir.x, ny = d.ViewDir.y, nz = d.ViewDir.z;
  TFloorTerms t{};
  AddTerm(t, 0, static_cast<long double>(d.E3x) * y * ny);
  AddTerm(t, 0, -nz * y * d.E2x);
  AddTerm(t, 1, static_cast<long double>(d.E1x) * y * nz);
  AddTerm(t, 1, -nx * y * d.E3x);
  AddTerm(t, 2, static_cast<long double>(d.E2x) * y * nx);
  AddTerm(t, 2, -ny * y * d.E1x);
  return t;
}

// The double-precision arithmetic of the tiling, two pixels at a time: each lane of a pair is
// computed with exactly the operations of one double, in the same order, so it holds the same
// value (the vector instructions round as the scalar ones do, and nothing is contracted).
typedef double TDoublePair __attribute__((vector_size(16)));
typedef int64_t TLanesPair __attribute__((vector_size(16)));

TDoublePair Pair(double value) {
  return TDoublePair{value, value};
}

// |x| by clearing the sign bit, as fabs does.
TDoublePair Abs(TDoublePair x) {
  const TLanesPair kMagnitudeBits = {INT64_MAX, INT64_MAX};
  return reinterpret_cast<TDoublePair>(reinterpret_cast<TLanesPair>(x) & kMagnitudeBits);
}

// The interval in which |(c - RMin) * 100| lies for the floor coordinate c of a pixel, when
// the double-precision value p of that product is within margin of it.
struct TCellIntervals {
  TDoublePair low, high;
};

TCellIntervals CellIntervals(TDoublePair c, TDoublePair margin) {
  const TDoublePair p = Abs((c - kFloorLow) * 100);
  return {p - margin - p * 0x1p-49, p + margin + p * 0x1p-49};
}

// The Trunc of every value of the interval low .. high where it is the same and below limit;
// -1 where it may not be.
int64_t CertainCells(double low, double high, double limit) {
  if (!(high < limit)) return -1;
  const int64_t cells = static_cast<int64_t>(low);
  return cells == static_cast<int64_t>(high) ? cells : -1;
}

// The common divisor 10 - q3 of both floor coordinates in double precision: the error bound of
// q3, the divisor's reciprocal, and the reciprocal of a lower bound of its magnitude for
// either way of computing it. The reciprocals' own roundings are far inside the bounds below.
struct TFloorDivisor {
  TDoublePair error3;
  TDoublePair eyeZMinusQ3;
  TDoublePair distance, inverse, inverseLow;
};

// A bound on how far the double-precision floor coordinate lies from the one of the written
// steps: from the errors e and e3 of the numerators q and q3 through the coordinate
// eye + q (eye.z - 10) / (10 - q3), and from the roundings of both ways of computing it.
TDoublePair CoordinateError(double eyeAlong, double slope, TDoublePair q, TDoublePair e,
                            const TFloorDivisor& divisor, TDoublePair& coordinate) {
  const TDoublePair along = eyeAlong - q;
  const TDoublePair byEye = divisor.eyeZMinusQ3 * q;
  const TDoublePair byPoint = along * divisor.distance;
  coordinate = (byEye + byPoint) * divisor.inverse;
  const TDoublePair moved =
      slope * (e + (Abs(q) + e) * divisor.error3 * divisor.inverseLow) * divisor.inverseLow;
  const TDoublePair magnitude = (Abs(byEye) + Abs(byPoint)) * divisor.inverseLow + Abs(coordinate);
  return 2 * (moved + magnitude * 0x1p-48);
}

// The floor numerators' column terms (ColumnTerms) of two neighbouring columns, lane by lane.
struct TFloorColumnPair {
  TDoublePair q[3];
  TDoublePair size[3];
};

// The cell intervals of both floor coordinates of two pixels of a row from the double-precision
// image of their floor points; the upper end of r's is infinite where that image cannot decide
// the tile at all. slope is |eye.z - 10|, rounded up.
struct TPixelCellPair {
  TCellIntervals r, s;
};

TPixelCellPair FloorCellIntervals(const TFloorColumnPair& column, const TFloorTerms& row,
                                  TVector3 eye, double slope) {
  TDoublePair q[3], e[3];
  for (int k = 0; k < 3; ++k) {
    q[k] = column.q[k] + row.q[k];
    // Six terms, rounded twice each in products and five times in sums, either way, and
    // the numerator once to a double: far less than 2^-47 of their magnitudes.
    e[k] = (column.size[k] + row.size[k]) * 0x1p-47;
  }
  TFloorDivisor divisor;
  divisor.error3 = e[2];
  divisor.eyeZMinusQ3 = eye.z - q[2];
  divisor.distance = static_cast<double>(kFloorDistance) - q[2];
  const TDoublePair distanceLow = Abs(divisor.distance) * (1 - 0x1p-50) - e[2];
  // At the horizon the floor point may not be finite; what the lanes compute there is not used.
  const TLanesPair beforeHorizon = distanceLow > e[2];
  divisor.inverse = 1 / divisor.distance;
  divisor.inverseLow = 1 / distanceLow;
  TDoublePair r, s;
  const TDoublePair errorR = CoordinateError(eye.x, slope, q[0], e[0], divisor, r);
  const TDoublePair errorS = CoordinateError(eye.y, slope, q[1], e[1], divisor, s);
  const TLanesPair finite = (Abs(r) + errorR < 1e300) & (Abs(s) + errorS < 1e300);
  TPixelCellPair cells{CellIntervals(r, 101 * errorR), CellIntervals(s, 101 * errorS)};
  cells.r.high = (beforeHorizon & finite) ? cells.r.high : Pair(HUGE_VAL);
  return cells;
}

// The tile of a pixel from its cell intervals: 1 for the right colour, 0 for the wrong one, -1
// where they cannot decide it.
int CertainFloorTile(const TPixelCellPair& cells, int lane) {
  constexpr double kRange = kFloorHigh - kFloorLow;
  const int64_t rCells = CertainCells(cells.r.low[lane], cells.r.high[lane], kRange * 0x1p31);
  const int64_t sCells = CertainCells(cells.s.low[lane], cells.s.high[lane], kRange * (0x1p31 + 1));
  if ((rCells < 0) | (sCells < 0)) return -1;
  return TileOfCells(rCells, sCells);
}

}  // namespace

// Phases 5 and 6: the floor extent, and every pixel coloured by the tile its floor point lies
// in. The floor point of the last pixel is left in R and S, its colour in CurR, CurG, CurB.
void TileFloor(TDraw3D& draw3d, const TRGB& rightColor, const TRGB& wrongColor, RunHost& host) {
  draw3d.RMin = kFloorLow;
  draw3d.RMax = kFloorHigh;
  draw3d.SMin = kFloorLow;
  draw3d.SMax = kFloorHigh;
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  // Columns in pairs; the lane after an odd last column is computed and not used.
  constexpr int32_t kColumnPairs = (kShadeColumns + 1) / 2;
  std::array<TFloorColumnPair, kColumnPairs> columns{};
  for (int32_t j = 0; j < w; ++j) {
    const TFloorTerms terms = ColumnTerms(draw3d, draw3d.ColToWorld(j));
    for (int k = 0; k < 3; ++k) {
      columns[j / 2].q[k][j % 2] = terms.q[k];
      columns[j / 2].size[k][j % 2] = terms.size[k];
    }
  }
  const TRGB colours[2] = {wrongColor, rightColor};
  const double slope = std::fabs(draw3d.Eye.z - kFloorDistance) * (1 + 0x1p-50);
  const TVector3 eye = draw3d.Eye;
  std::array<TPixelCellPair, kColumnPairs> cells;
  for (int32_t i = 0; i < h; ++i) {
    const TFloorTerms row = RowTerms(draw3d, draw3d.RowToWorld(i));
    for (int32_t pair = 0; pair < (w + 1) / 2; ++pair) {
      cells[pair] = FloorCellIntervals(columns[pair], row, eye, slope);
    }
    uint8_t* pixel = draw3d.ScanLine(i);
    for (int32_t j = 0; j < w; ++j, pixel += 3) {
      int tile = CertainFloorTile(cells[j / 2], j % 2);
      if (tile < 0) [[unlikely]] {
        double r, s;
        tile = FloorPixelIsRight(draw3d, j, i, r, s);
      }
      // Chosen without a branch: far away the tiles change from pixel to pixel.
      const TRGB& colour = colours[tile];
      pixel[0] = colour.B;
      pixel[1] = colour.G;
      pixel[2] = colour.R;
    }
    SetProgress(host, 5, i, h, 95);
  }
  if (w > 0 && h > 0) {
    const bool right = FloorPixelIsRight(draw3d, w - 1, h - 1, draw3d.R, draw3d.S);
    const TRGB& colour = colours[right];
    draw3d.CurR = colour.R;
    draw3d.CurG = colour.G;
    draw3d.CurB = colour.B;
  }
}

bool IsRightFloorTile(double r, double s) {
  // a := Trunc(|(r - RMin) * 100 / (RMax - RMin)|) and b := Trunc(|(s - SMin) * 100 / (SMax -
  // SMin)| - 1) on the extent -10..10. Extended numbers near 20 n lie more than ten times as far
  // apart as those near n, so the rounded quotient p / 20 of the rounded product p never reaches
  // the next integer: Trunc of it is Trunc(|p|) div 20. And |p / 20| - 1 is exact from 1 up.
  constexpr long double kRange = kFloorHigh - kFloorLow;
  const int64_t rCells = ScaledFloorCoordinate(r, kRange * 0x1p31L);
  const int64_t sCells = ScaledFloorCoordinate(s, kRange * (0x1p31L + 1));
  return (rCells >= 0) & (sCells >= 0) && TileOfCells(rCells, sCells);
}

bool FloorPixelIsRight(const TDraw3D& draw3d, int32_t column, int32_t row, double& r, double& s) {
  // Every factor in extended precision, every sum from left to right.
  using L = long double;
  const L x = draw3d.ColToWorld(column);
  const L y = draw3d.RowToWorld(row);
  const L nx = draw3d.ViewDir.x, ny = draw3d.ViewDir.y, nz = draw3d.ViewDir.z;
  const L e1x = draw3d.E1x, e1y = draw3d.E1y, e2x = draw3d.E2x, e2y = draw3d.E2y, e3x = draw3d.E3x,
          e3y = draw3d.E3y;
  const double q1 = static_cast<double>(x * e2y * nz + e2x * e3y + e3x * y * ny - e2y * e3x -
                                        ny * e3y * x - nz * y * e2x);
  const double q2 = static_cast<double>(e1x * y * nz + x * e3y * nx + e3x * e1y - nx * y * e3x -
                                        e3y * e1x - nz * e1y * x);
  const double q3 = static_cast<double>(e1x * e2y + e2x * y * nx + x * e1y * ny - nx * e2y * x -
                                        ny * y * e1x - e1y * e2x);
  const TVector3 eye = draw3d.Eye;
  const long double eyeZMinusQ3 = eye.z - static_cast<long double>(q3);
  const long double distance = kFloorDistance - static_cast<long double>(q3);
  if (!FloorCoordinate(eye.x, eyeZMinusQ3, distance, q1, r) ||
      !FloorCoordinate(eye.y, eyeZMinusQ3, distance, q2, s)) {
    r = s = std::numeric_limits<double>::quiet_NaN();
    return false;
  }
  return IsRightFloorTile(r, s);
}
