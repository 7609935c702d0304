// Fit: the picture window that shows the whole surface and its shadow on the floor, for the
// control panel's Fit button and the renderer's --fit.
#pragma once

#include <cstdint>
#include <optional>

#include "base/run_host.h"
#include "base/types.h"
#include "render/camera.h"
#include "render/quads.h"
#include "run/panel_model.h"

class TPlotter;

// Along the tighter axis the window leaves this share of its extent free on either side.
inline constexpr long double kFitMargin = 0.05L;

// A box of picture coordinates, u to the right and v upwards.
struct TPictureBox {
  double MinU = 0.0, MaxU = 0.0, MinV = 0.0, MaxV = 0.0;
};

// The box of the picture coordinates of every corner of quads[0 .. count - 1] as the painting
// projects it, and of each corner's shadow on the floor as the shadow pass projects it; a point
// that cannot be projected is left out. None when no point can be projected. The shadow
// projection works in a variable of its own, so the formula variable T keeps its value.
std::optional<TPictureBox> SurfaceAndShadowBox(const TCamera& camera, const TSurfaceQuad* quads,
                                               int32_t count, TVector3 lightPoint);

// Writes into EditX1, EditX2 and EditY1 the limits, as the shortest texts that read back to
// them, of the window that holds the box with kFitMargin along the tighter axis and centred
// along the other, once SetY2 has written the top limit for a view window's client area of
// the given size into EditY2. The top limit has two decimals: where it cannot fall exactly on
// the margin, the bottom margin is exact and the top one up to a hundredth wider. A box without
// extent gets a window 0.02 high. Raises the faults of SetY2 and of limits beyond the range of
// limits.
void FitWindowToBox(TPlotter& plotter, const TPictureBox& box, TPanelModel& panel,
                    int32_t clientWidth, int32_t clientHeight);

// Fit on the panel's texts: samples the surface as Start would and fits the window to it and its
// shadow. The canvas, the gauge, the view window and everything the next run reads stay as they
// were; where no point can be projected the limits stay too (EditY2 is written anew). False,
// with the panel as it was, when an error has been shown through the host (the errors of a run)
// or a run is in progress.
bool FitPictureWindow(TPlotter& plotter, TPanelModel& panel, int32_t clientWidth,
                      int32_t clientHeight, RunHost& host);
