// The shadow and floor pass: a soft shadow of the stored quads cast from the light point onto
// the floor plane z = -4, a chequered floor in the two colours, a lighting gradient, and the
// compositing of floor and shade.
#pragma once

#include <cstdint>
#include <optional>

#include "base/band_runner.h"
#include "base/types.h"
#include "render/camera.h"
#include "render/canvas.h"
#include "render/floor_tiling.h"
#include "render/light.h"
#include "render/quads.h"

class TDraw3D;
class RunHost;

// The shade map: one byte per pixel, row after row as the canvas, entry (x, y) at
// y * Columns + x. It covers at least the canvas the pass works on.
struct TShadeMap {
  uint8_t* Entries = nullptr;
  int32_t Columns = 0;
  int32_t Rows = 0;
};
// The program's shade map has this many columns and rows more than its canvas.
inline constexpr int32_t kShadeMapMargin = 6;

// How the picture's pixels compare with those of the default picture: the pass's pixel-sized
// steps (the blur's reach, the columns between the compositing's repaints) are the default's
// enlarged by Pixels / DefaultPixels, and exactly the default's where the two are equal.
struct TPixelScale {
  int32_t Pixels = 1;
  int32_t DefaultPixels = 1;
};

// A length of the default picture in this picture's pixels, to the nearest (halves up).
int32_t ScaledPixels(TPixelScale scale, int32_t defaultPixels);

// The reach r of the shadow's blur: the mean is taken over a square of 2 r + 1 pixels a side,
// the odd side nearest to the default's 3 enlarged, from the default's 1 to kMaxBlurRadius.
inline constexpr int32_t kMaxBlurRadius = 127;
int32_t BlurRadius(TPixelScale scale);

// The picture-plane image of the shadow of p on the floor plane; leaves its last parameter in
// varT. A point at the height of the light point, or whose floor point lies in the plane of the
// eye parallel to the picture plane, raises the division-by-zero fault (0 / 0: the
// invalid-operation fault); a result beyond the range of a double raises the overflow fault.
TVector3 ShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, double& varT);

// The same projection, reporting a point it cannot project by returning false instead of
// raising; image is then unchanged, and varT is left as far as the computation got.
bool TryShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, TVector3& image,
                    double& varT);

// Working storage of the silhouette, allocated once by its owner with room for every record the
// store can hold: the pixels of the shadows of each record's four corners, and their rows.
struct TShadowStore {
  TScreenPoint* cornerPixels;
  TRowSpan* rowSpans;
};

// The whole pass over quads[0 .. count - 1] on the view state's canvas, through its camera, with
// shadeMap (which covers the canvas), its work split over the runner's threads with the same
// result for every thread count, its pixel-sized steps those of the scale. Drives the host's
// progress (35 to 99), hides it, repaints and dispatches events, always on the calling thread.
// The shadow is cast from the light's point and faded along its horizontal angle. Of the view
// state it writes only the canvas and the working colour (the colour of the last pixel); varT
// is left as the shadow projection of the last corner leaves it (untouched without quads). A
// shadow triangle with a corner that cannot be projected is left out, and a floor pixel whose
// floor point is not finite or whose tile index does not fit 32 bits gets the wrong colour: the
// pass never faults.
void ShadowAndFloor(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TLight& light,
                    double& varT, const TShadeMap& shadeMap, const TRGB& rightColor,
                    const TRGB& wrongColor, RunHost& host, const TBandRunner& bands,
                    const TShadowStore& store, TPixelScale scale = {});

// The road of a per-pixel step: the pass takes the wide one, several pixels at a time in vector
// registers; the plain one, pixel after pixel, is its twin, which gives the same bytes.
enum class TPixelRoad { Wide, Plain };

// The steps of the pass on their own, for tests that start from a prepared canvas.
// The box of the pixels that are not white (blue byte below 255), found as the pass does it: a
// pixel that raises a maximum does not lower the minimum of the same axis.
struct TShadowBox {
  int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};
TShadowBox FindShadowBox(const TCanvas& canvas, RunHost& host, const TBandRunner& bands);
// Fades the blue bytes of the silhouette across the box, along the light's angle (the light's
// Alfa in radians, which the pass takes as degrees once more); a box whose size (width plus height,
// which the way the box is found can make cancel) is 0 is faded as if its size were 1.
void FadeShadow(TCanvas& canvas, const TShadowBox& box, double lightAngle, RunHost& host,
                const TBandRunner& bands, TPixelRoad road = TPixelRoad::Wide);
// The shade: the mean of the blue bytes over the square of 2 radius + 1 pixels about each pixel
// of the pass's area, rounded to the nearest (the count is odd, so halves cannot occur), for the
// pixels at least radius from its edges; the other entries are left as they are. The radius is
// taken from 1 to kMaxBlurRadius.
void BlurShadow(const TCanvas& canvas, const TShadeMap& shadeMap, int32_t radius, RunHost& host,
                const TBandRunner& bands, TPixelRoad road = TPixelRoad::Wide);
// The floor's lighting: every pixel but those of row 0 and column 0 scaled by a gradient along
// the light's angle (taken as degrees once more, as by the fading), brighter towards the bottom
// rows for small angles.
void LightFloor(TCanvas& canvas, double lightAngle, const TBandRunner& bands,
                TPixelRoad road = TPixelRoad::Wide);
// As repaintColumns: every column in one block, shaded at once by bands of rows, and the
// screen shown only at the end.
inline constexpr int32_t kShadeInOneBlock = 0;
// The compositing: every pixel scaled by its shade, column after column. The screen follows
// every repaintColumns columns, and the user's clicks are let through there: the columns up to
// each of those are shaded at once, by bands of rows. Returns the colour the last pixel had
// before it was shaded (nothing on an empty canvas).
std::optional<TRGB> CompositeShade(TCanvas& canvas, const TShadeMap& shadeMap,
                                   int32_t repaintColumns, RunHost& host, const TBandRunner& bands,
                                   TPixelRoad road = TPixelRoad::Wide);
// The lighting and the compositing in one: each block of rows and columns lit just before it is
// shaded, the screen following as the compositing's does (its columns not yet shaded not yet
// lit either). The same picture as LightFloor and then CompositeShade; returns the colour the
// last pixel had once lit, before it was shaded.
std::optional<TRGB> LightAndShadeFloor(TCanvas& canvas, const TShadeMap& shadeMap,
                                       double lightAngle, int32_t repaintColumns, RunHost& host,
                                       const TBandRunner& bands,
                                       TPixelRoad road = TPixelRoad::Wide);
