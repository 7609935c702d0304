// Extended-precision constants and the processor's own sine and cosine.
#pragma once

#include <cmath>

// pi and 1/180 as extended values; an angle in degrees becomes radians as angle * pi * (1/180).
inline constexpr long double kPiExtended = 3.14159265358979323846264338327950288L;
inline constexpr long double kOneOver180 = 1.0L / 180.0L;

inline long double DegreesToRadians(long double degrees) {
  return degrees * kPiExtended * kOneOver180;
}

// Sine and cosine are the x87 fsin and fcos instructions on the 80-bit value: the pictures are
// defined by their results (the library's sinl/cosl reduce the argument differently in the last
// bits) and they are several times faster than sinl/cosl. The instructions accept |x| < 2^63
// only; larger arguments give 0.
inline long double ProcessorSin(long double x) {
  if (std::fabs(x) >= 0x1p63L) return 0.0L;
  long double result;
  asm("fsin" : "=t"(result) : "0"(x));
  return result;
}

inline long double ProcessorCos(long double x) {
  if (std::fabs(x) >= 0x1p63L) return 0.0L;
  long double result;
  asm("fcos" : "=t"(result) : "0"(x));
  return result;
}
