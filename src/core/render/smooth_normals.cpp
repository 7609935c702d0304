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

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }
  const TSurfaceQuad& Quad(int32_t row, int32_t column) const {
    return quads_[row * columns_ + column];
  }

  // Where grid point (row, column) lies, from one of the quads that have it as a corner.
  const TVector3& At(int32_t row, int32_t column) const {
    const int32_t q = std::min(row, rows_ - 1) * columns_ + std::min(column, columns_ - 1);
    static constexpr int kCorner[2][2] = {{0, 1}, {3, 2}};
    return quads_[q].V[kCorner[row == rows_][column == columns_]];
  }

  const TVector3& Place(int32_t p) const { return At(p / (columns_ + 1), p % (columns_ + 1)); }

  // The sum of the own normals of the quads around grid point (row, column), whose own normals
  // stand at corner 0 of each quad's four, in the order of the quads in the store.
  void SumAround(int32_t row, int32_t column, const TVector3* ownNormals,
                 TGridPointNormal& point) const {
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

// Two grid points are at one place where each is within the other's tolerance, which a grid
// point takes from the grid around it: kJoinFraction of the distance to the nearest of the other
// corners of the quads around it that is not at its place. No grid point then joins a corner of
// its own quads, however thin they are, and a seam joins where its two sides are off by less
// than 1/100 of the shortest edge there: the gallery's closed surfaces run their parameters to
// 6.2832, 1.5e-5 past 2 pi, which at 447 segments moves the last row along the seam by 1/1000
// of a step, and by 1/260 of the shortest edge where the step across is shorter (the torus'
// outer equator). A gap of a twentieth of a step, as 6.28 for 2 pi leaves at 100 segments,
// stays open.
constexpr double kJoinFraction = 0.01;

// Neighbours closer than this fraction of the largest coordinate around a point are at its place
// whatever the tolerance: a difference that small is what the rounding of coordinates of that
// size leaves of one point (cos(pi / 2) is 6e-17, not 0, and a pole's row of a sphere taken to
// pi / 2 is a ring of that size), with room for thousands of units in the last place. An edge
// that short has only a dozen bits of its direction left.
constexpr double kRoundingFraction = 0x1p-40;

// The tolerance of a grid point that joins no other.
constexpr double kJoinsNone = -1.0;

long double SquaredDistance(const TVector3& a, const TVector3& b) {
  return ExtendedSquares(static_cast<long double>(a.x) - b.x, static_cast<long double>(a.y) - b.y,
                         static_cast<long double>(a.z) - b.z);
}

double LargestMagnitude(const TVector3& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Whether b is within `distance` of a in each coordinate, which it is wherever it is within
// that distance at all. The differences are rounded as doubles, never below the exact ones'
// size where those are at most `distance`; an overflow or a NaN fails.
bool WithinInEachCoordinate(const TVector3& a, const TVector3& b, double distance) {
  return std::fabs(a.x - b.x) <= distance && std::fabs(a.y - b.y) <= distance &&
         std::fabs(a.z - b.z) <= distance;
}

// Whether a grid point inside the grid may have a neighbour at its place, from its distances to
// them in the largest coordinate: it has none where each is more than twice the rounding for
// coordinates as large as its own and the farthest distance together, which no coordinate around
// it exceeds. Most grid points are decided here without the exact test.
bool MayHaveANeighbourAtItsPlace(const TGrid& grid, int32_t row, int32_t column) {
  const TSurfaceQuad& upLeft = grid.Quad(row - 1, column - 1);
  const TSurfaceQuad& up = grid.Quad(row - 1, column);
  const TSurfaceQuad& left = grid.Quad(row, column - 1);
  const TSurfaceQuad& own = grid.Quad(row, column);
  const TVector3& place = own.V[0];
  const TVector3* around[8] = {&upLeft.V[0], &upLeft.V[1], &up.V[1],   &upLeft.V[3],
                               &up.V[2],     &left.V[3],   &left.V[2], &own.V[2]};
  double nearest = std::numeric_limits<double>::infinity(), farthest = 0.0;
  for (const TVector3* neighbour : around) {
    const double distance =
        std::max({std::fabs(neighbour->x - place.x), std::fabs(neighbour->y - place.y),
                  std::fabs(neighbour->z - place.z)});
    nearest = std::min(nearest, distance);
    farthest = std::max(farthest, distance);
  }
  return !(nearest > 2 * kRoundingFraction * (LargestMagnitude(place) + farthest));
}

// A grid point and its neighbours, the up to eight other corners of the quads around it, with
// the rounding for the coordinates among them.
struct TAround {
  const TVector3* place;
  const TVector3* neighbours[8];
  int count = 0;
  double rounding;

  TAround(const TGrid& grid, int32_t row, int32_t column) : place(&grid.At(row, column)) {
    double largest = LargestMagnitude(*place);
    for (int32_t i = std::max(row - 1, 0); i <= std::min(row + 1, grid.Rows()); ++i) {
      for (int32_t j = std::max(column - 1, 0); j <= std::min(column + 1, grid.Columns()); ++j) {
        if (i == row && j == column) continue;
        neighbours[count] = &grid.At(i, j);
        largest = std::max(largest, LargestMagnitude(*neighbours[count]));
        ++count;
      }
    }
    rounding = largest * kRoundingFraction;
  }

  bool AtPlace(const TVector3& neighbour) const {
    return WithinInEachCoordinate(*place, neighbour, rounding) &&
           SquaredDistance(*place, neighbour) <= static_cast<long double>(rounding) * rounding;
  }
};

bool OnTheBorder(const TGrid& grid, int32_t row, int32_t column) {
  return row == 0 || column == 0 || row == grid.Rows() || column == grid.Columns();
}

// Whether grid point (row, column) may join others: one with all four quads around it and no
// neighbour at its place has every normal it needs, and is left alone (so two sheets of a
// surface that cross at a grid point are not mixed).
bool MayJoin(const TGrid& grid, int32_t row, int32_t column) {
  if (OnTheBorder(grid, row, column)) return true;
  if (!MayHaveANeighbourAtItsPlace(grid, row, column)) return false;
  const TAround around(grid, row, column);
  for (int k = 0; k < around.count; ++k) {
    if (around.AtPlace(*around.neighbours[k])) return true;
  }
  return false;
}

// The tolerance within which grid point (row, column) joins others.
double JoinTolerance(const TGrid& grid, int32_t row, int32_t column) {
  const TAround around(grid, row, column);
  long double nearestSquared = std::numeric_limits<long double>::infinity();
  for (int k = 0; k < around.count; ++k) {
    const TVector3& neighbour = *around.neighbours[k];
    if (!around.AtPlace(neighbour))
      nearestSquared = std::min(nearestSquared, SquaredDistance(*around.place, neighbour));
  }
  // Two doubles are at most 2^1025 apart in each coordinate, and 1/100 of that is a double.
  if (std::isinf(nearestSquared)) return around.rounding;
  return std::max(static_cast<double>(kJoinFraction * std::sqrt(nearestSquared)), around.rounding);
}

uint64_t Mixed(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// --- Grid points with the same coordinates. ---

// A coordinate with the zero of either sign as +0: corners at a pole or a cone's tip come from
// products such as sin(r) * 0, whose zeros take the signs of the other factor.
double Unsigned0(double value) {
  return value + 0.0;
}

// Equal as numbers, which counts the two zeros as one.
bool SameNumbers(const TVector3& a, const TVector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

uint64_t NumbersKey(const TVector3& place) {
  const uint64_t x = std::bit_cast<uint64_t>(Unsigned0(place.x));
  const uint64_t y = std::bit_cast<uint64_t>(Unsigned0(place.y));
  const uint64_t z = std::bit_cast<uint64_t>(Unsigned0(place.z));
  return Mixed(x ^ Mixed(y ^ Mixed(z)));
}

// --- Grid points within their tolerances. ---

// Whether grid points a and b, both with a tolerance, are within the smaller one.
bool WithinTolerance(const TGrid& grid, const TGridPointNormal* points, int32_t a, int32_t b) {
  const long double tolerance = std::min(points[a].tolerance, points[b].tolerance);
  return SquaredDistance(grid.Place(a), grid.Place(b)) <= tolerance * tolerance;
}

// Whether the sums of normals a and b point within 60 degrees of each other, or of each other
// reversed, or either is no direction at all. Grid points within their tolerances but not at the
// same coordinates may be two sheets that touch (the edges of a surface that run along a line
// where it passes through itself, or that meet at a cusp), and are one point of the surface only
// where it goes on across them: the two sides of a seam differ by about a step of the grid, and
// those of a one-sided surface's seam are reversed, and cancel once joined; sheets that meet at
// an angle in between are not one surface, and a normal between them would suit neither.
bool AlongOneLine(const TVector3& a, const TVector3& b) {
  const long double dot = static_cast<long double>(a.x) * b.x +
                          static_cast<long double>(a.y) * b.y + static_cast<long double>(a.z) * b.z;
  return dot * dot >= 0.25L * ExtendedSquares(a.x, a.y, a.z) * ExtendedSquares(b.x, b.y, b.z);
}

// Cubes of a side at least twice the largest tolerance hold the grid points that join: any two
// within a tolerance lie in the same cube or in neighbouring ones, and a point in the lower half
// of its cube along an axis has all points within half a side in that cube or the one below.
class TCubes {
 public:
  explicit TCubes(double largestTolerance) {
    int exponent = 0;
    std::frexp(2.0 * largestTolerance, &exponent);
    side_ = std::ldexp(1.0L, exponent);
  }

  // The cube of a place and, along each axis, the neighbour on the side of the place's half.
  struct TCube {
    int64_t index[3];
    int64_t towards[3];
  };

  TCube Of(const TVector3& place) const {
    TCube cube;
    const double coordinates[3] = {place.x, place.y, place.z};
    for (int axis = 0; axis < 3; ++axis) {
      // Exact in extended precision; far places share the outermost cubes, which keeps
      // neighbouring places in neighbouring cubes, and a NaN, which joins nothing, goes to 0.
      long double along = coordinates[axis] / side_;
      along = std::isnan(along) ? 0.0L : std::clamp(along, -kOutermost, kOutermost);
      const long double index = std::floor(along);
      cube.index[axis] = static_cast<int64_t>(index);
      cube.towards[axis] = along - index < 0.5L ? -1 : 1;
    }
    return cube;
  }

  static uint64_t Key(const int64_t (&index)[3]) {
    return Mixed(static_cast<uint64_t>(index[0]) ^
                 Mixed(static_cast<uint64_t>(index[1]) ^ Mixed(static_cast<uint64_t>(index[2]))));
  }

 private:
  static constexpr long double kOutermost = 0x1p50L;
  long double side_;
};

// --- Joining. ---

size_t TableSizeFor(size_t points) {
  return std::bit_ceil(2 * points);
}

// How many grid points may join, and how many of them are inside the grid.
struct TJoiners {
  int32_t count = 0;
  int32_t inside = 0;
};

// Calls visit(p) for the grid points that may join in the order of the grid: only the grid's
// border where none inside it may.
template <typename Visit>
void ForEachJoiner(const TGrid& grid, const TGridPointNormal* points, const TJoiners& joiners,
                   const Visit& visit) {
  const auto maybe = [&](int32_t p) {
    if (points[p].tolerance >= 0.0) visit(p);
  };
  if (joiners.inside > 0) {
    for (int32_t p = 0; p < grid.PointCount(); ++p) maybe(p);
    return;
  }
  const int32_t rows = grid.Rows(), rowLength = grid.Columns() + 1;
  for (int32_t row = 0; row <= rows; ++row) {
    const int32_t begin = row * rowLength, end = begin + rowLength;
    if (row == 0 || row == rows) {
      for (int32_t p = begin; p < end; ++p) maybe(p);
    } else {
      maybe(begin);
      maybe(end - 1);
    }
  }
}

// Grid point p joins `first`, whose record then sums the normals of both.
void JoinTo(TGridPointNormal* points, int32_t first, int32_t p) {
  TGridPointNormal& group = points[first];
  const TGridPointNormal& point = points[p];
  points[p].group = first;
  group.normal = {StoreDouble(static_cast<long double>(group.normal.x) + point.normal.x),
                  StoreDouble(static_cast<long double>(group.normal.y) + point.normal.y),
                  StoreDouble(static_cast<long double>(group.normal.z) + point.normal.z)};
  group.weight += point.weight;
}

// A group of fewer quad normals than the four around a grid point inside the grid lacks some
// quads: a seam's side, a pole's or a tip's grid point that no other at its coordinates joined.
// So does one led by a grid point inside the grid, which may join only with a neighbour at its
// place, whose quads on that side have collapsed.
constexpr int32_t kWholeWeight = 4;

// Whether the group that grid point (row, column) leads lacks quads.
bool LacksQuads(const TGrid& grid, const TGridPointNormal& point, int32_t row, int32_t column) {
  return point.weight < kWholeWeight || !OnTheBorder(grid, row, column);
}

// Whether grid point p leads a group, one that lacks quads: these join within their tolerances.
bool LeadsAGroupThatLacksQuads(const TGrid& grid, const TGridPointNormal* points, int32_t p) {
  const int32_t row = p / (grid.Columns() + 1), column = p % (grid.Columns() + 1);
  return points[p].group == p && LacksQuads(grid, points[p], row, column);
}

// Grid points that may join do so in two passes in the order of the grid, so that the sums do
// not depend on the bands; an open-addressing table of the first point of each group finds the
// groups. First each joins the first grid point before it with the same coordinates: one point
// of the grid, as the formulas closed it exactly, whatever the normals around it. Then each group
// that still lacks quads joins the first such group before it within both their tolerances whose
// sum of normals lies along one line with its own. Each group's first point sums the normals of
// all that join it, in the order they join, and the first point of a group that joins another in
// the second pass points to the other's first point.
void JoinSameNumbers(const TGrid& grid, TGridPointNormal* points, int32_t* table,
                     const TJoiners& joiners) {
  const size_t mask = TableSizeFor(static_cast<size_t>(joiners.count)) - 1;
  std::fill_n(table, mask + 1, -1);
  ForEachJoiner(grid, points, joiners, [&](int32_t p) {
    const uint64_t key = points[p].key;
    for (size_t slot = key & mask;; slot = (slot + 1) & mask) {
      const int32_t first = table[slot];
      if (first < 0) {
        table[slot] = p;
        return;
      }
      if (points[first].key == key && SameNumbers(grid.Place(first), grid.Place(p)))
        return JoinTo(points, first, p);
    }
  });
}

// The second pass, for `groups` groups that lack quads, of which the largest tolerance is given.
void JoinWithinTolerances(const TGrid& grid, TGridPointNormal* points, int32_t* table,
                          const TJoiners& joiners, int32_t groups, double largestTolerance) {
  const size_t mask = TableSizeFor(static_cast<size_t>(groups)) - 1;
  std::fill_n(table, mask + 1, -1);
  const TCubes cubes(largestTolerance);
  ForEachJoiner(grid, points, joiners, [&](int32_t p) {
    if (!LeadsAGroupThatLacksQuads(grid, points, p)) return;
    const TCubes::TCube cube = cubes.Of(grid.Place(p));
    int32_t first = p;
    for (int corner = 0; corner < 8; ++corner) {
      int64_t index[3];
      for (int axis = 0; axis < 3; ++axis)
        index[axis] = cube.index[axis] + ((corner >> axis) & 1 ? cube.towards[axis] : 0);
      for (size_t slot = TCubes::Key(index) & mask; table[slot] >= 0; slot = (slot + 1) & mask) {
        const int32_t earlier = table[slot];
        if (earlier < first && WithinTolerance(grid, points, earlier, p) &&
            AlongOneLine(points[earlier].normal, points[p].normal))
          first = earlier;
      }
    }
    if (first != p) return JoinTo(points, first, p);
    size_t slot = TCubes::Key(cube.index) & mask;
    while (table[slot] >= 0) slot = (slot + 1) & mask;
    table[slot] = p;
  });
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
  // The bands count in any order to the same.
  std::atomic<int32_t> joinerCount{0}, insideCount{0};
  ForEachBandOf(bands, 0, pointCount, pointBand, [&](int32_t begin, int32_t end) {
    TJoiners band;
    for (int32_t p = begin, row = p / (columns + 1), column = p % (columns + 1); p < end; ++p) {
      TGridPointNormal& point = points[p];
      grid.SumAround(row, column, cornerNormals, point);
      point.group = p;
      point.tolerance = kJoinsNone;
      if (MayJoin(grid, row, column)) {
        point.tolerance = 0.0;
        point.key = NumbersKey(grid.At(row, column));
        ++band.count;
        if (!OnTheBorder(grid, row, column)) ++band.inside;
      }
      if (++column > columns) column = 0, ++row;
    }
    joinerCount.fetch_add(band.count, std::memory_order_relaxed);
    insideCount.fetch_add(band.inside, std::memory_order_relaxed);
  });
  const TJoiners joiners{joinerCount.load(), insideCount.load()};
  if (joiners.count > 0) {
    JoinSameNumbers(grid, points, store.table, joiners);
    // The tolerances of the groups that lack quads, and the largest, the same for any bands.
    std::atomic<int32_t> groupCount{0};
    std::atomic<double> largestTolerance{0.0};
    ForEachBandOf(bands, 0, pointCount, pointBand, [&](int32_t begin, int32_t end) {
      int32_t groups = 0;
      double largest = 0.0;
      for (int32_t p = begin, row = p / (columns + 1), column = p % (columns + 1); p < end; ++p) {
        TGridPointNormal& point = points[p];
        if (point.tolerance >= 0.0 && point.group == p && LacksQuads(grid, point, row, column)) {
          point.tolerance = JoinTolerance(grid, row, column);
          ++groups;
          largest = std::max(largest, point.tolerance);
        }
        if (++column > columns) column = 0, ++row;
      }
      groupCount.fetch_add(groups, std::memory_order_relaxed);
      for (double seen = largestTolerance.load(std::memory_order_relaxed);
           largest > seen && !largestTolerance.compare_exchange_weak(seen, largest);) {
      }
    });
    if (groupCount.load() > 0)
      JoinWithinTolerances(grid, points, store.table, joiners, groupCount.load(),
                           largestTolerance.load());
  }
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
        const TGridPointNormal& point = points[points[points[grid.PointOf(q, c)].group].group];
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

TPointShade ShadeOfPoint(TVector3 point, TVector3 normal, const TQuadLighting& lighting) {
  const TSideAndLight seen = SideAndLightOf(point, normal, lighting);
  TPointShade shade;
  shade.rightSide = seen.eyeSide > 0;
  if ((seen.eyeSide > 0 && seen.lightCos < 0.0) || (seen.eyeSide < 0 && seen.lightCos > 0.0))
    return shade;
  shade.brightness = std::min(std::fabs(seen.lightCos), 1.0);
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
