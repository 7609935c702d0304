// Value types shared by every part of the program.
#pragma once

#include <cstdint>
#include <limits>

// The program computes in x87 extended precision and rounds to double where a value is stored.
static_assert(std::numeric_limits<long double>::digits == 64,
              "Penumbrix needs the 80-bit extended long double of x86-64");

// A point of space or a direction; world coordinates are right-handed with z up.
struct TVector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// A pixel position: column X, row Y, row 0 at the top of the canvas.
struct TScreenPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// A colour in the order red, green, blue.
struct TRGB {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
};

inline bool operator==(const TRGB& a, const TRGB& b) {
  return a.R == b.R && a.G == b.G && a.B == b.B;
}

// A point of the parameter grid: where a corner was sampled, or where a formula failed.
struct TParameterPoint {
  double r = 0.0;
  double s = 0.0;
};
