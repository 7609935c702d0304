// The chequered floor of the shadow and floor pass: every pixel coloured by the tile of the
// floor extent -10..10 that its floor point lies in.
#pragma once

#include <cstdint>

#include "base/band_runner.h"
#include "base/types.h"
#include "render/camera.h"

class TDraw3D;
class RunHost;

// The extent of the floor tiling in both floor coordinates.
inline constexpr double kFloorLow = -10;
inline constexpr double kFloorHigh = 10;

// Colours every pixel of the view state's canvas by its tile, seen through its camera, and
// leaves the last pixel's colour as the working colour; nothing else of the view state changes.
// Progress 95 to 99, on the calling thread; the rows are tiled by bands on the runner's threads.
void TileFloor(TDraw3D& draw3d, const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
               const TBandRunner& bands);

// Whether the floor point (r, s) lies in a right-colour tile of the floor extent (2 x 2 cells
// of 0.2 in every 4 x 4, mirrored about -10); false also where a tile index does not fit 32 bits.
bool IsRightFloorTile(double r, double s);

// The tile of one pixel's floor point by the definition, in extended precision term by term:
// true for the right colour. r and s receive the floor coordinates, not a number where they are
// not finite (the wrong colour). The pass takes this road only where its own cannot decide.
bool FloorPixelIsRight(const TCamera& camera, int32_t column, int32_t row, double& r, double& s);

// The pass's own road for one pixel: 1 for the right colour, 0 for the wrong one, -1 where its
// double-precision bound cannot decide and FloorPixelIsRight must.
int FloorTileIfCertain(const TCamera& camera, int32_t column, int32_t row);
