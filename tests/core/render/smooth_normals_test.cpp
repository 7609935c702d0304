#include "render/smooth_normals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "base/band_runner.h"
#include "base/fp_fault.h"
#include "case_name.h"
#include "threaded_bands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2 * kPi;

using TPointAt = std::function<TVector3(int32_t i, int32_t j)>;

// A grid of rows x columns quads in the store's order, each grid point evaluated once, so that
// the quads around it have it as a corner bit for bit.
struct TGridSurface {
  std::string name;
  int32_t rows = 0;
  int32_t columns = 0;
  TPointAt pointAt;

  std::vector<TSurfaceQuad> Quads() const {
    std::vector<TVector3> points;
    for (int32_t i = 0; i <= rows; ++i) {
      for (int32_t j = 0; j <= columns; ++j) points.push_back(pointAt(i, j));
    }
    const auto at = [&](int32_t i, int32_t j) { return points[i * (columns + 1) + j]; };
    std::vector<TSurfaceQuad> quads;
    for (int32_t i = 0; i < rows; ++i) {
      for (int32_t j = 0; j < columns; ++j) {
        quads.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}});
      }
    }
    return quads;
  }
};

// The grid point (i + kCornerRow[c], j + kCornerColumn[c]) is corner c of quad (i, j).
constexpr int32_t kCornerRow[4] = {0, 0, 1, 1};
constexpr int32_t kCornerColumn[4] = {0, 1, 1, 0};

// The normals of a grid through a store just large enough for it.
std::vector<TVector3> NormalsOf(const TGridSurface& surface,
                                const TBandRunner& bands = TSequentialBands()) {
  const std::vector<TSurfaceQuad> quads = surface.Quads();
  const int32_t capacity = surface.rows * surface.columns;
  std::vector<TGridPointNormal> points(SmoothNormalsPointCapacity(capacity));
  std::vector<int32_t> table(SmoothNormalsTableCapacity(capacity));
  std::vector<TVector3> normals(4 * quads.size());
  SmoothCornerNormals(quads.data(), surface.rows, surface.columns,
                      {points.data(), table.data(), capacity}, normals.data(), bands);
  return normals;
}

double Dot(TVector3 a, TVector3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(TVector3 a) {
  return std::sqrt(Dot(a, a));
}

// The angle between two directions, accurate also where it is small.
double Angle(TVector3 a, TVector3 b) {
  const TVector3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::atan2(Length(cross), Dot(a, b));
}

bool SameBits(TVector3 a, TVector3 b) {
  return std::memcmp(&a, &b, sizeof(TVector3)) == 0;
}

// --- Surfaces. Those called closed close bit for bit, as a sampler gives where the formulas
// meet exactly: the last row or column of grid points is the first again. The gallery's are
// sampled from their scenes' formulas and ranges, r and s in equal steps from the ranges' ends,
// and meet themselves only up to the rounding and the ranges' overshoot. ---

// The gallery's parameter range for a full turn, 1.5e-5 past 2 pi.
constexpr double kGalleryTurn = 6.2832;

// The gallery's sphere of radius 3, r the longitude to 6.2832 and s the latitude within
// ±latitude: at its 1.57 the grid reaches neither pole, and stops at rings of radius 2.4e-3; at
// pi / 2 a pole's grid points are 6e-17 * 3 from the axis, not on it.
TGridSurface GallerySphere(int32_t segments, double latitude = 1.57) {
  const char* name = latitude == 1.57 ? "GallerySphere" : "GallerySphereToThePoles";
  return {name, segments, segments, [segments, latitude](int32_t i, int32_t j) {
            const double r = kGalleryTurn * i / segments;
            const double s = -latitude + 2 * latitude * j / segments;
            return TVector3{3 * std::sin(r) * std::cos(s), 3 * std::cos(r) * std::cos(s),
                            3 * std::sin(s)};
          }};
}

// The outward normal at p of a sphere about the origin: the side that the order of the corners
// gives the quads of the gallery's sphere, as of the torus below.
TVector3 SphereNormal(TVector3 p) {
  const double length = Length(p);
  return {p.x / length, p.y / length, p.z / length};
}

// A circle of radius 1.5 swept at 4 around the z axis, closed both ways.
TGridSurface ClosedTorus(int32_t rows, int32_t columns) {
  return {"ClosedTorus", rows, columns, [rows, columns](int32_t i, int32_t j) {
            const double a = kTurn * (i % rows) / rows, b = kTurn * (j % columns) / columns;
            return TVector3{(4 + 1.5 * std::cos(b)) * std::sin(a),
                            (4 + 1.5 * std::cos(b)) * std::cos(a), 1.5 * std::sin(b)};
          }};
}

// The gallery's torus, the same circle swept the same way, r and s each to `turn`.
TGridSurface GalleryTorus(int32_t segments, double turn = kGalleryTurn) {
  return {"GalleryTorus" + std::to_string(segments), segments, segments,
          [segments, turn](int32_t i, int32_t j) {
            const double r = turn * i / segments, s = turn * j / segments;
            return TVector3{(4 + 1.5 * std::cos(s)) * std::sin(r),
                            (4 + 1.5 * std::cos(s)) * std::cos(r), 1.5 * std::sin(s)};
          }};
}

// The gallery's torus with r and s to 2 pi as a double: the last row and column of grid points
// are the first again only up to the rounding of sin(2 pi) and cos(2 pi), a few units in the
// last place.
TGridSurface TorusToTwoPi(int32_t segments) {
  TGridSurface torus = GalleryTorus(segments, 2 * kPi);
  torus.name = "TorusToTwoPi";
  return torus;
}

TVector3 TorusNormal(TVector3 p) {
  const double ring = std::hypot(p.x, p.y);
  return SphereNormal({p.x - 4 * p.x / ring, p.y - 4 * p.y / ring, p.z});
}

// The band with a half twist: its last row of grid points is its first read backwards, to the
// bit, or, as the gallery's, with r to 6.2832.
TGridSurface MoebiusStrip(int32_t rows, int32_t columns, bool gallery = false) {
  TGridSurface surface{gallery ? "GalleryMoebiusStrip" : "MoebiusStrip", rows, columns, {}};
  surface.pointAt = [rows, columns, gallery](int32_t i, int32_t j) {
    if (i == rows && !gallery) {
      i = 0;
      j = columns - j;
    }
    const double r = (gallery ? kGalleryTurn : kTurn) * i / rows, s = -1.5 + 3.0 * j / columns;
    return TVector3{(4 + s * std::cos(r / 2)) * std::cos(r),
                    (4 + s * std::cos(r / 2)) * std::sin(r), s * std::sin(r / 2)};
  };
  return surface;
}

// A sphere from pole to pole, closed around: the first and the last column of grid points are
// single points, whose zeros take the signs of sin(r) and cos(r).
TGridSurface PolarSphere(std::string name, int32_t rows, int32_t columns) {
  return {std::move(name), rows, columns, [rows, columns](int32_t i, int32_t j) {
            const double r = kTurn * (i % rows) / rows;
            const double sine = std::sin(kPi * std::min(j, columns - j) / columns);
            return TVector3{3 * sine * std::cos(r), 3 * sine * std::sin(r),
                            3 * std::cos(kPi * j / columns)};
          }};
}

// A cone with its tip at the origin, `height` times as high as wide, closed around.
TGridSurface Cone(std::string name, int32_t rows, int32_t columns, double height) {
  return {std::move(name), rows, columns, [rows, columns, height](int32_t i, int32_t j) {
            const double r = kTurn * (i % rows) / rows, s = double(j) / columns;
            return TVector3{s * std::cos(r), s * std::sin(r), height * s};
          }};
}

// The paraboloid z = x^2 + y^2 over a sheet whose middle column of grid points is pinched to
// the vertex inside the grid: x = r s^2 and y = s, s from -0.7 in steps of 0.1, which reaches
// 1.1e-16, not 0. The quads face the same way on both sides of the pinch, down.
TGridSurface PinchedParaboloid(int32_t rows) {
  return {"PinchedParaboloid", rows, 14, [rows](int32_t i, int32_t j) {
            const double r = -1.0 + 2.0 * i / rows, s = -0.7 + 0.1 * j;
            const double x = r * s * s;
            return TVector3{x, s, x * x + s * s};
          }};
}

// A tube of radius 1e-7 and length 1 along the z axis, closed around: its rings' grid points are
// 1.6e-8 apart, its rows 0.1.
TGridSurface ThinTube(int32_t rows, int32_t columns) {
  return {"ThinTube", rows, columns, [rows, columns](int32_t i, int32_t j) {
            const double r = kTurn * (i % rows) / rows;
            return TVector3{1e-7 * std::cos(r), 1e-7 * std::sin(r), double(j) / columns};
          }};
}

// A sheet of length 1 along the z axis rolled twice round the axis, from radius 1 to 1.01: its
// two ends lie one over the other, 0.01 apart, ten times the 1/100 of its shortest edges.
TGridSurface RolledSheet(int32_t rows, int32_t columns) {
  return {"RolledSheet", rows, columns, [rows, columns](int32_t i, int32_t j) {
            const double r = 2 * kTurn * i / rows, radius = 1 + 0.01 * i / rows;
            return TVector3{radius * std::sin(r), radius * std::cos(r), double(j) / columns};
          }};
}

// A lobe of the curve (sin t, sin t cos t), t from 0 to pi, drawn along the z axis from 0 to 1:
// its two ends meet on the z axis, up to the rounding of sin(pi), at a right angle.
TGridSurface TouchingEnds(int32_t rows, int32_t columns) {
  return {"TouchingEnds", rows, columns, [rows, columns](int32_t i, int32_t j) {
            const double t = kPi * i / rows;
            return TVector3{std::sin(t), std::sin(t) * std::cos(t), double(j) / columns};
          }};
}

// The plane z = 0 with rows and columns at uneven distances.
TGridSurface UnevenPlane(std::string name, int32_t rows, int32_t columns) {
  return {std::move(name), rows, columns, [](int32_t i, int32_t j) {
            return TVector3{i + 0.4 * std::sin(3.0 * i), j * j * 0.01 + j, 0.0};
          }};
}

// The plane z = 0 whose first three and last three rows of grid points lie on a line, or off it
// by a wobble of either sign: the quads between them are collapsed, or needles that the wobble
// would turn either way up.
TGridSurface PlaneFromALine(std::string name, int32_t rows, int32_t columns, double wobble) {
  return {std::move(name), rows, columns, [rows, wobble](int32_t i, int32_t j) {
            const bool onLine = i <= 2 || i >= rows - 2;
            const double offLine = onLine ? ((i + j) % 2 ? wobble : -wobble) : 0.0;
            return TVector3{std::clamp(i, 2, rows - 2) - 2.0 + offLine, j + 0.1 * i, 0.0};
          }};
}

// --- Normals at the corners. ---

// The gallery's sphere at its 80 segments, whose grid closes only to 1.5e-5 in r and reaches
// neither pole. A quad's flat normal points from the centre to the circumcentre of its triangle
// (0, 1, 2), half a step from its corners; the four triangles around an inner grid point lie
// about it evenly, and their mean is off the sphere's normal by 3.0e-7 (measured). The seam's
// grid points are joined, the same normal on both sides to the bit, and off by half the 1.5e-5
// (7.3e-6 measured). The rings short of the poles, 2.4e-3 across, are grid points 1.9e-4 apart,
// neighbours of one quad, which stay apart: only the quads on one side are there, and the
// normal is off by half the step in s, 0.0196. Neighbouring grid points are at most a step in r
// apart on the sphere, and their normals by that much and the rings' error.
TEST(SmoothCornerNormals, FollowTheGallerySphere) {
  constexpr int32_t kSegments = 80;
  const TGridSurface sphere = GallerySphere(kSegments);
  const std::vector<TSurfaceQuad> quads = sphere.Quads();
  const std::vector<TVector3> normals = NormalsOf(sphere);
  const auto normal = [&](int32_t i, int32_t j, int c) {
    return normals[4 * (i * kSegments + j) + c];
  };
  constexpr double kStepR = kGalleryTurn / kSegments, kStepS = 3.14 / kSegments;
  constexpr double kInnerBound = 1e-5, kRingBound = 0.55 * kStepS;
  constexpr double kNeighbourBound = kStepR + kRingBound;
  double innerWorst = 0, ringWorst = 0, neighbourWorst = 0;
  for (int32_t q = 0; q < kSegments * kSegments; ++q) {
    for (int c = 0; c < 4; ++c) {
      const int32_t j = q % kSegments + kCornerColumn[c];
      const TVector3 n = normals[4 * q + c];
      const double off = Angle(n, SphereNormal(quads[q].V[c]));
      double& worst = j == 0 || j == kSegments ? ringWorst : innerWorst;
      worst = std::max(worst, off);
      neighbourWorst = std::max(neighbourWorst, Angle(n, normals[4 * q + (c + 1) % 4]));
    }
  }
  EXPECT_LT(innerWorst, kInnerBound);
  EXPECT_LT(ringWorst, kRingBound);
  EXPECT_LT(neighbourWorst, kNeighbourBound);
  for (int32_t j = 0; j < kSegments; ++j) {
    EXPECT_TRUE(SameBits(normal(0, j, 0), normal(kSegments - 1, j, 3))) << "column " << j;
    EXPECT_TRUE(SameBits(normal(0, j, 1), normal(kSegments - 1, j, 2))) << "column " << j;
  }
}

// Joined across both seams, a torus' grid points there have the normal of every other one: the
// same on both sides to the bit, and as close to the torus' as inside. The gallery's torus closes
// to 1.5e-5 in r and s, which at 447 segments moves the last row by 1/260 of the edges across
// the seam at the outer equator.
class TorusSeams : public testing::TestWithParam<TGridSurface> {};

TEST_P(TorusSeams, HaveOneNormalOnBothSides) {
  const TGridSurface& torus = GetParam();
  const std::vector<TSurfaceQuad> quads = torus.Quads();
  const std::vector<TVector3> normals = NormalsOf(torus);
  const int32_t rows = torus.rows, columns = torus.columns;
  const auto normal = [&](int32_t i, int32_t j, int c) {
    return normals[4 * (i * columns + j) + c];
  };
  for (int32_t j = 0; j < columns; ++j) {
    ASSERT_TRUE(SameBits(normal(0, j, 0), normal(rows - 1, j, 3))) << "column " << j;
    ASSERT_TRUE(SameBits(normal(0, j, 1), normal(rows - 1, j, 2))) << "column " << j;
  }
  for (int32_t i = 0; i < rows; ++i) {
    ASSERT_TRUE(SameBits(normal(i, 0, 0), normal(i, columns - 1, 1))) << "row " << i;
    ASSERT_TRUE(SameBits(normal(i, 0, 3), normal(i, columns - 1, 2))) << "row " << i;
  }
  double worst = 0;
  for (size_t k = 0; k < normals.size(); ++k) {
    worst = std::max(worst, Angle(normals[k], TorusNormal(quads[k / 4].V[k % 4])));
  }
  // Measured 1.6e-5 at most; a seam left open would be off by half a step, 0.007 radians or
  // more.
  EXPECT_LT(worst, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(SmoothCornerNormals, TorusSeams,
                         testing::Values(ClosedTorus(48, 36), GalleryTorus(90), GalleryTorus(447),
                                         TorusToTwoPi(90)),
                         [](const testing::TestParamInfo<TGridSurface>& info) {
                           return info.param.name;
                         });

// Grid points that are close but not one point of the surface stay apart, and keep the normals
// of the quads on their own side: the two sides of a seam that stops short, or overlaps, by a
// twentieth of a step (6.28 for 2 pi, or 6.2864), the two ends of a sheet rolled twice round,
// one over the other, further apart than the tolerance, and two ends of a sheet that touch at a
// right angle, one place up to the rounding but two sheets. Joined, the two sides would have one
// normal to the bit; apart, they differ by up to about a step in r, where the normal is across
// the axis, or by the angle between the sheets.
struct TOpenSeamCase {
  std::string name;
  TGridSurface surface;
  double stepR;
};

class OpenSeams : public testing::TestWithParam<TOpenSeamCase> {};

TEST_P(OpenSeams, KeepEachSidesNormals) {
  const TGridSurface& surface = GetParam().surface;
  const std::vector<TVector3> normals = NormalsOf(surface);
  const auto normal = [&](int32_t i, int32_t j, int c) {
    return normals[4 * (i * surface.columns + j) + c];
  };
  double largest = 0;
  for (int32_t j = 0; j < surface.columns; ++j) {
    for (const auto& [first, last] : {std::pair{0, 3}, std::pair{1, 2}}) {
      const TVector3 a = normal(0, j, first), b = normal(surface.rows - 1, j, last);
      ASSERT_FALSE(SameBits(a, b)) << "column " << j;
      largest = std::max(largest, Angle(a, b));
    }
  }
  EXPECT_GT(largest, 0.5 * GetParam().stepR);
}

INSTANTIATE_TEST_SUITE_P(
    SmoothCornerNormals, OpenSeams,
    testing::Values(TOpenSeamCase{"ShortOfTheTurn", GalleryTorus(90, 6.28), 6.28 / 90},
                    TOpenSeamCase{"PastTheTurn", GalleryTorus(90, 6.2864), 6.2864 / 90},
                    TOpenSeamCase{"RolledSheet", RolledSheet(80, 10), 2 * kTurn / 80},
                    TOpenSeamCase{"TouchingEnds", TouchingEnds(40, 5), kPi / 40}),
    CaseName<TOpenSeamCase>);

// Grid points of one quad never join, however thin the quads: the rings at the ends of a tube
// 1e-7 across keep their grid points apart, each with the normal of the quads around it,
// pointing away from the axis. Joined, a ring's normals would cancel and leave each quad its
// own, half a step, 0.08 radians, off.
TEST(SmoothCornerNormals, KeepTheGridPointsOfAThinTubeApart) {
  const TGridSurface tube = ThinTube(40, 10);
  const std::vector<TSurfaceQuad> quads = tube.Quads();
  const std::vector<TVector3> normals = NormalsOf(tube);
  double worst = 0;
  for (size_t k = 0; k < normals.size(); ++k) {
    const TVector3 p = quads[k / 4].V[k % 4];
    const TVector3 outwards{p.x, p.y, 0};
    worst =
        std::max(worst, std::min(Angle(normals[k], outwards), Angle(normals[k], {-p.x, -p.y, 0})));
  }
  EXPECT_LT(worst, 1e-3);
}

// Where the quads around a point are few, collapsed or turned against each other.
struct TSpecialPlaceCase {
  TGridSurface surface;
  // Which grid points are the special place, and what their corners' normals are there: the
  // one normal given for all of them, or each quad's own.
  std::function<bool(int32_t i, int32_t j, const TGridSurface&)> special;
  std::optional<TVector3> joinedNormal;
};

class SpecialPlaces : public testing::TestWithParam<TSpecialPlaceCase> {};

bool AtSeam(int32_t i, int32_t, const TGridSurface& s) {
  return i == 0 || i == s.rows;
}
bool AtFirstColumn(int32_t, int32_t j, const TGridSurface&) {
  return j == 0;
}
bool AtLastColumn(int32_t, int32_t j, const TGridSurface& s) {
  return j == s.columns;
}
template <int32_t kColumn>
bool AtColumn(int32_t, int32_t j, const TGridSurface&) {
  return j == kColumn;
}

// Every corner gets a finite unit normal, on the side of its quad; at the special place either
// one normal that the copies share, near the given one, or the quad's own.
TEST_P(SpecialPlaces, GiveFiniteUnitNormalsOnTheQuadsOwnSide) {
  const TSpecialPlaceCase& c = GetParam();
  const TGridSurface& surface = c.surface;
  const std::vector<TSurfaceQuad> quads = surface.Quads();
  const std::vector<TVector3> normals = NormalsOf(surface);
  std::optional<TVector3> shared;
  for (size_t k = 0; k < normals.size(); ++k) {
    const int32_t q = static_cast<int32_t>(k / 4), corner = static_cast<int32_t>(k % 4);
    const TVector3 n = normals[k];
    ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << "corner " << k;
    ASSERT_NEAR(Length(n), 1.0, 1e-15) << "corner " << k;
    const TVector3 flat = FlatQuadNormal(quads[q]);
    if (Length(flat) > 0) {
      ASSERT_GT(Dot(n, flat), 0.0) << "corner " << k;
    }
    const int32_t i = q / surface.columns + kCornerRow[corner];
    const int32_t j = q % surface.columns + kCornerColumn[corner];
    if (!c.special(i, j, surface)) continue;
    if (c.joinedNormal) {
      if (!shared) shared = n;
      ASSERT_TRUE(SameBits(n, *shared)) << "corner " << k;
      ASSERT_LT(Angle(n, *c.joinedNormal), 1e-3) << "corner " << k;
    } else {
      ASSERT_LT(Angle(n, flat), 1e-12) << "corner " << k;
    }
  }
  EXPECT_TRUE(!c.joinedNormal || shared) << "the special place has corners";
}

INSTANTIATE_TEST_SUITE_P(
    SmoothCornerNormals, SpecialPlaces,
    testing::Values(
        // The two sides of the seam face opposite ways, also where they meet only to 6e-5.
        TSpecialPlaceCase{MoebiusStrip(60, 10), AtSeam, std::nullopt},
        TSpecialPlaceCase{MoebiusStrip(100, 100, true), AtSeam, std::nullopt},
        // The row of a pole collapses on the side of corners 0 and 3, or of 1 and 2.
        TSpecialPlaceCase{PolarSphere("NorthPole", 40, 30), AtFirstColumn, TVector3{0, 0, 1}},
        TSpecialPlaceCase{PolarSphere("SouthPole", 40, 30), AtLastColumn, TVector3{0, 0, -1}},
        // The gallery's sphere taken to pi / 2, whose poles close only to 2e-16.
        TSpecialPlaceCase{GallerySphere(80, kPi / 2), AtFirstColumn, TVector3{0, 0, -1}},
        // Inside the grid, between quads on both sides that lean up to 0.2 radians.
        TSpecialPlaceCase{PinchedParaboloid(20), AtColumn<7>, TVector3{0, 0, -1}},
        // The quads around a cone's tip lean 45 degrees from its axis, their mean 0.71 long.
        TSpecialPlaceCase{Cone("ConeTip", 40, 8, 1.0), AtFirstColumn, TVector3{0, 0, 1}},
        // Five times as high as wide: the mean is 0.2 long, and the tip keeps flat normals.
        TSpecialPlaceCase{Cone("SlenderConeTip", 40, 8, 5.0), AtFirstColumn, std::nullopt}),
    [](const testing::TestParamInfo<TSpecialPlaceCase>& info) { return info.param.surface.name; });

// A plane has its normal, exactly, at every corner: also where the spacing is uneven, where its
// grid is a single row or column (the store's most grid points per quad), and where quads without
// a direction take it from their neighbours. A grid without any direction takes z up.
struct TFlatCase {
  TGridSurface surface;
  TVector3 normal;
};

class FlatGrids : public testing::TestWithParam<TFlatCase> {};

TEST_P(FlatGrids, HaveTheirExactNormalEverywhere) {
  const TFlatCase& c = GetParam();
  const std::vector<TVector3> normals = NormalsOf(c.surface);
  for (size_t k = 0; k < normals.size(); ++k) {
    ASSERT_EQ(normals[k].x, c.normal.x) << "corner " << k;
    ASSERT_EQ(normals[k].y, c.normal.y) << "corner " << k;
    ASSERT_EQ(normals[k].z, c.normal.z) << "corner " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SmoothCornerNormals, FlatGrids,
    testing::Values(TFlatCase{UnevenPlane("UnevenPlane", 17, 23), {0, 0, -1}},
                    TFlatCase{UnevenPlane("OneRow", 1, 500), {0, 0, -1}},
                    TFlatCase{UnevenPlane("OneColumn", 500, 1), {0, 0, -1}},
                    TFlatCase{PlaneFromALine("PlaneFromALine", 12, 9, 0.0), {0, 0, -1}},
                    TFlatCase{PlaneFromALine("PlaneFromANearLine", 12, 9, 1e-20), {0, 0, -1}},
                    TFlatCase{{"OnePoint", 5, 7,
                               [](int32_t, int32_t) {
                                 return TVector3{1, 2, 3};
                               }},
                              {0, 0, 1}}),
    [](const testing::TestParamInfo<TFlatCase>& info) { return info.param.surface.name; });

TEST(SmoothCornerNormals, AnyBandsGiveTheNormalsOfOneThread) {
  for (const TGridSurface& surface :
       {GallerySphere(80), GallerySphere(90, kPi / 2), GalleryTorus(90), ClosedTorus(90, 70),
        MoebiusStrip(100, 41, true), PlaneFromALine("PlaneFromANearLine", 60, 50, 1e-20)}) {
    const std::vector<TVector3> whole = NormalsOf(surface);
    for (int32_t threads : {2, 3, 7}) {
      const std::vector<TVector3> banded = NormalsOf(surface, TThreadedBands(threads));
      EXPECT_EQ(std::memcmp(banded.data(), whole.data(), whole.size() * sizeof(TVector3)), 0)
          << surface.name << ", " << threads << " threads";
    }
  }
}

TEST(SmoothCornerNormals, AllocateNothingAndRefuseAGridLargerThanTheStore) {
  const TGridSurface torus = ClosedTorus(30, 20);
  const std::vector<TSurfaceQuad> quads = torus.Quads();
  constexpr int32_t kCapacity = 600;
  std::vector<TGridPointNormal> points(SmoothNormalsPointCapacity(kCapacity));
  std::vector<int32_t> table(SmoothNormalsTableCapacity(kCapacity));
  std::vector<TVector3> normals(4 * quads.size());
  const TSmoothNormalsStore store{points.data(), table.data(), kCapacity};
  const TSequentialBands bands;
  const long before = AllocationCount();
  SmoothCornerNormals(quads.data(), 30, 20, store, normals.data(), bands);
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_THROW(SmoothCornerNormals(quads.data(), 20, 31, store, normals.data(), bands),
               std::length_error);
}

// --- Shading a single point. ---

// A colour or the fault that ended it.
struct TShadingOutcome {
  TRGB colour;
  std::optional<TFaultKind> fault;
  bool operator==(const TShadingOutcome&) const = default;
};

template <typename Colour>
TShadingOutcome Outcome(const Colour& colour) {
  try {
    return {colour(), std::nullopt};
  } catch (const FloatingPointFault& fault) {
    return {{}, fault.kind()};
  }
}

// A point's shade, its brightness to the bit, or the fault that ended it.
struct TLitOutcome {
  bool rightSide = false;
  uint64_t brightnessBits = 0;
  std::optional<TFaultKind> fault;
  bool operator==(const TLitOutcome&) const = default;
};

template <typename Shade>
TLitOutcome LitOutcome(const Shade& shade) {
  try {
    const TPointShade s = shade();
    return {s.rightSide, std::bit_cast<uint64_t>(s.brightness), std::nullopt};
  } catch (const FloatingPointFault& fault) {
    return {false, 0, fault.kind()};
  }
}

// At corner 1 with the flat normal, a point has its quad's flat colour, or the same fault, on
// quads of every scale: collapsed ones, eyes in their plane, lights on either side or of no
// length, cosines just above 1 and products that overflow.
TEST(PointColour, AtCornerOneWithTheFlatNormalIsTheQuadsColour) {
  std::mt19937_64 random(1618033);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double scales[] = {1e-30, 1e-9, 1e-3, 1, 40, 1e6, 1e80, 1e160};
  const TRGB colours[] = {{255, 255, 255}, {150, 200, 255}, {3, 6, 9}, {0, 0, 0}};
  const auto scale = [&] { return scales[random() % std::size(scales)]; };
  const auto around = [&](TVector3 p, double size) {
    return TVector3{p.x + size * unit(random), p.y + size * unit(random),
                    p.z + size * unit(random)};
  };
  for (int32_t trial = 0; trial < 100000; ++trial) {
    TSurfaceQuad quad;
    const TVector3 centre = around({}, scale());
    const double size = scale();
    for (TVector3& corner : quad.V) corner = around(centre, size);
    if (trial % 10 == 0) quad.V[trial / 10 % 3] = quad.V[trial / 10 % 3 + 1];
    TVector3 eye = around(quad.V[1], scale());
    if (trial % 7 == 0) eye = quad.V[1];
    const TVector3 light = trial % 13 == 0 ? TVector3{} : around({}, scale());
    const TRGB right = colours[random() % 4], wrong = colours[random() % 4];
    const TShadingOutcome flat =
        Outcome([&] { return QuadColour(quad, eye, light, right, wrong); });
    const TShadingOutcome point = Outcome(
        [&] { return PointColour(quad.V[1], FlatQuadNormal(quad), eye, light, right, wrong); });
    ASSERT_EQ(point, flat) << "trial " << trial;
    // Any corner under any normal, of the flat one's length or of length 1: the shade under the
    // lighting taken once is the plain one.
    const TVector3 corner = quad.V[trial % 4];
    const TVector3 unitish = around({}, 1.0);
    const auto normal = [&] { return trial % 2 ? FlatQuadNormal(quad) : unitish; };
    const TLitOutcome plainShade =
        LitOutcome([&] { return ShadeOfPoint(corner, normal(), eye, light); });
    const TLitOutcome litShade =
        LitOutcome([&] { return ShadeOfPoint(corner, normal(), LightingOf(eye, light)); });
    ASSERT_EQ(litShade, plainShade) << "trial " << trial;
  }
}

// The side and the brightness that a painter interpolates, and the colour made of them.
struct TShadeCase {
  std::string name;
  TVector3 eye;
  TVector3 normal;
  TVector3 light;
  TPointShade shade;
  TRGB colour;  // of the right colour (30, 60, 90) and the wrong colour (200, 100, 50)
};

class PointShades : public testing::TestWithParam<TShadeCase> {};

TEST_P(PointShades, TakeTheSideFromTheEyeAndTheBrightnessFromTheLight) {
  const TShadeCase& c = GetParam();
  const TPointShade shade = ShadeOfPoint({1, 1, 0}, c.normal, c.eye, c.light);
  EXPECT_EQ(shade.rightSide, c.shade.rightSide);
  EXPECT_EQ(shade.brightness, c.shade.brightness);
  EXPECT_EQ(ColourOfShade(shade, {30, 60, 90}, {200, 100, 50}), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    ShadeOfPoint, PointShades,
    testing::Values(
        TShadeCase{"EyeAndLightAbove", {1, 1, 5}, {0, 0, 2}, {3, 0, 4}, {true, 0.8}, {24, 48, 72}},
        TShadeCase{
            "EyeAndLightBelow", {1, 1, -5}, {0, 0, 2}, {3, 0, -4}, {false, 0.8}, {160, 80, 40}},
        TShadeCase{"LightOnTheOtherSide", {1, 1, 5}, {0, 0, 2}, {3, 0, -4}, {true, 0.0}, {0, 0, 0}},
        // A cosine of 0 towards the eye is the wrong side, and lit.
        TShadeCase{
            "EyeInTheTangentPlane", {9, 1, 0}, {0, 0, 2}, {3, 0, 4}, {false, 0.8}, {160, 80, 40}},
        TShadeCase{"NoNormal", {1, 1, 5}, {0, 0, 0}, {3, 0, 4}, {false, 0.0}, {0, 0, 0}},
        // The cosine 1/3 rounds down: 30 and 90 times it truncate to 9 and 29.
        TShadeCase{
            "ChannelsTruncate", {1, 1, -5}, {0, 0, -1}, {2, 2, -1}, {true, 1.0 / 3}, {9, 19, 29}}),
    CaseName<TShadeCase>);

}  // namespace
