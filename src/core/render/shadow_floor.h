// The shadow and floor pass: a soft shadow of the stored quads cast from the light point onto
// the floor plane z = -4, a chequered floor in the two colours, a lighting gradient, and the
// compositing of floor and shade.
#pragma once

#include <cstdint>

#include "render/quads.h"
#include "types.h"

class TDraw3D;
class RunHost;

// The picture-plane image of the shadow of p on the floor plane; leaves its last parameter in
// draw3d.VarT.
TVector3 ShadowPoint(TDraw3D& draw3d, TVector3 lightPoint, TVector3 p);

// The whole pass over quads[0 .. count - 1]. shadeMap has 511 x 361 entries, column after
// column. Drives the host's progress (35 to 99), hides it, repaints and dispatches events.
void ShadowAndFloor(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, TVector3 lightPoint,
                    uint8_t* shadeMap, const TRGB& rightColor, const TRGB& wrongColor,
                    RunHost& host);
