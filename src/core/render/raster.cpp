// Lines by Bresenham's algorithm and triangles filled between their outline pixels, written
// straight into the canvas rows.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "render/raster.h"

namespace {

// A colour in the byte order of the canvas.
struct TPixelBytes {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

constexpr TPixelBytes BytesOf(TRGB colour) {
  return {colour.B, colour.G, colour.R};
}

constexpr TPixelBytes kMarkerBytes = BytesOf(kOutlineMarker);
static_assert(kOutlineMarker.R == kOutlineMarker.G && kOutlineMarker.G == kOutlineMarker.B,
              "the scans look for one byte value");

inline void Paint(uint8_t* pixel, TPixelBytes colour) {
  pixel[0] = colour.blue;
  pixel[1] = colour.green;
  pixel[2] = colour.red;
}

// How many of the first k steps of the walk below also step along the minor axis: the
// decision before step j + 1 is 2 minor (j + 1) - major - 2 major m_j, and it is positive
// exactly while m_j stays below (2 minor j + major - 1) / (2 major) rounded down. In 64 bits:
// 2 minor k reaches 2 * 30720^2 on the largest canvas.
int32_t MinorStepsAfter(int32_t k, int32_t major, int32_t minor) {
  if (k == 0) return 0;  // also for a walk of no steps at all
  return static_cast<int32_t>((2 * int64_t{minor} * k + major - 1) / (2 * int64_t{major}));
}

// The first step k at which the minor steps reach m, for minor > 0: the least k with
// 2 minor k + major - 1 >= 2 major m.
int32_t FirstStepWithMinorSteps(int32_t m, int32_t major, int32_t minor) {
  const int64_t needed = 2 * int64_t{major} * m - major + 1;
  if (needed <= 0) return 0;
  return static_cast<int32_t>((needed + 2 * int64_t{minor} - 1) / (2 * int64_t{minor}));
}

// The steps first .. last of a walk from row y0 (dy the row change to its end) whose rows lie
// in rowBegin .. rowEnd - 1; first > last when none does.
struct TStepRange {
  int32_t first, last;
};

TStepRange StepsInRows(int32_t y0, int32_t dy, bool steep, int32_t major, int32_t minor,
                       int32_t rowBegin, int32_t rowEnd) {
  // Rows counted from y0 in the walk's direction.
  const int32_t low = dy > 0 ? rowBegin - y0 : y0 - (rowEnd - 1);
  const int32_t high = dy > 0 ? rowEnd - 1 - y0 : y0 - rowBegin;
  const int32_t rowSteps = steep ? major : minor;
  const int32_t lowRow = std::max(low, 0), highRow = std::min(high, rowSteps);
  if (lowRow > highRow) return {1, 0};
  // A horizontal walk stays on its row; a steep one takes one row a step.
  if (rowSteps == 0) return {0, major};
  if (steep) return {lowRow, highRow};
  const int32_t last =
      highRow == minor ? major : FirstStepWithMinorSteps(highRow + 1, major, minor) - 1;
  return {FirstStepWithMinorSteps(lowRow, major, minor), last};
}

// The segment between two pixels that both lie on the canvas, by Bresenham's algorithm, traced
// from its left end so that both directions give the same pixels. The classic nine cases
// (vertical down and up, horizontal, the two diagonals, steep and shallow down and up) differ
// only in which axis is the major one and in the sign of the row step: with the decision value
// starting at 2 minor - major, a vertical or horizontal segment (minor 0) never takes a minor
// step and a diagonal one (minor = major) always does, exactly as their own loops would. So one
// loop serves them all, and it decides without branching, which keeps short segments of random
// slopes from stalling on mispredicted jumps. Rows are reached by moving the pixel address by
// whole strides, never by looking a row up again. Only the pixels that `rows` holds are painted.
template <typename TRows>
void TraceSegment(uint8_t* bits, int32_t stride, TScreenPoint p1, TScreenPoint p2,
                  TPixelBytes colour, const TRows& rows) {
  if (!rows.Meets(std::min(p1.Y, p2.Y), std::max(p1.Y, p2.Y))) return;
  if (p2.X < p1.X) std::swap(p1, p2);
  const int32_t dx = p2.X - p1.X;
  const int32_t dy = p2.Y - p1.Y;
  const int32_t rise = dy > 0 ? dy : -dy;
  const ptrdiff_t rowStep = dy > 0 ? stride : -static_cast<ptrdiff_t>(stride);
  const bool steep = rise > dx;
  const int32_t major = steep ? rise : dx;
  const int32_t minor = steep ? dx : rise;
  const ptrdiff_t majorStep = steep ? rowStep : 3;
  const ptrdiff_t minorStep = steep ? 3 : rowStep;

  uint8_t* pixel = bits + static_cast<ptrdiff_t>(p1.Y) * stride + 3 * p1.X;
  // On a tie (decision 0) the minor coordinate stays.
  int32_t decision = 2 * minor - major;
  int32_t steps = major;
  if constexpr (!TRows::kMayRunOn) {
    // A segment that runs on past the band is walked only over the band's rows: it starts
    // from the step where it enters them, in the state the walk would have there.
    const TStepRange range = StepsInRows(p1.Y, dy, steep, major, minor, rows.begin, rows.end);
    if (range.first > range.last) return;
    const int32_t minorSteps = MinorStepsAfter(range.first, major, minor);
    pixel += range.first * majorStep + minorSteps * minorStep;
    decision += 2 * minor * range.first - 2 * major * minorSteps;
    steps = range.last - range.first;
  }
  if (rows.Holds(pixel)) Paint(pixel, colour);
  for (int32_t k = steps; k > 0; --k) {
    const ptrdiff_t takeMinor = -static_cast<ptrdiff_t>(decision > 0);  // all ones or zero
    pixel += majorStep + (minorStep & takeMinor);
    decision += 2 * minor - (2 * major & static_cast<int32_t>(takeMinor));
    if (rows.Holds(pixel)) Paint(pixel, colour);
  }
}

// The scans read a row 64 bytes at a time: a window of 21 whole pixels.
constexpr int32_t kWindowPixels = 21;
static_assert(TCanvas::kSlackBytes >= 64, "a window of the last row may reach past it");

constexpr uint64_t PixelStartBits() {
  uint64_t bits = 0;
  for (int32_t i = 0; i < kWindowPixels; ++i) bits |= uint64_t{1} << (3 * i);
  return bits;
}

// Bit 3i is set when pixel i of the window starting at `window` is a marker pixel. The window
// may reach past the row (the canvas keeps slack after its last row); the caller masks off the
// pixels that do not belong to the box.
inline uint64_t MarkersInWindow(const uint8_t* window) {
  const __m128i marker = _mm_set1_epi8(static_cast<char>(kOutlineMarker.B));
  uint64_t bytes = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * k));
    const uint32_t equal = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, marker)));
    bytes |= uint64_t{equal} << (16 * k);
  }
  return bytes & (bytes >> 1) & (bytes >> 2) & PixelStartBits();
}

// The bits of the first `count` pixels of a window, 1 <= count <= kWindowPixels.
inline uint64_t FirstPixelsOfWindow(int32_t count) {
  return (uint64_t{1} << (3 * count)) - 1;
}

inline int32_t FirstMarker(uint64_t markers) {
  return std::countr_zero(markers) / 3;
}
inline int32_t LastMarker(uint64_t markers) {
  return (63 - std::countl_zero(markers)) / 3;
}

// One colour repeated over 48 bytes (16 pixels) in three vector registers, so that spans are
// written in whole 16-byte stores.
class TColourPattern {
 public:
  explicit TColourPattern(TPixelBytes c) {
    // The three 8-byte words that repeat along a row, each starting with another channel.
    constexpr uint64_t kEveryThirdByte = 1 | uint64_t{1} << 24 | uint64_t{1} << 48;
    const int64_t w0 = static_cast<int64_t>(Triple(c.blue, c.green, c.red) * kEveryThirdByte);
    const int64_t w1 = static_cast<int64_t>(Triple(c.red, c.blue, c.green) * kEveryThirdByte);
    const int64_t w2 = static_cast<int64_t>(Triple(c.green, c.red, c.blue) * kEveryThirdByte);
    part_[0] = _mm_set_epi64x(w1, w0);
    part_[1] = _mm_set_epi64x(w0, w2);
    part_[2] = _mm_set_epi64x(w2, w1);
  }

  // Writes the first `bytes` bytes (at most 32) of the pattern at `to`, with no branch on the
  // length: the 32 bytes there are read, the first `bytes` replaced, and all written back, so
  // the bytes after the span keep their values (the canvas keeps slack after its last row).
  void Blend(uint8_t* to, int32_t bytes) const {
    const __m128i length = _mm_set1_epi8(static_cast<char>(bytes));
    const __m128i index0 = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i index16 = _mm_add_epi8(index0, _mm_set1_epi8(16));
    BlendSixteen(to, part_[0], _mm_cmplt_epi8(index0, length));
    BlendSixteen(to + 16, part_[1], _mm_cmplt_epi8(index16, length));
  }

  // The first 24 bytes (8 pixels) and the whole 48 bytes (16 pixels) at `to`.
  void Put24(uint8_t* to) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), part_[0]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), part_[1]);
  }
  void Put48(uint8_t* to) const {
    for (int32_t k = 0; k < 3; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * k), part_[k]);
  }

 private:
  static uint64_t Triple(uint8_t first, uint8_t second, uint8_t third) {
    return first | uint64_t{second} << 8 | uint64_t{third} << 16;
  }
  static void BlendSixteen(uint8_t* to, __m128i pattern, __m128i take) {
    __m128i* const at = reinterpret_cast<__m128i*>(to);
    const __m128i kept = _mm_andnot_si128(take, _mm_loadu_si128(at));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(take, pattern), kept));
  }

  __m128i part_[3];
};

// Paints `count` pixels from `first`. Short spans, the common case of a finely divided surface,
// are blended in without a branch on their length. Longer ones are covered by blocks of 8 or 16
// pixels, the last one overlapping the one before; each block starts on a pixel, so the overlap
// writes the same bytes again.
inline void PaintSpan(uint8_t* first, int32_t count, const TColourPattern& pattern) {
  if (count <= 10) {
    pattern.Blend(first, 3 * count);
    return;
  }
  uint8_t* const end = first + 3 * count;
  if (count >= 16) {
    for (; end - first > 48; first += 48) pattern.Put48(first);
    pattern.Put48(end - 48);
  } else {
    pattern.Put24(first);
    pattern.Put24(end - 24);
  }
}

// One row of the bounding box: from the first marker pixel between the two columns to the last.
// A row without a marker stays as it is. Both scans and the fill work on the one row address.
inline void FillRowBetweenMarkers(uint8_t* row, int32_t xMin, int32_t xMax,
                                  const TColourPattern& pattern) {
  int32_t first = xMin;
  uint64_t markers = 0;
  for (; first <= xMax; first += kWindowPixels) {
    const int32_t inBox = std::min(kWindowPixels, xMax - first + 1);
    markers = MarkersInWindow(row + 3 * first) & FirstPixelsOfWindow(inBox);
    if (markers != 0) break;
  }
  if (markers == 0) return;
  const int32_t window = first;
  first = window + FirstMarker(markers);
  int32_t last = window + LastMarker(markers);
  // A window that ends before the box does not see the last marker: scan from the right.
  for (int32_t end = xMax; end > window + kWindowPixels - 1; end -= kWindowPixels) {
    const int32_t start = std::max(window + kWindowPixels, end - kWindowPixels + 1);
    const uint64_t right = MarkersInWindow(row + 3 * start) & FirstPixelsOfWindow(end - start + 1);
    if (right != 0) {
      last = start + LastMarker(right);
      break;
    }
  }
  PaintSpan(row + 3 * first, last - first + 1, pattern);
}

inline bool IsMarker(const uint8_t* pixel) {
  return (pixel[0] == kMarkerBytes.blue) & (pixel[1] == kMarkerBytes.green) &
         (pixel[2] == kMarkerBytes.red);
}

// The same row fill pixel by pixel, reading and writing nothing but the box's own pixels.
void FillRowBetweenMarkersWithinBox(uint8_t* row, int32_t xMin, int32_t xMax, TPixelBytes colour) {
  int32_t first = xMin;
  while (first <= xMax && !IsMarker(row + 3 * first)) ++first;
  if (first > xMax) return;
  int32_t last = xMax;
  while (!IsMarker(row + 3 * last)) --last;
  for (int32_t x = first; x <= last; ++x) Paint(row + 3 * x, colour);
}

// The scans read at most this far past the start of a row's last box pixel, the blend less.
constexpr int32_t kReachPastLastPixel = 64;

// The rows a fill may touch: every row of the canvas, with the bytes of row y from its first
// byte up to the first byte of row y + 1, and the slack after the last row.
struct TWholeCanvas {
  bool Holds(const uint8_t*) const { return true; }
  bool Meets(int32_t, int32_t) const { return true; }
  // The rows of a box on the canvas that are filled.
  int32_t FirstRow(int32_t yMin) const { return yMin; }
  int32_t EndRow(int32_t yMax) const { return yMax + 1; }
  // The scans and the blend may run on into the next row or the slack after the last row.
  bool KeepsToItsRow(int32_t, int32_t) const { return false; }
  static constexpr bool kMayRunOn = true;
};

// A band of rows, while other bands are filled at the same time: no byte outside it is touched.
class TRowBand {
 public:
  TRowBand(TCanvas& canvas, int32_t rowBegin, int32_t rowEnd)
      : begin(std::max(rowBegin, 0)),
        end(std::min(rowEnd, canvas.Height())),
        first_(canvas.ScanLine(0) + static_cast<ptrdiff_t>(begin) * canvas.Stride()),
        last_(canvas.ScanLine(0) + static_cast<ptrdiff_t>(std::max(begin, end)) * canvas.Stride()),
        stride_(canvas.Stride()),
        beforeLastCanvasRow_(end < canvas.Height()) {}
  bool Holds(const uint8_t* pixel) const { return pixel >= first_ && pixel < last_; }
  // Whether any of the rows from low to high lies in the band.
  bool Meets(int32_t low, int32_t high) const { return low < end && high >= begin; }
  int32_t FirstRow(int32_t yMin) const { return std::max(yMin, begin); }
  int32_t EndRow(int32_t yMax) const { return std::min(yMax + 1, end); }
  // Whether row y, whose box ends at column xMax, must be filled within its own bytes: the row
  // after the band's last one belongs to another band, and the scans would read, and the blend
  // rewrite, the first bytes after the row.
  bool KeepsToItsRow(int32_t y, int32_t xMax) const {
    return y == end - 1 && beforeLastCanvasRow_ && 3 * xMax + kReachPastLastPixel > stride_;
  }
  static constexpr bool kMayRunOn = false;
  int32_t begin;
  int32_t end;

 private:
  const uint8_t* first_;
  const uint8_t* last_;
  int32_t stride_;
  bool beforeLastCanvasRow_;
};

struct TBox {
  int32_t xMin, xMax, yMin, yMax;
};

inline TBox BoxOf(TScreenPoint p1, TScreenPoint p2, TScreenPoint p3) {
  return {std::min(std::min(p1.X, p2.X), p3.X), std::max(std::max(p1.X, p2.X), p3.X),
          std::min(std::min(p1.Y, p2.Y), p3.Y), std::max(std::max(p1.Y, p2.Y), p3.Y)};
}

// A triangle is drawn only where its whole box lies on the canvas.
inline bool LiesOn(const TCanvas& canvas, const TBox& box) {
  return box.xMin >= 0 && box.xMax < canvas.Width() && box.yMin >= 0 && box.yMax < canvas.Height();
}

// The outline in the marker colour, then every row of the box that `rows` holds from its first
// to its last marker pixel.
template <typename TRows>
void FillByOutline(TCanvas& canvas, const TBox& box, TScreenPoint p1, TScreenPoint p2,
                   TScreenPoint p3, TRGB colour, const TRows& rows) {
  uint8_t* const bits = canvas.ScanLine(0);
  const int32_t stride = canvas.Stride();
  TraceSegment(bits, stride, p1, p2, kMarkerBytes, rows);
  TraceSegment(bits, stride, p2, p3, kMarkerBytes, rows);
  TraceSegment(bits, stride, p1, p3, kMarkerBytes, rows);

  const TPixelBytes bytes = BytesOf(colour);
  const TColourPattern pattern(bytes);
  const int32_t yEnd = rows.EndRow(box.yMax);
  const int32_t yFirst = rows.FirstRow(box.yMin);
  uint8_t* row = bits + static_cast<ptrdiff_t>(yFirst) * stride;
  for (int32_t y = yFirst; y < yEnd; ++y, row += stride) {
    if (rows.KeepsToItsRow(y, box.xMax)) [[unlikely]] {
      FillRowBetweenMarkersWithinBox(row, box.xMin, box.xMax, bytes);
    } else {
      FillRowBetweenMarkers(row, box.xMin, box.xMax, pattern);
    }
  }
}

// A triangle whose box is at most 2 x 2 pixels, as nearly all are on a finely divided surface.
// Its edges join pixels at most one apart in either direction, so each segment has a major count
// of at most 1 and is its two ends: the outline is the three vertices. A row of the box is at
// most two pixels wide, so the span from its first to its last marker pixel holds no other
// pixel. The fill therefore gives the colour to exactly those pixels of the box that are a
// vertex or already hold the marker, and leaves the others as they are.
// The box may span the whole 32-bit range (a point far off the canvas), so its size is taken in
// 64 bits.
bool IsTiny(const TBox& box) {
  return int64_t{box.xMax} - box.xMin <= 1 && int64_t{box.yMax} - box.yMin <= 1;
}

// A pixel's three bytes as one number, blue in the low byte, and back.
inline uint32_t PixelValue(const uint8_t* pixel) {
  return pixel[0] | static_cast<uint32_t>(pixel[1]) << 8 | static_cast<uint32_t>(pixel[2]) << 16;
}
inline void StorePixelValue(uint8_t* pixel, uint32_t value) {
  pixel[0] = static_cast<uint8_t>(value);
  pixel[1] = static_cast<uint8_t>(value >> 8);
  pixel[2] = static_cast<uint8_t>(value >> 16);
}
constexpr uint32_t ValueOf(TPixelBytes bytes) {
  return bytes.blue | static_cast<uint32_t>(bytes.green) << 8 |
         static_cast<uint32_t>(bytes.red) << 16;
}

// The bit of a pixel of a box at most 2 x 2 pixels: its corners are numbered 2 (y - yMin) +
// (x - xMin).
inline uint32_t CornerBit(const TBox& box, TScreenPoint p) {
  return 1u << (2 * (p.Y - box.yMin) + (p.X - box.xMin));
}

// The pixels of a box inside a tiny box `around`, as bits numbered as the corners of `around`:
// a narrower `around` has no pixel under the second number of a row or column.
inline uint32_t PixelsOfBox(const TBox& around, const TBox& box) {
  const uint32_t columns = uint32_t{box.xMin == around.xMin} | uint32_t{box.xMax != around.xMin}
                                                                   << 1;
  const uint32_t rows = uint32_t{box.yMin == around.yMin} | uint32_t{box.yMax != around.yMin} << 1;
  // Row 0 keeps the columns' bits where they are, row 1 moves them up by two.
  return columns * ((rows & 1) | (rows & 2) << 1);
}

// Gives the colour to the pixels of a box at most 2 x 2 pixels whose bit is set in `vertices`,
// and to those that hold the marker and whose bit is set in `markersTaken`, which holds no bit
// the box has no pixel for. A row is taken as two pixels from the box's first column: in a
// narrower box the second is the pixel after it, under a number that no bit is set for, and in
// a box one row high the second row is the first once more, under such numbers too. Either is
// written back as it was. Decided without branches, since which pixels are vertices changes
// from triangle to triangle.
template <typename TRows>
void FillTinyBox(TCanvas& canvas, const TBox& box, uint32_t vertices, uint32_t markersTaken,
                 TRGB colour, const TRows& rows) {
  const uint32_t colourValue = ValueOf(BytesOf(colour));
  const auto take = [&](uint32_t value, int32_t corner) -> uint32_t {
    return ((vertices >> corner) & 1) |
           (((markersTaken >> corner) & 1) & (value == ValueOf(kMarkerBytes)));
  };
  const auto fillRow = [&](int32_t y, int32_t firstCorner) {
    uint8_t* const first = canvas.ScanLine(y) + 3 * box.xMin;
    if constexpr (TRows::kMayRunOn) {
      // The two pixels in one load and one store of eight bytes, the last two written back.
      constexpr uint64_t kPixel = 0xFFFFFF;
      uint64_t bytes;
      std::memcpy(&bytes, first, sizeof bytes);
      const uint64_t taken =
          (-uint64_t{take(bytes & kPixel, firstCorner)} & kPixel) |
          (-uint64_t{take((bytes >> 24) & kPixel, firstCorner + 1)} & kPixel << 24);
      const uint64_t painted = colourValue | uint64_t{colourValue} << 24;
      bytes = (bytes & ~taken) | (painted & taken);
      std::memcpy(first, &bytes, sizeof bytes);
    } else {
      if (!rows.Holds(first)) return;
      const auto fillPixel = [&](uint8_t* pixel, int32_t corner) {
        const uint32_t value = PixelValue(pixel);
        const uint32_t taken = -take(value, corner);  // all ones or zero
        StorePixelValue(pixel, (value & ~taken) | (colourValue & taken));
      };
      fillPixel(first, firstCorner);
      fillPixel(first + 3 * (box.xMax - box.xMin), firstCorner + 1);
    }
  };
  fillRow(box.yMin, 0);
  fillRow(box.yMax, 2);
}

// A tiny triangle: the vertices, and every marker pixel of its box.
template <typename TRows>
void FillTinyTriangle(TCanvas& canvas, const TBox& box, TScreenPoint p1, TScreenPoint p2,
                      TScreenPoint p3, TRGB colour, const TRows& rows) {
  FillTinyBox(canvas, box, CornerBit(box, p1) | CornerBit(box, p2) | CornerBit(box, p3),
              PixelsOfBox(box, box), colour, rows);
}

// The boxes of a quad's triangles (0, 1, 2) and (2, 3, 0), and of the whole quad.
struct TQuadBoxes {
  explicit TQuadBoxes(const TScreenPoint* corner)
      : first(BoxOf(corner[0], corner[1], corner[2])),
        second(BoxOf(corner[2], corner[3], corner[0])),
        whole{std::min(first.xMin, second.xMin), std::max(first.xMax, second.xMax),
              std::min(first.yMin, second.yMin), std::max(first.yMax, second.yMax)} {}
  TBox first, second, whole;
};

// The two tiny triangles (0, 1, 2) and (2, 3, 0) of a quad whose box is at most 2 x 2 pixels, in
// one colour, as FillTinyTriangle fills them one after the other. The first gives the colour to
// its vertices and to the marker pixels of its box; the second then does the same, and a pixel
// the first has given the colour holds the marker for it only when the colour is the marker,
// which it gives again. So a pixel of the quad's box takes the colour when it is a corner, or
// held the marker before and lies in either triangle's box.
template <typename TRows>
void FillTinyQuad(TCanvas& canvas, const TQuadBoxes& boxes, const TScreenPoint* corner, TRGB colour,
                  const TRows& rows) {
  const TBox& box = boxes.whole;
  const uint32_t vertices = CornerBit(box, corner[0]) | CornerBit(box, corner[1]) |
                            CornerBit(box, corner[2]) | CornerBit(box, corner[3]);
  const uint32_t inBoxes = PixelsOfBox(box, boxes.first) | PixelsOfBox(box, boxes.second);
  FillTinyBox(canvas, box, vertices, inBoxes, colour, rows);
}

// A band's share of the filler, out of line so that FillTriangleRows hands a band of the whole
// canvas on to FillTriangle at no cost.
[[gnu::noinline]] void FillTriangleInBand(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2,
                                          TScreenPoint p3, TRGB colour, int32_t rowBegin,
                                          int32_t rowEnd) {
  const TBox box = BoxOf(p1, p2, p3);
  if (!LiesOn(canvas, box) || box.yMax < rowBegin || box.yMin >= rowEnd) return;
  const TRowBand band(canvas, rowBegin, rowEnd);
  if (IsTiny(box)) {
    FillTinyTriangle(canvas, box, p1, p2, p3, colour, band);
  } else {
    FillByOutline(canvas, box, p1, p2, p3, colour, band);
  }
}

}  // namespace

void DrawLine(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TRGB colour) {
  const auto onCanvas = [&canvas](TScreenPoint p) {
    return p.X >= 0 && p.X < canvas.Width() && p.Y >= 0 && p.Y < canvas.Height();
  };
  if (!onCanvas(p1) || !onCanvas(p2)) return;
  TraceSegment(canvas.ScanLine(0), canvas.Stride(), p1, p2, BytesOf(colour), TWholeCanvas());
}

void FillTriangle(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3, TRGB colour) {
  const TBox box = BoxOf(p1, p2, p3);
  if (!LiesOn(canvas, box)) return;
  if (IsTiny(box)) {
    FillTinyTriangle(canvas, box, p1, p2, p3, colour, TWholeCanvas());
  } else {
    FillByOutline(canvas, box, p1, p2, p3, colour, TWholeCanvas());
  }
}

void FillTriangleRows(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2, TScreenPoint p3,
                      TRGB colour, int32_t rowBegin, int32_t rowEnd) {
  // A band of the whole canvas, as on one thread, needs no look at the rows.
  if (rowBegin <= 0 && rowEnd >= canvas.Height()) {
    FillTriangle(canvas, p1, p2, p3, colour);
  } else {
    FillTriangleInBand(canvas, p1, p2, p3, colour, rowBegin, rowEnd);
  }
}

[[gnu::noinline]] void FillTriangleByOutline(TCanvas& canvas, TScreenPoint p1, TScreenPoint p2,
                                             TScreenPoint p3, TRGB colour) {
  const TBox box = BoxOf(p1, p2, p3);
  if (LiesOn(canvas, box)) FillByOutline(canvas, box, p1, p2, p3, colour, TWholeCanvas());
}

void FillQuad(TCanvas& canvas, const TScreenPoint* corner, TRGB colour) {
  const TQuadBoxes boxes(corner);
  if (IsTiny(boxes.whole) && LiesOn(canvas, boxes.whole)) {
    FillTinyQuad(canvas, boxes, corner, colour, TWholeCanvas());
    return;
  }
  FillTriangle(canvas, corner[0], corner[1], corner[2], colour);
  FillTriangle(canvas, corner[2], corner[3], corner[0], colour);
}

void FillQuadRows(TCanvas& canvas, const TScreenPoint* corner, TRGB colour, int32_t rowBegin,
                  int32_t rowEnd) {
  if (rowBegin <= 0 && rowEnd >= canvas.Height()) {
    FillQuad(canvas, corner, colour);
    return;
  }
  const TQuadBoxes boxes(corner);
  const TBox& box = boxes.whole;
  if (IsTiny(box) && LiesOn(canvas, box)) {
    if (box.yMax >= rowBegin && box.yMin < rowEnd) {
      FillTinyQuad(canvas, boxes, corner, colour, TRowBand(canvas, rowBegin, rowEnd));
    }
    return;
  }
  FillTriangleInBand(canvas, corner[0], corner[1], corner[2], colour, rowBegin, rowEnd);
  FillTriangleInBand(canvas, corner[2], corner[3], corner[0], colour, rowBegin, rowEnd);
}
