#include "run/window_framing.h"

#include <algorithm>
#include <cstdio>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"

namespace {

// The top limit's box shows hundredths, so a window whose written top falls short of the
// reference's is made higher by one of them at a time, centred, until it holds the reference; a
// few steps always do, the last attempt is kept whatever it holds.
constexpr long double kTopLimitStep = 0.01L;
constexpr int kMaxAttempts = 8;

long double MidPoint(double low, double high) {
  return (static_cast<long double>(low) + high) / 2;
}

bool Holds(const TPictureWindow& window, const TPictureWindow& reference) {
  return window.X1 <= reference.X1 && window.X2 >= reference.X2 && window.Y1 <= reference.Y1 &&
         window.Y2 >= reference.Y2;
}

TPictureWindow WithWrittenTop(TPictureWindow window, int32_t clientWidth, int32_t clientHeight) {
  window.Y2 = WrittenTopLimit(window.X1, window.X2, window.Y1, clientWidth, clientHeight);
  return window;
}

// The window of the limits nearest to the given ones, which keeps short texts where those have
// them, unless it misses the reference; then the limits rounded outwards.
TPictureWindow NearestHolding(const TPictureWindow& reference, long double x1, long double x2,
                              long double y1, int32_t clientWidth, int32_t clientHeight) {
  const TPictureWindow nearest = WithWrittenTop(
      {RoundToLimit(x1), RoundToLimit(x2), RoundToLimit(y1), 0.0}, clientWidth, clientHeight);
  if (Holds(nearest, reference)) return nearest;
  return WithWrittenTop({RoundLimitDown(x1), RoundLimitUp(x2), RoundLimitDown(y1), 0.0},
                        clientWidth, clientHeight);
}

// The reference's own left and right limits, the bottom one placed so that the window the rule
// makes of them is centred on the reference.
TPictureWindow FullWidth(const TPictureWindow& reference, int32_t clientWidth,
                         int32_t clientHeight) {
  const long double height =
      TopLimitFor(reference.X1, reference.X2, 0.0, clientWidth, clientHeight);
  return NearestHolding(reference, reference.X1, reference.X2,
                        MidPoint(reference.Y1, reference.Y2) - height / 2, clientWidth,
                        clientHeight);
}

// A window of the given height at the client area's aspect, centred on the reference.
TPictureWindow Centred(const TPictureWindow& reference, long double height, int32_t clientWidth,
                       int32_t clientHeight) {
  const long double halfWidth = height * clientWidth / clientHeight / 2;
  const long double centreX = MidPoint(reference.X1, reference.X2);
  return NearestHolding(reference, centreX - halfWidth, centreX + halfWidth,
                        MidPoint(reference.Y1, reference.Y2) - height / 2, clientWidth,
                        clientHeight);
}

}  // namespace

std::string LimitText(double limit) {
  constexpr int kMostDigits = 17;  // a double's, which always read back
  char text[32];
  for (int digits = 1; digits < kMostDigits; ++digits) {
    // Spelt as the double of those digits is, "-20" rather than "-2e+01".
    std::snprintf(text, sizeof text, "%.*g", digits, limit);
    const std::string spelt = FormatShortest(TextToNumber(text));
    if (TextToLimit(spelt) == limit) return spelt;
  }
  return FormatShortest(limit);
}

double TopLimitFor(double x1, double x2, double y1, int32_t clientWidth, int32_t clientHeight) {
  if (clientWidth == 0) RaiseDivisionByZero();
  const long double height = clientHeight;
  const long double width = clientWidth;
  return StoreDouble(height * (static_cast<long double>(x2) - x1) / width + y1);
}

double WrittenTopLimit(double x1, double x2, double y1, int32_t clientWidth, int32_t clientHeight) {
  return TextToLimit(FormatFixed2(TopLimitFor(x1, x2, y1, clientWidth, clientHeight)));
}

std::optional<TPictureWindow> FramingFor(const TPictureWindow& reference, int32_t clientWidth,
                                         int32_t clientHeight) {
  const long double width = static_cast<long double>(reference.X2) - reference.X1;
  const long double height = static_cast<long double>(reference.Y2) - reference.Y1;
  if (clientWidth <= 0 || clientHeight <= 0 || !(width > 0) || !(height > 0)) return std::nullopt;
  if (WrittenTopLimit(reference.X1, reference.X2, reference.Y1, clientWidth, clientHeight) ==
      reference.Y2) {
    return std::nullopt;
  }
  const long double heightAtFullWidth = width * clientHeight / clientWidth;
  long double windowHeight = std::max(height, heightAtFullWidth);
  TPictureWindow window = heightAtFullWidth >= height
                              ? FullWidth(reference, clientWidth, clientHeight)
                              : Centred(reference, windowHeight, clientWidth, clientHeight);
  for (int attempt = 1; !Holds(window, reference) && attempt < kMaxAttempts; ++attempt) {
    windowHeight += kTopLimitStep;
    window = Centred(reference, windowHeight, clientWidth, clientHeight);
  }
  return window;
}
