#include "render/quads.h"

#include <cmath>
#include <utility>

#include "draw3d.h"
#include "numeric.h"
#include "run_host.h"

namespace {

struct TPartition {
  int32_t lowerEnd;    // the lower part is l .. lowerEnd
  int32_t upperStart;  // the upper part is upperStart .. r
};

// One partitioning step: two indices move inwards and exchange whole records until they cross.
// The pivot is the key of the middle record taken as a value before anything moves.
TPartition Partition(TSurfaceQuad* quads, int32_t l, int32_t r) {
  int32_t i = l;
  int32_t j = r;
  const float pivot = quads[(l + r) / 2].Dist2;
  do {
    while (quads[i].Dist2 < pivot) ++i;
    while (quads[j].Dist2 > pivot) --j;
    if (i <= j) {
      std::swap(quads[i], quads[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  return {j, i};
}

// The light cosine scales one channel; its absolute value is truncated towards zero. A byte
// times a double is exact in extended precision. Its double rounding truncates to the same
// integer unless it rounded up onto that integer, which the comparison takes back; this avoids
// the slow switch of the rounding mode that truncating an extended value costs.
uint8_t ShadedChannel(uint8_t channel, double lightCos) {
  const long double exact = std::fabs(static_cast<long double>(channel) * lightCos);
  if (!(exact < 256)) return static_cast<uint8_t>(TruncToInt32(exact));  // a NaN faults here
  const int32_t truncated = static_cast<int32_t>(static_cast<double>(exact));
  return static_cast<uint8_t>(truncated > exact ? truncated - 1 : truncated);
}

void SetQuadColour(TDraw3D& draw3d, const TSurfaceQuad& quad, const TRGB& rightColor,
                   const TRGB& wrongColor) {
  // The normal at corner 1 from the first triangle serves the whole quad.
  const TVector3 normal = VecCross(VecSub(quad.V[1], quad.V[2]), VecSub(quad.V[1], quad.V[0]));
  const double eyeCos = VecCos(VecSub(quad.V[1], draw3d.Eye), normal);
  const double lightCos = VecCos(normal, draw3d.Light);
  const TRGB& colour = eyeCos > 0.0 ? rightColor : wrongColor;
  draw3d.CurR = ShadedChannel(colour.R, lightCos);
  draw3d.CurG = ShadedChannel(colour.G, lightCos);
  draw3d.CurB = ShadedChannel(colour.B, lightCos);
  // The eye and the light on opposite sides of the quad's plane: the visible side is unlit. The
  // product in extended precision cannot underflow to zero, so only the signs decide.
  if (static_cast<long double>(eyeCos) * lightCos < 0.0L) {
    draw3d.CurR = draw3d.CurG = draw3d.CurB = 0;
  }
}

}  // namespace

void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r) {
  // The two parts are disjoint, so the order in which they are sorted does not change the result;
  // recursing into the smaller one and looping on the larger keeps the depth below log2(n).
  while (l < r) {
    const TPartition parts = Partition(quads, l, r);
    if (parts.lowerEnd - l < r - parts.upperStart) {
      SortQuads(quads, l, parts.lowerEnd);
      l = parts.upperStart;
    } else {
      SortQuads(quads, parts.upperStart, r);
      r = parts.lowerEnd;
    }
  }
}

void PaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                const TRGB& wrongColor, RunHost& host) {
  for (int32_t i = count - 1; i >= 0; --i) {
    const TSurfaceQuad& quad = quads[i];
    SetQuadColour(draw3d, quad, rightColor, wrongColor);
    // The two triangles (0, 1, 2) and (2, 3, 0) share two corners: each corner is projected once.
    TScreenPoint pixel[4];
    draw3d.ProjectToPixels(quad.V, 4, pixel);
    draw3d.FillTriangle(pixel[0], pixel[1], pixel[2], draw3d.CurR, draw3d.CurG, draw3d.CurB);
    draw3d.FillTriangle(pixel[2], pixel[3], pixel[0], draw3d.CurR, draw3d.CurG, draw3d.CurB);
    if (i % 100 == 0) host.repaint();
  }
}
