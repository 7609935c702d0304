#include "render/shadow_floor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/run_host.h"
#include "base/x87.h"
#include "render/draw3d.h"
#include "render/floor_pass_support.h"

namespace {

using namespace floor_pass;

constexpr long double kOneOverPi = 1.0L / kPiExtended;
constexpr long double kOneNinth = 1.0L / 9.0L;
// Rounded up in extended precision, so 255 * 255 * (1/255) truncates to 255.
constexpr long double kOneOver255 = 1.0L / 255.0L;
constexpr float kFloorHeight = -4.0f;

bool IsWhite(const uint8_t* pixel) {
  return pixel[0] == 255;
}

enum class TShadowStatus { Projected, DivisionByZero, InvalidOperation, Overflow };

TShadowStatus DivisionFault(long double numerator) {
  return numerator == 0.0L ? TShadowStatus::InvalidOperation : TShadowStatus::DivisionByZero;
}

// The line from the light point through p meets the floor plane at f, and the line from the eye
// through f meets the picture plane at the image. VarT is stored after each of the two
// parameters, as far as the computation gets.
TShadowStatus ProjectShadow(TDraw3D& draw3d, TVector3 light, TVector3 p, TVector3& image) {
  const long double floorNumerator = -(static_cast<long double>(light.z) - kFloorHeight);
  const long double floorDenominator = static_cast<long double>(p.z) - light.z;
  if (floorDenominator == 0.0L) return DivisionFault(floorNumerator);
  if (!TryStoreDouble(floorNumerator / floorDenominator, draw3d.VarT)) {
    return TShadowStatus::Overflow;
  }
  const long double t1 = draw3d.VarT;
  TVector3 f;
  f.z = kFloorHeight;
  if (!TryStoreDouble((p.x - static_cast<long double>(light.x)) * t1 + light.x, f.x) ||
      !TryStoreDouble((p.y - static_cast<long double>(light.y)) * t1 + light.y, f.y)) {
    return TShadowStatus::Overflow;
  }

  const TVector3 n = draw3d.ViewDir;
  const TVector3 eye = draw3d.Eye;
  const long double dx = static_cast<long double>(f.x) - eye.x;
  const long double dy = static_cast<long double>(f.y) - eye.y;
  const long double dz = static_cast<long double>(f.z) - eye.z;
  const long double planeNumerator = -static_cast<long double>(n.x) * eye.x -
                                     static_cast<long double>(n.y) * eye.y -
                                     static_cast<long double>(n.z) * eye.z;
  const long double planeDenominator = dx * n.x + dy * n.y + dz * n.z;
  if (planeDenominator == 0.0L) return DivisionFault(planeNumerator);
  if (!TryStoreDouble(planeNumerator / planeDenominator, draw3d.VarT)) {
    return TShadowStatus::Overflow;
  }
  const long double t2 = draw3d.VarT;
  TVector3 result;
  if (!TryStoreDouble(dx * t2 + eye.x, result.x) || !TryStoreDouble(dy * t2 + eye.y, result.y) ||
      !TryStoreDouble(dz * t2 + eye.z, result.z)) {
    return TShadowStatus::Overflow;
  }
  image = result;
  return TShadowStatus::Projected;
}

// A corner of a quad with the pixel of its shadow image (off the canvas when it has none), and
// the VarT its projection left.
struct TShadowCorner {
  TVector3 point;
  TScreenPoint pixel;
  double varT = 0.0;
};

// The shadow corner of a quad's corner, taken from a neighbour's corner that is the same point,
// whose image, pixel and VarT are then the same, otherwise projected.
TShadowCorner ShadowCorner(TDraw3D& draw3d, TVector3 lightPoint, const TVector3& point,
                           const TShadowCorner* neighbour) {
  if (neighbour && SameCorner(point, neighbour->point)) return *neighbour;
  TShadowCorner corner;
  corner.point = point;
  TVector3 image;
  if (TryShadowPoint(draw3d, lightPoint, point, image)) {
    draw3d.ProjectToPixels(&image, 1, &corner.pixel);
  } else {
    corner.pixel = TDraw3D::kOffCanvas;
  }
  corner.varT = draw3d.VarT;
  return corner;
}

// Rows up to this many quads keep their corners 2 for the row after them.
constexpr int32_t kSharedRowLength = 512;

// Phase 1: the grey silhouette of every stored quad's shadow on white. A triangle with a corner
// that cannot be projected is left out (its pixel lies off the canvas, so the filler drops it);
// the other triangle of its quad may still be drawn. In a sampled grid a quad's corners 0 and 3
// are the corners 1 and 2 of the quad before it, and its corner 1 the corner 2 of the quad a
// row before: each point is projected once.
void DrawShadowSilhouette(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                          TVector3 lightPoint) {
  draw3d.FillCanvas(255, 255, 255);
  const int32_t rowLength = FirstRowLength(quads, count);
  // Corner 2 of each quad of the last rowLength quads, at its index modulo the row length.
  std::array<TShadowCorner, kSharedRowLength> rowBefore;
  const bool shareRows = rowLength <= kSharedRowLength;
  TShadowCorner previous[4];
  for (int32_t q = 0; q < count; ++q) {
    const TVector3* point = quads[q].V;
    const TShadowCorner* left = q > 0 ? previous : nullptr;
    TShadowCorner* above = shareRows ? &rowBefore[q % rowLength] : nullptr;
    TShadowCorner corner[4];
    corner[0] = ShadowCorner(draw3d, lightPoint, point[0], left ? &left[1] : nullptr);
    corner[1] = ShadowCorner(draw3d, lightPoint, point[1], q >= rowLength ? above : nullptr);
    corner[2] = ShadowCorner(draw3d, lightPoint, point[2], nullptr);
    corner[3] = ShadowCorner(draw3d, lightPoint, point[3], left ? &left[2] : nullptr);
    draw3d.FillTriangle(corner[0].pixel, corner[1].pixel, corner[2].pixel, 127, 127, 127);
    draw3d.FillTriangle(corner[2].pixel, corner[3].pixel, corner[0].pixel, 127, 127, 127);
    std::copy(corner, corner + 4, previous);
    if (above) *above = corner[2];
  }
  // VarT as the projection of the last corner leaves it.
  if (count > 0) draw3d.VarT = previous[3].varT;
}

// g := arctan(5 * sum / size) * (1/pi) + 0.2 in single precision. The processor's arctangent
// takes some 70 ns; the library's double-precision one, within a few units of 1e-16 of it,
// decides all but the rare values next to a float boundary.
float FadeFactor(long double sum, int32_t size) {
  const std::optional<float> quick = CertainFloat(
      std::atan(5 * static_cast<double>(sum) / size) * static_cast<double>(kOneOverPi) + 0.2);
  return quick ? *quick : static_cast<float>(ProcessorArcTan(5 * sum / size) * kOneOverPi + 0.2L);
}

// The low 8 bits of Trunc((1 - g) * 2 * blue) in extended precision, g between 0 and 1, as the
// byte is stored. Where g is 0 or at least 2^-20 it is a multiple of 2^-43, so 1 - g takes at
// most 43 bits and the product, below 512, at most 51: every step is exact in double precision
// as in extended, and the truncating conversion of the double gives the same integer without
// the processor's slower extended road, which the smaller g keep.
uint8_t FadedBlue(float g, uint8_t blue) {
  if (g == 0.0f || g >= 0x1p-20f) {
    return static_cast<uint8_t>(static_cast<int32_t>((1 - static_cast<double>(g)) * 2 * blue));
  }
  return static_cast<uint8_t>(TruncNonNegative((1 - static_cast<long double>(g)) * 2 * blue));
}

// Phase 4: the 3 x 3 mean of the faded blue bytes, rounded to the nearest (halves cannot occur).
void BlurShadow(const TDraw3D& draw3d, uint8_t* shadeMap, RunHost& host) {
  static const auto kNinths =
      ByteTable<9 * 255 + 1>([](int32_t sum) { return RoundToInt32(sum * kOneNinth); });
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  std::array<int32_t, kShadeColumns> columnSum;
  for (int32_t y = 1; y <= h - 2; ++y) {
    const uint8_t* above = draw3d.ScanLine(y - 1);
    const uint8_t* row = draw3d.ScanLine(y);
    const uint8_t* below = draw3d.ScanLine(y + 1);
    for (int32_t x = 0; x < w; ++x) columnSum[x] = above[3 * x] + row[3 * x] + below[3 * x];
    for (int32_t x = 1; x <= w - 2; ++x) {
      shadeMap[x * kShadeRows + y] = kNinths[columnSum[x - 1] + columnSum[x] + columnSum[x + 1]];
    }
    SetProgress(host, 25, y, h, 70);
  }
}

// The two terms of the gradient, sin theta * j and cos theta * i, in extended precision and
// rounded to doubles. Their magnitudes add up to less than W + H, so the double quotient is
// within 1e-15 of the extended one and the slack of CertainFloat covers it.
struct TGradientTerm {
  long double exact;
  double rounded;
};

// The gradient factor h := (sin theta * j + cos theta * i) / (W + H) + 0.5 in single precision;
// inverseSpan is 1 / (W + H) in double precision, one more rounding inside the slack.
float GradientFactor(TGradientTerm column, TGradientTerm row, long double span,
                     double inverseSpan) {
  const std::optional<float> quick =
      CertainFloat((column.rounded + row.rounded) * inverseSpan + 0.5);
  return quick ? *quick : static_cast<float>((column.exact + row.exact) / span + 0.5L);
}

TGradientTerm GradientTerm(long double factor, int32_t index) {
  const long double exact = factor * index;
  return {exact, static_cast<double>(exact)};
}

// Phase 7: every pixel but those of row 0 and column 0 scaled by a gradient along the light's
// angle, brighter towards the bottom rows for small angles.
void LightFloor(TDraw3D& draw3d, long double sinTheta, long double cosTheta) {
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  const long double span = static_cast<long double>(draw3d.CanvasWidth()) + draw3d.CanvasHeight();
  const double inverseSpan = 1 / static_cast<double>(span);
  std::array<TGradientTerm, kShadeColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = GradientTerm(sinTheta, j);
  for (int32_t i = 1; i < h; ++i) {
    const TGradientTerm rowTerm = GradientTerm(cosTheta, i);
    uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j < w; ++j, pixel += 3) {
      const double factor =
          std::clamp(GradientFactor(columnTerm[j], rowTerm, span, inverseSpan), 0.0f, 1.0f);
      // A byte times a single-precision factor is exact in double precision.
      for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(pixel[k] * factor);
    }
  }
}

// Phase 8: every pixel scaled by its shade. The screen follows every 100 columns, and the user's
// clicks are let through there.
void CompositeShade(TDraw3D& draw3d, const uint8_t* shadeMap, RunHost& host) {
  static const auto kShaded =
      ByteTable<255 * 255 + 1>([](int32_t product) { return TruncToInt32(product * kOneOver255); });
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  TRGB last{draw3d.CurR, draw3d.CurG, draw3d.CurB};
  for (int32_t x = 0; x < w; ++x) {
    const uint8_t* shade = shadeMap + x * kShadeRows;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* pixel = draw3d.ScanLine(y) + 3 * x;
      last = {pixel[2], pixel[1], pixel[0]};
      const int32_t s = shade[y];
      for (int k = 0; k < 3; ++k) pixel[k] = kShaded[s * pixel[k]];
    }
    if (x % 100 == 0) {
      host.repaint();
      host.dispatchPendingEvents();
    }
  }
  draw3d.CurR = last.R;
  draw3d.CurG = last.G;
  draw3d.CurB = last.B;
  host.repaint();
}

}  // namespace

bool TryShadowPoint(TDraw3D& draw3d, TVector3 lightPoint, TVector3 p, TVector3& image) {
  return ProjectShadow(draw3d, lightPoint, p, image) == TShadowStatus::Projected;
}

TVector3 ShadowPoint(TDraw3D& draw3d, TVector3 lightPoint, TVector3 p) {
  TVector3 image;
  switch (ProjectShadow(draw3d, lightPoint, p, image)) {
    case TShadowStatus::Projected:
      break;
    case TShadowStatus::DivisionByZero:
      RaiseDivisionByZero();
    case TShadowStatus::InvalidOperation:
      RaiseInvalidOperation();
    case TShadowStatus::Overflow:
      RaiseOverflow();
  }
  return image;
}

TShadowBox FindShadowBox(const TDraw3D& draw3d, RunHost& host) {
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  TShadowBox box{w, 0, h, 0};
  for (int32_t i = 1; i <= h - 1; ++i) {
    const uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j <= w - 1; ++j, pixel += 3) {
      if (IsWhite(pixel)) continue;
      if (j > box.MaxX) {
        box.MaxX = j;
      } else if (j < box.MinX) {
        box.MinX = j;
      }
      if (i > box.MaxY) {
        box.MaxY = i;
      } else if (i < box.MinY) {
        box.MinY = i;
      }
    }
    SetProgress(host, 25, i, h, 35);
  }
  return box;
}

void FadeShadow(TDraw3D& draw3d, const TShadowBox& box, RunHost& host) {
  // The light's angle in radians is taken as degrees once more.
  const long double theta = DegreesToRadians(draw3d.AlfaLight);
  const long double sinTheta = ProcessorSin(theta);
  const long double cosTheta = ProcessorCos(theta);
  const double cx = (box.MaxX + box.MinX) * 0.5;
  const double cy = (box.MaxY + box.MinY) * 0.5;
  int32_t size = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  // The way the box is found lets its width and height cancel; no division by zero then.
  if (size == 0) size = 1;
  const int32_t w = PassWidth(draw3d);
  const int32_t h = PassHeight(draw3d);
  std::array<long double, kShadeColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = sinTheta * (j - static_cast<long double>(cx));
  for (int32_t i = 1; i <= h - 1; ++i) {
    const long double rowTerm = cosTheta * (i - static_cast<long double>(cy));
    uint8_t* pixel = draw3d.ScanLine(i) + 3;
    for (int32_t j = 1; j <= w - 1; ++j, pixel += 3) {
      if (IsWhite(pixel)) continue;
      const float g = std::clamp(FadeFactor(columnTerm[j] + rowTerm, size), 0.0f, 1.0f);
      pixel[0] = FadedBlue(g, pixel[0]);
    }
    SetProgress(host, 10, i, h, 60);
  }
}

void ShadowAndFloor(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, TVector3 lightPoint,
                    uint8_t* shadeMap, const TRGB& rightColor, const TRGB& wrongColor,
                    RunHost& host) {
  DrawShadowSilhouette(draw3d, quads, count, lightPoint);
  FadeShadow(draw3d, FindShadowBox(draw3d, host), host);
  BlurShadow(draw3d, shadeMap, host);
  TileFloor(draw3d, rightColor, wrongColor, host);
  host.repaint();
  host.showProgress(false);
  const long double theta = DegreesToRadians(draw3d.AlfaLight);
  LightFloor(draw3d, ProcessorSin(theta), ProcessorCos(theta));
  CompositeShade(draw3d, shadeMap, host);
}
