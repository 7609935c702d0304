// Axes for reading values off the picture: a box about the surfaces, widened to nice tick values,
// with numbered ticks along one edge of each direction and the axes' names, or three axes through
// the origin with arrow heads; and a title centred at the top.
//
// The box's edges are named by the axis they run along and the corner they start from: bit k of
// a corner is 1 at the box's upper end along axis k. The ticked edges are the ones nearest the
// eye on the box's outline, so that their numbers stand clear of the surfaces.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "render/camera.h"
#include "render/canvas.h"
#include "render/depth_raster.h"
#include "render/paint_mode.h"
#include "render/quads.h"
#include "render/text.h"
#include "render/ticks.h"

enum class TAxesKind : uint8_t { Off, Box, Cross };
inline constexpr std::array<TModeName<TAxesKind>, 3> kAxesNames{{
    {"off", TAxesKind::Off},
    {"box", TAxesKind::Box},
    {"cross", TAxesKind::Cross},
}};

// What is written and drawn over the surfaces; nothing by default.
struct TAnnotations {
  TAxesKind axes = TAxesKind::Off;
  std::array<std::string, 3> names{"x", "y", "z"};  // UTF-8
  std::string title;                                // UTF-8; empty: none
  std::string fontFile;                             // empty: the default family's

  bool HasText() const { return axes != TAxesKind::Off || !title.empty(); }
  friend bool operator==(const TAnnotations&, const TAnnotations&) = default;
};

// The box of the finite corners of the quads; none without any.
struct TBounds {
  TVector3 low, high;
};
std::optional<TBounds> BoundsOf(const TSurfaceQuad* quads, int32_t count);

// The bounds widened to the first and last nice tick of each axis.
struct TAxesBox {
  std::array<TTicks, 3> ticks;
  TVector3 low, high;
};
std::optional<TAxesBox> NiceBox(const TBounds& bounds);

// Points about which every line and tick mark of the axes lies in space: the corners of the box
// grown by the ticks' length, or the ends of the cross's axes with their arrow tips. Their
// numbers and names lie beyond them on the canvas.
std::vector<TVector3> AxesReach(const TAxesBox& box, TAxesKind kind);

// A box edge: the axis it runs along and its corner at that axis's lower end.
struct TBoxEdge {
  int32_t axis = 0;
  int32_t corner = 0;
  friend bool operator==(const TBoxEdge&, const TBoxEdge&) = default;
};
// Whether the face of the box at one end of an axis (upper: true) faces the eye.
bool FaceFacesEye(const TAxesBox& box, TVector3 eye, int32_t axis, bool upper);
// An edge of two faces that turn away from the eye lies behind everything the box holds.
bool IsBackEdge(const TAxesBox& box, TVector3 eye, TBoxEdge edge);
// The edges the ticks of x, y and z run along, for the eye and the camera that shows it.
std::array<TBoxEdge, 3> TickedEdges(const TAxesBox& box, const TCamera& camera);

// How the annotations are drawn on a canvas: its scale against the default picture sets the
// widths and the sizes of text; with a depth buffer every line is depth-tested against it.
struct TAnnotationPainter {
  TCanvas& canvas;
  const TCamera& camera;
  TFont& font;
  int32_t lineWidth = 1;
  int32_t labelPixels = 11;
  int32_t titlePixels = 15;
  int32_t haloPixels = 1;
  const TDepthBuffer* depth = nullptr;
  // The column that text keeps left of, halo included: the colour bars' strip begins there.
  double textRight = std::numeric_limits<double>::infinity();
  // Where set, the lines are cut short and keyed for the painting of the quads instead of drawn
  // (TKeyedStroke), and no text is drawn; where linesElsewhere, only the text is drawn.
  std::vector<TKeyedStroke>* strokes = nullptr;
  bool linesElsewhere = false;
};

// The box's back edges, which the surfaces are painted over in painter's order.
void DrawBoxBackEdges(const TAnnotationPainter& painter, const TAxesBox& box);
// Every other edge (every edge, with a depth buffer), the ticks, their numbers and the names.
void DrawBoxFront(const TAnnotationPainter& painter, const TAxesBox& box,
                  const std::array<std::string, 3>& names);
// Three axes through the origin over the box's ranges (0 included), arrows at their upper ends.
// Given to the painting of the quads as strokes, a nearer quad hides each piece of an axis, a
// tick and an arrow head as it hides a farther quad.
void DrawCrossAxes(const TAnnotationPainter& painter, const TAxesBox& box,
                   const std::array<std::string, 3>& names);
void DrawTitle(const TAnnotationPainter& painter, std::string_view title);
