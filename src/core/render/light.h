// The light of a run: derived once from the panel's two angles, in degrees, and read by the
// shading and by the shadow and floor pass.
#pragma once

#include "base/types.h"

// The light point lies this far from the origin, in the light direction.
inline constexpr double kLightDist = 30.0;

struct TLight {
  // The angles in radians, each stored as a double: the shadow's fade reads the horizontal one.
  double Alfa = 0.0, Beta = 0.0;
  TVector3 Direction;  // unit vector from the origin towards the light
  TVector3 Point;      // kLightDist from the origin towards the light
};

TLight LightOfAngles(double alfaDegrees, double betaDegrees);
