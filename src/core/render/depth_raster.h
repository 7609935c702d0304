// The depth-tested triangle filler: triangles whose corners lie between pixels, each corner with
// a view depth and a brightness, drawn where they are at least as near as what a depth buffer
// holds, in a colour that a shade gives each triangle or each pixel.
//
// - Positions are in canvas pixels, column x and row y (row 0 at the top); the centre of pixel
//   (i, j) is the point (i, j), so a point lies in the pixel its coordinates round to, as TCamera
//   maps a point to its pixel. A pixel belongs to a triangle when its centre does.
// - Corners are snapped to 1/256 of a pixel, and whether a centre lies in a triangle is decided
//   exactly, in integers, from the snapped corners. A centre on an edge belongs to the triangle
//   when the edge is a top edge (level, the triangle below it) or a left edge (the triangle to
//   its right). So triangles that share an edge share no pixel and leave none out between them,
//   and a mesh covers every pixel of its area once. Zero-area triangles draw nothing. Every
//   order of the same corners, either winding, draws the same bytes.
// - Only the canvas part of a triangle is drawn, however far it reaches off the canvas. Corners
//   within kGuardPixels of the canvas origin are used as they are; a triangle with a corner
//   further off is first cut to the square of that reach, the cut points of an edge computed
//   from the edge alone, so that its neighbour across that edge gets the same ones.
// - The depth of a corner is its distance from the eye along the view axis, positive. Under a
//   central projection 1/depth is linear in screen position, so it is what is interpolated
//   (exact for a plane: where two planes cross, the line comes out straight) and stored; the
//   brightness is interpolated as brightness/depth and divided by the interpolated 1/depth,
//   which is right on the surface rather than on the screen.
// - A pixel of the triangle is drawn when its 1/depth, rounded to float, is at least the stored
//   one: when it is as near as what was drawn there or nearer. Of two equally near, the one
//   drawn later stays (so that, with triangles painted far to near, a tie goes to the later
//   one), the same on every run and in every split into bands.
// - A triangle with a position that is not finite, or a depth that is not positive with a
//   finite reciprocal, or a brightness/depth that is not finite, draws nothing.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/types.h"
#include "render/canvas.h"

// Per pixel of a canvas, 1/depth of the nearest fragment drawn there since the last Clear, or
// kFar (0: infinitely far) where none is. A float: 1/depth is what is interpolated and compared,
// and a float's 24-bit significand tells depths apart to about 6e-8 of their value at every
// distance, at half the memory of a double (2.8 MB for a 1000 x 700 picture).
class TDepthBuffer {
 public:
  static constexpr float kFar = 0.0f;

  // Sizes the buffer, all far (a negative size counts as 0). The memory is allocated here and
  // nowhere else: the owner sizes it once for a picture and clears it for every run.
  void SetSize(int32_t width, int32_t height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Every value far; ClearRows only rows rowBegin .. rowEnd - 1 (clamped to the buffer), so
  // that bands of rows may be cleared at the same time.
  void Clear() { ClearRows(0, height_); }
  void ClearRows(int32_t rowBegin, int32_t rowEnd);

  // A row's values, column 0 first; the caller keeps the row inside the buffer.
  float* Row(int32_t row) { return values_.data() + static_cast<size_t>(row) * width_; }
  const float* Row(int32_t row) const { return values_.data() + static_cast<size_t>(row) * width_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<float> values_;
};

// A corner of a triangle: its position on the canvas, its view depth and the brightness that a
// shade reads (0 dark to 1 full, by convention; any finite value is interpolated as it is).
struct TDepthVertex {
  double x = 0.0;
  double y = 0.0;
  double depth = 1.0;
  double brightness = 1.0;
};

// A shade gives a fragment its colour. A flat one is called without arguments, once per
// triangle; one that reads the brightness is called with it for every fragment drawn. Any type
// will do, a lambda included, so that the call is made inline.
template <typename TShade>
concept CFlatShade = requires(const TShade& shade) {
  { shade() } -> std::convertible_to<TRGB>;
};
template <typename TShade>
concept CBrightnessShade = requires(const TShade& shade, float brightness) {
  { shade(brightness) } -> std::convertible_to<TRGB>;
};
template <typename TShade>
concept CDepthShade = CFlatShade<TShade> || CBrightnessShade<TShade>;

// Each channel times the brightness taken within 0 .. 1 (NaN as 0), truncated.
inline TRGB ScaledByBrightness(TRGB base, float brightness) {
  const float b = brightness > 0.0f ? (brightness < 1.0f ? brightness : 1.0f) : 0.0f;
  const auto scaled = [b](uint8_t channel) {
    return static_cast<uint8_t>(static_cast<float>(channel) * b);
  };
  return {scaled(base.R), scaled(base.G), scaled(base.B)};
}

// One colour for the whole triangle.
struct TFlatShade {
  TRGB colour;
  TRGB operator()() const { return colour; }
};

// The base colour scaled by the fragment's brightness.
struct TBrightnessShade {
  TRGB base;
  TRGB operator()(float brightness) const { return ScaledByBrightness(base, brightness); }
};

namespace depth_raster_detail {

inline constexpr int kSubpixelBits = 8;

// An edge's function in 1/256 pixel units, E(px, py) = a px + b py + c: positive on the
// triangle's side, zero on the edge. `tie` is 0 for a top or left edge, whose points belong to
// the triangle, and 1 otherwise: a point belongs to the triangle when E - tie >= 0.
struct TEdge {
  int64_t a;
  int64_t b;
  int64_t c;
  int64_t tie;
  int64_t At(int64_t px, int64_t py) const { return a * px + b * py + c; }
};

// A triangle ready to fill: the pixels of its box on the canvas and in the rows to fill
// (columns xBegin .. xEnd - 1, rows yBegin .. yEnd - 1), the functions of the edges opposite
// its corners 0, 1 and 2, and per corner 1/depth and brightness/depth over twice its area, so
// that a value at a point is the sum over the corners of these times the edge functions there.
// Left unset until SetUpPieces fills it: a triangle sets up one or a few of the pieces it has
// room for, and no more.
struct TPiece {
  int32_t xBegin;
  int32_t xEnd;
  int32_t yBegin;
  int32_t yEnd;
  TEdge edge[3];
  double inverseDepth[3];
  double brightnessOverDepth[3];
};

// A triangle within reach is one piece; one cut to the square of kGuardPixels is a polygon of
// up to 7 corners, filled as a fan of up to 5 pieces.
inline constexpr int32_t kMostPieces = 5;
struct TPieces {
  int32_t count = 0;
  TPiece piece[kMostPieces];
};

// The pieces of the triangle that meet columns 0 .. width - 1 and rows rowBegin .. rowEnd - 1.
void SetUpPieces(const TDepthVertex& v0, const TDepthVertex& v1, const TDepthVertex& v2,
                 int32_t width, int32_t rowBegin, int32_t rowEnd, TPieces& pieces);

// With kDepthTested false every fragment is drawn and the depth buffer is neither read nor
// written.
template <bool kDepthTested, typename TShade>
void FillPiece(TCanvas& canvas, TDepthBuffer& depth, const TPiece& piece, const TShade& shade) {
  constexpr bool kFlat = CFlatShade<TShade>;
  TRGB flat{};
  if constexpr (kFlat) flat = shade();
  const TEdge& e0 = piece.edge[0];
  const TEdge& e1 = piece.edge[1];
  const TEdge& e2 = piece.edge[2];
  const int64_t step0 = e0.a << kSubpixelBits;
  const int64_t step1 = e1.a << kSubpixelBits;
  const int64_t step2 = e2.a << kSubpixelBits;
  const int64_t px = int64_t{piece.xBegin} << kSubpixelBits;
  for (int32_t y = piece.yBegin; y < piece.yEnd; ++y) {
    uint8_t* const row = canvas.ScanLine(y);
    [[maybe_unused]] float* const depthRow = kDepthTested ? depth.Row(y) : nullptr;
    const int64_t py = int64_t{y} << kSubpixelBits;
    int64_t f0 = e0.At(px, py), f1 = e1.At(px, py), f2 = e2.At(px, py);
    // A row of a triangle is one run of pixels: once in, the first pixel out ends it.
    bool entered = false;
    for (int32_t x = piece.xBegin; x < piece.xEnd; ++x, f0 += step0, f1 += step1, f2 += step2) {
      if (((f0 - e0.tie) | (f1 - e1.tie) | (f2 - e2.tie)) < 0) {
        if (entered) break;
        continue;
      }
      entered = true;
      const double g0 = static_cast<double>(f0);
      const double g1 = static_cast<double>(f1);
      const double g2 = static_cast<double>(f2);
      // Every term is positive or zero inside the triangle, so nothing cancels, thin triangles
      // included.
      const double inverseDepth =
          piece.inverseDepth[0] * g0 + piece.inverseDepth[1] * g1 + piece.inverseDepth[2] * g2;
      if constexpr (kDepthTested) {
        const float stored = static_cast<float>(inverseDepth);
        if (!(stored >= depthRow[x])) continue;
        depthRow[x] = stored;
      }
      TRGB colour = flat;
      if constexpr (!kFlat) {
        const double brightnessOverDepth = piece.brightnessOverDepth[0] * g0 +
                                           piece.brightnessOverDepth[1] * g1 +
                                           piece.brightnessOverDepth[2] * g2;
        colour = shade(static_cast<float>(brightnessOverDepth / inverseDepth));
      }
      uint8_t* const pixel = row + 3 * x;
      pixel[0] = colour.B;
      pixel[1] = colour.G;
      pixel[2] = colour.R;
    }
  }
}

}  // namespace depth_raster_detail

// How far from the canvas origin, in pixels, a corner is used as it is; see above.
inline constexpr double kGuardPixels = 2097152.0;  // 2^21
// Canvases are drawn on in their first kLargestDepthCanvasSide columns and rows, at most.
inline constexpr int32_t kLargestDepthCanvasSide = 1 << 20;

namespace depth_raster_detail {

template <bool kDepthTested, typename TShade>
void FillTriangleRows(TCanvas& canvas, TDepthBuffer& depth, const TDepthVertex& v0,
                      const TDepthVertex& v1, const TDepthVertex& v2, const TShade& shade,
                      int32_t rowBegin, int32_t rowEnd) {
  const int32_t width = canvas.Width() < depth.Width() ? canvas.Width() : depth.Width();
  const int32_t height = canvas.Height() < depth.Height() ? canvas.Height() : depth.Height();
  if (rowEnd > height) rowEnd = height;
  // A triangle wholly above or below the rows, by more than snapping moves a corner, has
  // nothing there: a band of rows passes over most of a picture's triangles at this cost.
  const double low = std::min({v0.y, v1.y, v2.y}), high = std::max({v0.y, v1.y, v2.y});
  if (high < rowBegin - 1 || low > rowEnd) return;
  depth_raster_detail::TPieces pieces;
  depth_raster_detail::SetUpPieces(v0, v1, v2, width, rowBegin, rowEnd, pieces);
  for (int32_t i = 0; i < pieces.count; ++i)
    depth_raster_detail::FillPiece<kDepthTested>(canvas, depth, pieces.piece[i], shade);
}

}  // namespace depth_raster_detail

// The rows rowBegin .. rowEnd - 1 of the triangle, each exactly as the whole fill leaves it:
// a pixel's result depends on nothing but the triangle, the shade and what that pixel and its
// depth held. No byte of another row of the canvas (from a row's first byte up to the next
// row's first byte) or of the depth buffer is read or written, so bands of rows may be filled
// at the same time. The canvas and the depth buffer are drawn on where both reach.
template <CDepthShade TShade>
void FillDepthTriangleRows(TCanvas& canvas, TDepthBuffer& depth, const TDepthVertex& v0,
                           const TDepthVertex& v1, const TDepthVertex& v2, const TShade& shade,
                           int32_t rowBegin, int32_t rowEnd) {
  depth_raster_detail::FillTriangleRows<true>(canvas, depth, v0, v1, v2, shade, rowBegin, rowEnd);
}

// FillDepthTriangleRows for corners that are all at depth 1, to the byte on the canvas, with the
// depth buffer neither read nor written (only its size is): every fragment passes. At a pixel
// inside a piece the edge functions are integers g0, g1, g2 >= 0 of sum T, twice its area, and
// 1/depth is the sum of round(1/T) * g_k, each g_k rounded to a double and each product and sum
// rounded: a few units of 2^-53 from 1, whose float is 1 (half a unit of a float below 1 is
// 2^-25), as is every 1/depth the cut to the square within reach leaves between its corners' 1.
// So every fragment stores 1, at least what the buffer holds (far, or 1), and passes the test.
template <CDepthShade TShade>
void FillUnitDepthTriangleRows(TCanvas& canvas, TDepthBuffer& depth, const TDepthVertex& v0,
                               const TDepthVertex& v1, const TDepthVertex& v2, const TShade& shade,
                               int32_t rowBegin, int32_t rowEnd) {
  depth_raster_detail::FillTriangleRows<false>(canvas, depth, v0, v1, v2, shade, rowBegin, rowEnd);
}

template <CDepthShade TShade>
void FillDepthTriangle(TCanvas& canvas, TDepthBuffer& depth, const TDepthVertex& v0,
                       const TDepthVertex& v1, const TDepthVertex& v2, const TShade& shade) {
  FillDepthTriangleRows(canvas, depth, v0, v1, v2, shade, 0, canvas.Height());
}
