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
#include "render/raster.h"

namespace {

using namespace floor_pass;

constexpr long double kOneOverPi = 1.0L / kPiExtended;
constexpr long double kOneNinth = 1.0L / 9.0L;
// Rounded up in extended precision, so 255 * 255 * (1/255) truncates to 255.
constexpr long double kOneOver255 = 1.0L / 255.0L;
constexpr float kFloorHeight = -4.0f;
// The silhouette's colour: its blue byte is what the fading and the blur work on.
constexpr TRGB kSilhouetteGrey{127, 127, 127};

bool IsWhite(const uint8_t* pixel) {
  return pixel[0] == 255;
}

enum class TShadowStatus { Projected, DivisionByZero, InvalidOperation, Overflow };

TShadowStatus DivisionFault(long double numerator) {
  return numerator == 0.0L ? TShadowStatus::InvalidOperation : TShadowStatus::DivisionByZero;
}

// The line from the light point through p meets the floor plane at f, and the line from the eye
// through f meets the picture plane at the image. varT is stored after each of the two
// parameters, as far as the computation gets.
TShadowStatus ProjectShadow(const TCamera& camera, TVector3 light, TVector3 p, TVector3& image,
                            double& varT) {
  const long double floorNumerator = -(static_cast<long double>(light.z) - kFloorHeight);
  const long double floorDenominator = static_cast<long double>(p.z) - light.z;
  if (floorDenominator == 0.0L) return DivisionFault(floorNumerator);
  if (!TryStoreDouble(floorNumerator / floorDenominator, varT)) return TShadowStatus::Overflow;
  const long double t1 = varT;
  TVector3 f;
  f.z = kFloorHeight;
  if (!TryStoreDouble((p.x - static_cast<long double>(light.x)) * t1 + light.x, f.x) ||
      !TryStoreDouble((p.y - static_cast<long double>(light.y)) * t1 + light.y, f.y)) {
    return TShadowStatus::Overflow;
  }

  const TVector3 n = camera.ViewDir;
  const TVector3 eye = camera.Eye;
  const long double dx = static_cast<long double>(f.x) - eye.x;
  const long double dy = static_cast<long double>(f.y) - eye.y;
  const long double dz = static_cast<long double>(f.z) - eye.z;
  const long double planeNumerator = -static_cast<long double>(n.x) * eye.x -
                                     static_cast<long double>(n.y) * eye.y -
                                     static_cast<long double>(n.z) * eye.z;
  const long double planeDenominator = dx * n.x + dy * n.y + dz * n.z;
  if (planeDenominator == 0.0L) return DivisionFault(planeNumerator);
  if (!TryStoreDouble(planeNumerator / planeDenominator, varT)) return TShadowStatus::Overflow;
  const long double t2 = varT;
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
// whose image, pixel and VarT are then the same, otherwise projected. varT is the working
// variable of the projections, which a projection that fails early leaves as it was.
TShadowCorner ShadowCorner(const TCamera& camera, TVector3 lightPoint, const TVector3& point,
                           const TShadowCorner* neighbour, double& varT) {
  if (neighbour && SameCorner(point, neighbour->point)) return *neighbour;
  TShadowCorner corner;
  corner.point = point;
  TVector3 image;
  if (TryShadowPoint(camera, lightPoint, point, image, varT)) {
    camera.ProjectToPixels(&image, 1, &corner.pixel);
  } else {
    corner.pixel = TCamera::kOffCanvas;
  }
  corner.varT = varT;
  return corner;
}

// Rows up to this many quads keep their corners 2 for the row after them.
constexpr int32_t kSharedRowLength = 512;

// The grey silhouette of every stored quad's shadow on white. A triangle with a corner that
// cannot be projected is left out (its pixel lies off the canvas, so the filler drops it); the
// other triangle of its quad may still be drawn. In a sampled grid a quad's corners 0 and 3 are
// the corners 1 and 2 of the quad before it, and its corner 1 the corner 2 of the quad a row
// before: each point is projected once. varT is left as the projection of the last corner
// leaves it (untouched without quads).
void DrawShadowSilhouette(TCanvas& canvas, const TCamera& camera, const TSurfaceQuad* quads,
                          int32_t count, TVector3 lightPoint, double& varT) {
  canvas.Fill(kWhite);
  double projectionT = varT;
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
    corner[0] = ShadowCorner(camera, lightPoint, point[0], left ? &left[1] : nullptr, projectionT);
    corner[1] =
        ShadowCorner(camera, lightPoint, point[1], q >= rowLength ? above : nullptr, projectionT);
    corner[2] = ShadowCorner(camera, lightPoint, point[2], nullptr, projectionT);
    corner[3] = ShadowCorner(camera, lightPoint, point[3], left ? &left[2] : nullptr, projectionT);
    FillTriangle(canvas, corner[0].pixel, corner[1].pixel, corner[2].pixel, kSilhouetteGrey);
    FillTriangle(canvas, corner[2].pixel, corner[3].pixel, corner[0].pixel, kSilhouetteGrey);
    std::copy(corner, corner + 4, previous);
    if (above) *above = corner[2];
  }
  if (count > 0) varT = previous[3].varT;
}

// g := arctan(5 * sum / size) * (1/pi) + 0.2 in single precision. The processor's arctangent
// takes some 70 ns; the library's double-precision one, within a few units of 1e-16 of it,
// decides all but the rare values next to a float boundary.
float FadeFactor(long double sum, int32_t size) {
  const std::optional<float> quick = CertainFloat(
      std::atan(5 * static_cast<double>(sum) / size) * static_cast<double>(kOneOverPi) + 0.2);
  return quick ? *quick : static_cast<float>(ProcessorArcTan(5 * sum / size) * kOneOverPi + 0.2L);
}

// The smallest fade factor whose float is a multiple of 2^-43: 24 significant bits from 2^-20.
constexpr float kExactFadeLow = 0x1p-20f;

// The low 8 bits of Trunc((1 - g) * 2 * blue) in extended precision, g between 0 and 1, as the
// byte is stored. Where g is 0 or at least kExactFadeLow it is a multiple of 2^-43, so 1 - g
// takes at most 43 bits and the product, below 512, at most 51: every step is exact in double
// precision as in extended, and the truncating conversion of the double gives the same integer
// without the processor's slower extended road, which the smaller g keep.
uint8_t FadedBlue(float g, uint8_t blue) {
  if (g == 0.0f || g >= kExactFadeLow) {
    return static_cast<uint8_t>(static_cast<int32_t>((1 - static_cast<double>(g)) * 2 * blue));
  }
  return static_cast<uint8_t>(TruncNonNegative((1 - static_cast<long double>(g)) * 2 * blue));
}

// The shade: the 3 x 3 mean of the faded blue bytes, rounded to the nearest (halves cannot
// occur).
void BlurShadow(const TCanvas& canvas, uint8_t* shadeMap, RunHost& host) {
  static const auto kNinths =
      ByteTable<9 * 255 + 1>([](int32_t sum) { return RoundToInt32(sum * kOneNinth); });
  const int32_t w = PassWidth(canvas);
  const int32_t h = PassHeight(canvas);
  std::array<int32_t, kShadeMapColumns> columnSum;
  for (int32_t y = 1; y <= h - 2; ++y) {
    const uint8_t* above = canvas.ScanLine(y - 1);
    const uint8_t* row = canvas.ScanLine(y);
    const uint8_t* below = canvas.ScanLine(y + 1);
    for (int32_t x = 0; x < w; ++x) columnSum[x] = above[3 * x] + row[3 * x] + below[3 * x];
    for (int32_t x = 1; x <= w - 2; ++x) {
      shadeMap[x * kShadeMapRows + y] = kNinths[columnSum[x - 1] + columnSum[x] + columnSum[x + 1]];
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

// The floor's lighting: every pixel but those of row 0 and column 0 scaled by a gradient along
// the light's angle, brighter towards the bottom rows for small angles.
void LightFloor(TCanvas& canvas, long double sinTheta, long double cosTheta) {
  const int32_t w = PassWidth(canvas);
  const int32_t h = PassHeight(canvas);
  const long double span = static_cast<long double>(canvas.Width()) + canvas.Height();
  const double inverseSpan = 1 / static_cast<double>(span);
  std::array<TGradientTerm, kShadeMapColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = GradientTerm(sinTheta, j);
  for (int32_t i = 1; i < h; ++i) {
    const TGradientTerm rowTerm = GradientTerm(cosTheta, i);
    uint8_t* pixel = canvas.ScanLine(i) + 3;
    for (int32_t j = 1; j < w; ++j, pixel += 3) {
      const double factor =
          std::clamp(GradientFactor(columnTerm[j], rowTerm, span, inverseSpan), 0.0f, 1.0f);
      // A byte times a single-precision factor is exact in double precision.
      for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(pixel[k] * factor);
    }
  }
}

// The compositing: every pixel scaled by its shade. The screen follows every 100 columns, and
// the user's clicks are let through there. Returns the colour the last pixel had before it was
// shaded (nothing on an empty canvas).
std::optional<TRGB> CompositeShade(TCanvas& canvas, const uint8_t* shadeMap, RunHost& host) {
  static const auto kShaded =
      ByteTable<255 * 255 + 1>([](int32_t product) { return TruncToInt32(product * kOneOver255); });
  const int32_t w = PassWidth(canvas);
  const int32_t h = PassHeight(canvas);
  // The last pixel is shaded last: nothing changes it before.
  std::optional<TRGB> last;
  if (w > 0 && h > 0) last = canvas.GetPixel({w - 1, h - 1});
  for (int32_t x = 0; x < w; ++x) {
    const uint8_t* shade = shadeMap + x * kShadeMapRows;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* pixel = canvas.ScanLine(y) + 3 * x;
      const int32_t s = shade[y];
      for (int k = 0; k < 3; ++k) pixel[k] = kShaded[s * pixel[k]];
    }
    if (x % 100 == 0) {
      host.repaint();
      host.dispatchPendingEvents();
    }
  }
  host.repaint();
  return last;
}

}  // namespace

bool TryShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, TVector3& image,
                    double& varT) {
  return ProjectShadow(camera, lightPoint, p, image, varT) == TShadowStatus::Projected;
}

TVector3 ShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, double& varT) {
  TVector3 image;
  switch (ProjectShadow(camera, lightPoint, p, image, varT)) {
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

TShadowBox FindShadowBox(const TCanvas& canvas, RunHost& host) {
  const int32_t w = PassWidth(canvas);
  const int32_t h = PassHeight(canvas);
  TShadowBox box{w, 0, h, 0};
  for (int32_t i = 1; i <= h - 1; ++i) {
    const uint8_t* pixel = canvas.ScanLine(i) + 3;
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

void FadeShadow(TCanvas& canvas, const TShadowBox& box, double lightAngle, RunHost& host) {
  // The light's angle in radians is taken as degrees once more.
  const long double theta = DegreesToRadians(lightAngle);
  const long double sinTheta = ProcessorSin(theta);
  const long double cosTheta = ProcessorCos(theta);
  const double cx = (box.MaxX + box.MinX) * 0.5;
  const double cy = (box.MaxY + box.MinY) * 0.5;
  int32_t size = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  // The way the box is found lets its width and height cancel; no division by zero then.
  if (size == 0) size = 1;
  const int32_t w = PassWidth(canvas);
  const int32_t h = PassHeight(canvas);
  std::array<long double, kShadeMapColumns> columnTerm;
  for (int32_t j = 1; j < w; ++j) columnTerm[j] = sinTheta * (j - static_cast<long double>(cx));
  for (int32_t i = 1; i <= h - 1; ++i) {
    const long double rowTerm = cosTheta * (i - static_cast<long double>(cy));
    uint8_t* pixel = canvas.ScanLine(i) + 3;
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
  TCanvas& canvas = draw3d.Canvas;
  DrawShadowSilhouette(canvas, draw3d.Camera, quads, count, lightPoint, draw3d.VarT);
  FadeShadow(canvas, FindShadowBox(canvas, host), draw3d.AlfaLight, host);
  BlurShadow(canvas, shadeMap, host);
  TileFloor(draw3d, rightColor, wrongColor, host);
  host.repaint();
  host.showProgress(false);
  const long double theta = DegreesToRadians(draw3d.AlfaLight);
  LightFloor(canvas, ProcessorSin(theta), ProcessorCos(theta));
  if (const std::optional<TRGB> last = CompositeShade(canvas, shadeMap, host)) {
    draw3d.SetWorkingColour(*last);
  }
}
