#include "render/shadow_floor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
// parameters, as far as the computation gets. The numerator of the second parameter is the
// camera's central dividend, the same for every point.
TShadowStatus ProjectShadow(const TCamera& camera, long double planeNumerator, TVector3 light,
                            TVector3 p, TVector3& image, double& varT) {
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

// The pixel of the shadow image of a point, off the canvas when it has none, given the camera's
// central dividend.
TScreenPoint ShadowPixel(const TCamera& camera, long double centralDividend, TVector3 lightPoint,
                         const TVector3& point) {
  TVector3 image;
  double varT;
  if (ProjectShadow(camera, centralDividend, lightPoint, point, image, varT) !=
      TShadowStatus::Projected) {
    return TCamera::kOffCanvas;
  }
  return camera.PixelOf(image, centralDividend);
}

// --- What the silhouette leaves in VarT. ---
//
// VarT is what projecting the corners one after the other, quad by quad, leaves, where a corner
// that is the same point as a neighbour's is taken from it instead: corner 0 from corner 1 of
// the quad before, corner 1 from corner 2 of the quad a row before (in rows of up to
// kSharedRowLength quads), corner 3 from corner 2 of the quad before. Each projection stores its
// parameters in VarT as far as it gets, each corner keeps the VarT of the projection it came
// from, and the pass leaves that of the last quad's corner 3. The corners are projected in
// bands at the same time, so VarT is found afterwards: the projection that corner came from,
// and the last one at or before it that stored a parameter.

constexpr int32_t kSharedRowLength = 512;

// Whether the projections in order took corner k of quad q from a neighbour.
bool TakenFromNeighbour(const TSurfaceQuad* quads, int32_t q, int k, int32_t rowLength) {
  switch (k) {
    case 0:
      return q > 0 && SameCorner(quads[q].V[0], quads[q - 1].V[1]);
    case 1:
      return rowLength <= kSharedRowLength && q >= rowLength &&
             SameCorner(quads[q].V[1], quads[q - rowLength].V[2]);
    case 3:
      return q > 0 && SameCorner(quads[q].V[3], quads[q - 1].V[2]);
    default:
      return false;
  }
}

// The parameter a projection of the point leaves in VarT, or nothing when it stores none.
// A stored parameter is never a NaN (the store refuses one), so a NaN shows that none was.
std::optional<double> StoredParameter(const TCamera& camera, TVector3 lightPoint,
                                      const TVector3& point) {
  double varT = std::numeric_limits<double>::quiet_NaN();
  TVector3 image;
  TryShadowPoint(camera, lightPoint, point, image, varT);
  if (std::isnan(varT)) return std::nullopt;
  return varT;
}

// VarT after the projections of quads[0 .. count - 1], count > 0, from the value before them.
double SilhouetteVarT(const TCamera& camera, TVector3 lightPoint, const TSurfaceQuad* quads,
                      int32_t count, double varTBefore) {
  const int32_t rowLength = FirstRowLength(quads, count);
  // The last corner is its own projection or that of corner 2 of the quad before.
  int32_t q = count - 1;
  int k = 3;
  if (TakenFromNeighbour(quads, q, k, rowLength)) {
    --q;
    k = 2;
  }
  for (; q >= 0; --q, k = 3) {
    for (; k >= 0; --k) {
      if (TakenFromNeighbour(quads, q, k, rowLength)) continue;
      if (const std::optional<double> t = StoredParameter(camera, lightPoint, quads[q].V[k])) {
        return *t;
      }
    }
  }
  return varTBefore;
}

// --- The silhouette. ---

// A band of quads to project takes at least this many.
constexpr int32_t kMinQuadsPerBand = 512;

// Rows begin .. end - 1 of the canvas in the colour; a grey (such as white) byte after byte.
void FillRows(TCanvas& canvas, int32_t begin, int32_t end, TRGB colour) {
  const int32_t width = canvas.Width();
  if (colour.B == colour.G && colour.G == colour.R) {
    for (int32_t y = begin; y < end; ++y) std::memset(canvas.ScanLine(y), colour.B, 3 * width);
    return;
  }
  for (int32_t y = begin; y < end; ++y) {
    uint8_t* pixel = canvas.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, pixel += 3) {
      pixel[0] = colour.B;
      pixel[1] = colour.G;
      pixel[2] = colour.R;
    }
  }
}

// The grey silhouette of every stored quad's shadow on white. A triangle with a corner that
// cannot be projected is left out (its pixel lies off the canvas, so the filler drops it); the
// other triangle of its quad may still be drawn. All triangles are the same grey on white and a
// row's fill depends on that row alone, so the silhouette is the union of the triangles in any
// order, and bands of rows are filled at the same time, each walking all triangles. varT is
// left as the projections in order leave it (untouched without quads).
void DrawShadowSilhouette(TCanvas& canvas, const TCamera& camera, const TSurfaceQuad* quads,
                          int32_t count, TVector3 lightPoint, double& varT, RunHost& host,
                          const TBandRunner& bands, const TShadowStore& store) {
  const int32_t rowLength = FirstRowLength(quads, count);
  const long double centralDividend = camera.CentralDividend();
  const auto pixelOf = [&](const TVector3& point) {
    return ShadowPixel(camera, centralDividend, lightPoint, point);
  };
  const int32_t height = canvas.Height();
  const int32_t bandRows = TriangleBandRows(bands, height);
  // Once at least, for the white canvas, which the first chunk's bands lay down first; the host
  // answers the user between chunks.
  TTimedChunks chunks;
  int32_t chunk = 0;
  do {
    const int32_t chunkEnd = chunk + chunks.Next(count - chunk);
    ForEachBandOf(bands, chunk, chunkEnd, BandSizeFor(bands, chunk, chunkEnd, 4, kMinQuadsPerBand),
                  [&](int32_t begin, int32_t end) {
                    ProjectCornersOnce(quads, begin, end, rowLength, store.cornerPixels, pixelOf);
                    for (int32_t q = begin; q < end; ++q) {
                      store.rowSpans[q] = RowSpanOf(store.cornerPixels + 4 * q);
                    }
                  });
    ForEachBandOf(bands, 0, height, bandRows, [&](int32_t rowBegin, int32_t rowEnd) {
      if (chunk == 0) FillRows(canvas, rowBegin, rowEnd, kWhite);
      ForEachMeetingRows(store.rowSpans, chunk, chunkEnd - 1, rowBegin, rowEnd, [&](int32_t q) {
        FillQuadRows(canvas, store.cornerPixels + 4 * q, kSilhouetteGrey, rowBegin, rowEnd);
      });
    });
    chunks.Done();
    host.answerUser();
    chunk = chunkEnd;
  } while (chunk < count);
  if (count > 0) varT = SilhouetteVarT(camera, lightPoint, quads, count, varT);
}

// g := arctan(5 * sum / size) * (1/pi) + 0.2 in single precision. The processor's arctangent
// takes some 70 ns; the library's double-precision one, within a few units of 1e-16 of it,
// decides all but the rare values next to a float boundary.
float ExtendedFadeFactor(long double sum, int32_t size) {
  return static_cast<float>(ProcessorArcTan(5 * sum / size) * kOneOverPi + 0.2L);
}

float FadeFactor(long double sum, int32_t size) {
  const std::optional<float> quick = CertainFloat(
      std::atan(5 * static_cast<double>(sum) / size) * static_cast<double>(kOneOverPi) + 0.2);
  return quick ? *quick : ExtendedFadeFactor(sum, size);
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

// A column of the blur is some hundreds of pixels: a band takes at least this many.
constexpr int32_t kMinColumnsPerBand = 8;

// The default picture's blur: the 3 x 3 mean of the faded blue bytes, rounded to the nearest,
// looked up, a column after the other, by bands of columns.
void BlurThreeByThree(const TCanvas& canvas, const TShadeMap& shadeMap, const TBandRunner& bands) {
  static const auto kNinths =
      ByteTable<9 * 255 + 1>([](int32_t sum) { return RoundToInt32(sum * kOneNinth); });
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  const int32_t stride = canvas.Stride();
  const int32_t mapColumns = shadeMap.Columns;
  uint8_t* const entries = shadeMap.Entries;
  const auto blurColumns = [&](int32_t begin, int32_t end) {
    for (int32_t x = begin; x < end; ++x) {
      // The sum of the pixels x - 1, x and x + 1 of a row, for the rows y - 1, y and y + 1.
      const uint8_t* pixel = canvas.ScanLine(0) + 3 * x;
      const auto across = [](const uint8_t* at) { return at[-3] + at[0] + at[3]; };
      int32_t above = across(pixel);
      int32_t row = across(pixel + stride);
      pixel += 2 * stride;
      for (int32_t y = 1; y <= h - 2; ++y, pixel += stride) {
        const int32_t below = across(pixel);
        entries[y * mapColumns + x] = kNinths[above + row + below];
        above = row;
        row = below;
      }
    }
  };
  if (h >= 3) {
    ForEachBandOf(bands, 1, w - 1, BandSizeFor(bands, 1, w - 1, 2, kMinColumnsPerBand),
                  blurColumns);
  }
}

// The wider blur's sums of a stretch of columns are kept on the stack.
constexpr int32_t kWideBlurColumns = 256;

// The mean of a square of blue bytes from their sum and the reciprocal of their count n^2, n
// odd: the count is odd, so the mean lies at least 1 / (2 n^2) >= 2^-17 from a half, while the
// product by the rounded reciprocal is within 2^-44 of it: adding a half and truncating gives
// the nearest.
uint8_t MeanOf(int32_t sum, double inverseCount) {
  return static_cast<uint8_t>(sum * inverseCount + 0.5);
}

// The mean of the blue bytes over the square of side n = 2 radius + 1, for the columns begin ..
// end - 1 of the blurred ones, a stretch of at most kWideBlurColumns after the other. Down the
// rows, each column's sum over the square's rows is kept and moved on by a row; along a row, the
// sum of n of those is moved on by a column.
void BlurWideColumns(const TCanvas& canvas, const TShadeMap& shadeMap, int32_t radius,
                     int32_t begin, int32_t end) {
  const int32_t side = 2 * radius + 1;
  const double inverseCount = 1.0 / (side * side);
  const int32_t h = canvas.Height();
  std::array<int32_t, kWideBlurColumns + 2 * kMaxBlurRadius> columnSums;
  for (int32_t first = begin; first < end; first += kWideBlurColumns) {
    const int32_t last = std::min(end, first + kWideBlurColumns);
    const int32_t sums = last - first + 2 * radius;  // for the columns first - radius on
    const auto blue = [&](int32_t row, int32_t k) {
      return canvas.ScanLine(row)[3 * (first - radius + k)];
    };
    for (int32_t k = 0; k < sums; ++k) {
      columnSums[k] = 0;
      for (int32_t y = 0; y < side; ++y) columnSums[k] += blue(y, k);
    }
    for (int32_t y = radius; y < h - radius; ++y) {
      if (y > radius) {
        for (int32_t k = 0; k < sums; ++k)
          columnSums[k] += blue(y + radius, k) - blue(y - radius - 1, k);
      }
      int32_t sum = 0;
      for (int32_t k = 0; k < side; ++k) sum += columnSums[k];
      for (int32_t x = first; x < last; ++x) {
        if (x > first) sum += columnSums[x - first + 2 * radius] - columnSums[x - first - 1];
        shadeMap.Entries[y * shadeMap.Columns + x] = MeanOf(sum, inverseCount);
      }
    }
  }
}

// The wide road's stretches of columns: their column sums and the sums of those from the left.
constexpr int32_t kBlurStretchColumns = 1024;
constexpr int32_t kBlurSums = kBlurStretchColumns + 2 * kMaxBlurRadius;

// The blur of the rows begin .. end - 1 for every reach, rows of the map written one after the
// other. Down the rows each column's sum over the square's rows is kept, in 16 bits (n * 255 is
// at most 255 * 255) and moved on by a row, a vector of columns at a time; along a row the sums
// of the columns from the left give the sum over every square by one subtraction, and every
// mean is taken a vector at a time, as MeanOf takes it (also for the default's 3 x 3, whose
// table holds the same nearest means).
PENUMBRIX_WIDE_VECTORS void BlurRowsWide(const TCanvas& canvas, const TShadeMap& shadeMap,
                                         int32_t radius, int32_t begin, int32_t end) {
  const int32_t side = 2 * radius + 1;
  const double inverseCount = 1.0 / (side * side);
  const int32_t w = canvas.Width();
  std::array<uint16_t, kBlurSums> columnSums;
  std::array<int32_t, kBlurSums + 1> fromLeft;
  for (int32_t first = radius; first < w - radius; first += kBlurStretchColumns) {
    const int32_t last = std::min(w - radius, first + kBlurStretchColumns);
    const int32_t sums = last - first + 2 * radius;  // for the columns first - radius on
    const auto blue = [&](int32_t row) { return canvas.ScanLine(row) + 3 * (first - radius); };
    columnSums.fill(0);
    for (int32_t y = begin - radius; y <= begin + radius; ++y) {
      const uint8_t* row = blue(y);
      for (int32_t k = 0; k < sums; ++k)
        columnSums[k] = static_cast<uint16_t>(columnSums[k] + row[3 * k]);
    }
    for (int32_t y = begin; y < end; ++y) {
      if (y > begin) {
        const uint8_t* entering = blue(y + radius);
        const uint8_t* leaving = blue(y - radius - 1);
        for (int32_t k = 0; k < sums; ++k) {
          columnSums[k] = static_cast<uint16_t>(columnSums[k] + entering[3 * k] - leaving[3 * k]);
        }
      }
      fromLeft[0] = 0;
      for (int32_t k = 0; k < sums; ++k) fromLeft[k + 1] = fromLeft[k] + columnSums[k];
      uint8_t* entry = shadeMap.Entries + static_cast<size_t>(y) * shadeMap.Columns + first;
      for (int32_t x = 0; x < last - first; ++x) {
        entry[x] = MeanOf(fromLeft[x + side] - fromLeft[x], inverseCount);
      }
    }
  }
}

// A band of the wide blur takes at least this many rows, and four times the square's side, so
// that its first rows' sums are little of its work.
int32_t MinBlurBandRows(int32_t radius) {
  return std::max(kMinRowsPerBand, 4 * (2 * radius + 1));
}

}  // namespace

void BlurShadow(const TCanvas& canvas, const TShadeMap& shadeMap, int32_t radius, RunHost& host,
                const TBandRunner& bands, TPixelRoad road) {
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  radius = std::clamp(radius, 1, kMaxBlurRadius);
  if (road == TPixelRoad::Wide) {
    if (h > 2 * radius && w > 2 * radius) {
      ForEachBandOf(
          bands, radius, h - radius,
          BandSizeFor(bands, radius, h - radius, 2, MinBlurBandRows(radius)),
          [&](int32_t begin, int32_t end) { BlurRowsWide(canvas, shadeMap, radius, begin, end); });
    }
  } else if (radius == 1) {
    BlurThreeByThree(canvas, shadeMap, bands);
  } else if (h > 2 * radius && w > 2 * radius) {
    ForEachBandOf(
        bands, radius, w - radius, BandSizeFor(bands, radius, w - radius, 2, kMinColumnsPerBand),
        [&](int32_t begin, int32_t end) { BlurWideColumns(canvas, shadeMap, radius, begin, end); });
  }
  for (int32_t y = 1; y <= h - 2; ++y) SetProgress(host, 25, y, h, 70);
}

namespace {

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

// The lighting's column terms of a stretch, each kept both ways, with room for a last group of
// lanes that reaches past the stretch.
struct TGradientColumns {
  std::array<long double, kTableColumns> exact;
  std::array<double, kTableColumns + kLanes> rounded;
};

// A byte times a single-precision factor is exact in double precision: its truncation is the
// byte the definition stores.
uint8_t ScaledByte(uint8_t byte, double factor) {
  return static_cast<uint8_t>(byte * factor);
}

// Rows begin .. end - 1 of the floor's lighting, pixel after pixel, in the columns first ..
// last - 1, whose terms columns holds from first on. The numbers come by value, so that they
// stay in registers: the byte stores could otherwise be taken to change them.
[[gnu::noinline]] void LightRowsPlain(TCanvas& canvas, int32_t begin, int32_t end, int32_t first,
                                      int32_t last, const TGradientColumns& columns,
                                      long double cosTheta, long double span, double inverseSpan) {
  for (int32_t i = begin; i < end; ++i) {
    const TGradientTerm rowTerm = GradientTerm(cosTheta, i);
    uint8_t* pixel = canvas.ScanLine(i) + 3 * first;
    for (int32_t j = 0; j < last - first; ++j, pixel += 3) {
      const TGradientTerm columnTerm{columns.exact[j], columns.rounded[j]};
      const double factor =
          std::clamp(GradientFactor(columnTerm, rowTerm, span, inverseSpan), 0.0f, 1.0f);
      for (int k = 0; k < 3; ++k) pixel[k] = ScaledByte(pixel[k], factor);
    }
  }
}

// The quick gradient factors of kLanes columns from their rounded terms, as GradientFactor
// forms them.
[[gnu::always_inline]] inline TCertainFloats QuickGradientFactors(const double* columnRounded,
                                                                  double rowRounded,
                                                                  double inverseSpan) {
  return CertainFloats((LoadLanes<TDoubleLanes>(columnRounded) + rowRounded) * inverseSpan + 0.5);
}

// The same rows kLanes columns at a time: the quick factors of a group at once, the few that
// may round to either of two floats by the extended road, and then the row's bytes each by the
// factor of its pixel, which the compiler takes a vector at a time.
PENUMBRIX_WIDE_VECTORS void LightRowsWide(TCanvas& canvas, int32_t begin, int32_t end,
                                          int32_t first, int32_t last,
                                          const TGradientColumns& columns, long double cosTheta,
                                          long double span, double inverseSpan) {
  const int32_t n = last - first;
  std::array<float, 3 * (kTableColumns + kLanes)> byteFactor;
  for (int32_t i = begin; i < end; ++i) {
    const TGradientTerm rowTerm = GradientTerm(cosTheta, i);
    for (int32_t j = 0; j < n; j += kLanes) {
      const TCertainFloats factors =
          QuickGradientFactors(&columns.rounded[j], rowTerm.rounded, inverseSpan);
      TFloatLanes factor = Clamp(factors.low, 0.0f, 1.0f);
      if (AnyLane(~factors.certain)) [[unlikely]] {
        for (int lane = 0; lane < kLanes && j + lane < n; ++lane) {
          if (factors.certain[lane]) continue;
          const TGradientTerm columnTerm{columns.exact[j + lane], columns.rounded[j + lane]};
          factor[lane] =
              std::clamp(GradientFactor(columnTerm, rowTerm, span, inverseSpan), 0.0f, 1.0f);
        }
      }
      for (int lane = 0; lane < kLanes; ++lane) {
        for (int k = 0; k < 3; ++k) byteFactor[3 * (j + lane) + k] = factor[lane];
      }
    }
    uint8_t* bytes = canvas.ScanLine(i) + 3 * first;
    for (int32_t m = 0; m < 3 * n; ++m) bytes[m] = ScaledByte(bytes[m], byteFactor[m]);
  }
}

}  // namespace

namespace {

// The numbers of the lighting of one canvas under one angle (taken as degrees once more).
struct TFloorLighting {
  long double sinTheta, cosTheta, span;
  double inverseSpan;
};

TFloorLighting LightingOf(const TCanvas& canvas, double lightAngle) {
  const long double theta = DegreesToRadians(lightAngle);
  const long double span = static_cast<long double>(canvas.Width()) + canvas.Height();
  return {ProcessorSin(theta), ProcessorCos(theta), span, 1 / static_cast<double>(span)};
}

// The lighting of the rows begin .. end - 1 in the columns first .. last - 1, those of row 0 and
// column 0 left out, a stretch of columns after the other, each with its table of column terms.
void LightBlock(TCanvas& canvas, const TFloorLighting& lighting, int32_t begin, int32_t end,
                int32_t first, int32_t last, TPixelRoad road) {
  const auto rows = road == TPixelRoad::Wide ? LightRowsWide : LightRowsPlain;
  begin = std::max(begin, 1);
  if (begin >= end) return;
  ForColumnStretches(std::max(first, 1), last, [&](int32_t stretchFirst, int32_t stretchLast) {
    TGradientColumns columns{};
    for (int32_t j = stretchFirst; j < stretchLast; ++j) {
      const TGradientTerm term = GradientTerm(lighting.sinTheta, j);
      columns.exact[j - stretchFirst] = term.exact;
      columns.rounded[j - stretchFirst] = term.rounded;
    }
    rows(canvas, begin, end, stretchFirst, stretchLast, columns, lighting.cosTheta, lighting.span,
         lighting.inverseSpan);
  });
}

}  // namespace

void LightFloor(TCanvas& canvas, double lightAngle, const TBandRunner& bands, TPixelRoad road) {
  const TFloorLighting lighting = LightingOf(canvas, lightAngle);
  ForRowBands(bands, 1, canvas.Height(), [&](int32_t begin, int32_t end) {
    LightBlock(canvas, lighting, begin, end, 0, canvas.Width(), road);
  });
}

namespace {

// A band of the compositing takes at least this many pixels.
constexpr int32_t kMinCompositePixels = 4096;

// The default picture's screen follows the compositing every this many columns.
constexpr int32_t kRepaintColumns = 100;

// A byte scaled by a shade: Trunc(product * (1/255)) in extended precision, looked up.
const std::array<uint8_t, 255 * 255 + 1>& ShadedBytes() {
  static const auto kShaded =
      ByteTable<255 * 255 + 1>([](int32_t product) { return TruncToInt32(product * kOneOver255); });
  return kShaded;
}

// Rows rowBegin .. rowEnd - 1 of the compositing in the columns first .. end - 1, pixel after
// pixel, each byte scaled by its shade as looked up.
[[gnu::noinline]] void ShadeRowsPlain(TCanvas& canvas, const TShadeMap& shadeMap, int32_t rowBegin,
                                      int32_t rowEnd, int32_t first, int32_t end) {
  const std::array<uint8_t, 255 * 255 + 1>& shaded = ShadedBytes();
  for (int32_t y = rowBegin; y < rowEnd; ++y) {
    uint8_t* pixel = canvas.ScanLine(y) + 3 * first;
    for (int32_t x = first; x < end; ++x, pixel += 3) {
      const int32_t s = shadeMap.Entries[y * shadeMap.Columns + x];
      for (int k = 0; k < 3; ++k) pixel[k] = shaded[s * pixel[k]];
    }
  }
}

// The same rows a vector of bytes at a time: each row's shades are gathered from the map, one
// for each byte, and every byte computed at once. The rounded-up reciprocal of 255 lies within
// 2^-72 of 1/255, so for a product p = s b up to 255 * 255 the looked-up byte is p div 255 (a
// multiple of 255 gives its exact quotient, and any other p lies at least 1/255 below the next
// integer), and p div 255 = (p + 1 + (p >> 8)) >> 8 for every such p, in 16 bits.
PENUMBRIX_WIDE_VECTORS void ShadeRowsWide(TCanvas& canvas, const TShadeMap& shadeMap,
                                          int32_t rowBegin, int32_t rowEnd, int32_t first,
                                          int32_t end) {
  std::array<uint16_t, 3 * kTableColumns> byteShade;
  for (int32_t y = rowBegin; y < rowEnd; ++y) {
    uint8_t* bytes = canvas.ScanLine(y) + 3 * first;
    for (int32_t stretch = first; stretch < end; stretch += kTableColumns) {
      const int32_t n = std::min(end - stretch, kTableColumns);
      const uint8_t* shade = shadeMap.Entries + static_cast<size_t>(y) * shadeMap.Columns + stretch;
      for (int32_t x = 0; x < n; ++x) {
        const uint16_t s = shade[x];
        for (int k = 0; k < 3; ++k) byteShade[3 * x + k] = s;
      }
      for (int32_t m = 0; m < 3 * n; ++m) {
        const uint16_t product = static_cast<uint16_t>(bytes[m] * byteShade[m]);
        bytes[m] = static_cast<uint8_t>((product + 1 + (product >> 8)) >> 8);
      }
      bytes += 3 * n;
    }
  }
}

}  // namespace

namespace {

// The compositing, and where lightAngle is given the lighting of each block of rows and columns
// just before it is shaded, while its pixels are in the cache. Returns the colour the last pixel
// had before it was shaded.
std::optional<TRGB> ShadeFloor(TCanvas& canvas, const TShadeMap& shadeMap, int32_t repaintColumns,
                               RunHost& host, const TBandRunner& bands, TPixelRoad road,
                               std::optional<double> lightAngle) {
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  const auto rows = road == TPixelRoad::Wide ? ShadeRowsWide : ShadeRowsPlain;
  std::optional<TFloorLighting> lighting;
  if (lightAngle) lighting = LightingOf(canvas, *lightAngle);
  // The last pixel is shaded last: nothing changes it before but its lighting.
  std::optional<TRGB> last;
  if (w > 0 && h > 0 && !lighting) last = canvas.GetPixel({w - 1, h - 1});
  const bool repaints = repaintColumns != kShadeInOneBlock;
  for (int32_t first = 0; first < w;) {
    const int32_t end =
        repaints ? std::min(w, (first + repaintColumns - 1) / repaintColumns * repaintColumns + 1)
                 : w;
    const int32_t minRows = std::max(kMinRowsPerBand, kMinCompositePixels / (end - first));
    ForEachBandOf(bands, 0, h, BandSizeFor(bands, 0, h, 2, minRows),
                  [&](int32_t rowBegin, int32_t rowEnd) {
                    if (lighting) {
                      LightBlock(canvas, *lighting, rowBegin, rowEnd, first, end, road);
                      if (rowEnd == h && end == w) last = canvas.GetPixel({w - 1, h - 1});
                    }
                    rows(canvas, shadeMap, rowBegin, rowEnd, first, end);
                  });
    first = end;
    if (repaints && (end - 1) % repaintColumns == 0) {
      host.repaint();
      host.dispatchPendingEvents();
    }
  }
  host.repaint();
  return last;
}

}  // namespace

std::optional<TRGB> CompositeShade(TCanvas& canvas, const TShadeMap& shadeMap,
                                   int32_t repaintColumns, RunHost& host, const TBandRunner& bands,
                                   TPixelRoad road) {
  return ShadeFloor(canvas, shadeMap, repaintColumns, host, bands, road, std::nullopt);
}

std::optional<TRGB> LightAndShadeFloor(TCanvas& canvas, const TShadeMap& shadeMap,
                                       double lightAngle, int32_t repaintColumns, RunHost& host,
                                       const TBandRunner& bands, TPixelRoad road) {
  return ShadeFloor(canvas, shadeMap, repaintColumns, host, bands, road, lightAngle);
}

bool TryShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, TVector3& image,
                    double& varT) {
  return ProjectShadow(camera, camera.CentralDividend(), lightPoint, p, image, varT) ==
         TShadowStatus::Projected;
}

TVector3 ShadowPoint(const TCamera& camera, TVector3 lightPoint, TVector3 p, double& varT) {
  TVector3 image;
  switch (ProjectShadow(camera, camera.CentralDividend(), lightPoint, p, image, varT)) {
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

namespace {

// The first and the last column from 1 to w - 1 whose pixel is not white; first > last in a row
// without one.
struct TRowExtent {
  int32_t first, last;
};

TRowExtent NonWhiteExtent(const uint8_t* row, int32_t w) {
  int32_t first = 1;
  while (first <= w - 1 && IsWhite(row + 3 * first)) ++first;
  if (first > w - 1) return {first, 0};
  int32_t last = w - 1;
  while (IsWhite(row + 3 * last)) --last;
  return {first, last};
}

// The box rule for one pixel on one axis.
void ApplyBoxRule(int32_t at, int32_t& low, int32_t& high) {
  if (at > high) {
    high = at;
  } else if (at < low) {
    low = at;
  }
}

// The box takes the pixels row after row, each row from left to right. A row acts on it as its
// first and its last non-white pixel do, so only those two need to be found, and that can be
// done for all rows at once. Across a row, the column only grows. If the row's first pixel
// raises MaxX, each later one is right of the new maximum and raises it again; otherwise MinX
// ends at most at that first column, which no later one can lower. Either way, of the later
// pixels only the largest column, the last, leaves a mark on the columns. The row index stays
// the same across the row: after the first pixel every later one finds it equal to MaxY, and
// lowers MinY to it as the last does.
void AddRowToBox(TShadowBox& box, int32_t row, TRowExtent extent) {
  if (extent.first > extent.last) return;
  ApplyBoxRule(extent.first, box.MinX, box.MaxX);
  ApplyBoxRule(row, box.MinY, box.MaxY);
  if (extent.last == extent.first) return;
  ApplyBoxRule(extent.last, box.MinX, box.MaxX);
  ApplyBoxRule(row, box.MinY, box.MaxY);
}

// Rows begin .. end - 1 of the fading, pixel after pixel, in the columns first .. last - 1,
// whose terms columnTerm holds from first on; the numbers by value, as for the lighting.
[[gnu::noinline]] void FadeRowsPlain(TCanvas& canvas, int32_t begin, int32_t end, int32_t first,
                                     int32_t last, const long double* columnTerm,
                                     long double cosTheta, double cy, int32_t size) {
  for (int32_t i = begin; i < end; ++i) {
    const long double rowTerm = cosTheta * (i - static_cast<long double>(cy));
    uint8_t* pixel = canvas.ScanLine(i) + 3 * first;
    for (int32_t j = 0; j < last - first; ++j, pixel += 3) {
      if (IsWhite(pixel)) continue;
      const float g = std::clamp(FadeFactor(columnTerm[j] + rowTerm, size), 0.0f, 1.0f);
      pixel[0] = FadedBlue(g, pixel[0]);
    }
  }
}

// A pixel's two terms, of its column and of its row, are kept in extended precision and rounded
// to doubles. Where their magnitudes add up to at most kFadeTermsPerSize times the box's size,
// the sum of their doubles stands for their extended sum: it lies within 2^-51 of those
// magnitudes of it, which moves 5 * sum / size by at most 5 * 16 * 2^-51 and the fade factor,
// through the arctangent (whose slope is at most 1) and 1/pi, by less than 1.2e-14: inside the
// slack of CertainFloat with the double road's own few units of 1e-16. Elsewhere (a box whose
// width and height nearly cancel) the pixel takes the extended road.
constexpr double kFadeTermsPerSize = 16;

// A stretch's column terms both ways.
struct TFadeColumns {
  std::array<long double, kTableColumns> exact;
  std::array<double, kTableColumns> rounded;
};

// The shadow pixels of one row of a stretch: their columns in the stretch, the sums of their
// rounded terms and the sums of those terms' magnitudes, with room for a last group of lanes
// that reaches past them.
struct TShadowPixels {
  int32_t count = 0;
  std::array<int32_t, kTableColumns + 1> column;
  std::array<double, kTableColumns + kLanes> sum, magnitude;
};

// The arctangents of kLanes values: for processors with AVX2 by the C library's vector
// function, which keeps within a few units in the last place as its scalar one does (its tests
// allow its vector functions 4), far inside the slack of CertainFloat like the scalar
// arctangent of FadeFactor; for the others by that scalar one, value after value. Through
// memory, so that both builds of the fading can call either.
extern "C" __attribute__((target("avx2"))) TDoubleLanes _ZGVdN4v_atan(TDoubleLanes x);

[[gnu::target("avx2")]] void VectorArcTans(const double* values, double* arcTans) {
  TDoubleLanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  lanes = _ZGVdN4v_atan(lanes);
  std::memcpy(arcTans, &lanes, sizeof lanes);
}

void ScalarArcTans(const double* values, double* arcTans) {
  for (int lane = 0; lane < kLanes; ++lane) arcTans[lane] = std::atan(values[lane]);
}

using TArcTans = void (*)(const double* values, double* arcTans);

TArcTans ArcTansOfThisProcessor() {
  static const TArcTans arcTans = __builtin_cpu_supports("avx2") ? VectorArcTans : ScalarArcTans;
  return arcTans;
}

// The fading of a row's shadow pixels, kLanes at a time: the quick factors of a group at once,
// the few that may round to either of two floats (or whose terms are too large) by the extended
// road; then each blue byte.
[[gnu::always_inline]] inline void FadeShadowPixels(uint8_t* row, const TShadowPixels& pixels,
                                                    const TFadeColumns& columns,
                                                    long double rowTerm, int32_t size,
                                                    TArcTans arcTans) {
  std::array<float, kTableColumns + kLanes> fade;
  const TDoubleLanes sizes = Broadcast<TDoubleLanes>(static_cast<double>(size));
  const TDoubleLanes largest = Broadcast<TDoubleLanes>(kFadeTermsPerSize * size);
  for (int32_t q = 0; q < pixels.count; q += kLanes) {
    std::array<double, kLanes> ratio, arcTan;
    StoreLanes(5 * LoadLanes<TDoubleLanes>(&pixels.sum[q]) / sizes, ratio.data());
    arcTans(ratio.data(), arcTan.data());
    TCertainFloats g = CertainFloats(
        LoadLanes<TDoubleLanes>(arcTan.data()) * static_cast<double>(kOneOverPi) + 0.2);
    g.certain &= __builtin_convertvector(LoadLanes<TDoubleLanes>(&pixels.magnitude[q]) <= largest,
                                         TFloatLaneMask);
    TFloatLanes factor = g.low;
    if (AnyLane(~g.certain)) [[unlikely]] {
      for (int lane = 0; lane < kLanes && q + lane < pixels.count; ++lane) {
        if (g.certain[lane]) continue;
        factor[lane] = ExtendedFadeFactor(columns.exact[pixels.column[q + lane]] + rowTerm, size);
      }
    }
    StoreLanes(Clamp(factor, 0.0f, 1.0f), &fade[q]);
  }
  for (int32_t q = 0; q < pixels.count; ++q) {
    uint8_t* blue = row + 3 * pixels.column[q];
    *blue = FadedBlue(fade[q], *blue);
  }
}

// The same rows as FadeRowsPlain: the shadow pixels of each row gathered first, then faded.
PENUMBRIX_WIDE_VECTORS void FadeRowsWide(TCanvas& canvas, int32_t begin, int32_t end, int32_t first,
                                         int32_t last, const TFadeColumns& columns,
                                         long double cosTheta, double cy, int32_t size) {
  const TArcTans arcTans = ArcTansOfThisProcessor();
  TShadowPixels pixels;
  for (int32_t i = begin; i < end; ++i) {
    const long double rowTerm = cosTheta * (i - static_cast<long double>(cy));
    const double rowRounded = static_cast<double>(rowTerm);
    uint8_t* row = canvas.ScanLine(i) + 3 * first;
    pixels.count = 0;
    // Every pixel is written at the end of the list, which only a shadow pixel extends: without
    // a branch, which would guess wrong at every edge of the shadow.
    for (int32_t j = 0; j < last - first; ++j) {
      pixels.column[pixels.count] = j;
      pixels.sum[pixels.count] = columns.rounded[j] + rowRounded;
      pixels.magnitude[pixels.count] = std::fabs(columns.rounded[j]) + std::fabs(rowRounded);
      pixels.count += !IsWhite(row + 3 * j);
    }
    // The lanes past the last pixel are computed and not used.
    for (int lane = 0; lane < kLanes; ++lane) {
      pixels.sum[pixels.count + lane] = pixels.magnitude[pixels.count + lane] = 0;
    }
    FadeShadowPixels(row, pixels, columns, rowTerm, size, arcTans);
  }
}

}  // namespace

TShadowBox FindShadowBox(const TCanvas& canvas, RunHost& host, const TBandRunner& bands) {
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  TShadowBox box{w, 0, h, 0};
  // The rows' extents are found at once, a stretch of rows at a time (one for every canvas up to
  // 2048 rows), and added to the box in order.
  constexpr int32_t kTableRows = 2048;
  std::array<TRowExtent, kTableRows> extents;
  for (int32_t first = 1; first < h; first += kTableRows) {
    const int32_t last = std::min(h, first + kTableRows);
    ForRowBands(bands, first, last, [&](int32_t begin, int32_t end) {
      for (int32_t i = begin; i < end; ++i) {
        extents[i - first] = NonWhiteExtent(canvas.ScanLine(i), w);
      }
    });
    for (int32_t i = first; i < last; ++i) {
      AddRowToBox(box, i, extents[i - first]);
      SetProgress(host, 25, i, h, 35);
    }
  }
  return box;
}

void FadeShadow(TCanvas& canvas, const TShadowBox& box, double lightAngle, RunHost& host,
                const TBandRunner& bands, TPixelRoad road) {
  // The light's angle in radians is taken as degrees once more.
  const long double theta = DegreesToRadians(lightAngle);
  const long double sinTheta = ProcessorSin(theta);
  const long double cosTheta = ProcessorCos(theta);
  const double cx = (box.MaxX + box.MinX) * 0.5;
  const double cy = (box.MaxY + box.MinY) * 0.5;
  int32_t size = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  // The way the box is found lets its width and height cancel; no division by zero then.
  if (size == 0) size = 1;
  const int32_t w = canvas.Width();
  const int32_t h = canvas.Height();
  // One parallel step: each band takes the stretches of columns one after the other, with its
  // own table of their terms, which is a product a column.
  ForRowBands(bands, 1, h, [&](int32_t begin, int32_t end) {
    ForColumnStretches(1, w, [&](int32_t first, int32_t last) {
      TFadeColumns columns;
      for (int32_t j = first; j < last; ++j) {
        columns.exact[j - first] = sinTheta * (j - static_cast<long double>(cx));
        columns.rounded[j - first] = static_cast<double>(columns.exact[j - first]);
      }
      if (road == TPixelRoad::Wide) {
        FadeRowsWide(canvas, begin, end, first, last, columns, cosTheta, cy, size);
      } else {
        FadeRowsPlain(canvas, begin, end, first, last, columns.exact.data(), cosTheta, cy, size);
      }
    });
  });
  for (int32_t i = 1; i < h; ++i) SetProgress(host, 10, i, h, 60);
}

int32_t ScaledPixels(TPixelScale scale, int32_t defaultPixels) {
  const int64_t doubled = int64_t{2} * defaultPixels * scale.Pixels + scale.DefaultPixels;
  return static_cast<int32_t>(doubled / (int64_t{2} * scale.DefaultPixels));
}

int32_t BlurRadius(TPixelScale scale) {
  // The odd side nearest to 3 Pixels / DefaultPixels is 2 r + 1 for r the integer part of half
  // that, ties going to the wider side.
  const int64_t radius = int64_t{3} * scale.Pixels / (int64_t{2} * scale.DefaultPixels);
  return static_cast<int32_t>(std::clamp<int64_t>(radius, 1, kMaxBlurRadius));
}

// Lit in a pass of its own before the compositing where the host shows the canvas as the run
// goes, so that every repaint of the compositing shows the columns not yet shaded lit; lit and
// shaded block by block otherwise, the same picture with one pass less over the canvas.
namespace {

std::optional<TRGB> LightAndShadeShownFloor(TCanvas& canvas, const TShadeMap& shadeMap,
                                            double lightAngle, int32_t repaintColumns,
                                            RunHost& host, const TBandRunner& bands) {
  // Where nothing is shown before the end, the blocks between repaints would only be more
  // parallel steps.
  if (!host.showsTheCanvasAsItGoes()) {
    return LightAndShadeFloor(canvas, shadeMap, lightAngle, kShadeInOneBlock, host, bands);
  }
  LightFloor(canvas, lightAngle, bands);
  return CompositeShade(canvas, shadeMap, repaintColumns, host, bands);
}

}  // namespace

void ShadowAndFloor(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TLight& light,
                    double& varT, const TShadeMap& shadeMap, const TRGB& rightColor,
                    const TRGB& wrongColor, RunHost& host, const TBandRunner& bands,
                    const TShadowStore& store, TPixelScale scale) {
  TCanvas& canvas = draw3d.Canvas;
  DrawShadowSilhouette(canvas, draw3d.Camera, quads, count, light.Point, varT, host, bands, store);
  FadeShadow(canvas, FindShadowBox(canvas, host, bands), light.Alfa, host, bands);
  BlurShadow(canvas, shadeMap, BlurRadius(scale), host, bands);
  TileFloor(draw3d, rightColor, wrongColor, host, bands);
  host.repaint();
  host.showProgress(false);
  if (const std::optional<TRGB> last = LightAndShadeShownFloor(
          canvas, shadeMap, light.Alfa, ScaledPixels(scale, kRepaintColumns), host, bands)) {
    draw3d.SetWorkingColour(*last);
  }
}
