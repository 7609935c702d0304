// The painting with exact depth against a plain reference: two planes that cross, each a grid
// of quads, and for each pixel the plane that the ray from the eye through the pixel's centre
// meets first, computed in closed form. The pixels may differ only next to an edge or to the
// crossing, where the pixel's centre and the triangles' coverage round differently.
#include "render/interpolated_painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/types.h"
#include "recording_host.h"
#include "render/draw3d.h"
#include "threaded_bands.h"

namespace {

constexpr TRGB kFacing{255, 0, 0};  // the right colour: the side the normal points to
constexpr TRGB kAway{0, 255, 0};
constexpr int32_t kWidth = 240, kHeight = 170;

// A plane z = slope * x over the square |x|, |y| <= 3, as n x n quads whose normal points
// up when `up`, down otherwise.
struct TPlane {
  double slope;
  bool up;
};

std::vector<TSurfaceQuad> QuadsOf(const TPlane& plane, int n, const TVector3& eye) {
  std::vector<TSurfaceQuad> quads;
  const auto at = [&](double x, double y) { return TVector3{x, y, plane.slope * x}; };
  const double step = 6.0 / n;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x0 = -3 + i * step, y0 = -3 + j * step;
      TSurfaceQuad quad;
      quad.V[0] = at(x0, y0);
      quad.V[1] = plane.up ? at(x0 + step, y0) : at(x0, y0 + step);
      quad.V[2] = at(x0 + step, y0 + step);
      quad.V[3] = plane.up ? at(x0, y0 + step) : at(x0 + step, y0);
      const double dx = quad.V[0].x - eye.x, dy = quad.V[0].y - eye.y, dz = quad.V[0].z - eye.z;
      quad.Dist2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
      quads.push_back(quad);
    }
  }
  return quads;
}

// Which plane the ray from the eye through the point of the picture plane meets first: 0 or 1,
// or none.
std::optional<int> NearestPlane(const TVector3& eye, const TVector3& through,
                                const TPlane (&planes)[2]) {
  std::optional<int> nearest;
  double nearestT = 0.0;
  for (int k = 0; k < 2; ++k) {
    // eye + t (through - eye) on z = slope x.
    const double dx = through.x - eye.x, dy = through.y - eye.y, dz = through.z - eye.z;
    const double denominator = dz - planes[k].slope * dx;
    if (denominator == 0.0) continue;
    const double t = (planes[k].slope * eye.x - eye.z) / denominator;
    const double x = eye.x + t * dx, y = eye.y + t * dy;
    if (t <= 0.0 || std::fabs(x) > 3.0 || std::fabs(y) > 3.0) continue;
    if (!nearest || t < nearestT) {
      nearest = k;
      nearestT = t;
    }
  }
  return nearest;
}

// The reference picture: per pixel 0, 1 or -1 for none.
std::vector<int> Reference(const TCamera& camera, const TPlane (&planes)[2]) {
  const TVector3 across{camera.E1x, camera.E2x, camera.E3x};  // the picture plane's axes
  const TVector3 up{camera.E1y, camera.E2y, camera.E3y};
  std::vector<int> shown(kWidth * kHeight, -1);
  for (int32_t row = 0; row < kHeight; ++row) {
    for (int32_t column = 0; column < kWidth; ++column) {
      const double u = camera.ColToWorld(column), v = camera.RowToWorld(row);
      const TVector3 through{u * across.x + v * up.x, u * across.y + v * up.y,
                             u * across.z + v * up.z};
      if (const auto plane = NearestPlane(camera.Eye, through, planes))
        shown[row * kWidth + column] = *plane;
    }
  }
  return shown;
}

int ShownPlane(const TCanvas& canvas, int32_t column, int32_t row) {
  const TRGB pixel = canvas.GetPixel({column, row});
  if (pixel.G == 0 && pixel.B == 0 && pixel.R > 0) return 0;
  if (pixel.R == 0 && pixel.B == 0 && pixel.G > 0) return 1;
  return -1;
}

// Whether a neighbour of the pixel shows another plane in the reference.
bool NextToABoundary(const std::vector<int>& shown, int32_t column, int32_t row) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int32_t c = column + dx, r = row + dy;
      if (c < 0 || r < 0 || c >= kWidth || r >= kHeight) continue;
      if (shown[r * kWidth + c] != shown[row * kWidth + column]) return true;
    }
  return false;
}

void PaintInMode(TDraw3D& draw3d, const std::vector<TSurfaceQuad>& quads, TPaintMode mode,
                 const TBandRunner& bands, const TSurfaceColours& surfaces = {}) {
  const auto count = static_cast<int32_t>(quads.size());
  std::vector<TQuadOrderEntry> order(quads.size());
  std::vector<TSurfaceQuad> sorted(quads.size());
  std::vector<TDepthVertex> vertices(4 * quads.size());
  std::vector<TDepthVertex> orderedVertices(4 * quads.size());
  std::vector<TRGB> colours(quads.size());
  std::vector<TRowSpan> spans(quads.size());
  std::vector<TVector3> normals(4 * quads.size());
  std::vector<TGridPointNormal> points(SmoothNormalsPointCapacity(count));
  std::vector<int32_t> table(SmoothNormalsTableCapacity(count));
  TDepthBuffer depth;
  depth.SetSize(draw3d.Canvas.Width(), draw3d.Canvas.Height());
  TRecordingHost host;
  SortAndPaintInterpolated(draw3d, quads.data(), count, kFacing, kAway, mode, host, bands,
                           {order.data(),
                            sorted.data(),
                            vertices.data(),
                            orderedVertices.data(),
                            colours.data(),
                            spans.data(),
                            normals.data(),
                            {points.data(), table.data(), count},
                            &depth},
                           surfaces);
}

TEST(ExactDepth, TwoCrossingPlanesShowThePlaneTheRayMeetsFirst) {
  const TPlane planes[2] = {{0.4, true}, {-0.7, false}};
  for (const auto& [alfa, beta] : {std::pair{30.0, 25.0}, std::pair{-70.0, 40.0}}) {
    TDraw3D draw3d;
    draw3d.Canvas.SetSize(kWidth, kHeight);
    draw3d.Canvas.Fill(kWhite);
    draw3d.Camera.SetView(alfa, beta, 20.0);
    draw3d.Camera.SetWindow(-4.0, 4.0, -4.0 * kHeight / kWidth, 4.0 * kHeight / kWidth, kWidth,
                            kHeight);
    draw3d.Light = draw3d.Camera.ViewDir;  // every side the eye sees is lit
    std::vector<TSurfaceQuad> quads = QuadsOf(planes[0], 12, draw3d.Camera.Eye);
    const std::vector<TSurfaceQuad> second = QuadsOf(planes[1], 12, draw3d.Camera.Eye);
    quads.insert(quads.end(), second.begin(), second.end());
    const TThreadedBands three(3);
    PaintInMode(draw3d, quads, {TDepthMode::Exact, TShading::Flat}, three);
    const std::vector<int> shown = Reference(draw3d.Camera, planes);
    int mismatches = 0, both = 0;
    for (int32_t row = 0; row < kHeight; ++row) {
      for (int32_t column = 0; column < kWidth; ++column) {
        const int expected = shown[row * kWidth + column];
        if (expected == 1) ++both;
        if (ShownPlane(draw3d.Canvas, column, row) == expected) continue;
        ++mismatches;
        EXPECT_TRUE(NextToABoundary(shown, column, row))
            << "pixel " << column << ", " << row << " at view " << alfa << ", " << beta
            << ": shows " << ShownPlane(draw3d.Canvas, column, row) << ", expected " << expected;
      }
    }
    EXPECT_GT(both, 1000) << "the second plane shows somewhere";
    EXPECT_LT(mismatches, kWidth * kHeight / 50);
  }
}

// A sphere of radius 2 as n x n quads of longitude and latitude, in the grid's order, its seam
// closed bit for bit so that the grid points there are joined.
std::vector<TSurfaceQuad> SphereQuads(int n, const TVector3& eye) {
  const double pi = 3.141592653589793;
  const auto at = [](double r, double s) {
    return TVector3{2 * std::cos(r) * std::cos(s), 2 * std::sin(r) * std::cos(s), 2 * std::sin(s)};
  };
  std::vector<TSurfaceQuad> quads;
  for (int i = 0; i < n; ++i) {
    const double r = 2 * pi * i / n, r2 = i + 1 == n ? 0.0 : 2 * pi * (i + 1) / n;
    for (int j = 0; j < n; ++j) {
      const double s = -pi / 2 + pi * j / n, s2 = -pi / 2 + pi * (j + 1) / n;
      TSurfaceQuad quad;
      quad.V[0] = at(r, s);
      quad.V[1] = at(r, s2);
      quad.V[2] = at(r2, s2);
      quad.V[3] = at(r2, s);
      const double dx = quad.V[0].x - eye.x, dy = quad.V[0].y - eye.y, dz = quad.V[0].z - eye.z;
      quad.Dist2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
      quads.push_back(quad);
    }
  }
  return quads;
}

// The largest step of a channel between neighbouring pixels within 0.8 of the sphere's radius
// on the picture from its centre, where the surface turns less than 60 degrees from the eye.
int LargestStepInside(const TCanvas& canvas) {
  int32_t left = canvas.Width(), right = -1, top = canvas.Height(), bottom = -1;
  for (int32_t y = 0; y < canvas.Height(); ++y)
    for (int32_t x = 0; x < canvas.Width(); ++x)
      if (canvas.GetPixel({x, y}) != kWhite) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  const double inside = 0.8 * (right - left) / 2.0;
  int largest = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x) {
      if (std::hypot(x - cx, y - cy) > inside) continue;
      const TRGB p = canvas.GetPixel({x, y});
      for (const TRGB q : {canvas.GetPixel({x + 1, y}), canvas.GetPixel({x, y + 1})})
        largest =
            std::max({largest, std::abs(p.R - q.R), std::abs(p.G - q.G), std::abs(p.B - q.B)});
    }
  return largest;
}

TEST(SmoothShading, TheSphereSteps2LevelsAtMostBetweenNeighbouringPixels) {
  int steps[2] = {};
  for (const TShading shading : {TShading::Flat, TShading::Smooth}) {
    TDraw3D draw3d;
    draw3d.Canvas.SetSize(1000, 700);
    draw3d.Canvas.Fill(kWhite);
    draw3d.Camera.SetView(10.0, 30.0, 25.0);
    draw3d.Camera.SetWindow(-3.0, 3.0, -2.1, 2.1, 1000, 700);
    const TVector3 view = draw3d.Camera.ViewDir;
    draw3d.Light = {0.8 * view.x + 0.6 * view.y, 0.8 * view.y - 0.6 * view.x, view.z};
    const TThreadedBands three(3);
    PaintInMode(draw3d, SphereQuads(80, draw3d.Camera.Eye), {TDepthMode::Exact, shading}, three);
    steps[shading == TShading::Smooth] = LargestStepInside(draw3d.Canvas);
  }
  EXPECT_GT(steps[0], 8) << "flat shading shows the facets";
  EXPECT_LE(steps[1], 2);
}

// A surface's grid is its own: a sphere of 24 x 24 quads followed by a plane of 12 x 12 is not
// one grid of 30 rows of 24, in which the plane's quads would lie around the grid points of the
// sphere's last row. The plane lies far off the canvas, so the sphere's pixels are all there is.
TEST(SmoothShading, EachSurfaceOfAStoreHasTheNormalsOfItsOwnGrid) {
  TCanvas alone;
  for (const bool withPlane : {false, true}) {
    TDraw3D draw3d;
    draw3d.Canvas.SetSize(kWidth, kHeight);
    draw3d.Canvas.Fill(kWhite);
    draw3d.Camera.SetView(-80.0, 20.0, 25.0);
    draw3d.Camera.SetWindow(-3.0, 3.0, -2.1, 2.1, kWidth, kHeight);
    draw3d.Light = draw3d.Camera.ViewDir;
    std::vector<TSurfaceQuad> quads = SphereQuads(24, draw3d.Camera.Eye);
    TSurfaceColours surfaces;
    if (withPlane) {
      surfaces.firstEnd = static_cast<int32_t>(quads.size());
      for (TSurfaceQuad quad : QuadsOf({0.0, true}, 12, draw3d.Camera.Eye)) {
        for (TVector3& corner : quad.V) corner.x += 1000.0;
        quads.push_back(quad);
      }
      surfaces.count = 1;
      surfaces.ends[0] = static_cast<int32_t>(quads.size());
      surfaces.right[0] = kFacing;
      surfaces.wrong[0] = kAway;
    }
    const TThreadedBands three(3);
    PaintInMode(draw3d, quads, {TDepthMode::Exact, TShading::Smooth}, three, surfaces);
    if (!withPlane) {
      alone = draw3d.Canvas;
      continue;
    }
    int differing = 0;
    for (int32_t row = 0; row < kHeight; ++row)
      for (int32_t column = 0; column < kWidth; ++column)
        differing += draw3d.Canvas.GetPixel({column, row}) != alone.GetPixel({column, row});
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
