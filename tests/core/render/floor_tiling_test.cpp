#include "render/floor_tiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/fp_fault.h"
#include "base/x87.h"

namespace {

// The tile rule taken literally: a = Trunc(|(r - RMin) * 100 / (RMax - RMin)|) and
// b = Trunc(|(s - SMin) * 100 / (SMax - SMin)| - 1), the quotients in extended precision, Trunc
// through the program's own conversion, and a tile index that does not fit as the wrong colour.
bool LiteralFloorTile(double r, double s) {
  const long double low = kFloorLow, high = kFloorHigh;
  try {
    const int32_t a = TruncToInt32(std::fabs((r - low) * 100 / (high - low)));
    const int32_t b = TruncToInt32(std::fabs((s - low) * 100 / (high - low)) - 1);
    return (a / 2) % 2 != 0 && (b / 2) % 2 == 0;
  } catch (const FloatingPointFault&) {
    return false;
  }
}

// Values at, and a few units in the last place around, every cell edge of the floor and the
// edges where a tile index stops fitting 32 bits.
std::vector<double> CellEdges() {
  std::vector<double> edges;
  auto around = [&](double value) {
    double below = value, above = value;
    for (int k = 0; k < 4; ++k) {
      edges.push_back(below);
      edges.push_back(above);
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
    }
  };
  for (int k = -1200; k <= 1200; ++k) around(-10 + k * 0.2);
  for (int k = -3; k <= 3; ++k) around(-10 + k / 5.0);
  for (double limit : {0x1p31 / 5, (0x1p31 + 1) / 5}) {
    around(limit - 10);
    around(-limit - 10);
  }
  edges.push_back(NAN);
  edges.push_back(INFINITY);
  edges.push_back(-1e300);
  return edges;
}

TEST(FloorTile, MatchesTheLiteralQuotientsAndTruncations) {
  const std::vector<double> edges = CellEdges();
  for (double r : edges) {
    for (double s : {-10.0, -9.7, -9.5, -9.3, 3.1}) {
      ASSERT_EQ(IsRightFloorTile(r, s), LiteralFloorTile(r, s)) << std::hexfloat << r << ", " << s;
      ASSERT_EQ(IsRightFloorTile(s, r), LiteralFloorTile(s, r)) << std::hexfloat << s << ", " << r;
    }
  }
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> near(-30, 30);
  for (int k = 0; k < 200000; ++k) {
    const double r = near(random), s = near(random);
    ASSERT_EQ(IsRightFloorTile(r, s), LiteralFloorTile(r, s)) << std::hexfloat << r << ", " << s;
  }
}

}  // namespace
