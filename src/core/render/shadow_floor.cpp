#include "render/shadow_floor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "draw3d.h"
#include "fp_fault.h"
#include "numeric.h"
#include "processor_math.h"
#include "run_host.h"

namespace {

// The shade map's layout: entry (x, y) at x * kShadeRows + y.
constexpr int32_t kShadeColumns = 511;
constexpr int32_t kShadeRows = 361;

constexpr long double kOneOverPi = 1.0L / kPiExtended;
constexpr long double kOneNinth = 1.0L / 9.0L;
// Rounded up in extended precision, so 255 * 255 * (1/255) truncates to 255.
constexpr long double kOneOver255 = 1.0L / 255.0L;
constexpr float kFloorHeight = -4.0f;
// The extent of the floor tiling in both floor coordinates.
constexpr double kFloorLow = -10;
constexpr double kFloorHigh = 10;
// The floor coordinates use 10 as a single-precision constant.
constexpr float kFloorDistance = 10.0f;

// Values from here on are rounded to infinity when stored as a double.
constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p1023L;

// The processor's arctangent of the 80-bit value (fpatan with 1 as the divisor).
long double FpuArcTan(long double x) {
  long double result;
  asm("fld1\n\tfpatan" : "=t"(result) : "0"(x));
  return result;
}

// Stores an extended value as a double unless it would overflow; no status flag is raised.
bool StoreFinite(long double value, double& stored) {
  if (!(std::fabs(value) < kDoubleOverflow)) return false;
  stored = static_cast<double>(value);
  return true;
}

// The nearest integer by the processor's rounding (to nearest, ties to even, which the program
// never changes), without the switch of the control word that a truncating conversion of an
// 80-bit value costs.
int64_t NearestInt64(long double value) {
  int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// Trunc of a value from 0 up to 2^62.
int64_t TruncNonNegative(long double value) {
  const int64_t nearest = NearestInt64(value);
  return static_cast<long double>(nearest) > value ? nearest - 1 : nearest;
}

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

// Where the double-precision value of an expression lies within this distance of its extended
// value, and both ends of that interval round to the same float, the extended value rounds to
// that float too. The expressions below stay far inside it (a few units of 1e-16).
constexpr double kSinglePrecisionSlack = 1e-13;

// The float that value rounds to when no value within the slack rounds to another; NaN if one
// might.
float CertainFloat(double value) {
  const float low = static_cast<float>(value - kSinglePrecisionSlack);
  return low == static_cast<float>(value + kSinglePrecisionSlack)
             ? low
             : std::numeric_limits<float>::quiet_NaN();
}

// The pass works on the canvas as it is sized when each loop starts, within the shade map.
int32_t PassWidth(const TDraw3D& draw3d) {
  return std::min(draw3d.CanvasWidth(), kShadeColumns);
}
int32_t PassHeight(const TDraw3D& draw3d) {
  return std::min(draw3d.CanvasHeight(), kShadeRows);
}

void SetProgress(RunHost& host, int32_t scale, int32_t row, int32_t height, int32_t base) {
  host.setProgress(TruncToInt32(static_cast<long double>(scale) * row / height) + base);
}

bool IsWhite(const uint8_t* pixel) {
  return pixel[0] == 255;
}

enum class TShadowStatus { Projected, DivisionByZero, InvalidOperation, Overflow };

TShadowStatus DivisionFault(long double numerator) {
  return numerator == 0.0L ? TShadowStatus::InvalidOperation : TShadowStatus::DivisionByZero;
}

// The line from the light point through p meets the floor plane at f, and the line from the eye
// through f meets the picture plane at the image. VarT is stored after each of the two
// parameters, as far as the computation gets.
TShadowStatus ProjectShadow(TDraw3D& draw3d, TVector3 light, TVector3 p, TVector3& image) {
  const long double floorNumerator = -(static_cast<long double>(light.z) - kFloorHeight);
  const long double floorDenominator = static_cast<long double>(p.z) - light.z;
  if (floorDenominator == 0.0L) return DivisionFault(floorNumerator);
  if (!StoreFinite(floorNumerator / floorDenominator, draw3d.VarT)) {
    return TShadowStatus::Overflow;
  }
  const long double t1 = draw3d.VarT;
  TVector3 f;
  f.z = kFloorHeight;
  if (!StoreFinite((p.x - static_cast<long double>(light.x)) * t1 + light.x, f.x) ||
      !StoreFinite((p.y - static_cast<long double>(light.y)) * t1 + light.y, f.y)) {
    return TShadowStatus::Overflow;
  }

  const TVector3 n = draw3d.ViewDir;
  const TVector3 eye = draw3d.Eye;
  const long double dx = static_cast<long double>(f.x) - eye.x;
  const long double dy = static_cast<long double>(f.y) - eye.y;
  const long double dz = static_cast<long double>(f.z) - eye.z;
  const long double planeNumerator = -static_cast<long double>(n.x) * eye.x -
                                     static_cast<long double>(n.y) * eye.y -
                                     static_cast<long double>(n.z) * eye.z;
  const long double planeDenominator = dx * n.x + dy * n.y + dz * n.z;
  if (planeDenominator == 0.0L) return DivisionFault(planeNumerator);
  if (!StoreFinite(planeNumerator / planeDenominator, draw3d.VarT)) {
    return TShadowStatus::Overflow;
  }
  const long double t2 = draw3d.VarT;
  TVector3 result;
  if (!StoreFinite(dx * t2 + eye.x, result.x) || !StoreFinite(dy * t2 + eye.y, result.y) ||
      !StoreFinite(dz * t2 + eye.z, result.z)) {
    return TShadowStatus::Overflow;
  }
  image = result;
  return TShadowStatus::Projected;
}

// A corner of a quad with the pixel of its shadow image (off the canvas when it has none), and
// the VarT its projection left.
struct TShadowCorner {
  TVector3 point;
  TScreenPoint pixel;
  double varT = 0.0;
};

// The shadow corner of a quad's corner, taken from a neighbour's corner that is the same point,
// whose image, pixel and VarT are then the same, otherwise projected.
TShadowCorner ShadowCorner(TDraw3D& draw3d, TVector3 lightPoint, const TVector3& point,
                           const TShadowCorner* neighbour) {
  if (neighbour && SameCorner(point, neighbour->point)) return *neighbour;
  TShadowCorner corner;
  corner.point = point;
  TVector3 image;
  if (TryShadowPoint(draw3d, lightPoint, point, image)) {
    draw3d.ProjectToPixels(&image, 1, &corner.pixel);
  } else {
    corner.pixel = TDraw3D::kOffCanvas;
  }
  corner.varT = draw3d.VarT;
  return corner;
}

// Rows up to this many quads keep their corners 2 for the row after them.
constexpr int32_t kSharedRowLength = 512;

// Phase 1: the grey silhouette of every stored quad's shadow on white. A triangle with a corner
// that cannot be projected is left out (its pixel lies off the canvas, so the filler drops it);
// the other triangle of its quad may still be drawn. In a sampled grid a quad's corners 0 and 3
// are the corners 1 and 2 of the quad before it, and its corner 1 the corner 2 of the quad a
// row before: each point is projected once.
void DrawShadowSilhouette(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                          TVector3 lightPoint) {
  draw3d.FillCanvas(255, 255, 255);
  const int32_t rowLength = FirstRowLength(quads, count);
  // Corner 2 of each quad of the last rowLength quads, at its index modulo the row length.
  std::array<TShadowCorner, kSharedRowLength> rowBefore;
  const bool shareRows = rowLength <= kSharedRowLength;
  TShadowCorner previous[4];
  for (int32_t q = 0; q < count; ++q) {
    const TVector3* point = quads[q].V;
    const TShadowCorner* left = q > 0 ? previous : nullptr;
    TShadowCorner* above = shareRows ? &rowBefore[q % rowLength] : nullptr;
    TShadowCorner corner[4];
    corner[0] = ShadowCorner(draw3d, lightPoint, point[0], left ? &left[1] : nullptr);
    corner[1] = ShadowCorner(draw3d, lightPoint, point[1], q >= rowLength ? above : nullptr);
    corner[2] = ShadowCorner(draw3d, lightPoint, point[2], nullptr);
    corner[3] = ShadowCorner(draw3d, lightPoint, point[3], left ? &left[2] : nullptr);
    draw3d.FillTriangle(corner[0].pixel, corner[1].pixel, corner[2].pixel, 127, 127, 127);
    draw3d.FillTriangle(corner[2].pixel, corner[3].pixel, corner[0].pixel, 127, 127, 127);
    std::copy(corner, corner + 4, previous);
    if (above) *above = corner[2];
  }
  // VarT as the projection of the last corner leaves it.
  if (count > 0) draw3d.VarT = previous[3].varT;
}

// g := arctan(5 * sum / size) * (1/pi) + 0.2 in single precision. The processor's arctangent
// takes some 70 ns; the library's double-precision one, within a few units of 1e-16 of it,
// decides all but the rare values next to a float boundary.
float FadeFactor(long double sum, int32_t size) {
  const float quick = CertainFloat(
      std::atan(5 * static_cast<double>(sum) / size) * static_cast<double>(kOneOverPi) + 0.2);
  return quick == quick ? quick : static_cast<float>(FpuArcTan(5 * sum / size) * kOneOverPi + 0.2L);
}

// The low 8 bits of Trunc((1 - g) * 2 * blue) in extended precision, g between 0 and 1, as the
// byte is stored. Where g is 0 or at least 2^-20 it is a multiple of 2^-43, so 1 - g takes at
// most 43 bits and the product, below 512, at most 51: every step is exact in double precision
// as in extended, and the truncating conversion of the double gives the same integer without
// the processor's slower extended road, which the smaller g keep.
uint8_t FadedBlue(float g, uint8_t blue) {
  if (g == 0.0f || g >= 0x1p-20f) {
    return static_cast<uint8_t>(static_cast<int32_t>((1 - static_cast<double>(g)) * 2 * blue));
  }
  return static_cast<uint8_t>(TruncNonNegative((1 - static_cast<long double>(g)) * 2 * blue));
}

// Phase 4: the 3 x 3 mean of the faded blue bytes, rounded to the nearest (halves cannot occur).
void BlurShadow(const TDraw3D& draw3d, uint8_t* shadeMap, RunHost& host) {
  static const auto kNinths = [] {
    std::array<uint8_t, 9 * 255 + 1> table{};
    for (int32_t sum = 0; sum <= 9 * 255; ++sum) {
      table[sum] = static_cast<uint8_t>(RoundToInt32(sum * kOneNinth));
    }
    return table;
  }();
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  std::array<int32_t, kShadeColumns> columnSum;
  for (int32_t y = 1; y <= h - 2; ++y) {
    const uint8_t* above = draw3d.ScanLine(y - 1);
    const uint8_t* row = draw3d.ScanLine(y);
    const uint8_t* below = draw3d.ScanLine(y + 1);
    for (int32_t x = 0; x < w; ++x) columnSum[x] = above[3 * x] + row[3 * x] + below[3 * x];
    for (int32_t x = 1; x <= w - 2; ++x) {
      shadeMap[x * kShadeRows + y] = kNinths[columnSum[x - 1] + columnSum[x] + columnSum[x + 1]];
    }
    SetProgress(host, 25, y, h, 70);
  }
}

// One floor coordinate from the picture-plane point's numerators, or false where it is not a
// finite double (q3 equal to 10, or beyond the range of a double).
bool FloorCoordinate(long double eyeAlong, long double eyeZMinusQ3, long double distance, double q,
                     double& coordinate) {
  if (distance == 0.0L) return false;
  return StoreFinite((eyeZMinusQ3 * q + (eyeAlong - q) * distance) / distance, coordinate);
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

// The two terms of the gradient, sin theta * j and cos theta * i, in extended precision and
// rounded to doubles. Their magnitudes add up to less than W + H, so the double quotient is
// within 1e-15 of the extended one and the slack of CertainFloat covers it.
struct TGradientTerm {
  long double exact;
  double rounded;
};

// The gradient factor h := (sin theta * j + cos theta * i) / (W + H) + 0.5 in single precision;
// inverseSpan is 1 / (W + H) in double precision, one more rounding inside the slack.
float GradientFactor(TGradientTerm column, TGradientTerm row, long double span,
                     double inverseSpan) {
  const float quick = CertainFloat((column.rounded + row.rounded) * inverseSpan + 0.5);
  return quick == quick ? quick : static_cast<float>((column.exact + row.exact) / span + 0.5L);
}

TGradientTerm GradientTerm(long double factor, int32_t index) {
  const long double exact = factor * index;
  return {exact, static_cast<double>(exact)};
}

// Phase 7: every pixel but those of row 0 and column 0 scaled by a gradient along the light's
// angle, brighter towards the bottom rows for small angles.
void LightFloor(TDraw3D& draw3d, long double sinTheta, long double cosTheta) {
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  const long double span = static_cast<long double>(draw3d.CanvasWidth()) + draw3d.CanvasHeight();
  const double inverseSpan = 1 / static_cast<double>(span);
  std::array<TGradientTerm, kShadeColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = GradientTerm(sinTheta, j);
  for (int32_t i = 1; i < h; ++i) {
    const TGradientTerm rowTerm = GradientTerm(cosTheta, i);
    uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j < w; ++j, pixel += 3) {
      const double factor =
          std::clamp(GradientFactor(columnTerm[j], rowTerm, span, inverseSpan), 0.0f, 1.0f);
      // A byte times a single-precision factor is exact in double precision.
      for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(pixel[k] * factor);
    }
  }
}

// Phase 8: every pixel scaled by its shade. The screen follows every 100 columns, and the user's
// clicks are let through there.
void CompositeShade(TDraw3D& draw3d, const uint8_t* shadeMap, RunHost& host) {
  static const auto kShaded = [] {
    std::array<uint8_t, 255 * 255 + 1> table{};
    for (int32_t product = 0; product <= 255 * 255; ++product) {
      table[product] = static_cast<uint8_t>(TruncToInt32(product * kOneOver255));
    }
    return table;
  }();
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  TRGB last{draw3d.CurR, draw3d.CurG, draw3d.CurB};
  for (int32_t x = 0; x < w; ++x) {
    const uint8_t* shade = shadeMap + x * kShadeRows;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* pixel = draw3d.ScanLine(y) + 3 * x;
      last = {pixel[2], pixel[1], pixel[0]};
      const int32_t s = shade[y];
      for (int k = 0; k < 3; ++k) pixel[k] = kShaded[s * pixel[k]];
    }
    if (x % 100 == 0) {
      host.repaint();
      host.dispatchPendingEvents();
    }
  }
  draw3d.CurR = last.R;
  draw3d.CurG = last.G;
  draw3d.CurB = last.B;
  host.repaint();
}

}  // namespace

bool TryShadowPoint(TDraw3D& draw3d, TVector3 lightPoint, TVector3 p, TVector3& image) {
  return ProjectShadow(draw3d, lightPoint, p, image) == TShadowStatus::Projected;
}

TVector3 ShadowPoint(TDraw3D& draw3d, TVector3 lightPoint, TVector3 p) {
  TVector3 image;
  switch (ProjectShadow(draw3d, lightPoint, p, image)) {
    case TShadowStatus::Projected:
      break;
    case TShadowStatus::DivisionByZero:
      RaiseDivisionByZero();
    case TShadowStatus::InvalidOperation:
      RaiseInvalidOperation();
    case TShadowStatus::Overflow:
      RaiseOverflow();
  }
  return image;
}

TShadowBox FindShadowBox(const TDraw3D& draw3d, RunHost& host) {
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  TShadowBox box{w, 0, h, 0};
  for (int32_t i = 1; i <= h - 1; ++i) {
    const uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j <= w - 1; ++j, pixel += 3) {
      if (IsWhite(pixel)) continue;
      if (j > box.MaxX) {
        box.MaxX = j;
      } else if (j < box.MinX) {
        box.MinX = j;
      }
      if (i > box.MaxY) {
        box.MaxY = i;
      } else if (i < box.MinY) {
        box.MinY = i;
      }
    }
    SetProgress(host, 25, i, h, 35);
  }
  return box;
}

void FadeShadow(TDraw3D& draw3d, const TShadowBox& box, RunHost& host) {
  // The light's angle in radians is taken as degrees once more.
  const long double theta = DegreesToRadians(draw3d.AlfaLight);
  const long double sinTheta = ProcessorSin(theta);
  const long double cosTheta = ProcessorCos(theta);
  const double cx = (box.MaxX + box.MinX) * 0.5;
  const double cy = (box.MaxY + box.MinY) * 0.5;
  int32_t size = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  // The way the box is found lets its width and height cancel; no division by zero then.
  if (size == 0) size = 1;
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  std::array<long double, kShadeColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = sinTheta * (j - static_cast<long double>(cx));
  for (int32_t i = 1; i <= h - 1; ++i) {
    const long double rowTerm = cosTheta * (i - static_cast<long double>(cy));
    uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j <= w - 1; ++j, pixel += 3) {
      if (IsWhite(pixel)) continue;
      const float g = std::clamp(FadeFactor(columnTerm[j] + rowTerm, size), 0.0f, 1.0f);
      pixel[0] = FadedBlue(g, pixel[0]);
    }
    SetProgress(host, 10, i, h, 60);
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

void ShadowAndFloor(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, TVector3 lightPoint,
                    uint8_t* shadeMap, const TRGB& rightColor, const TRGB& wrongColor,
                    RunHost& host) {
  DrawShadowSilhouette(draw3d, quads, count, lightPoint);
  FadeShadow(draw3d, FindShadowBox(draw3d, host), host);
  BlurShadow(draw3d, shadeMap, host);
  TileFloor(draw3d, rightColor, wrongColor, host);
  host.repaint();
  host.showProgress(false);
  const long double theta = DegreesToRadians(draw3d.AlfaLight);
  LightFloor(draw3d, ProcessorSin(theta), ProcessorCos(theta));
  CompositeShade(draw3d, shadeMap, host);
}
