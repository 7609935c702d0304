#include "run/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/colour_bar.h"
#include "render/shadow_floor.h"
#include "render/text.h"
#include "run/picture_defaults.h"
#include "run/plotter.h"

namespace {

// Along the tighter axis the box takes what the two margins leave.
constexpr long double kContentShare = 1 - 2 * kFitMargin;
// EditY2 shows the top limit in hundredths.
constexpr long double kTopLimitSteps = 100;
// The smallest window height, two steps of the top limit, for a box without extent.
constexpr long double kMinimumHeight = 2 / kTopLimitSteps;
// A window whose limits, read back, miss the box is made higher by this factor, which squares
// with every further miss up to a doubling; the last attempt is kept whatever it holds.
constexpr long double kFirstGrowth = 1.001L;
constexpr long double kLargestGrowth = 2;
constexpr int kMaxAttempts = 32;
// The share of the window's extent by which a read-back limit may miss the margin: far below a
// pixel, and above the rounding of limits to 40 bits for a box within some thousand window
// widths of the origin.
constexpr long double kMarginTolerance = 1e-9L;
// A decimal of at most this many significant digits reads back as itself through a double, so
// that its shortest text has no more digits. A limit that needs more is written whole, as the
// shortest text of its 40 bits.
constexpr int kMostShortDigits = 15;
// A decimal that rounds to the wrong side of a limit is moved outwards by a unit in its last
// place; this many moves cover the rounding of the text and of the limit's 40 bits.
constexpr int kMostOutwardSteps = 3;
// The axes' numbers and names beyond their ticks take about this many label sizes: a gap, a
// number of a few digits, a gap and a name.
constexpr long double kAxesLabelRoom = 3;
// The title is drawn from half its size below the top edge, about its size high, with a gap
// below it.
constexpr long double kTitleRoom = 2;

class TBoxBuilder {
 public:
  void Add(double u, double v) {
    box_.MinU = std::min(box_.MinU, u);
    box_.MaxU = std::max(box_.MaxU, u);
    box_.MinV = std::min(box_.MinV, v);
    box_.MaxV = std::max(box_.MaxV, v);
    empty_ = false;
  }
  std::optional<TPictureBox> Box() const {
    if (empty_) return std::nullopt;
    return box_;
  }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  TPictureBox box_{kInfinity, -kInfinity, kInfinity, -kInfinity};
  bool empty_ = true;
};

long double Width(const TPictureBox& box) {
  return static_cast<long double>(box.MaxU) - box.MinU;
}
long double Height(const TPictureBox& box) {
  return static_cast<long double>(box.MaxV) - box.MinV;
}

TPictureBox Union(const TPictureBox& a, const TPictureBox& b) {
  return {std::min(a.MinU, b.MinU), std::max(a.MaxU, b.MaxU), std::min(a.MinV, b.MinV),
          std::max(a.MaxV, b.MaxV)};
}

long double InnerShareU(const TFitShares& shares) {
  return 1 - shares.left - shares.right;
}
long double InnerShareV(const TFitShares& shares) {
  return 1 - shares.bottom - shares.top;
}

// The box grown by the projections of the points of the axes' reach that the camera shows.
void AddAxesReach(const TCamera& camera, const TSurfaceQuad* quads, int32_t count, TAxesKind axes,
                  TPictureBox& box) {
  const std::optional<TBounds> bounds = BoundsOf(quads, count);
  const std::optional<TAxesBox> axesBox = bounds ? NiceBox(*bounds) : std::nullopt;
  if (!axesBox) return;
  for (const TVector3& point : AxesReach(*axesBox, axes)) {
    double u, v;
    if (camera.TryProjectToPicture(point, u, v)) box = Union(box, {u, u, v, v});
  }
}

// Along one axis: the whole extent where it is at most `longest`, else `longest` of it centred
// on it, moved as far as needed to hold the surface's extent (which is at most `longest`).
std::pair<double, double> SpanAtMost(double surfaceMin, double surfaceMax, double wholeMin,
                                     double wholeMax, long double longest) {
  if (static_cast<long double>(wholeMax) - wholeMin <= longest) return {wholeMin, wholeMax};
  const long double centred = (static_cast<long double>(wholeMin) + wholeMax - longest) / 2;
  const long double low =
      std::clamp(centred, surfaceMax - longest, static_cast<long double>(surfaceMin));
  // Rounding is monotonic, so the rounded ends still hold the surface's.
  return {static_cast<double>(low), static_cast<double>(low + longest)};
}

// The window as Fit places it, before its limits are rounded into texts.
struct TWindow {
  long double x1, x2, y1, y2;
};

// The part of the window that the shares leave for the surfaces.
TWindow InnerWindow(const TWindow& w, const TFitShares& shares) {
  const long double width = w.x2 - w.x1, height = w.y2 - w.y1;
  return {w.x1 + shares.left * width, w.x2 - shares.right * width, w.y1 + shares.bottom * height,
          w.y2 - shares.top * height};
}

long double TopStepAtOrBelow(long double y) {
  return std::floor(y * kTopLimitSteps) / kTopLimitSteps;
}
long double TopStepAtOrAbove(long double y) {
  return std::ceil(y * kTopLimitSteps) / kTopLimitSteps;
}
long double NearestTopStep(long double y) {
  return std::round(y * kTopLimitSteps) / kTopLimitSteps;
}

// The window of at least the given height whose inner window holds the box with the margins of
// its extent, its top limit a step of EditY2: the top nearest to the one that centres the inner
// window on the box among those that hold it, or, when no step lies between them, the next step
// above with the window made just high enough for the bottom margin. The inner window is
// centred on the box across.
TWindow PlaceWindow(const TPictureBox& box, long double height, long double aspect,
                    const TFitShares& shares) {
  const long double minV = box.MinV, maxV = box.MaxV;
  const long double innerV = InnerShareV(shares);
  const long double lowestTop = maxV + shares.top * height + kFitMargin * (innerV * height);
  const long double belowTop = 1 - shares.bottom - kFitMargin * innerV;
  const long double highestTop = minV + belowTop * height;
  long double top = NearestTopStep((minV + maxV + (1 - shares.bottom + shares.top) * height) / 2);
  if (top < lowestTop) top = TopStepAtOrAbove(lowestTop);
  if (top > highestTop) top = TopStepAtOrBelow(highestTop);
  if (top < lowestTop) {
    top = TopStepAtOrAbove(highestTop);
    height = (top - minV) / belowTop;
  }
  const long double centreU = (static_cast<long double>(box.MinU) + box.MaxU) / 2;
  const long double width = CheckedDivide(height, aspect);
  return {centreU - width * (1 + shares.left - shares.right) / 2,
          centreU + width * (1 - shares.left + shares.right) / 2, top - height, top};
}

// The window the run reads from the panel's texts.
TWindow ReadWindow(const TPanelModel& panel) {
  return {TextToLimit(panel.EditX1), TextToLimit(panel.EditX2), TextToLimit(panel.EditY1),
          TextToLimit(panel.EditY2)};
}

// Whether [low, high] holds [min, max] with the margin of an extent of `placed`.
bool HoldsWithMargin(long double low, long double high, double min, double max,
                     long double placed) {
  const long double inner = (kFitMargin - kMarginTolerance) * placed;
  return high > low && min >= low + inner && max <= high - inner;
}

// Whether the inner window of the window read back holds the box with the margins of the inner
// window as it was placed.
bool HoldsWithMargins(const TWindow& window, const TPictureBox& box, const TWindow& placed,
                      const TFitShares& shares) {
  const TWindow inner = InnerWindow(window, shares), placedInner = InnerWindow(placed, shares);
  return HoldsWithMargin(inner.x1, inner.x2, box.MinU, box.MaxU, placedInner.x2 - placedInner.x1) &&
         HoldsWithMargin(inner.y1, inner.y2, box.MinV, box.MaxV, placedInner.y2 - placedInner.y1);
}

// The way a limit is rounded so that the window only grows.
enum class TOutwards { Down, Up };

// A decimal number: mantissa x 10^exponent.
struct TDecimal {
  long long mantissa;
  int exponent;
};

// The decimal of the given number of significant digits nearest to the value.
TDecimal NearestDecimal(long double value, int digits) {
  char text[64];  // "-1.23456789012345e+4931" and more fit
  std::snprintf(text, sizeof text, "%.*Le", digits - 1, value);
  TDecimal decimal{0, 0};
  const char* c = text;
  const bool negative = *c == '-';
  if (negative) ++c;
  for (; *c != 'e'; ++c) {
    if (*c != '.') decimal.mantissa = 10 * decimal.mantissa + (*c - '0');
  }
  if (negative) decimal.mantissa = -decimal.mantissa;
  decimal.exponent = std::atoi(c + 1) - (digits - 1);
  return decimal;
}

std::string DecimalText(const TDecimal& decimal) {
  return FormatShortest(
      TextToNumber(std::to_string(decimal.mantissa) + "e" + std::to_string(decimal.exponent)));
}

bool IsOutwards(double limit, long double value, TOutwards way) {
  return way == TOutwards::Down ? limit <= value : limit >= value;
}

// The text of the given number of significant digits nearest to the value whose limit lies on
// the outer side of it, at most `allowance` away; none where there is none so near.
std::optional<std::string> OutwardText(long double value, int digits, TOutwards way,
                                       long double allowance) {
  TDecimal decimal = NearestDecimal(value, digits);
  std::string text = DecimalText(decimal);
  for (int step = 0; !IsOutwards(TextToLimit(text), value, way); ++step) {
    if (step == kMostOutwardSteps) return std::nullopt;
    decimal.mantissa += way == TOutwards::Down ? -1 : 1;
    text = DecimalText(decimal);
  }
  if (std::fabs(TextToLimit(text) - value) > allowance) return std::nullopt;
  return text;
}

// The shortest outward text within the allowance; the limit at or beyond the value itself
// where no text of kMostShortDigits is so near.
std::string ShortestOutwardText(long double value, TOutwards way, long double allowance) {
  for (int digits = 1; digits <= kMostShortDigits; ++digits) {
    if (std::optional<std::string> text = OutwardText(value, digits, way, allowance)) {
      return *text;
    }
  }
  return FormatShortest(way == TOutwards::Down ? RoundLimitDown(value) : RoundLimitUp(value));
}

// Writes the placed window's limits as short texts, the top limit by SetY2. The left and right
// limits may move by half a pixel each; the bottom one takes the fewest digits, up to a pixel
// lower, with which the top still holds the box. Whether the window read back holds the box.
bool WriteShortLimits(TPlotter& plotter, const TWindow& placed, const TPictureBox& box,
                      TPanelModel& panel, int32_t clientWidth, int32_t clientHeight,
                      const TFitShares& shares) {
  const long double pixelWidth = (placed.x2 - placed.x1) / (clientWidth + kCanvasMargin);
  const long double pixelHeight = (placed.y2 - placed.y1) / (clientHeight + kCanvasMargin);
  panel.EditX1 = ShortestOutwardText(placed.x1, TOutwards::Down, pixelWidth / 2);
  panel.EditX2 = ShortestOutwardText(placed.x2, TOutwards::Up, pixelWidth / 2);
  const auto holdsWith = [&](std::string bottom) {
    panel.EditY1 = std::move(bottom);
    plotter.SetY2(panel, clientWidth, clientHeight);
    return HoldsWithMargins(ReadWindow(panel), box, placed, shares);
  };
  for (int digits = 1; digits <= kMostShortDigits; ++digits) {
    std::optional<std::string> bottom =
        OutwardText(placed.y1, digits, TOutwards::Down, pixelHeight);
    if (bottom && holdsWith(std::move(*bottom))) return true;
  }
  return holdsWith(FormatShortest(RoundLimitDown(placed.y1)));
}

}  // namespace

std::optional<TSurfaceAndShadow> SurfaceAndShadowBoxes(const TCamera& camera,
                                                       const TSurfaceQuad* quads, int32_t count,
                                                       TVector3 lightPoint) {
  TBoxBuilder surface, shadows;
  double projectionT = 0.0;  // the shadow projection's working variable
  for (int32_t q = 0; q < count; ++q) {
    for (const TVector3& corner : quads[q].V) {
      double u, v;
      if (camera.TryProjectToPicture(corner, u, v)) surface.Add(u, v);
      TVector3 shadow;
      if (TryShadowPoint(camera, lightPoint, corner, shadow, projectionT) &&
          camera.TryProjectToPicture(shadow, u, v)) {
        shadows.Add(u, v);
      }
    }
  }
  if (!surface.Box()) return std::nullopt;
  return TSurfaceAndShadow{*surface.Box(), shadows.Box()};
}

TPictureBox FramedBox(const TSurfaceAndShadow& boxes, long double aspect) {
  const TPictureBox& surface = boxes.Surface;
  if (!boxes.Shadow) return surface;
  const TPictureBox whole = Union(surface, *boxes.Shadow);
  // The surface's extent along its tighter axis, measured as a height, and the window's height
  // inside the margins at which the surface spans the least share it may.
  const long double span = std::max(Height(surface), aspect * Width(surface));
  const long double longest = kContentShare * span / kLeastSurfaceShare;
  const auto [minU, maxU] = SpanAtMost(surface.MinU, surface.MaxU, whole.MinU, whole.MaxU,
                                       CheckedDivide(longest, aspect));
  const auto [minV, maxV] = SpanAtMost(surface.MinV, surface.MaxV, whole.MinV, whole.MaxV, longest);
  return {minU, maxU, minV, maxV};
}

TFitRoom FitRoomOf(const TScene& scene) {
  TFitRoom room{.axes = scene.Annotations.axes, .title = !scene.Annotations.title.empty()};
  if (!scene.ColourBars) return room;
  const TPanelModel& panel = scene.Panel;
  std::vector<const TColourBy*> bars;
  const auto count = [&bars](bool visible, const TColourBy& colourBy) {
    if (!visible || !colourBy.On()) return;
    if (std::none_of(bars.begin(), bars.end(),
                     [&](const TColourBy* bar) { return ShareABar(*bar, colourBy); }))
      bars.push_back(&colourBy);
  };
  count(panel.SurfaceVisible, panel.SurfaceColourBy);
  for (const TSurfaceTexts& surface : panel.MoreSurfaces) count(surface.Visible, surface.ColourBy);
  room.colourBars = std::min(static_cast<int32_t>(bars.size()), kMaxDrawnColourBars);
  return room;
}

TFitShares FitSharesOf(const TFitRoom& room, const TPictureSize& size) {
  const TPixelScale scale = PixelScaleOf(size);
  const long double width = size.CanvasWidth(), height = size.CanvasHeight();
  const int32_t label = std::max(ScaledPixels(scale, kLabelPixels), 1);
  const long double text = room.axes == TAxesKind::Off ? 0 : kAxesLabelRoom * label;
  const long double bars =
      room.colourBars > 0 ? width - LeftOfColourBars(size.CanvasWidth(), scale, room.colourBars)
                          : 0;
  const long double title =
      room.title ? kTitleRoom * std::max(ScaledPixels(scale, kTitlePixels), 1) : 0;
  return {text / width, (text + bars) / width, text / height, (text + title) / height};
}

void FitWindowToBox(TPlotter& plotter, const TPictureBox& box, TPanelModel& panel,
                    int32_t clientWidth, int32_t clientHeight, const TFitShares& shares) {
  const long double aspect = CheckedDivide(clientHeight, clientWidth);
  long double windowHeight =
      std::max({Height(box) / (kContentShare * InnerShareV(shares)),
                aspect * Width(box) / (kContentShare * InnerShareU(shares)), kMinimumHeight});
  long double growth = kFirstGrowth;
  for (int attempt = 1;; ++attempt) {
    const TWindow placed = PlaceWindow(box, windowHeight, aspect, shares);
    if (WriteShortLimits(plotter, placed, box, panel, clientWidth, clientHeight, shares) ||
        attempt == kMaxAttempts) {
      return;
    }
    windowHeight *= growth;
    growth = std::min(growth * growth, kLargestGrowth);
  }
}

bool FitPictureWindow(TPlotter& plotter, TPanelModel& panel, int32_t clientWidth,
                      int32_t clientHeight, RunHost& host, const TFitRoom& room) {
  if (!plotter.SampleWithoutPicture(panel, host)) return false;
  const TCamera& camera = plotter.Draw3D.Camera;
  std::optional<TSurfaceAndShadow> boxes =
      SurfaceAndShadowBoxes(camera, plotter.Quads.data(), plotter.QuadCount, plotter.Light().Point);
  // The axes' lines are held as the surfaces are; their text takes the shares' room.
  if (boxes && room.axes != TAxesKind::Off)
    AddAxesReach(camera, plotter.Quads.data(), plotter.QuadCount, room.axes, boxes->Surface);
  const TFitShares shares =
      FitSharesOf(room, {clientWidth, clientHeight, plotter.PictureSize().Antialias});
  TPanelModel fitted = panel;
  try {
    if (boxes) {
      // The inner window's aspect.
      const long double aspect =
          CheckedDivide(clientHeight, clientWidth) * InnerShareV(shares) / InnerShareU(shares);
      const TPictureBox framed = FramedBox(*boxes, aspect);
      FitWindowToBox(plotter, framed, fitted, clientWidth, clientHeight, shares);
    } else {
      plotter.SetY2(fitted, clientWidth, clientHeight);
    }
  } catch (const FloatingPointFault& fault) {
    // The limits at fault are Fit's own, not the user's: no box is named.
    host.showErrorDetails(PlainRunError(fault.what()));
    return false;
  }
  panel = std::move(fitted);
  return true;
}
