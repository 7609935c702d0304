// Fit: the picture window that the surface fills, with as much of its shadow on the floor as
// leaves the surface large, for the control panel's Fit button and the renderer's --fit.
#pragma once

#include <cstdint>
#include <optional>

#include "base/run_host.h"
#include "base/types.h"
#include "render/camera.h"
#include "render/quads.h"
#include "run/panel_model.h"
#include "run/picture_size.h"
#include "run/scene.h"

class TPlotter;

// Along the tighter axis the window leaves this share of its extent free on either side.
inline constexpr long double kFitMargin = 0.05L;
// The shadow widens the window only as long as the surface still spans this share of it along
// the axis where the surface spans the most; beyond that the shadow is cut off.
inline constexpr long double kLeastSurfaceShare = 2.0L / 3;

// A box of picture coordinates, u to the right and v upwards.
struct TPictureBox {
  double MinU = 0.0, MaxU = 0.0, MinV = 0.0, MaxV = 0.0;
};

// What a picture shows besides the surfaces, which Fit leaves room for: the colour bars drawn at
// the right edge, the axes with their numbers and names, and a title at the top.
struct TFitRoom {
  int32_t colourBars = 0;
  TAxesKind axes = TAxesKind::Off;
  bool title = false;
};
// The room the scene's picture takes: its drawn bars, where it shows them, its axes and title.
TFitRoom FitRoomOf(const TScene& scene);

// The shares of the window's width (left, right) and height (bottom, top) kept free for what
// else the picture shows; the surfaces are fitted into the rest, the inner window, with the
// margins of its own extent.
struct TFitShares {
  long double left = 0, right = 0, bottom = 0, top = 0;
};
// The room in shares of a picture of the size: the bars' strip, the label gap before it, room
// of a few label sizes for the axes' numbers and names on every side, and room for the title.
TFitShares FitSharesOf(const TFitRoom& room, const TPictureSize& size);

// The boxes of the picture coordinates of every corner of quads[0 .. count - 1] as the painting
// projects it, and of each corner's shadow on the floor as the shadow pass projects it; a point
// that cannot be projected is left out. The shadow projection works in a variable of its own,
// so the formula variable T keeps its value.
struct TSurfaceAndShadow {
  TPictureBox Surface;
  std::optional<TPictureBox> Shadow;  // none when no shadow can be projected
};
// None when no corner of the surface can be projected.
std::optional<TSurfaceAndShadow> SurfaceAndShadowBoxes(const TCamera& camera,
                                                       const TSurfaceQuad* quads, int32_t count,
                                                       TVector3 lightPoint);

// The box the window frames for a picture of the given aspect (height / width): the surface's,
// grown towards the box of surface and shadow as far as the surface still spans
// kLeastSurfaceShare of the window along its tighter axis. Where the shadow reaches farther,
// the box is centred on surface and shadow together, as far as it still holds the surface.
TPictureBox FramedBox(const TSurfaceAndShadow& boxes, long double aspect);

// Writes into EditX1, EditX2 and EditY1 the limits of the window whose inner window (the shares
// left free) holds the box with kFitMargin of its extent along the tighter axis and centred along
// the other, once SetY2 has written the top
// limit for a view window's client area of the given size into EditY2. Each limit is written
// with the fewest significant digits that keep every edge within a pixel of the picture of
// where it belongs, rounded outwards, so that the window only grows: the left and right limits
// within half a pixel each, so that the top moves by at most a pixel too. The top limit has two
// decimals: where it cannot fall on the margin, the bottom margin holds and the top one is up to
// a hundredth wider. A box without extent gets a window 0.02 high. Raises the faults of SetY2
// and of limits beyond the range of limits.
void FitWindowToBox(TPlotter& plotter, const TPictureBox& box, TPanelModel& panel,
                    int32_t clientWidth, int32_t clientHeight, const TFitShares& shares = {});

// Fit on the panel's texts: samples the surface as Start would and fits the window to the
// framed box of it and its shadow, and of the axes where the room has them, leaving the room's
// shares free at the plotter's antialias factor. The canvas, the gauge, the view window and
// everything the next run reads stay as they were; where no corner of the surface can be projected
// the limits stay too (EditY2 is written anew). False, with the panel as it was, when an error has
// been shown through the host (the errors of a run) or a run is in progress.
bool FitPictureWindow(TPlotter& plotter, TPanelModel& panel, int32_t clientWidth,
                      int32_t clientHeight, RunHost& host, const TFitRoom& room = {});
