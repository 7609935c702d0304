// The chequered floor of the shadow and floor pass: every pixel coloured by the tile of the
// floor extent -10..10 that its floor point lies in.
#pragma once

#include <cstdint>

#include "base/types.h"

class TDraw3D;
class RunHost;

// Sets the floor extent (RMin, RMax, SMin, SMax to -10 and 10) and colours every pixel by its
// tile; the floor point of the last pixel is left in R and S, its colour in CurR, CurG, CurB.
// Progress 95 to 99.
void TileFloor(TDraw3D& draw3d, const TRGB& rightColor, const TRGB& wrongColor, RunHost& host);

// Whether the floor point (r, s) lies in a right-colour tile of the floor extent -10..10
// (2 x 2 cells of 0.2 in every 4 x 4, mirrored about -10); false also where a tile index does
// not fit 32 bits.
bool IsRightFloorTile(double r, double s);

// The tile of one pixel's floor point, computed step by step as written (the pass takes a
// faster road to the same colours): true for the right colour. r and s receive the floor
// coordinates, not a number where they are not finite (the wrong colour).
bool FloorPixelIsRight(const TDraw3D& draw3d, int32_t column, int32_t row, double& r, double& s);
