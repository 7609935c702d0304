// Clipped lines: Bresenham's trace of the whole segment, entered at its first step on the canvas
// (or band of rows) with the decision value it has there, and left after its last.
//
// The trace, as DrawLine runs it: from the first end, `major` steps along the major axis; with the
// decision value starting at 2 minor - major, a step also moves along the minor axis when the
// value is positive (adding 2 minor - 2 major), and otherwise not (adding 2 minor). After k steps
// the minor offset is therefore
//     n(k) = ceil((2 minor k - major) / (2 major)),
// the offset nearest to minor k / major, a tie going to the first end's side; by induction: the
// step is taken exactly when n(k - 1) < (2 minor k - major) / (2 major), and that bound grows by
// minor / major <= 1 a step. The decision value after k steps is
//     d(k) = 2 minor (k + 1) - major - 2 major n(k),
// which lies in (2 minor - 2 major, 2 minor]. Both coordinates move monotonically with k, so the
// steps on a rectangle of pixels are one range, bounded by inverting n(k):
//     n(k) >= a  exactly when  k > major (2a - 1) / (2 minor),
//     n(k) <= b  exactly when  k <= major (2b + 1) / (2 minor).
// A 32-bit segment spans up to 2^32 - 1 pixels along an axis, so the lengths, offsets and
// decision values are 64-bit, and the products in these formulas (beyond 2^64) are 128-bit.
#include "render/line_raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

using TWide = __int128;

// A segment as the trace runs it, from its first end.
struct TTrace {
  int64_t x0 = 0, y0 = 0;  // the first end
  int64_t major = 0;       // steps along the major axis
  int64_t minor = 0;       // of which this many also step along the minor axis, minor <= major
  bool steep = false;      // the major axis is the rows'
  int64_t rowSign = 1;     // the rows' direction from the first end
};

// The trace from `first`, which is the end with the smaller column (either end of a vertical
// segment traces the same pixels).
TTrace TraceFrom(TScreenPoint first, TScreenPoint last) {
  TTrace trace;
  trace.x0 = first.X;
  trace.y0 = first.Y;
  const int64_t dx = int64_t{last.X} - first.X;
  const int64_t dy = int64_t{last.Y} - first.Y;
  const int64_t rise = dy < 0 ? -dy : dy;
  trace.rowSign = dy < 0 ? -1 : 1;
  trace.steep = rise > dx;
  trace.major = trace.steep ? rise : dx;
  trace.minor = trace.steep ? dx : rise;
  return trace;
}

// n(k), the minor offset after k steps.
int64_t MinorOffsetAt(const TTrace& t, int64_t k) {
  if (t.major == 0) return 0;
  const TWide twiceMajor = TWide{2} * t.major;
  return static_cast<int64_t>((TWide{2} * t.minor * k + t.major - 1) / twiceMajor);
}

// d(k), the decision value after k steps whose minor offset is n.
int64_t DecisionAt(const TTrace& t, int64_t k, int64_t n) {
  return static_cast<int64_t>(TWide{2} * t.minor * (k + 1) - t.major - TWide{2} * t.major * n);
}

// A range of steps, empty when first > last.
struct TSteps {
  int64_t first;
  int64_t last;
};

TSteps Intersect(TSteps a, TSteps b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// The steps whose minor offset lies in [low, high].
TSteps StepsWithMinorOffsetIn(const TTrace& t, int64_t low, int64_t high) {
  if (high < 0 || low > t.minor) return {1, 0};
  TSteps steps{0, t.major};
  // low > 0 and high < minor each imply minor >= 1.
  const TWide twiceMinor = TWide{2} * t.minor;
  if (low > 0) steps.first = static_cast<int64_t>(TWide{t.major} * (2 * low - 1) / twiceMinor) + 1;
  if (high < t.minor)
    steps.last = static_cast<int64_t>(TWide{t.major} * (2 * high + 1) / twiceMinor);
  return steps;
}

// The pixels the trace draws in columns 0 .. width - 1 and rows rowLow .. rowHigh.
struct TWindow {
  int64_t width;
  int64_t rowLow;
  int64_t rowHigh;
};

// The steps of the trace inside the window: along the major axis the offset is the step itself,
// along the minor axis it is n(k). Column offsets grow; row offsets count in rowSign's direction.
TSteps StepsInside(const TTrace& t, const TWindow& window) {
  const int64_t columnLow = -t.x0;
  const int64_t columnHigh = window.width - 1 - t.x0;
  const int64_t rowLow = t.rowSign > 0 ? window.rowLow - t.y0 : t.y0 - window.rowHigh;
  const int64_t rowHigh = t.rowSign > 0 ? window.rowHigh - t.y0 : t.y0 - window.rowLow;
  const int64_t majorLow = t.steep ? rowLow : columnLow;
  const int64_t majorHigh = t.steep ? rowHigh : columnHigh;
  const TSteps alongMajor = {std::max<int64_t>(majorLow, 0), std::min(majorHigh, t.major)};
  const TSteps alongMinor = t.steep ? StepsWithMinorOffsetIn(t, columnLow, columnHigh)
                                    : StepsWithMinorOffsetIn(t, rowLow, rowHigh);
  return Intersect(alongMajor, alongMinor);
}

// Calls visit(x, y, k) for every step k of the trace inside the window, in order, with the pixel
// it draws. The trace is entered at its first step there with that step's pixel and decision
// value, and each further step is Bresenham's.
template <typename TVisit>
void TraceInside(const TTrace& t, const TWindow& window, const TVisit& visit) {
  if (window.width <= 0 || window.rowLow > window.rowHigh) return;
  const TSteps steps = StepsInside(t, window);
  if (steps.first > steps.last) return;
  const int64_t n = MinorOffsetAt(t, steps.first);
  int64_t decision = DecisionAt(t, steps.first, n);
  // Every pixel visited lies in the window, so its coordinates fit 32 bits.
  int32_t x = static_cast<int32_t>(t.x0 + (t.steep ? n : steps.first));
  int32_t y = static_cast<int32_t>(t.y0 + t.rowSign * (t.steep ? steps.first : n));
  const int32_t rowStep = static_cast<int32_t>(t.rowSign);
  for (int64_t k = steps.first;; ++k) {
    visit(x, y, k);
    if (k == steps.last) break;
    const bool takeMinor = decision > 0;
    decision += 2 * t.minor - (takeMinor ? 2 * t.major : 0);
    if (t.steep) {
      y += rowStep;
      x += takeMinor;
    } else {
      ++x;
      if (takeMinor) y += rowStep;
    }
  }
}

// Rows rowBegin .. rowEnd - 1 of the canvas.
TWindow BandOf(const TCanvas& canvas, int32_t rowBegin, int32_t rowEnd) {
  return {canvas.Width(), std::max(rowBegin, 0), int64_t{std::min(rowEnd, canvas.Height())} - 1};
}

bool IsUsableDepth(double depth) {
  return std::isfinite(depth) && depth > 0.0;
}

// The pixels of the clipped line in the rows that pass(x, y, depth) lets through, given each
// pixel's perspective-correct depth less the bias (kLineDepthBias).
template <typename TPass>
void DrawDepthTestedRows(TCanvas& canvas, TDepthPoint p1, TDepthPoint p2, TRGB colour,
                         int32_t rowBegin, int32_t rowEnd, const TPass& pass) {
  if (!IsUsableDepth(p1.depth) || !IsUsableDepth(p2.depth)) return;
  const auto order = [](const TDepthPoint& p) { return std::tie(p.pixel.X, p.pixel.Y, p.depth); };
  if (order(p2) < order(p1)) std::swap(p1, p2);
  const TTrace trace = TraceFrom(p1.pixel, p2.pixel);

  // The reciprocal depth after k steps is first + k * perStep.
  const long double first = 1.0L / p1.depth;
  const long double perStep =
      trace.major == 0 ? 0.0L : (1.0L / p2.depth - first) / static_cast<long double>(trace.major);
  constexpr long double kKept = 1.0L - kLineDepthBias;
  TraceInside(trace, BandOf(canvas, rowBegin, rowEnd), [&](int32_t x, int32_t y, int64_t k) {
    const long double depth = 1.0L / (first + static_cast<long double>(k) * perStep);
    if (pass(x, y, depth * kKept)) canvas.PutPixel({x, y}, colour);
  });
}

}  // namespace

void DrawLineClipped(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour) {
  DrawLineClippedRows(canvas, p1, p2, colour, 0, canvas.Height());
}

void DrawLineClippedRows(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour,
                         int32_t rowBegin, int32_t rowEnd) {
  if (p2.X < p1.X) std::swap(p1, p2);
  TraceInside(TraceFrom(p1, p2), BandOf(canvas, rowBegin, rowEnd),
              [&](int32_t x, int32_t y, int64_t) {
                canvas.PutPixel({x, y}, colour);
              });
}

void DrawLineDepthTested(TCanvas& canvas, std::span<const float> depthBuffer, TDepthPoint p1,
                         TDepthPoint p2, TRGB colour) {
  DrawLineDepthTestedRows(canvas, depthBuffer, p1, p2, colour, 0, canvas.Height());
}

void DrawLineDepthTestedRows(TCanvas& canvas, std::span<const float> depthBuffer, TDepthPoint p1,
                             TDepthPoint p2, TRGB colour, int32_t rowBegin, int32_t rowEnd) {
  const size_t width = static_cast<size_t>(canvas.Width());
  if (depthBuffer.size() != width * static_cast<size_t>(canvas.Height())) {
    throw std::invalid_argument("the depth buffer does not hold one value per canvas pixel");
  }
  DrawDepthTestedRows(
      canvas, p1, p2, colour, rowBegin, rowEnd, [&](int32_t x, int32_t y, long double keptDepth) {
        return keptDepth <= depthBuffer[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
      });
}

void DrawLineDepthTestedRows(TCanvas& canvas, const TDepthBuffer& depthBuffer, TDepthPoint p1,
                             TDepthPoint p2, TRGB colour, int32_t rowBegin, int32_t rowEnd) {
  if (depthBuffer.Width() != canvas.Width() || depthBuffer.Height() != canvas.Height()) {
    throw std::invalid_argument("the depth buffer is not the size of the canvas");
  }
  // depth <= 1 / inverse, with the far value 0 passing and a NaN failing.
  DrawDepthTestedRows(canvas, p1, p2, colour, rowBegin, rowEnd,
                      [&](int32_t x, int32_t y, long double keptDepth) {
                        return keptDepth * depthBuffer.Row(y)[x] <= 1.0L;
                      });
}
