// The chequered floor: every pixel takes the colour of the tile that its floor point lies in.
//
// A pixel's tile is defined in extended precision (FloorPixelIsRight): from the pixel's picture
// point, the three floor numerators Q1, Q2, Q3 are summed term by term and stored as doubles;
// the floor point is (r, s) = (Eye.x, Eye.y) + (Q1, Q2) (Eye.z - 10) / (10 - Q3), stored as
// doubles; the cell counts Trunc(|(r + 10) * 100|) and Trunc(|(s + 10) * 100|) give the tile.
// That is some forty extended operations per pixel. The pass takes a faster road: the same
// values in double precision, kLanes pixels at a time, with a bound on how far they can be off.
//
// The claim: where the double-precision road decides a pixel's tile, the definition gives the
// same tile. It rests on one bound, for each floor coordinate c of each pixel,
//
//     |c_double - c_extended| <= E,   E = CoordinateError(...), computed from the magnitudes
//                                     of the pixel's own terms,
//
// proved stage by stage beside the code: the numerators (kNumeratorError), the divisor
// (kBelowRoundings), the coordinate (CoordinateError). The extended cell count then lies in the
// interval p -+ (kCellErrorPerUnit E + kCellRounding p) about the double one, p; where both ends
// truncate to the same integer below the limit of a 32-bit tile index, that integer is the
// extended count (CertainCells). Everywhere else (next to a cell edge, near the horizon where
// 10 - Q3 comes close to 0, or where the floor point is not finite) the pixel takes the
// definition itself: a few pixels in a million of random views, none of the default picture.
#include "render/floor_tiling.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/run_host.h"
#include "render/draw3d.h"
#include "render/floor_pass_support.h"

namespace {

using namespace floor_pass;

// The floor coordinates use 10 as a single-precision constant.
constexpr float kFloorDistance = 10.0f;

// A cell count is |c - kFloorLow| in hundredths; the tile index of a count is the count divided
// by the floor's range, 20, and must fit 32 bits: for s the index is one less.
constexpr double kCellsPerUnit = 100;
constexpr double kFloorRange = kFloorHigh - kFloorLow;
constexpr double kCellLimitR = kFloorRange * 0x1p31;
constexpr double kCellLimitS = kFloorRange * (0x1p31 + 1);

// The tile rule on the two cell counts: a = rCells div 20, b = sCells div 20 - 1 (for a
// quotient below 1, b is -1 or 0; div truncates towards zero, so both count as even). True for
// the right colour.
bool TileOfCells(int64_t rCells, int64_t sCells) {
  const int64_t a = rCells / static_cast<int64_t>(kFloorRange);
  const int64_t b = sCells / static_cast<int64_t>(kFloorRange) - 1;
  return ((a / 2) % 2 != 0) & ((b / 2) % 2 == 0);
}

// --- The cell count of one coordinate, fast and plain. ---

// The double count (c - kFloorLow) * 100 and the extended one differ by two roundings of 2^-53,
// 2.3e-16 of the count; 4e-15 is over ten times that, the margin's and the ends' roundings too.
constexpr double kScaledCountSlack = 4e-15;

// Trunc(|(c - kFloorLow) * 100|) in extended precision, or -1 where it is not below limit (or
// not a number).
[[gnu::noinline]] int64_t ExtendedCellCount(double c, long double limit) {
  const long double exact = std::fabs((c - static_cast<long double>(kFloorLow)) * kCellsPerUnit);
  return exact < limit ? TruncNonNegative(exact) : -1;
}

// The same count: where the ends of the slack interval about the double count truncate alike
// and below the limit, that is it; values next to an integer take the extended road.
int64_t CellCount(double c, long double limit) {
  const double quick = std::fabs((c - kFloorLow) * kCellsPerUnit);
  const double margin = quick * kScaledCountSlack;
  if (quick + margin < static_cast<double>(limit)) {
    const int64_t low = static_cast<int64_t>(quick - margin);
    if (low == static_cast<int64_t>(quick + margin)) return low;
  }
  return ExtendedCellCount(c, limit);
}

// --- The floor numerators in double precision. ---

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

// The terms of Q1, Q2, Q3 that depend on the picture x, and the constant ones. Each term is the
// extended product the definition forms, in the same order.
TFloorTerms ColumnTerms(const TCamera& c, long double x) {
  const long double nx = c.ViewDir.x, ny = c.ViewDir.y, nz = c.ViewDir.z;
  TFloorTerms t{};
  AddTerm(t, 0, x * c.E2y * nz);
  AddTerm(t, 0, static_cast<long double>(c.E2x) * c.E3y);
  AddTerm(t, 0, -static_cast<long double>(c.E2y) * c.E3x);
  AddTerm(t, 0, -ny * c.E3y * x);
  AddTerm(t, 1, x * c.E3y * nx);
  AddTerm(t, 1, static_cast<long double>(c.E3x) * c.E1y);
  AddTerm(t, 1, -static_cast<long double>(c.E3y) * c.E1x);
  AddTerm(t, 1, -nz * c.E1y * x);
  AddTerm(t, 2, static_cast<long double>(c.E1x) * c.E2y);
  AddTerm(t, 2, x * c.E1y * ny);
  AddTerm(t, 2, -nx * c.E2y * x);
  AddTerm(t, 2, -static_cast<long double>(c.E1y) * c.E2x);
  return t;
}

// The terms that depend on the picture y.
TFloorTerms RowTerms(const TCamera& c, long double y) {
  const long double nx = c.ViewDir.x, ny = c.ViewDir.y, nz = c.ViewDir.z;
  TFloorTerms t{};
  AddTerm(t, 0, static_cast<long double>(c.E3x) * y * ny);
  AddTerm(t, 0, -nz * y * c.E2x);
  AddTerm(t, 1, static_cast<long double>(c.E1x) * y * nz);
  AddTerm(t, 1, -nx * y * c.E3x);
  AddTerm(t, 2, static_cast<long double>(c.E2x) * y * nx);
  AddTerm(t, 2, -ny * y * c.E1x);
  return t;
}

// Both roads form the same six extended terms; the double road's six term and five sum roundings
// and the extended road's store stay below 7.1 * 2^-53 of the terms' magnitudes: 2^-47 is nine
// times that.
constexpr double kNumeratorError = 0x1p-47;

// Three roundings of 2^-53 stay below 2^-50: scaling by these keeps a bound on its side of the
// value bounded, through that value's own rounding and the two of forming the bound.
constexpr double kBelowRoundings = 1 - 0x1p-50;
constexpr double kAboveRoundings = 1 + 0x1p-50;

// |Eye.z - 10|, rounded up: how fast a floor coordinate moves with its numerators.
double FloorSlope(TVector3 eye) {
  return std::fabs(eye.z - kFloorDistance) * kAboveRoundings;
}

// --- The double-precision arithmetic of the tiling, kLanes pixels at a time. ---

// The common divisor 10 - q3 of both floor coordinates in double precision: the error bound of
// q3, the divisor's reciprocal, and the reciprocal of a lower bound of its magnitude for
// either road.
struct TFloorDivisor {
  TDoubleLanes error3;
  TDoubleLanes eyeZMinusQ3;
  TDoubleLanes distance, inverse, inverseLow;
};

// The double coordinate rounds four times in its numerator and three in its quotient, the
// extended one once when stored: below 5 * 2^-53 of the magnitude; 2^-48 is six times that.
constexpr double kCoordinateRounding = 0x1p-48;

// The bound's own dozen roundings of 2^-53 lie far inside a factor of two.
constexpr double kBoundRoundingSlack = 2;

// The bound E on how far the double-precision floor coordinate lies from the extended one. The
// coordinate is c(q, q3) = eye + q (eye.z - 10) / (10 - q3); with D = 10 - q3 on one road and
// D' on the other, exactly
//     c(q', q3') - c(q, q3) = (eye.z - 10) ((q' - q) / D' + q (D - D') / (D D')),
// so the numerators' errors e and e3 move it by at most slope (e + (|q| + e) e3 / Dlow) / Dlow,
// Dlow below both |D| and |D'|; the roundings of both roads' arithmetic add the rest.
[[gnu::always_inline]] inline TDoubleLanes CoordinateError(double eyeAlong, double slope,
                                                           TDoubleLanes q, TDoubleLanes e,
                                                           const TFloorDivisor& divisor,
                                                           TDoubleLanes& coordinate) {
  const TDoubleLanes along = eyeAlong - q;
  const TDoubleLanes byEye = divisor.eyeZMinusQ3 * q;
  const TDoubleLanes byPoint = along * divisor.distance;
  coordinate = (byEye + byPoint) * divisor.inverse;
  const TDoubleLanes moved =
      slope * (e + (Abs(q) + e) * divisor.error3 * divisor.inverseLow) * divisor.inverseLow;
  const TDoubleLanes magnitude = (Abs(byEye) + Abs(byPoint)) * divisor.inverseLow + Abs(coordinate);
  return kBoundRoundingSlack * (moved + magnitude * kCoordinateRounding);
}

// An error E of the coordinate moves its count by 100 E; the one E more covers the rounding of
// this product, and of the interval's ends where the count is smaller than the margin.
constexpr double kCellErrorPerUnit = 101;

// The double count rounds twice (c - kFloorLow, times 100) and each end of the interval twice
// more: below 2^-51 of the count; 2^-49 is four times that.
constexpr double kCellRounding = 0x1p-49;

// Below it a coordinate and its bound stay finite on both roads, and so do the count and the
// interval's ends (1e300 * 101 * 100 is far below 1.8e308).
constexpr double kFiniteLimit = 1e300;

// The interval in which the extended cell count |(c - kFloorLow) * 100| of a pixel lies, from
// the double-precision coordinate c and its bound E.
struct TCellIntervals {
  TDoubleLanes low, high;
};

[[gnu::always_inline]] inline TCellIntervals CellIntervals(TDoubleLanes c, TDoubleLanes error) {
  const TDoubleLanes p = Abs((c - kFloorLow) * kCellsPerUnit);
  const TDoubleLanes margin = kCellErrorPerUnit * error;
  return {p - margin - p * kCellRounding, p + margin + p * kCellRounding};
}

// floor(x) in every lane from 0 to 2^52: adding 2^52 and taking it away again rounds x to an
// integer, the nearest (every double from 2^52 to 2^53 is one); a lane that went above x steps
// back by one. Other lanes get some number.
[[gnu::always_inline]] inline TDoubleLanes FloorOfNonNegative(TDoubleLanes x) {
  const TDoubleLanes shift = Broadcast<TDoubleLanes>(0x1p52);
  const TDoubleLanes nearest = (x + shift) - shift;
  return nearest - (nearest > x ? Broadcast<TDoubleLanes>(1) : Broadcast<TDoubleLanes>(0));
}

// The cells of the lanes whose whole interval low .. high truncates to one count below limit,
// and the mask of those lanes. A count is never negative (high is at least 0 or not a number),
// so a low end above -1 truncates as 0 does and one at -1 or below to no count at all.
struct TCertainCellLanes {
  TDoubleLanes cells;
  TLaneMask certain;
};

[[gnu::always_inline]] inline TCertainCellLanes CertainCells(const TCellIntervals& interval,
                                                             double limit) {
  const TDoubleLanes zero = Broadcast<TDoubleLanes>(0);
  const TDoubleLanes cells = FloorOfNonNegative(interval.high);
  const TDoubleLanes lowCells = FloorOfNonNegative(interval.low > zero ? interval.low : zero);
  return {cells, (interval.high < limit) & (interval.low > -1.0) & (lowCells == cells)};
}

// The floor numerators' column terms (ColumnTerms) of kLanes neighbouring columns, lane by lane.
struct TFloorColumnLanes {
  TDoubleLanes q[3];
  TDoubleLanes size[3];
};

void SetLane(TFloorColumnLanes& lanes, int lane, const TFloorTerms& terms) {
  for (int k = 0; k < 3; ++k) {
    lanes.q[k][lane] = terms.q[k];
    lanes.size[k][lane] = terms.size[k];
  }
}

// The cell intervals of both floor coordinates of kLanes pixels of a row from the double-precision
// image of their floor points; the upper end of r's is infinite where that image cannot decide
// the tile at all. slope is FloorSlope(eye).
struct TPixelCellLanes {
  TCellIntervals r, s;
};

// Kept inline in the pass's row loop: as a call it would add a fifth to the tiling's work.
[[gnu::always_inline]] inline TPixelCellLanes FloorCellIntervals(const TFloorColumnLanes& column,
                                                                 const TFloorTerms& row,
                                                                 TVector3 eye, double slope) {
  TDoubleLanes q[3], e[3];
  for (int k = 0; k < 3; ++k) {
    q[k] = column.q[k] + row.q[k];
    e[k] = (column.size[k] + row.size[k]) * kNumeratorError;
  }
  TFloorDivisor divisor;
  divisor.error3 = e[2];
  divisor.eyeZMinusQ3 = eye.z - q[2];
  divisor.distance = static_cast<double>(kFloorDistance) - q[2];
  // Below |10 - q3| on the double road, and so, less e3, below it on the extended road too.
  const TDoubleLanes distanceLow = Abs(divisor.distance) * kBelowRoundings - e[2];
  // At the horizon the floor point may not be finite; what the lanes compute there is not used.
  const TLaneMask beforeHorizon = distanceLow > e[2];
  divisor.inverse = 1 / divisor.distance;
  divisor.inverseLow = 1 / distanceLow;
  TDoubleLanes r, s;
  const TDoubleLanes errorR = CoordinateError(eye.x, slope, q[0], e[0], divisor, r);
  const TDoubleLanes errorS = CoordinateError(eye.y, slope, q[1], e[1], divisor, s);
  const TLaneMask finite = (Abs(r) + errorR < kFiniteLimit) & (Abs(s) + errorS < kFiniteLimit);
  TPixelCellLanes cells{CellIntervals(r, errorR), CellIntervals(s, errorS)};
  cells.r.high = (beforeHorizon & finite) ? cells.r.high : Broadcast<TDoubleLanes>(HUGE_VAL);
  return cells;
}

// The tiling's column table covers a full-HD canvas in one stretch (96 KB on the stack), so
// that the picture's rows are shared out to the threads once, not once for every 512 columns.
constexpr int32_t kTilingColumns = 2048;

typedef int32_t TTileLanes __attribute__((vector_size(4 * kLanes)));

// 1/20 as a double lies above it by less than 2^-57.
constexpr double kOneOverFloorRange = 1 / kFloorRange;

// The tiles of the lanes from their cell intervals: 1 for the right colour, 0 for the wrong one,
// -1 where they cannot decide it. The tile rule of TileOfCells on 32-bit lanes: below its limit
// a count c is below 20 * (2^31 + 1), and c / 20 is an integer k or at least 1/20 below the next
// one. The exact product of c by the double 1/20 lies at or above c / 20 and less than 2^-22
// above it, and its rounding moves it by at most 2^-22 and never below k: floor gives c div 20.
// With b one less for s both quotients fit 32 bits, and the lanes take their halves and
// remainders as TileOfCells does.
[[gnu::always_inline]] inline TTileLanes CertainFloorTiles(const TPixelCellLanes& cells) {
  const TCertainCellLanes r = CertainCells(cells.r, kCellLimitR);
  const TCertainCellLanes s = CertainCells(cells.s, kCellLimitS);
  const TLaneMask certain = r.certain & s.certain;
  const TDoubleLanes zero = Broadcast<TDoubleLanes>(0);
  const TDoubleLanes rQuotient = FloorOfNonNegative(r.cells * kOneOverFloorRange);
  const TDoubleLanes sQuotient = FloorOfNonNegative(s.cells * kOneOverFloorRange) - 1;
  // The lanes that do not decide convert 0, so that every conversion is in range.
  const TTileLanes a = __builtin_convertvector(certain ? rQuotient : zero, TTileLanes);
  const TTileLanes b = __builtin_convertvector(certain ? sQuotient : zero, TTileLanes);
  const TTileLanes right = ((a / 2) % 2 != 0) & ((b / 2) % 2 == 0);
  return __builtin_convertvector(certain, TTileLanes) ? right & 1 : Broadcast<TTileLanes>(-1);
}

// The bytes of four neighbouring pixels for each way they take the two colours: pixel p has
// colours[bit p of the index]. Four bytes follow that a store of 16 writes and its next
// overwrites.
static_assert(kLanes == 4);
struct TFourPixels {
  __m128i bytes;
};

std::array<TFourPixels, 16> FourPixelPatterns(const TRGB* colours) {
  std::array<TFourPixels, 16> patterns;
  for (int index = 0; index < 16; ++index) {
    alignas(16) std::array<uint8_t, 16> bytes{};
    for (int p = 0; p < kLanes; ++p) {
      const TRGB& colour = colours[(index >> p) & 1];
      bytes[3 * p] = colour.B;
      bytes[3 * p + 1] = colour.G;
      bytes[3 * p + 2] = colour.R;
    }
    patterns[index].bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  }
  return patterns;
}

// Rows begin .. end - 1 of the tiling, in the columns first .. last - 1 (first a multiple of
// kLanes), whose lanes columns holds from first on; the numbers by value, so that they stay in
// registers across the byte stores.
PENUMBRIX_WIDE_VECTORS void TileRows(TCanvas& canvas, const TCamera& camera, int32_t begin,
                                     int32_t end, int32_t first, int32_t last,
                                     const TFloorColumnLanes* columns, const TRGB* colours) {
  const double slope = FloorSlope(camera.Eye);
  const TVector3 eye = camera.Eye;
  const int32_t groups = (last - first + kLanes - 1) / kLanes;
  const std::array<TFourPixels, 16> patterns = FourPixelPatterns(colours);
  std::array<int32_t, kTilingColumns> tiles;
  for (int32_t i = begin; i < end; ++i) {
    const TFloorTerms row = RowTerms(camera, camera.RowToWorld(i));
    for (int32_t group = 0; group < groups; ++group) {
      StoreLanes(CertainFloorTiles(FloorCellIntervals(columns[group], row, eye, slope)),
                 &tiles[group * kLanes]);
    }
    uint8_t* pixels = canvas.ScanLine(i) + 3 * first;
    const auto paintOne = [&](int32_t j) {
      int tile = tiles[j];
      if (tile < 0) [[unlikely]] {
        double r, s;
        tile = FloorPixelIsRight(camera, first + j, i, r, s);
      }
      // Chosen without a branch: far away the tiles change from pixel to pixel.
      const TRGB& colour = colours[tile];
      pixels[3 * j] = colour.B;
      pixels[3 * j + 1] = colour.G;
      pixels[3 * j + 2] = colour.R;
    };
    // A group of four decided pixels in one store of 16 bytes, whose last 4 the next group
    // writes again; the last group keeps to the stretch's bytes.
    int32_t j = 0;
    for (; j + kLanes < last - first; j += kLanes) {
      const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&tiles[j]));
      if (_mm_movemask_ps(_mm_castsi128_ps(group)) != 0) [[unlikely]] {
        for (int32_t k = j; k < j + kLanes; ++k) paintOne(k);
        continue;
      }
      const int index = _mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(group, 31)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 3 * j), patterns[index].bytes);
    }
    for (; j < last - first; ++j) paintOne(j);
  }
}

}  // namespace

void TileFloor(TDraw3D& draw3d, const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
               const TBandRunner& bands) {
  TCanvas& canvas = draw3d.Canvas;
  const TCamera& camera = draw3d.Camera;
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  const TRGB colours[2] = {wrongColor, rightColor};
  for (int32_t first = 0; first < w; first += kTilingColumns) {
    const int32_t last = std::min(w, first + kTilingColumns);
    // Columns in groups of kLanes; the lanes after the last column are computed and not used.
    std::array<TFloorColumnLanes, kTilingColumns / kLanes> columns{};
    for (int32_t j = first; j < last; ++j) {
      SetLane(columns[(j - first) / kLanes], (j - first) % kLanes,
              ColumnTerms(camera, camera.ColToWorld(j)));
    }
    const auto tileRows = [&](int32_t begin, int32_t end) {
      TileRows(canvas, camera, begin, end, first, last, columns.data(), colours);
    };
    ForRowBands(bands, 0, h, tileRows);
  }
  for (int32_t i = 0; i < h; ++i) SetProgress(host, 5, i, h, 95);
  if (w > 0 && h > 0) {
    double r, s;
    const bool right = FloorPixelIsRight(camera, w - 1, h - 1, r, s);
    draw3d.SetWorkingColour(colours[right]);
  }
}

int FloorTileIfCertain(const TCamera& camera, int32_t column, int32_t row) {
  TFloorColumnLanes columnLanes{};
  SetLane(columnLanes, 0, ColumnTerms(camera, camera.ColToWorld(column)));
  const TFloorTerms rowTerms = RowTerms(camera, camera.RowToWorld(row));
  return CertainFloorTiles(
      FloorCellIntervals(columnLanes, rowTerms, camera.Eye, FloorSlope(camera.Eye)))[0];
}

bool IsRightFloorTile(double r, double s) {
  // a := Trunc(|(r - RMin) * 100 / (RMax - RMin)|) and b := Trunc(|(s - SMin) * 100 / (SMax -
  // SMin)| - 1) on the floor extent. Extended numbers near 20 n lie more than ten times as far
  // apart as those near n, so the rounded quotient p / 20 of the rounded product p never reaches
  // the next integer: Trunc of it is Trunc(|p|) div 20. And |p / 20| - 1 is exact from 1 up.
  const int64_t rCells = CellCount(r, kCellLimitR);
  const int64_t sCells = CellCount(s, kCellLimitS);
  return (rCells >= 0) & (sCells >= 0) && TileOfCells(rCells, sCells);
}

[[gnu::noinline]] bool FloorPixelIsRight(const TCamera& camera, int32_t column, int32_t row,
                                         double& r, double& s) {
  // Every factor in extended precision, every sum from left to right.
  using L = long double;
  const L x = camera.ColToWorld(column);
  const L y = camera.RowToWorld(row);
  const L nx = camera.ViewDir.x, ny = camera.ViewDir.y, nz = camera.ViewDir.z;
  const L e1x = camera.E1x, e1y = camera.E1y, e2x = camera.E2x, e2y = camera.E2y, e3x = camera.E3x,
          e3y = camera.E3y;
  const double q1 = static_cast<double>(x * e2y * nz + e2x * e3y + e3x * y * ny - e2y * e3x -
                                        ny * e3y * x - nz * y * e2x);
  const double q2 = static_cast<double>(e1x * y * nz + x * e3y * nx + e3x * e1y - nx * y * e3x -
                                        e3y * e1x - nz * e1y * x);
  const double q3 = static_cast<double>(e1x * e2y + e2x * y * nx + x * e1y * ny - nx * e2y * x -
                                        ny * y * e1x - e1y * e2x);
  const TVector3 eye = camera.Eye;
  const long double eyeZMinusQ3 = eye.z - static_cast<long double>(q3);
  const long double distance = kFloorDistance - static_cast<long double>(q3);
  if (!FloorCoordinate(eye.x, eyeZMinusQ3, distance, q1, r) ||
      !FloorCoordinate(eye.y, eyeZMinusQ3, distance, q2, s)) {
    r = s = std::numeric_limits<double>::quiet_NaN();
    return false;
  }
  return IsRightFloorTile(r, s);
}
