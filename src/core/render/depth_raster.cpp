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

// 1/depth and brightness/depth of a corner.
struct TDepthValues {
  double inverseDepth;
  double brightnessOverDepth;
};

// False where the depth is not positive with a finite reciprocal, or brightness/depth is not
// finite.
bool TakeDepth(const TDepthVertex& vertex, TDepthValues& values) {
  if (!(vertex.depth > 0.0) || !std::isfinite(vertex.depth)) return false;
  values.inverseDepth = 1.0 / vertex.depth;
  values.brightnessOverDepth = vertex.brightness * values.inverseDepth;
  return std::isfinite(values.inverseDepth) && std::isfinite(values.brightnessOverDepth);
}

bool WithinReach(const TDepthVertex& vertex) {
  return std::fabs(vertex.x) <= kGuardPixels && std::fabs(vertex.y) <= kGuardPixels;
}

// The coordinate in 1/256 pixel units rounded to nearest, ties upwards, whatever the rounding
// mode: coordinate * 256 + 0.5 is exact within reach, and its truncation is lowered where it
// was raised.
int64_t Snapped(double coordinate) {
  const double scaled = coordinate * kSubpixels + 0.5;
  const auto truncated = static_cast<int64_t>(scaled);
  return truncated - static_cast<int64_t>(static_cast<double>(truncated) > scaled);
}

// A corner in 1/256 pixel units.
struct TFixedPoint {
  int64_t x;
  int64_t y;
};

// The corners of a piece in the order in which its edge functions are positive inside, and
// twice its area.
struct TPlacedCorners {
  int index[3];
  int64_t twiceArea;
};

// The order of the corners and the piece's box within columns 0 .. width - 1 and rows
// rowBegin .. rowEnd - 1; false where it has no area or no pixel there.
bool PlacePiece(const TFixedPoint* point, int32_t width, int32_t rowBegin, int32_t rowEnd,
                TPlacedCorners& placed, TPiece& piece) {
  const TFixedPoint a = point[0], b = point[1], c = point[2];
  const int64_t twiceArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (twiceArea == 0) return false;
  placed =
      twiceArea > 0 ? TPlacedCorners{{0, 1, 2}, twiceArea} : TPlacedCorners{{0, 2, 1}, -twiceArea};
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
  return true;
}

// The edge functions of a placed piece and its weights.
void WeighPiece(const TFixedPoint* point, const TDepthValues* values, const TPlacedCorners& placed,
                TPiece& piece) {
  const double overArea = 1.0 / static_cast<double>(placed.twiceArea);
  for (int i = 0; i < 3; ++i) {
    // The edge opposite corner i, from the corner after it to the next, the triangle on its
    // left as the rows run downwards.
    const TFixedPoint from = point[placed.index[(i + 1) % 3]];
    const TFixedPoint to = point[placed.index[(i + 2) % 3]];
    TEdge& edge = piece.edge[i];
    edge.a = from.y - to.y;
    edge.b = to.x - from.x;
    edge.c = -(edge.a * from.x + edge.b * from.y);
    // A left edge runs upwards; a top edge is level and runs to the right.
    const bool topOrLeft = to.y < from.y || (to.y == from.y && to.x > from.x);
    edge.tie = topOrLeft ? 0 : 1;
    const TDepthValues& v = values[placed.index[i]];
    piece.inverseDepth[i] = v.inverseDepth * overArea;
    piece.brightnessOverDepth[i] = v.brightnessOverDepth * overArea;
  }
}

// A corner on the way through the cut to the square within reach, in extended precision, which
// holds products of any two finite doubles.
struct TCutCorner {
  long double position[2];  // x, y
  long double inverseDepth;
  long double brightnessOverDepth;
};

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
  int32_t count;
  TCutCorner corner[kMostCutCorners];
};

// The part of the polygon on the side of the line coordinate[axis] = bound where the
// coordinate times `side` is at most bound times `side`.
TCutPolygon CutBy(const TCutPolygon& polygon, int axis, long double bound, long double side) {
  const auto inside = [&](const TCutCorner& c) { return c.position[axis] * side <= bound * side; };
  TCutPolygon kept;
  kept.count = 0;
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

}  // namespace

namespace depth_raster_detail {

void SetUpPieces(const TDepthVertex& v0, const TDepthVertex& v1, const TDepthVertex& v2,
                 int32_t width, int32_t rowBegin, int32_t rowEnd, TPieces& pieces) {
  pieces.count = 0;
  width = std::min(width, kLargestDepthCanvasSide);
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, kLargestDepthCanvasSide);
  if (width <= 0 || rowBegin >= rowEnd) return;
  const TDepthVertex* vertex[3] = {&v0, &v1, &v2};
  for (const TDepthVertex* v : vertex) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y)) return;
  }
  // The corners in order of position, so that every order of the same corners gives the same
  // sums in the same order, and the same bits. Corners at one position make no area.
  const auto precedes = [](const TDepthVertex* a, const TDepthVertex* b) {
    return a->x < b->x || (a->x == b->x && a->y < b->y);
  };
  if (precedes(vertex[1], vertex[0])) std::swap(vertex[0], vertex[1]);
  if (precedes(vertex[2], vertex[1])) std::swap(vertex[1], vertex[2]);
  if (precedes(vertex[1], vertex[0])) std::swap(vertex[0], vertex[1]);

  if (WithinReach(v0) && WithinReach(v1) && WithinReach(v2)) {
    TFixedPoint point[3];
    for (int i = 0; i < 3; ++i) point[i] = {Snapped(vertex[i]->x), Snapped(vertex[i]->y)};
    TPlacedCorners placed;
    TPiece& piece = pieces.piece[0];
    if (!PlacePiece(point, width, rowBegin, rowEnd, placed, piece)) return;
    // The depths only now, for a piece with pixels to fill.
    TDepthValues values[3];
    for (int i = 0; i < 3; ++i) {
      if (!TakeDepth(*vertex[i], values[i])) return;
    }
    WeighPiece(point, values, placed, piece);
    pieces.count = 1;
    return;
  }

  TCutPolygon polygon;
  polygon.count = 3;
  for (int i = 0; i < 3; ++i) {
    TDepthValues values;
    if (!TakeDepth(*vertex[i], values)) return;
    polygon.corner[i] = {
        {vertex[i]->x, vertex[i]->y}, values.inverseDepth, values.brightnessOverDepth};
  }
  // The square's four sides in a fixed order, so that an edge is cut the same way in every
  // triangle it belongs to.
  constexpr long double kReach = kGuardPixels;
  for (const int axis : {0, 1}) {
    polygon = CutBy(polygon, axis, kReach, 1.0L);
    polygon = CutBy(polygon, axis, -kReach, -1.0L);
  }
  // A fan from the first corner; its inner edges are shared by neighbouring pieces, which the
  // fill rule splits as it splits any shared edge.
  TFixedPoint point[kMostCutCorners];
  TDepthValues values[kMostCutCorners];
  for (int32_t i = 0; i < polygon.count; ++i) {
    const TCutCorner& c = polygon.corner[i];
    point[i] = {Snapped(static_cast<double>(c.position[0])),
                Snapped(static_cast<double>(c.position[1]))};
    values[i] = {static_cast<double>(c.inverseDepth), static_cast<double>(c.brightnessOverDepth)};
  }
  for (int32_t i = 1; i + 1 < polygon.count; ++i) {
    const TFixedPoint fanPoint[3] = {point[0], point[i], point[i + 1]};
    const TDepthValues fanValues[3] = {values[0], values[i], values[i + 1]};
    TPlacedCorners placed;
    TPiece& piece = pieces.piece[pieces.count];
    if (!PlacePiece(fanPoint, width, rowBegin, rowEnd, placed, piece)) continue;
    WeighPiece(fanPoint, fanValues, placed, piece);
    ++pieces.count;
  }
}

}  // namespace depth_raster_detail
