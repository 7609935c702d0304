// The quad store: one record per cell of the parameter grid.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "base/band_runner.h"
#include "base/types.h"
#include "render/grid_lines.h"

// Corners V[0]..V[3] at (r, s), (r, s + ds), (r + dr, s + ds), (r + dr, s); Dist2 is the
// squared distance from the eye to corner 0, the sort key.
struct TSurfaceQuad {
  TVector3 V[4];
  float Dist2 = 0.0f;
};

// The sort key of a point: its squared distance from the eye, summed in extended precision in
// the order x, y, z and stored in single precision; one too large for it is an overflow.
float SortKeyOf(const TVector3& eye, const TVector3& point);

// Whether two corners are the same bit for bit, as the sampling leaves the corners that
// neighbouring quads share; everything computed from a corner alone is then the same too.
inline bool SameCorner(const TVector3& a, const TVector3& b) {
  return std::memcmp(&a, &b, sizeof(TVector3)) == 0;
}

// The number of quads in the first row of a sampled grid, or count when there is no second
// row: the first quad of the second row has as its corner 1 the corner 2 of quad 0. Only a
// guess for other stores, for the passes that take a corner from a neighbour when the two are
// the same point.
int32_t FirstRowLength(const TSurfaceQuad* quads, int32_t count);

// The pixels of the corners of quads[begin .. end - 1], four per record at pixels + 4 q, each by
// pixelOf(point), taken from a neighbour where it is the same point: in a sampled grid a quad's
// corners 0 and 3 are the corners 1 and 2 of the quad before it, and its corner 1 the corner 2
// of the quad rowLength before. Only neighbours from begin on are used, so that bands of quads
// may be projected at the same time.
template <typename TPixel, typename PixelOf>
void ProjectCornersOnce(const TSurfaceQuad* quads, int32_t begin, int32_t end, int32_t rowLength,
                        TPixel* pixels, const PixelOf& pixelOf) {
  const auto shared = [&](const TVector3& corner, int32_t neighbour, int neighbourCorner,
                          TPixel& pixel) {
    if (neighbour < begin || !SameCorner(corner, quads[neighbour].V[neighbourCorner])) {
      return false;
    }
    pixel = pixels[4 * neighbour + neighbourCorner];
    return true;
  };
  for (int32_t q = begin; q < end; ++q) {
    const TVector3* corner = quads[q].V;
    TPixel* pixel = pixels + 4 * q;
    if (!shared(corner[0], q - 1, 1, pixel[0])) pixel[0] = pixelOf(corner[0]);
    if (!shared(corner[1], q - rowLength, 2, pixel[1])) pixel[1] = pixelOf(corner[1]);
    pixel[2] = pixelOf(corner[2]);
    if (!shared(corner[3], q - 1, 2, pixel[3])) pixel[3] = pixelOf(corner[3]);
  }
}

// The rows that a quad's corner pixels reach, first to last: the bands of rows that a pass fills
// at the same time need only the quads whose rows meet them.
struct TRowSpan {
  int32_t first = 0;
  int32_t last = -1;
};

inline TRowSpan RowSpanOf(const TScreenPoint* corners) {
  const int32_t low =
      std::min(std::min(corners[0].Y, corners[1].Y), std::min(corners[2].Y, corners[3].Y));
  const int32_t high =
      std::max(std::max(corners[0].Y, corners[1].Y), std::max(corners[2].Y, corners[3].Y));
  return {low, high};
}

// visit(i) for each i from high down to low whose span meets the rows rowBegin .. rowEnd - 1, in
// that order. A band of rows meets few of a list's quads, so the spans are looked at four at a
// time.
template <typename Visit>
void ForEachMeetingRows(const TRowSpan* spans, int32_t low, int32_t high, int32_t rowBegin,
                        int32_t rowEnd, const Visit& visit) {
  static_assert(sizeof(TRowSpan) == 2 * sizeof(int32_t));
  int32_t i = high;
  for (const int32_t single = high - (high - low + 1) % 4; i > single; --i) {
    if (spans[i].first < rowEnd && spans[i].last >= rowBegin) visit(i);
  }
  const __m128i end = _mm_set1_epi32(rowEnd);
  const __m128i beforeBegin = _mm_set1_epi32(rowBegin - 1);
  for (; i >= low; i -= 4) {
    // The spans i - 3 .. i, their first rows and their last rows.
    const __m128 a =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spans + i - 3)));
    const __m128 b =
        _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spans + i - 1)));
    const __m128i first = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i last = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i meets =
        _mm_and_si128(_mm_cmplt_epi32(first, end), _mm_cmpgt_epi32(last, beforeBegin));
    for (uint32_t bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(meets))); bits;) {
      const int k = 31 - std::countl_zero(bits);  // span i - 3 + k, the highest left
      visit(i - 3 + k);
      bits &= ~(1u << k);
    }
  }
}

// ForEachMeetingRows in the same order, with fetch(i) called kMeetingAhead visits before
// visit(i): the quads a band of rows meets lie far apart in the painting order.
inline constexpr int32_t kMeetingAhead = 16;
template <typename Fetch, typename Visit>
void ForEachMeetingRowsAhead(const TRowSpan* spans, int32_t low, int32_t high, int32_t rowBegin,
                             int32_t rowEnd, const Fetch& fetch, const Visit& visit) {
  static_assert(std::has_single_bit(static_cast<uint32_t>(kMeetingAhead)));
  constexpr int32_t kMask = kMeetingAhead - 1;
  int32_t waiting[kMeetingAhead];
  int32_t met = 0;
  ForEachMeetingRows(spans, low, high, rowBegin, rowEnd, [&](int32_t i) {
    fetch(i);
    if (met >= kMeetingAhead) visit(waiting[met & kMask]);
    waiting[met & kMask] = i;
    ++met;
  });
  for (int32_t k = std::max(0, met - kMeetingAhead); k < met; ++k) visit(waiting[k & kMask]);
}

// The store holds this many records, indices 0 to 200000.
inline constexpr int32_t kQuadStoreSize = 200001;

class TCanvas;
class TDraw3D;
class RunHost;

// Sorts the records l..r inclusive in place into ascending order of Dist2 (quicksort with two
// inward-moving indices and the middle item's key as the pivot; the smaller part is handled
// first so the stack stays logarithmic). Unguarded: quadratic on its worst inputs, kept as the
// reference that the painting order is compared with.
void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r);

// The flat shading of a quad seen from the eye under the light: the right colour where the eye
// sees the side its normal points to, otherwise the wrong colour, either scaled by the cosine
// between the normal and the light; black where the eye and the light are on opposite sides.
TRGB QuadColour(const TSurfaceQuad& quad, TVector3 eye, TVector3 light, const TRGB& rightColor,
                const TRGB& wrongColor);

// The eye and the light of the shading with the light's length, which every quad's colour
// takes, computed once. Where that length cannot be stored, the colours are computed plainly
// and fault as they do.
struct TQuadLighting {
  TVector3 eye;
  TVector3 light;
  double lightLength = 0.0;
  bool lightLengthStored = false;
};
TQuadLighting LightingOf(TVector3 eye, TVector3 light);

// A point with a normal under the lighting: the sign of the cosine between the normal and the
// direction from the point to the eye (1, -1, or 0 where it is zero or not a number), and the
// cosine between the normal and the light, each as VecCos gives it, with the faults of computing
// both, in fewer square roots and divisions: of the cosine towards the eye only the sign counts.
struct TSideAndLight {
  int32_t eyeSide;
  double lightCos;
};
TSideAndLight SideAndLightOf(TVector3 point, TVector3 normal, const TQuadLighting& lighting);

// SideAndLightOf(point, normal, lighting).eyeSide to the bit, with the same faults; the cosine
// towards the light is computed only where it could fault.
int32_t EyeSideOf(TVector3 point, TVector3 normal, const TQuadLighting& lighting);

// QuadColour(quad, lighting.eye, lighting.light, ...) to the bit, with the same faults, in fewer
// square roots and divisions: of the cosine towards the eye only the sign counts.
TRGB QuadColour(const TSurfaceQuad& quad, const TQuadLighting& lighting, const TRGB& rightColor,
                const TRGB& wrongColor);

// Paints quads[count - 1] down to quads[0] through the camera, two filled triangles each in the
// quad's colour, which it leaves as the working colour; the host repaints after every index
// that is a multiple of 100. The colours are read when each quad is painted.
void PaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count, const TRGB& rightColor,
                const TRGB& wrongColor, RunHost& host);

// One entry of the painting order: a record's key and its index in the store.
struct TQuadOrderEntry {
  float Dist2 = 0.0f;
  int32_t Index = 0;
};

// What the painting order's sort reports while it works: the host, which may answer the user
// between partitions; for tests, counts of the key comparisons and of the parts finished by
// (distance, index). Each may be null. A sort that counts its comparisons partitions step by
// step, the plain twin of the partitions in blocks that give the same order faster.
struct TSortHooks {
  RunHost* host = nullptr;
  int64_t* comparisons = nullptr;
  int64_t* guardedParts = nullptr;
};

// How many partition levels the painting order's sort takes before it finishes a part by
// (distance, index): four times the depth of a quicksort that always splits in halves.
int32_t SortDepthLimit(int32_t count);

// Sorts order[l..r] by Dist2 with the same quicksort as SortQuads, the same comparisons and
// exchanges, so the indices end in the order in which SortQuads leaves the records, as long as
// no part goes deeper than SortDepthLimit. A deeper part, which only the quicksort's worst
// inputs make, is finished in n log n time in the order of (Dist2, Index) instead.
void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r, const TSortHooks& hooks = {});

// The same order, the work shared out over the runner's threads; the host, when given, is
// called on the calling thread only.
void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r, const TBandRunner& bands,
                   const TSortHooks& hooks = {});

// Which of a surface's painted sides take each quad's colour of its value instead of the
// surface's colour: none, the right one, the wrong one (the side its normals point to, where its
// sides are swapped) or both.
enum class TValueSides : uint8_t { None, Right, Wrong, Both };

// The colours of the quads of the surfaces after the first one, in a store of several surfaces:
// the first surface's quads are the records before firstEnd, which take the first surface's
// colours as they are passed; the records from there before ends[0] take right[0] and
// wrong[0], and so on. The default is a store of one surface. Surfaces coloured by a value take
// on the sides their entry of valueSides (firstValueSides for the first) names the colour of
// valueColours for each record instead.
inline constexpr int32_t kMaxMoreSurfaces = 15;
struct TSurfaceColours {
  int32_t firstEnd = INT32_MAX;
  int32_t count = 0;
  std::array<int32_t, kMaxMoreSurfaces> ends{};
  std::array<TRGB, kMaxMoreSurfaces> right{}, wrong{};
  const TRGB* valueColours = nullptr;
  TValueSides firstValueSides = TValueSides::None;
  std::array<TValueSides, kMaxMoreSurfaces> valueSides{};

  struct TPair {
    const TRGB& right;
    const TRGB& wrong;
  };
  // The colours a surface is painted in: its own two, exchanged where its sides are swapped.
  static TPair PaintedSides(const TRGB& right, const TRGB& wrong, bool swapped) {
    return swapped ? TPair{wrong, right} : TPair{right, wrong};
  }
  TPair Of(int32_t index, const TRGB& firstRight, const TRGB& firstWrong) const {
    if (index < firstEnd) return WithValue(index, firstValueSides, firstRight, firstWrong);
    int32_t k = 0;
    while (k + 1 < count && index >= ends[k]) ++k;
    return WithValue(index, valueSides[k], right[k], wrong[k]);
  }
  TPair WithValue(int32_t index, TValueSides sides, const TRGB& surfaceRight,
                  const TRGB& surfaceWrong) const {
    switch (sides) {
      case TValueSides::None:
        return {surfaceRight, surfaceWrong};
      case TValueSides::Right:
        return {valueColours[index], surfaceWrong};
      case TValueSides::Wrong:
        return {surfaceRight, valueColours[index]};
      case TValueSides::Both:
        break;
    }
    return {valueColours[index], valueColours[index]};
  }

  // visit(begin, end) for the records of each surface that has any, of a store of `records`.
  template <typename Visit>
  void ForEachSurface(int32_t records, const Visit& visit) const {
    int32_t begin = 0;
    for (int32_t k = -1; k < count && begin < records; ++k) {
      const int32_t end = std::min(records, k < 0 ? firstEnd : ends[k]);
      if (end > begin) visit(begin, end);
      begin = std::max(begin, end);
    }
  }
};

// Working storage of SortAndPaintQuads, allocated once by its owner, with room for every record
// the store can hold: the pixels of each record's four corners, and by position in the painting
// order an order entry, the sorted record, and the quad's colour, rows and corner pixels.
struct TQuadPaintStore {
  TScreenPoint* cornerPixels;
  TQuadOrderEntry* order;
  TSurfaceQuad* sorted;
  TRGB* colours;
  TRowSpan* rowSpans;
  TScreenPoint* orderedPixels;
};

// A line painted among the quads in painter's order, between pixels: it is drawn right after the
// last quad whose key is larger than its own (before every quad where none is), so that the
// quads nearer the eye cover it and the farther ones lie under it. Dist2 is the squared distance
// from the eye to the part of space the line stands for, comparable with the quads' keys.
struct TKeyedStroke {
  TScreenPoint from, to;
  TRGB colour;
  float Dist2 = 0.0f;
  // Where the stroke is drawn in a painting order, and where it was given; set by
  // TStrokesInOrder.
  int32_t place = 0;
  int32_t given = 0;
};

// The strokes by their places in a painting order of `count` positions, latest place first: a
// stroke's place is the first position whose key is larger than its own, and it is drawn once
// the quads from there up are painted, before the quad below it. Strokes of the same place keep
// the order given. The strokes are sorted where they are, so that a run needs no store of its
// own for them.
class TStrokesInOrder {
 public:
  TStrokesInOrder(std::span<TKeyedStroke> strokes, const TQuadOrderEntry* order, int32_t count);

  // Draws the strokes from `next` on whose places lie above `position`, clipped to the rows
  // rowBegin .. rowEnd - 1, and gives the first one left.
  size_t DrawAbove(TCanvas& canvas, size_t next, int32_t position, int32_t rowBegin,
                   int32_t rowEnd) const;

  // The first stroke whose place is at `position` or below.
  size_t FirstAtOrBelow(int32_t position) const;

 private:
  std::span<const TKeyedStroke> strokes_;
};

// paint(i) for the positions high down to low of an order whose spans meet the rows rowBegin ..
// rowEnd - 1, with the strokes from firstStroke on drawn among them in those rows, each before
// the first quad below its place; those whose places lie above low - 1 are all drawn by the end.
// The same rows of one band are drawn in one order whatever the bands are, so that the picture
// is the same for every split of the canvas into bands.
// Where fetch is given, fetch(i) is called a few quads ahead of paint(i), so that what a quad
// is painted from, scattered through a large store, is on its way when it is painted.
struct TNoFetch {};
template <typename Paint, typename Fetch = TNoFetch>
void PaintRowsAmongStrokes(TCanvas& canvas, const TRowSpan* spans, const TStrokesInOrder& strokes,
                           size_t firstStroke, int32_t low, int32_t high, int32_t rowBegin,
                           int32_t rowEnd, const Paint& paint, const Fetch& fetch = {}) {
  size_t stroke = firstStroke;
  const auto paintAmongStrokes = [&](int32_t i) {
    stroke = strokes.DrawAbove(canvas, stroke, i, rowBegin, rowEnd);
    paint(i);
  };
  if constexpr (std::is_same_v<Fetch, TNoFetch>) {
    ForEachMeetingRows(spans, low, high, rowBegin, rowEnd, paintAmongStrokes);
  } else {
    ForEachMeetingRowsAhead(spans, low, high, rowBegin, rowEnd, fetch, paintAmongStrokes);
  }
  strokes.DrawAbove(canvas, stroke, low - 1, rowBegin, rowEnd);
}

// SortQuads over a copy of quads[0 .. count - 1] followed by PaintQuads, with the same picture,
// repaints and working colour, also where a colour faults; the sorted records are left in
// store.sorted. The corners are projected once, where neighbouring quads share them, the keys
// are sorted with their indices instead of whole records, and the work is shared out over the
// runner's threads; the host is called on the calling thread only, and the screen may show
// the quads of a chunk band by band. With parameter lines, each quad's marked edges are drawn
// right after the quad, clipped (DrawQuadEdgesRows), so that the quads painted later cover them
// as they cover the quad. The strokes are drawn in the same order by their keys, clipped, in
// the order given where their places in it are the same.
void SortAndPaintQuads(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                       const TRGB& rightColor, const TRGB& wrongColor, RunHost& host,
                       const TBandRunner& bands, const TQuadPaintStore& store,
                       const TSurfaceColours& more = {}, const TGridLinePainting& lines = {},
                       std::span<TKeyedStroke> strokes = {});
