#include "render/axes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/line_raster.h"

namespace {

constexpr TRGB kAxisColour{64, 64, 64};
constexpr TRGB kTextColour{0, 0, 0};
// Tick marks reach this fraction of the box's largest side; the cross's axes run on past their
// last tick by this fraction of their length, to the arrow's tip.
constexpr double kTickFraction = 0.03;
constexpr double kArrowOvershoot = 0.08;

double& Coord(TVector3& v, int32_t axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
double Coord(const TVector3& v, int32_t axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool IsUpper(int32_t corner, int32_t axis) {
  return ((corner >> axis) & 1) != 0;
}

TVector3 CornerPoint(const TAxesBox& box, int32_t corner) {
  TVector3 p;
  for (int32_t axis = 0; axis < 3; ++axis)
    Coord(p, axis) = Coord(IsUpper(corner, axis) ? box.high : box.low, axis);
  return p;
}

double LargestSide(const TAxesBox& box) {
  return std::max({box.high.x - box.low.x, box.high.y - box.low.y, box.high.z - box.low.z});
}

// A point where the camera puts it on the canvas, unrounded, with its view depth.
struct TOnCanvas {
  double column = 0, row = 0, depth = 0;
  bool shown = false;
};

// Lines go to the rasteriser in whole pixels; one further off than this is left out.
constexpr double kFarthestPixel = 1e9;

TOnCanvas Project(const TCamera& camera, const TVector3& point) {
  TOnCanvas p;
  p.shown = camera.TryProjectToCanvas(point, camera.CentralDividend(), p.column, p.row, p.depth) &&
            p.depth > 0 && std::fabs(p.column) < kFarthestPixel &&
            std::fabs(p.row) < kFarthestPixel;
  return p;
}

TScreenPoint PixelAt(double column, double row) {
  return {static_cast<int32_t>(std::lround(column)), static_cast<int32_t>(std::lround(row))};
}

// A line lineWidth pixels wide: as many traces side by side, across its major axis; as strokes
// of the key given, where the painter takes strokes.
void DrawCanvasLine(const TAnnotationPainter& painter, const TOnCanvas& a, const TOnCanvas& b,
                    TRGB colour, float key = 0.0f) {
  if (!a.shown || !b.shown || painter.linesElsewhere) return;
  const bool steep = std::fabs(b.row - a.row) > std::fabs(b.column - a.column);
  const int32_t width = std::max(painter.lineWidth, 1);
  for (int32_t k = 0; k < width; ++k) {
    const double shift = k - (width - 1) / 2.0;
    const double dc = steep ? shift : 0.0, dr = steep ? 0.0 : shift;
    const TScreenPoint p1 = PixelAt(a.column + dc, a.row + dr);
    const TScreenPoint p2 = PixelAt(b.column + dc, b.row + dr);
    if (painter.strokes != nullptr) {
      painter.strokes->push_back({p1, p2, colour, key});
    } else if (painter.depth == nullptr) {
      DrawLineClipped(painter.canvas, p1, p2, colour);
    } else {
      DrawLineDepthTestedRows(painter.canvas, *painter.depth, {p1, a.depth}, {p2, b.depth}, colour,
                              0, painter.canvas.Height());
    }
  }
}

// Strokes for the painting of the quads are this many pixels long, about: short enough that a
// quad's key tells well whether it lies in front of one.
constexpr double kStrokePixels = 4;
constexpr int32_t kMostStrokePieces = 1024;

TVector3 Between(const TVector3& a, const TVector3& b, double t) {
  return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// As strokes, the line is cut into pieces, each keyed by its middle.
void DrawSpaceLine(const TAnnotationPainter& painter, const TVector3& a, const TVector3& b) {
  const TOnCanvas from = Project(painter.camera, a), to = Project(painter.camera, b);
  if (painter.strokes == nullptr || !from.shown || !to.shown) {
    DrawCanvasLine(painter, from, to, kAxisColour);
    return;
  }
  const double pixels = std::hypot(to.column - from.column, to.row - from.row);
  const int32_t pieces = static_cast<int32_t>(
      std::clamp(std::ceil(pixels / kStrokePixels), 1.0, double{kMostStrokePieces}));
  TOnCanvas start = from;
  for (int32_t k = 1; k <= pieces; ++k) {
    const TOnCanvas end =
        k == pieces ? to : Project(painter.camera, Between(a, b, 1.0 * k / pieces));
    const float key = SortKeyOf(painter.camera.Eye, Between(a, b, (k - 0.5) / pieces));
    DrawCanvasLine(painter, start, end, kAxisColour, key);
    start = end;
  }
}

// A unit direction on the canvas; `fallback` where the two points coincide.
struct TDirection {
  double column = 0, row = 0;
};
TDirection DirectionOf(const TOnCanvas& from, const TOnCanvas& to, TDirection fallback) {
  const double dc = to.column - from.column, dr = to.row - from.row;
  const double length = std::hypot(dc, dr);
  if (!(length > 1e-9)) return fallback;
  return {dc / length, dr / length};
}

// How far a text's box reaches from its centre along a direction.
double HalfReach(const TTextExtent& extent, TDirection d) {
  return (std::fabs(d.column) * extent.Width() + std::fabs(d.row) * extent.Height()) / 2;
}

// A text centred `distance` pixels beyond `at` along the direction, its box clear of that point,
// moved left where it would reach past the painter's textRight; gives how far its box reaches
// from `at`.
double DrawTextBeyond(const TAnnotationPainter& painter, std::string_view text, const TOnCanvas& at,
                      TDirection d, double distance) {
  if (!at.shown || text.empty() || painter.strokes != nullptr) return 0;
  const TTextExtent extent = painter.font.Measure(text, painter.labelPixels);
  const double centre = distance + HalfReach(extent, d);
  const double rightmostCentre = painter.textRight - extent.Width() / 2.0 - painter.haloPixels;
  painter.font.DrawText(
      painter.canvas, text, std::min(at.column + d.column * centre, rightmostCentre),
      at.row + d.row * centre, {THorizontalAnchor::Centre, TVerticalAnchor::Middle},
      {.pixelSize = painter.labelPixels,
       .colour = kTextColour,
       .halo = kWhite,
       .haloPixels = painter.haloPixels});
  return centre + HalfReach(extent, d);
}

// The direction away from the box's centre on the canvas, for marks whose own direction is lost
// (a tick seen end on).
TDirection AwayFromCentre(const TAnnotationPainter& painter, const TAxesBox& box,
                          const TVector3& point) {
  const TVector3 centre{(box.low.x + box.high.x) / 2, (box.low.y + box.high.y) / 2,
                        (box.low.z + box.high.z) / 2};
  return DirectionOf(Project(painter.camera, centre), Project(painter.camera, point), {0, 1});
}

// The outward direction in space of an edge's ticks: away from the box along each axis but its
// own that its corner is at the end of (the z edge's ticks point out from both).
TVector3 TickOffset(const TAxesBox& box, TBoxEdge edge) {
  TVector3 offset;
  const double length = kTickFraction * LargestSide(box);
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (axis == edge.axis) continue;
    if (edge.axis != 2 && axis == 2) continue;
    Coord(offset, axis) = IsUpper(edge.corner, axis) ? length : -length;
  }
  return offset;
}

TVector3 Plus(const TVector3& a, const TVector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void DrawTickedEdge(const TAnnotationPainter& painter, const TAxesBox& box, TBoxEdge edge,
                    std::string_view name) {
  const TVector3 start = CornerPoint(box, edge.corner);
  const TVector3 offset = TickOffset(box, edge);
  const double gap = painter.labelPixels / 3.0;
  double farthest = 0;
  for (const TTick& tick : box.ticks[edge.axis].ticks) {
    TVector3 at = start;
    Coord(at, edge.axis) = tick.value;
    const TVector3 end = Plus(at, offset);
    DrawSpaceLine(painter, at, end);
    const TOnCanvas from = Project(painter.camera, at), to = Project(painter.camera, end);
    const TDirection d = DirectionOf(from, to, AwayFromCentre(painter, box, at));
    farthest = std::max(farthest, DrawTextBeyond(painter, tick.label, to, d, gap));
  }
  TVector3 middle = start;
  Coord(middle, edge.axis) = (Coord(box.low, edge.axis) + Coord(box.high, edge.axis)) / 2;
  const TOnCanvas from = Project(painter.camera, middle);
  const TOnCanvas to = Project(painter.camera, Plus(middle, offset));
  const TDirection d = DirectionOf(from, to, AwayFromCentre(painter, box, middle));
  DrawTextBeyond(painter, name, to, d, farthest + gap);
}

// One axis of the cross: its ticks over the box's range with 0 in it, from its lowest tick to
// the arrow's tip past its highest. None where the range has no ticks.
struct TCrossAxis {
  TTicks ticks;
  TVector3 low, tip;
};
std::optional<TCrossAxis> CrossAxisOf(const TAxesBox& box, int32_t axis) {
  TCrossAxis cross;
  cross.ticks =
      NiceTicks(std::min(Coord(box.low, axis), 0.0), std::max(Coord(box.high, axis), 0.0));
  if (cross.ticks.ticks.empty()) return std::nullopt;
  Coord(cross.low, axis) = cross.ticks.Low();
  Coord(cross.tip, axis) =
      cross.ticks.High() + kArrowOvershoot * (cross.ticks.High() - cross.ticks.Low());
  return cross;
}

template <typename TEach>
void ForEachEdge(const TEach& each) {
  for (int32_t axis = 0; axis < 3; ++axis)
    for (int32_t corner = 0; corner < 8; ++corner)
      if (!IsUpper(corner, axis)) each(TBoxEdge{axis, corner});
}

void DrawEdge(const TAnnotationPainter& painter, const TAxesBox& box, TBoxEdge edge) {
  DrawSpaceLine(painter, CornerPoint(box, edge.corner),
                CornerPoint(box, edge.corner | (1 << edge.axis)));
}

// Of the upright edges (of those on the outline only, if asked), the one whose middle lies
// furthest left on the canvas; -1 where there is none.
int32_t LeftmostUpright(const TAxesBox& box, const TCamera& camera, bool outlineOnly) {
  int32_t best = -1;
  double bestColumn = 0;
  for (int32_t corner = 0; corner < 4; ++corner) {
    const int32_t facing = FaceFacesEye(box, camera.Eye, 0, IsUpper(corner, 0)) +
                           FaceFacesEye(box, camera.Eye, 1, IsUpper(corner, 1));
    if (outlineOnly && facing != 1) continue;
    TVector3 middle = CornerPoint(box, corner);
    middle.z = (box.low.z + box.high.z) / 2;
    const TOnCanvas p = Project(camera, middle);
    const double column = p.shown ? p.column : std::numeric_limits<double>::infinity();
    if (best < 0 || column < bestColumn) {
      best = corner;
      bestColumn = column;
    }
  }
  return best;
}

}  // namespace

std::optional<TBounds> BoundsOf(const TSurfaceQuad* quads, int32_t count) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  TBounds bounds{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
  bool any = false;
  for (int32_t q = 0; q < count; ++q) {
    for (const TVector3& v : quads[q].V) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
      for (int32_t axis = 0; axis < 3; ++axis) {
        Coord(bounds.low, axis) = std::min(Coord(bounds.low, axis), Coord(v, axis));
        Coord(bounds.high, axis) = std::max(Coord(bounds.high, axis), Coord(v, axis));
      }
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return bounds;
}

std::optional<TAxesBox> NiceBox(const TBounds& bounds) {
  TAxesBox box;
  for (int32_t axis = 0; axis < 3; ++axis) {
    box.ticks[axis] = NiceTicks(Coord(bounds.low, axis), Coord(bounds.high, axis));
    if (box.ticks[axis].ticks.empty()) return std::nullopt;
    Coord(box.low, axis) = box.ticks[axis].Low();
    Coord(box.high, axis) = box.ticks[axis].High();
  }
  return box;
}

std::vector<TVector3> AxesReach(const TAxesBox& box, TAxesKind kind) {
  std::vector<TVector3> points;
  if (kind == TAxesKind::Box) {
    const double tick = kTickFraction * LargestSide(box);
    TAxesBox grown = box;
    grown.low = {box.low.x - tick, box.low.y - tick, box.low.z - tick};
    grown.high = {box.high.x + tick, box.high.y + tick, box.high.z + tick};
    for (int32_t corner = 0; corner < 8; ++corner) points.push_back(CornerPoint(grown, corner));
  } else if (kind == TAxesKind::Cross) {
    for (int32_t axis = 0; axis < 3; ++axis) {
      if (const std::optional<TCrossAxis> cross = CrossAxisOf(box, axis))
        points.insert(points.end(), {cross->low, cross->tip});
    }
  }
  return points;
}

bool FaceFacesEye(const TAxesBox& box, TVector3 eye, int32_t axis, bool upper) {
  return upper ? Coord(eye, axis) > Coord(box.high, axis) : Coord(eye, axis) < Coord(box.low, axis);
}

bool IsBackEdge(const TAxesBox& box, TVector3 eye, TBoxEdge edge) {
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (axis != edge.axis && FaceFacesEye(box, eye, axis, IsUpper(edge.corner, axis))) return false;
  }
  return true;
}

std::array<TBoxEdge, 3> TickedEdges(const TAxesBox& box, const TCamera& camera) {
  const TVector3& eye = camera.Eye;
  // The numbers of x and y stand along the floor of the box, on its sides nearer the eye; seen
  // from below, along its top.
  const int32_t level = eye.z > box.low.z ? 0 : 4;
  const int32_t nearerX = eye.x >= (box.low.x + box.high.x) / 2 ? 1 : 0;
  const int32_t nearerY = eye.y >= (box.low.y + box.high.y) / 2 ? 2 : 0;
  // The numbers of z on the upright edge of the outline further left: one whose faces are one
  // towards the eye and one away (any, seen from straight above).
  int32_t upright = LeftmostUpright(box, camera, true);
  if (upright < 0) upright = LeftmostUpright(box, camera, false);
  return {TBoxEdge{0, nearerY | level}, TBoxEdge{1, nearerX | level}, TBoxEdge{2, upright}};
}

void DrawBoxBackEdges(const TAnnotationPainter& painter, const TAxesBox& box) {
  ForEachEdge([&](TBoxEdge edge) {
    if (IsBackEdge(box, painter.camera.Eye, edge)) DrawEdge(painter, box, edge);
  });
}

void DrawBoxFront(const TAnnotationPainter& painter, const TAxesBox& box,
                  const std::array<std::string, 3>& names) {
  ForEachEdge([&](TBoxEdge edge) {
    if (painter.depth != nullptr || !IsBackEdge(box, painter.camera.Eye, edge))
      DrawEdge(painter, box, edge);
  });
  const std::array<TBoxEdge, 3> ticked = TickedEdges(box, painter.camera);
  for (int32_t axis = 0; axis < 3; ++axis) DrawTickedEdge(painter, box, ticked[axis], names[axis]);
}

void DrawCrossAxes(const TAnnotationPainter& painter, const TAxesBox& box,
                   const std::array<std::string, 3>& names) {
  const double gap = painter.labelPixels / 3.0;
  const double arrow = painter.labelPixels * 0.8;
  for (int32_t axis = 0; axis < 3; ++axis) {
    const std::optional<TCrossAxis> cross = CrossAxisOf(box, axis);
    if (!cross) continue;
    const TTicks& ticks = cross->ticks;
    const TVector3 &low = cross->low, &tip = cross->tip;
    DrawSpaceLine(painter, low, tip);
    const TOnCanvas lowOn = Project(painter.camera, low), tipOn = Project(painter.camera, tip);
    const TDirection along = DirectionOf(lowOn, tipOn, {1, 0});
    // Marks and numbers across the axis, on the side that points down the canvas.
    TDirection across{-along.row, along.column};
    if (across.row < 0 || (across.row == 0 && across.column < 0))
      across = {-across.column, -across.row};
    for (const TTick& tick : ticks.ticks) {
      if (tick.value == 0.0) continue;
      TVector3 at;
      Coord(at, axis) = tick.value;
      const TOnCanvas p = Project(painter.camera, at);
      TOnCanvas end = p;
      end.column += across.column * gap;
      end.row += across.row * gap;
      DrawCanvasLine(painter, p, end, kAxisColour, SortKeyOf(painter.camera.Eye, at));
      DrawTextBeyond(painter, tick.label, end, across, gap / 2);
    }
    for (const double side : {-0.5, 0.5}) {
      TOnCanvas wing = tipOn;
      wing.column += -along.column * arrow + across.column * side * arrow;
      wing.row += -along.row * arrow + across.row * side * arrow;
      DrawCanvasLine(painter, tipOn, wing, kAxisColour, SortKeyOf(painter.camera.Eye, tip));
    }
    DrawTextBeyond(painter, names[axis], tipOn, along, gap);
  }
}

void DrawTitle(const TAnnotationPainter& painter, std::string_view title) {
  if (title.empty()) return;
  painter.font.DrawText(painter.canvas, title, painter.canvas.Width() / 2.0,
                        painter.titlePixels / 2.0,
                        {THorizontalAnchor::Centre, TVerticalAnchor::Top},
                        {.pixelSize = painter.titlePixels,
                         .colour = kTextColour,
                         .halo = kWhite,
                         .haloPixels = painter.haloPixels});
}
