/*
 * Turns two angles in degrees into a unit direction, beta being the elevation above the xy plane,
 * and a point along it.
 */
#include "render/light.h"

#include "base/x87.h"

TLight LightOfAngles(double alfaDegrees, double betaDegrees) {
  TLight light;
  light.Alfa = StoreDouble(DegreesToRadians(alfaDegrees));
  light.Beta = StoreDouble(DegreesToRadians(betaDegrees));
  const long double cosBeta = ProcessorCos(light.Beta);
  TVector3& d = light.Direction;
  d.x = static_cast<double>(cosBeta * ProcessorCos(light.Alfa));
  d.y = static_cast<double>(cosBeta * ProcessorSin(light.Alfa));
  d.z = static_cast<double>(ProcessorSin(light.Beta));
  // Scales the components already rounded to double, not the long double products; beta 90 gives
  // about (0, 0, 30).
  light.Point.x = static_cast<double>(kLightDist * static_cast<long double>(d.x));
  light.Point.y = static_cast<double>(kLightDist * static_cast<long double>(d.y));
  light.Point.z = static_cast<double>(kLightDist * static_cast<long double>(d.z));
  return light;
}
