// The depth buffer, and the set-up of the depth-tested filler: corners checked and snapped, far
// triangles cut to the square within reach, and each piece's box, edge functions and
// interpolation weights.
#include "render/depth_raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

using depth_raster_detail::kSubpixelBits;
using depth_raster_detail::TEdge;
using depth_raster_detail::TPiece;
using depth_raster_detail::TPieces;

void TDepthBuffer::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // A fresh vector, so that a smaller buffer gives the memory of a larger one back; taken
  // first, so that a buffer that cannot have it stays as it was.
  std::vector<float>(static_cast<size_t>(width) * height, kFar).swap(values_);
  width_ = width;
  height_ = height;
}

void TDepthBuffer::ClearRows(int32_t rowBegin, int32_t rowEnd) {
  rowBegin = std::clamp(rowBegin, 0, height_);
  rowEnd = std::clamp(rowEnd, rowBegin, height_);
  std::fill(Row(rowBegin), Row(rowEnd), kFar);
}

namespace {

constexpr double kSubpixels = 1 << kSubpixelBits;

// With corners within kGuardPixels (2^29 units) and pixels within kLargestDepthCanvasSide
// (2^28 units), a difference of corners is at most 2^30 in size, twice an area at most 2^61,
// the c of an edge function at most 2^60 and its value a px + b py + c at a pixel at most 2^61:
// every integer below is exact in 64 bits.
static_assert(kGuardPixels * kSubpixels <= 0x1p29);
static_assert(int64_t{kLargestDepthCanvasSide} << kSubpixelBits <= int64_t{1} << 28);

// A corner in 1/256 pixel units, rounded to nearest with ties upwards (not by the rounding mode
// in force), with 1/depth and brightness/depth.
struct TFixedCorner {
  int64_t x = 0;
  int64_t y = 0;
  double inverseDepth = 0.0;
  double brightnessOverDepth = 0.0;
};

int64_t Snapped(double coordinate) {
  return static_cast<int64_t>(std::floor(coordinate * kSubpixels + 0.5));
}

// A corner on the way through the cut to the square within reach, in extended precision, which
// holds products of any two finite doubles.
struct TCutCorner {
  long double position[2] = {};  // x, y
  long double inverseDepth = 0.0L;
  long double brightnessOverDepth = 0.0L;
};

bool WithinReach(const TCutCorner& corner) {
  return std::fabs(corner.position[0]) <= kGuardPixels &&
         std::fabs(corner.position[1]) <= kGuardPixels;
}

TFixedCorner FixedCornerOf(const TCutCorner& corner) {
  return {Snapped(static_cast<double>(corner.position[0])),
          Snapped(static_cast<double>(corner.position[1])),
          static_cast<double>(corner.inverseDepth),
          static_cast<double>(corner.brightnessOverDepth)};
}

// Whether the triangle can be drawn: finite positions, positive depths with finite
// reciprocals, finite brightness/depth. The corner's values in `cut`.
bool TakeCorner(const TDepthVertex& vertex, TCutCorner& cut) {
  if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) return false;
  if (!(vertex.depth > 0.0) || !std::isfinite(vertex.depth)) return false;
  const double inverseDepth = 1.0 / vertex.depth;
  const double brightnessOverDepth = vertex.brightness / vertex.depth;
  if (!std::isfinite(inverseDepth) || !std::isfinite(brightnessOverDepth)) return false;
  cut = {{vertex.x, vertex.y}, inverseDepth, brightnessOverDepth};
  return true;
}

// The point where the segment from a corner inside a cut to one outside it crosses the line
// where the coordinate `axis` is `bound`. It is measured from the inside corner, whichever way
// round the polygon runs, so that it depends on the edge alone and the triangle on the edge's
// other side gets it bit for bit; and so that its error is a fraction of its distance from that
// corner, however far off the other one lies. Each value is kept between its values at the
// ends, whatever the rounding: the corners of a convex polygon then rise and fall once along
// either axis as it is walked round, so that a line cuts off one run of them and adds at most
// one corner.
TCutCorner Crossing(const TCutCorner& inside, const TCutCorner& outside, int axis,
                    long double bound) {
  const long double t =
      (bound - inside.position[axis]) / (outside.position[axis] - inside.position[axis]);
  const auto along = [t](long double from, long double to) {
    return std::clamp(from + t * (to - from), std::min(from, to), std::max(from, to));
  };
  TCutCorner crossing;
  crossing.position[axis] = bound;
  crossing.position[1 - axis] = along(inside.position[1 - axis], outside.position[1 - axis]);
  crossing.inverseDepth = along(inside.inverseDepth, outside.inverseDepth);
  crossing.brightnessOverDepth = along(inside.brightnessOverDepth, outside.brightnessOverDepth);
  return crossing;
}

// A convex polygon cut by a triangle to the square within reach: 3 corners and one more for
// each side of the square.
constexpr int32_t kMostCutCorners = 7;
struct TCutPolygon {
  int32_t count = 0;
  TCutCorner corner[kMostCutCorners];
};

// The part of the polygon on the side of the line coordinate[axis] = bound where the
// coordinate times `side` is at most bound times `side`.
TCutPolygon CutBy(const TCutPolygon& polygon, int axis, long double bound, long double side) {
  const auto inside = [&](const TCutCorner& c) { return c.position[axis] * side <= bound * side; };
  TCutPolygon kept;
  for (int32_t i = 0; i < polygon.count; ++i) {
    const TCutCorner& from = polygon.corner[i];
    const TCutCorner& to = polygon.corner[(i + 1) % polygon.count];
    if (inside(from)) {
      kept.corner[kept.count++] = from;
      if (!inside(to)) kept.corner[kept.count++] = Crossing(from, to, axis, bound);
    } else if (inside(to)) {
      kept.corner[kept.count++] = Crossing(to, from, axis, bound);
    }
  }
  return kept;
}

// The piece of the triangle a, b, c within columns 0 .. width - 1 and rows rowBegin ..
// rowEnd - 1; false where it has no area or no pixel there.
bool MakePiece(TFixedCorner a, TFixedCorner b, TFixedCorner c, int32_t width, int32_t rowBegin,
               int32_t rowEnd, TPiece& piece) {
  int64_t twiceArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (twiceArea == 0) return false;
  // The edge functions are positive inside for the corners in this order.
  if (twiceArea < 0) {
    std::swap(b, c);
    twiceArea = -twiceArea;
  }
  // The pixels whose centres lie in the box of the corners: the first at or after the least
  // coordinate, the last at or before the greatest.
  const auto firstPixel = [](int64_t least) { return -((-least) >> kSubpixelBits); };
  const auto lastPixel = [](int64_t greatest) { return greatest >> kSubpixelBits; };
  const int64_t xBegin = std::max<int64_t>(0, firstPixel(std::min({a.x, b.x, c.x})));
  const int64_t xEnd = std::min<int64_t>(width, lastPixel(std::max({a.x, b.x, c.x})) + 1);
  const int64_t yBegin = std::max<int64_t>(rowBegin, firstPixel(std::min({a.y, b.y, c.y})));
  const int64_t yEnd = std::min<int64_t>(rowEnd, lastPixel(std::max({a.y, b.y, c.y})) + 1);
  if (xBegin >= xEnd || yBegin >= yEnd) return false;
  piece.xBegin = static_cast<int32_t>(xBegin);
  piece.xEnd = static_cast<int32_t>(xEnd);
  piece.yBegin = static_cast<int32_t>(yBegin);
  piece.yEnd = static_cast<int32_t>(yEnd);

  const TFixedCorner* const corner[3] = {&a, &b, &c};
  const double area = static_cast<double>(twiceArea);
  for (int i = 0; i < 3; ++i) {
    // The edge opposite corner i, from the corner after it to the next, the triangle on its
    // left as the rows run downwards.
    const TFixedCorner& from = *corner[(i + 1) % 3];
    const TFixedCorner& to = *corner[(i + 2) % 3];
    TEdge& edge = piece.edge[i];
    edge.a = from.y - to.y;
    edge.b = to.x - from.x;
    edge.c = -(edge.a * from.x + edge.b * from.y);
    // A left edge runs upwards; a top edge is level and runs to the right.
    const bool topOrLeft = to.y < from.y || (to.y == from.y && to.x > from.x);
    edge.tie = topOrLeft ? 0 : 1;
    piece.inverseDepth[i] = corner[i]->inverseDepth / area;
    piece.brightnessOverDepth[i] = corner[i]->brightnessOverDepth / area;
  }
  return true;
}

}  // namespace

namespace depth_raster_detail {

void SetUpPieces(const TDepthVertex& v0, const TDepthVertex& v1, const TDepthVertex& v2,
                 int32_t width, int32_t rowBegin, int32_t rowEnd, TPieces& pieces) {
  pieces.count = 0;
  width = std::min(width, kLargestDepthCanvasSide);
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, kLargestDepthCanvasSide);
  if (width <= 0 || rowBegin >= rowEnd) return;
  TCutPolygon polygon;
  polygon.count = 3;
  if (!TakeCorner(v0, polygon.corner[0]) || !TakeCorner(v1, polygon.corner[1]) ||
      !TakeCorner(v2, polygon.corner[2])) {
    return;
  }
  // The corners in order of position, so that every order of the same corners gives the same
  // sums in the same order, and the same bits. Corners at one position make no area.
  std::sort(polygon.corner, polygon.corner + 3, [](const TCutCorner& a, const TCutCorner& b) {
    return a.position[0] < b.position[0] ||
           (a.position[0] == b.position[0] && a.position[1] < b.position[1]);
  });
  if (std::all_of(polygon.corner, polygon.corner + 3, WithinReach)) {
    pieces.count =
        MakePiece(FixedCornerOf(polygon.corner[0]), FixedCornerOf(polygon.corner[1]),
                  FixedCornerOf(polygon.corner[2]), width, rowBegin, rowEnd, pieces.piece[0]);
    return;
  }
  // The square's four sides in a fixed order, so that an edge is cut the same way in every
  // triangle it belongs to.
  constexpr long double kReach = kGuardPixels;
  for (const int axis : {0, 1}) {
    polygon = CutBy(polygon, axis, kReach, 1.0L);
    polygon = CutBy(polygon, axis, -kReach, -1.0L);
  }
  if (polygon.count < 3) return;
  // A fan from the first corner; its inner edges are shared by neighbouring pieces, which the
  // fill rule splits as it splits any shared edge.
  const TFixedCorner first = FixedCornerOf(polygon.corner[0]);
  for (int32_t i = 1; i + 1 < polygon.count; ++i) {
    if (MakePiece(first, FixedCornerOf(polygon.corner[i]), FixedCornerOf(polygon.corner[i + 1]),
                  width, rowBegin, rowEnd, pieces.piece[pieces.count])) {
      ++pieces.count;
    }
  }
}

}  // namespace depth_raster_detail
