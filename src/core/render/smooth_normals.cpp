#include "render/smooth_normals.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/x87.h"
#include "render/bands.h"
#include "render/vector.h"

namespace {

// A band of quads or grid points takes at least this many.
constexpr int32_t kMinItemsPerBand = 512;

// --- A quad's own normal. ---

// A triangle's normal is the cross product of its edges from the apex, |e1| |e2| sin(angle). Its
// components are rounded in extended precision and stored, an error of about 2^-63 |e1| |e2| at
// most, and the edges carry the 2^-53 of their own stores, which turns the normal by up to
// 2^-53 / sin(angle). Below kNeedleSine the rounding could turn it by more than 2^-21 radians,
// and the triangle, a needle, has no direction of its own; a triangle that has collapsed has a
// zero normal and is one too.
constexpr long double kNeedleSine = 0x1p-32L;

// A triangle's edges from its apex to the corners before and after it around the quad, and its
// normal, as the flat shading computes them.
struct TTriangle {
  TVector3 toPrevious;
  TVector3 toNext;
  TVector3 normal;
};

TTriangle TriangleAt(const TVector3& apex, const TVector3& next, const TVector3& previous) {
  TTriangle triangle;
  triangle.toPrevious = VecSub(apex, previous);
  triangle.toNext = VecSub(apex, next);
  triangle.normal = VecCross(triangle.toNext, triangle.toPrevious);
  return triangle;
}

// Whether the triangle is a needle. Squares and products of doubles neither overflow nor
// underflow in extended precision.
bool IsNeedle(const TTriangle& t) {
  const long double squares = ExtendedSquares(t.normal.x, t.normal.y, t.normal.z);
  const long double edges = ExtendedSquares(t.toPrevious.x, t.toPrevious.y, t.toPrevious.z) *
                            ExtendedSquares(t.toNext.x, t.toNext.y, t.toNext.z);
  return !(squares > kNeedleSine * kNeedleSine * edges);
}

// v / |v| in extended precision, stored: every component is at most 1 in size.
TVector3 Normalised(long double x, long double y, long double z, long double length) {
  return {static_cast<double>(x / length), static_cast<double>(y / length),
          static_cast<double>(z / length)};
}

TVector3 Normalised(const TVector3& v) {
  return Normalised(v.x, v.y, v.z, ExtendedLength(v.x, v.y, v.z));
}

constexpr TVector3 kNoNormal{0.0, 0.0, 0.0};

bool IsNoNormal(const TVector3& v) {
  return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// The quad's own unit normal, or kNoNormal.
TVector3 OwnNormal(const TSurfaceQuad& quad) {
  const TVector3* v = quad.V;
  const TTriangle first = TriangleAt(v[1], v[2], v[0]);
  if (!IsNeedle(first)) return Normalised(first.normal);
  const TTriangle second = TriangleAt(v[3], v[0], v[2]);
  if (!IsNeedle(second)) return Normalised(second.normal);
  return kNoNormal;
}

// --- The grid. ---

class TGrid {
 public:
  TGrid(const TSurfaceQuad* quads, int32_t rows, int32_t columns)
      : quads_(quads), rows_(rows), columns_(columns) {}

  int32_t QuadCount() const { return rows_ * columns_; }
  int32_t PointCount() const { return (rows_ + 1) * (columns_ + 1); }

  // The grid point at corner c of quad q.
  int32_t PointOf(int32_t q, int c) const {
    const int32_t row = q / columns_ + (c >= 2 ? 1 : 0);
    const int32_t column = q % columns_ + (c == 1 || c == 2 ? 1 : 0);
    return row * (columns_ + 1) + column;
  }

  // Where grid point p lies, from one of the quads that have it as a corner.
  const TVector3& Place(int32_t p) const {
    const int32_t row = p / (columns_ + 1);
    const int32_t column = p % (columns_ + 1);
    const int32_t q = std::min(row, rows_ - 1) * columns_ + std::min(column, columns_ - 1);
    static constexpr int kCorner[2][2] = {{0, 1}, {3, 2}};
    return quads_[q].V[kCorner[row == rows_][column == columns_]];
  }

  // The sum of the own normals of the quads around grid point p, whose own normals stand at
  // corner 0 of each quad's four, in the order of the quads in the store.
  void SumAround(int32_t p, const TVector3* ownNormals, TGridPointNormal& point) const {
    const int32_t row = p / (columns_ + 1);
    const int32_t column = p % (columns_ + 1);
    long double x = 0.0L, y = 0.0L, z = 0.0L;
    int32_t weight = 0;
    for (int32_t i = std::max(row - 1, 0); i <= std::min(row, rows_ - 1); ++i) {
      for (int32_t j = std::max(column - 1, 0); j <= std::min(column, columns_ - 1); ++j) {
        const TVector3& own = ownNormals[4 * (i * columns_ + j)];
        if (IsNoNormal(own)) continue;
        x += own.x;
        y += own.y;
        z += own.z;
        ++weight;
      }
    }
    point.normal = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
    point.weight = weight;
  }

 private:
  const TSurfaceQuad* quads_;
  int32_t rows_;
  int32_t columns_;
};

// --- Grid points at the same place. ---

// A coordinate with the zero of either sign as +0: corners at a pole or a cone's tip come from
// products such as sin(r) * 0, whose zeros take the signs of the other factor.
double Unsigned0(double value) {
  return value + 0.0;
}

// Equal as numbers, which counts the two zeros as one.
bool SamePlace(const TVector3& a, const TVector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

uint64_t Mixed(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

uint64_t PlaceKey(const TVector3& place) {
  const uint64_t x = std::bit_cast<uint64_t>(Unsigned0(place.x));
  const uint64_t y = std::bit_cast<uint64_t>(Unsigned0(place.y));
  const uint64_t z = std::bit_cast<uint64_t>(Unsigned0(place.z));
  return Mixed(x ^ Mixed(y ^ Mixed(z)));
}

size_t TableSizeFor(size_t points) {
  return std::bit_ceil(2 * points);
}

// Each grid point joins the first one at its place, in the order of the grid, whose record then
// sums the normals of all of them in that order; so the sums do not depend on the bands. An
// open-addressing table of the first point at each place finds them in one pass.
void JoinSamePlaces(const TGrid& grid, TGridPointNormal* points, int32_t* table) {
  const int32_t pointCount = grid.PointCount();
  const size_t mask = TableSizeFor(static_cast<size_t>(pointCount)) - 1;
  std::fill_n(table, mask + 1, -1);
  for (int32_t p = 0; p < pointCount; ++p) {
    TGridPointNormal& point = points[p];
    size_t slot = point.key & mask;
    for (;; slot = (slot + 1) & mask) {
      const int32_t first = table[slot];
      if (first < 0) {
        table[slot] = p;
        break;
      }
      TGridPointNormal& group = points[first];
      if (group.key == point.key && SamePlace(grid.Place(first), grid.Place(p))) {
        point.group = first;
        group.normal = {StoreDouble(static_cast<long double>(group.normal.x) + point.normal.x),
                        StoreDouble(static_cast<long double>(group.normal.y) + point.normal.y),
                        StoreDouble(static_cast<long double>(group.normal.z) + point.normal.z)};
        group.weight += point.weight;
        break;
      }
    }
  }
}

// --- A point's normal. ---

// The mean of unit vectors that all lie within an angle a of one direction is at least cos(a)
// long, and a mean shorter than 1/2 says that no direction lies within 60 degrees of them all:
// the quads turn too many ways for their sum to stand for them. A longer sum is at least
// 1/2 long and its direction is exact to its rounding.
constexpr long double kLeastMeanLength = 0.5L;

// The point's normal from the sum its record holds, or a weight of 0 where it has none.
void NormaliseSum(TGridPointNormal& point) {
  const TVector3& sum = point.normal;
  const long double length = ExtendedLength(sum.x, sum.y, sum.z);
  if (point.weight == 0 || !(length >= kLeastMeanLength * point.weight)) {
    point.weight = 0;
    return;
  }
  point.normal = Normalised(sum.x, sum.y, sum.z, length);
}

// The corners of quads that have no normal after the grid points' take the nearest before them
// that has one, or the first after them; a grid without any takes z up.
void FillFromNeighbours(TVector3* cornerNormals, int32_t cornerCount) {
  const TVector3* last = nullptr;
  int32_t leading = 0;
  for (int32_t k = 0; k < cornerCount; ++k) {
    if (!IsNoNormal(cornerNormals[k])) {
      last = &cornerNormals[k];
    } else if (last) {
      cornerNormals[k] = *last;
    } else {
      ++leading;
    }
  }
  const TVector3 first = leading < cornerCount ? cornerNormals[leading] : TVector3{0.0, 0.0, 1.0};
  std::fill_n(cornerNormals, leading, first);
}

}  // namespace

TVector3 FlatQuadNormal(const TSurfaceQuad& quad) {
  return TriangleAt(quad.V[1], quad.V[2], quad.V[0]).normal;
}

size_t SmoothNormalsPointCapacity(int32_t quadCapacity) {
  return 2 * static_cast<size_t>(std::max(quadCapacity, 0)) + 2;
}

size_t SmoothNormalsTableCapacity(int32_t quadCapacity) {
  return TableSizeFor(SmoothNormalsPointCapacity(quadCapacity));
}

void SmoothCornerNormals(const TSurfaceQuad* quads, int32_t rows, int32_t columns,
                         const TSmoothNormalsStore& store, TVector3* cornerNormals,
                         const TBandRunner& bands) {
  if (rows <= 0 || columns <= 0) return;
  if (int64_t{rows} * columns > store.quadCapacity ||
      (int64_t{rows} + 1) * (int64_t{columns} + 1) > std::numeric_limits<int32_t>::max()) {
    throw std::length_error("the grid is larger than the store of smooth normals");
  }
  const TGrid grid(quads, rows, columns);
  const int32_t quadCount = grid.QuadCount();
  const int32_t pointCount = grid.PointCount();
  const int32_t quadBand = BandSizeFor(bands, 0, quadCount, 4, kMinItemsPerBand);
  const int32_t pointBand = BandSizeFor(bands, 0, pointCount, 4, kMinItemsPerBand);
  TGridPointNormal* points = store.points;

  // Each quad's own normal, kept at its corner 0 until the corners are written.
  ForEachBandOf(bands, 0, quadCount, quadBand, [&](int32_t begin, int32_t end) {
    for (int32_t q = begin; q < end; ++q) cornerNormals[4 * q] = OwnNormal(quads[q]);
  });
  ForEachBandOf(bands, 0, pointCount, pointBand, [&](int32_t begin, int32_t end) {
    for (int32_t p = begin; p < end; ++p) {
      grid.SumAround(p, cornerNormals, points[p]);
      points[p].group = p;
      points[p].key = PlaceKey(grid.Place(p));
    }
  });
  JoinSamePlaces(grid, points, store.table);
  ForEachBandOf(bands, 0, pointCount, pointBand, [&](int32_t begin, int32_t end) {
    for (int32_t p = begin; p < end; ++p) {
      if (points[p].group == p) NormaliseSum(points[p]);
    }
  });
  std::atomic<bool> lacking{false};
  ForEachBandOf(bands, 0, quadCount, quadBand, [&](int32_t begin, int32_t end) {
    for (int32_t q = begin; q < end; ++q) {
      const TVector3 own = cornerNormals[4 * q];
      for (int c = 0; c < 4; ++c) {
        const TGridPointNormal& point = points[points[grid.PointOf(q, c)].group];
        cornerNormals[4 * q + c] = point.weight > 0 ? point.normal : own;
      }
      if (IsNoNormal(own)) lacking.store(true, std::memory_order_relaxed);
    }
  });
  if (lacking.load()) FillFromNeighbours(cornerNormals, 4 * quadCount);
}

// --- Shading a single point. ---

TPointShade ShadeOfPoint(TVector3 point, TVector3 normal, TVector3 eye, TVector3 light) {
  const double eyeCos = VecCos(VecSub(point, eye), normal);
  const double lightCos = VecCos(normal, light);
  TPointShade shade;
  shade.rightSide = eyeCos > 0.0;
  // The eye and the light on opposite sides of the tangent plane: the visible side is unlit. The
  // product in extended precision cannot underflow to zero, so only the signs decide.
  if (static_cast<long double>(eyeCos) * lightCos < 0.0L) return shade;
  // A cosine may come out a few units of the last place above 1; a channel of at most 255 times
  // it still truncates to the channel, as it does times 1.
  shade.brightness = std::min(std::fabs(lightCos), 1.0);
  return shade;
}

// A byte times a double is exact in extended precision and truncates towards zero.
TRGB ColourOfShade(const TPointShade& shade, const TRGB& rightColor, const TRGB& wrongColor) {
  const TRGB& colour = shade.rightSide ? rightColor : wrongColor;
  const auto scaled = [&shade](uint8_t channel) {
    return static_cast<uint8_t>(
        TruncNonNegative(static_cast<long double>(channel) * shade.brightness));
  };
  return {scaled(colour.R), scaled(colour.G), scaled(colour.B)};
}

TRGB PointColour(TVector3 point, TVector3 normal, TVector3 eye, TVector3 light,
                 const TRGB& rightColor, const TRGB& wrongColor) {
  return ColourOfShade(ShadeOfPoint(point, normal, eye, light), rightColor, wrongColor);
}
