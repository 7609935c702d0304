#include "render/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A tick's value is mantissa * 10^exponent; the steps are 1, 2 or 5 times a power of ten.
struct TStep {
  int64_t mantissa;
  int32_t exponent;
};

// The next smaller nice step: 5 -> 2 -> 1 -> 0.5.
TStep SmallerStep(TStep step) {
  if (step.mantissa == 5) return {2, step.exponent};
  if (step.mantissa == 2) return {1, step.exponent};
  return {5, step.exponent - 1};
}

// n * 10^k as the double nearest the decimal (a division by an exact power of ten where k < 0).
double ValueOf(int64_t n, int32_t k) {
  const double power = std::pow(10.0, std::abs(k));
  return k >= 0 ? static_cast<double>(n) * power : static_cast<double>(n) / power;
}

// Tick indices whose multiples of the step cover the range; a relative slack keeps a bound that
// is a tick, up to rounding, from taking one more.
struct TIndexRange {
  int64_t first, last;
};
constexpr double kBoundSlack = 1e-9;
TIndexRange IndicesCovering(double low, double high, TStep step) {
  const double size = ValueOf(step.mantissa, step.exponent);
  return {static_cast<int64_t>(std::floor(low / size + kBoundSlack)),
          static_cast<int64_t>(std::ceil(high / size - kBoundSlack))};
}

// Plain digits run long from a million up and below a step of 1e-4.
constexpr int32_t kPlainHighestExponent = 5;
constexpr int32_t kPlainLowestStepExponent = -4;

int32_t DigitCount(int64_t n) {
  int32_t digits = 1;
  for (n = std::llabs(n); n >= 10; n /= 10) ++digits;
  return digits;
}

bool NeedsPowerOfTen(TIndexRange range, TStep step) {
  if (step.exponent < kPlainLowestStepExponent) return true;
  const int64_t widest = std::max(std::llabs(range.first), std::llabs(range.last)) * step.mantissa;
  return widest != 0 && DigitCount(widest) - 1 + step.exponent > kPlainHighestExponent;
}

// The digits with the decimal point `exponent` places from their end (zeros put in as needed).
void AppendPlain(std::string& text, const std::string& digits, int32_t exponent) {
  if (exponent >= 0) {
    text.append(digits).append(static_cast<size_t>(exponent), '0');
    return;
  }
  const size_t decimals = static_cast<size_t>(-exponent);
  const size_t whole = digits.size() > decimals ? digits.size() - decimals : 0;
  if (whole == 0) text.push_back('0');
  text.append(digits, 0, whole).push_back('.');
  if (digits.size() < decimals) text.append(decimals - digits.size(), '0');
  text.append(digits, whole, std::string::npos);
}

void AppendWithPowerOfTen(std::string& text, const std::string& digits, int32_t exponent) {
  text.push_back(digits[0]);
  if (digits.size() > 1) text.append(".").append(digits, 1, std::string::npos);
  text.append("e").append(std::to_string(exponent + static_cast<int32_t>(digits.size()) - 1));
}

}  // namespace

std::string TickLabel(int64_t mantissa, int32_t exponent, bool powerOfTen) {
  if (mantissa == 0) return "0";
  while (mantissa % 10 == 0) {
    mantissa /= 10;
    ++exponent;
  }
  std::string text = mantissa < 0 ? "-" : "";
  const std::string digits = std::to_string(std::llabs(mantissa));
  if (powerOfTen) {
    AppendWithPowerOfTen(text, digits, exponent);
  } else {
    AppendPlain(text, digits, exponent);
  }
  return text;
}

TTicks NiceTicks(double low, double high) {
  TTicks result;
  if (low > high) std::swap(low, high);
  // Past these the steps' powers of ten leave the range of a double.
  constexpr double kLargestSpan = 1e300, kSmallestSpan = 1e-290;
  if (!(high - low <= kLargestSpan) || std::fabs(low) > kLargestSpan ||
      std::fabs(high) > kLargestSpan)
    return result;
  // A span within rounding of the values' size is one value, as the sampling of a flat surface
  // leaves it, and is widened about its middle.
  constexpr double kFlatSpan = 1e-9;
  if (high - low <= kFlatSpan * std::max(std::fabs(low), std::fabs(high))) {
    const double middle = low + (high - low) / 2;
    const double widening = middle == 0.0 ? 1.0 : std::fabs(middle) / 10;
    low = middle - widening;
    high = middle + widening;
  }
  if (high - low < kSmallestSpan) return result;
  // A step of a power of ten at least the span gives at most 3 ticks; each smaller step is at
  // most 2.5 times smaller, so the first with 4 or more gives at most 2 * 2.5 + 3 = 8. Of the
  // steps from there that give at most 8, the one whose ticks widen the range least is taken,
  // the larger step where two widen it alike.
  TStep step{1, static_cast<int32_t>(std::ceil(std::log10(high - low)))};
  TIndexRange range = IndicesCovering(low, high, step);
  while (range.last - range.first + 1 < kFewestTicks) {
    step = SmallerStep(step);
    range = IndicesCovering(low, high, step);
  }
  const auto covered = [](TIndexRange r, TStep s) {
    return static_cast<double>(r.last - r.first) * ValueOf(s.mantissa, s.exponent);
  };
  for (TStep finer = SmallerStep(step);; finer = SmallerStep(finer)) {
    const TIndexRange finerRange = IndicesCovering(low, high, finer);
    if (finerRange.last - finerRange.first + 1 > kMostTicks) break;
    if (covered(finerRange, finer) < covered(range, step)) {
      step = finer;
      range = finerRange;
    }
  }
  const bool powerOfTen = NeedsPowerOfTen(range, step);
  for (int64_t i = range.first; i <= range.last; ++i) {
    const int64_t mantissa = i * step.mantissa;
    result.ticks.push_back(
        {ValueOf(mantissa, step.exponent), TickLabel(mantissa, step.exponent, powerOfTen)});
  }
  return result;
}
