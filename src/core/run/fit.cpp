#include "run/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/shadow_floor.h"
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

// The window as Fit places it, before its limits are rounded into texts.
struct TWindow {
  long double x1, x2, y1, y2;
};

long double TopStepAtOrBelow(long double y) {
  return std::floor(y * kTopLimitSteps) / kTopLimitSteps;
}
long double TopStepAtOrAbove(long double y) {
  return std::ceil(y * kTopLimitSteps) / kTopLimitSteps;
}
long double NearestTopStep(long double y) {
  return std::round(y * kTopLimitSteps) / kTopLimitSteps;
}

// The window of at least the given height that holds the box with the margins, its top limit a
// step of EditY2: the top nearest to the centred one among those that hold the box, or, when
// no step lies between them, the next step above with the window made just high enough for
// the bottom margin.
TWindow PlaceWindow(const TPictureBox& box, long double height, long double aspect) {
  const long double minV = box.MinV, maxV = box.MaxV;
  const long double lowestTop = maxV + kFitMargin * height;
  const long double highestTop = minV + (1 - kFitMargin) * height;
  long double top = NearestTopStep((minV + maxV + height) / 2);
  if (top < lowestTop) top = TopStepAtOrAbove(lowestTop);
  if (top > highestTop) top = TopStepAtOrBelow(highestTop);
  if (top < lowestTop) {
    top = TopStepAtOrAbove(highestTop);
    height = (top - minV) / (1 - kFitMargin);
  }
  const long double centreU = (static_cast<long double>(box.MinU) + box.MaxU) / 2;
  const long double halfWidth = CheckedDivide(height, aspect) / 2;
  return {centreU - halfWidth, centreU + halfWidth, top - height, top};
}

// The limits rounded outwards, so that what the run reads back holds at least the window.
void WriteLimits(const TWindow& window, TPanelModel& panel) {
  panel.EditX1 = FormatShortest(RoundLimitDown(window.x1));
  panel.EditX2 = FormatShortest(RoundLimitUp(window.x2));
  panel.EditY1 = FormatShortest(RoundLimitDown(window.y1));
}

// The window the run reads from the panel's texts.
TWindow ReadWindow(const TPanelModel& panel) {
  return {TextToLimit(panel.EditX1), TextToLimit(panel.EditX2), TextToLimit(panel.EditY1),
          TextToLimit(panel.EditY2)};
}

bool HoldsWithMargin(long double low, long double high, double min, double max) {
  const long double extent = high - low;
  const long double inner = (kFitMargin - kMarginTolerance) * extent;
  return extent > 0 && min >= low + inner && max <= high - inner;
}

bool HoldsWithMargins(const TWindow& window, const TPictureBox& box) {
  return HoldsWithMargin(window.x1, window.x2, box.MinU, box.MaxU) &&
         HoldsWithMargin(window.y1, window.y2, box.MinV, box.MaxV);
}

}  // namespace

std::optional<TPictureBox> SurfaceAndShadowBox(const TCamera& camera, const TSurfaceQuad* quads,
                                               int32_t count, TVector3 lightPoint) {
  TBoxBuilder builder;
  double projectionT = 0.0;  // the shadow projection's working variable
  for (int32_t q = 0; q < count; ++q) {
    for (const TVector3& corner : quads[q].V) {
      double u, v;
      if (camera.TryProjectToPicture(corner, u, v)) builder.Add(u, v);
      TVector3 shadow;
      if (TryShadowPoint(camera, lightPoint, corner, shadow, projectionT) &&
          camera.TryProjectToPicture(shadow, u, v)) {
        builder.Add(u, v);
      }
    }
  }
  return builder.Box();
}

void FitWindowToBox(TPlotter& plotter, const TPictureBox& box, TPanelModel& panel,
                    int32_t clientWidth, int32_t clientHeight) {
  const long double aspect = CheckedDivide(clientHeight, clientWidth);
  const long double width = static_cast<long double>(box.MaxU) - box.MinU;
  const long double height = static_cast<long double>(box.MaxV) - box.MinV;
  long double windowHeight =
      std::max({height / kContentShare, aspect * width / kContentShare, kMinimumHeight});
  long double growth = kFirstGrowth;
  for (int attempt = 1;; ++attempt) {
    WriteLimits(PlaceWindow(box, windowHeight, aspect), panel);
    plotter.SetY2(panel, clientWidth, clientHeight);
    if (HoldsWithMargins(ReadWindow(panel), box) || attempt == kMaxAttempts) return;
    windowHeight *= growth;
    growth = std::min(growth * growth, kLargestGrowth);
  }
}

bool FitPictureWindow(TPlotter& plotter, TPanelModel& panel, int32_t clientWidth,
                      int32_t clientHeight, RunHost& host) {
  if (!plotter.SampleWithoutPicture(panel, host)) return false;
  const std::optional<TPictureBox> box = SurfaceAndShadowBox(
      plotter.Draw3D.Camera, plotter.Quads.data(), plotter.QuadCount, plotter.Light().Point);
  TPanelModel fitted = panel;
  try {
    if (box) {
      FitWindowToBox(plotter, *box, fitted, clientWidth, clientHeight);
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
