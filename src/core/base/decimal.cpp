#include "base/decimal.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/fp_fault.h"
#include "base/x87.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

size_t SkipSign(std::string_view text, size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// The end of the longest well-formed decimal number that begins at `start`: an optional sign,
// digits with at most one ".", at least one digit, then an exponent only if it has digits.
// Returns `start` when no number begins there.
size_t EndOfDecimalNumber(std::string_view text, size_t start) {
  size_t i = SkipSign(text, start);
  const size_t integerEnd = SkipDigits(text, i);
  size_t end = integerEnd;
  size_t digits = integerEnd - i;
  if (end < text.size() && text[end] == '.') {
    const size_t fractionEnd = SkipDigits(text, end + 1);
    digits += fractionEnd - (end + 1);
    end = fractionEnd;
  }
  if (digits == 0) return start;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    const size_t exponentDigits = SkipSign(text, end + 1);
    const size_t exponentEnd = SkipDigits(text, exponentDigits);
    if (exponentEnd > exponentDigits) end = exponentEnd;
  }
  return end;
}

bool OnlyBlanksFrom(std::string_view text, size_t i) {
  return i + SkipBlanks(text.substr(i)) == text.size();
}

// The "C" locale, so that the conversion reads "." whatever locale the program runs in.
locale_t ClassicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// A well-formed decimal number, correctly rounded to extended precision. A magnitude beyond
// the extended range gives an infinity (which a store then reports as the overflow fault).
long double ConvertDecimal(std::string_view number) {
  // The conversion wants a terminated text; the numbers of formulas and edit boxes are short,
  // and a buffer on the stack keeps their conversion free of allocations.
  char buffer[64];
  if (number.size() < sizeof buffer) {
    number.copy(buffer, number.size());
    buffer[number.size()] = '\0';
    return strtold_l(buffer, nullptr, ClassicLocale());
  }
  const std::string terminated(number);
  return strtold_l(terminated.c_str(), nullptr, ClassicLocale());
}

}  // namespace

long double TextToExtended(std::string_view text) {
  const size_t start = SkipBlanks(text);
  const size_t end = EndOfDecimalNumber(text, start);
  if (end == start) return 0.0L;
  return ConvertDecimal(text.substr(start, end - start));
}

double TextToNumber(std::string_view text) {
  return StoreDouble(TextToExtended(text));
}

bool IsNumberText(std::string_view text) {
  const size_t start = SkipBlanks(text);
  const size_t end = EndOfDecimalNumber(text, start);
  return end > start && OnlyBlanksFrom(text, end);
}

namespace {

enum class TLimitRounding { Nearest, Down, Up };

double RoundToLimitBits(long double value, TLimitRounding rounding) {
  constexpr int kLimitBits = 40;
  if (std::isnan(value)) RaiseInvalidOperation();
  if (std::isinf(value)) RaiseOverflow();
  if (value == 0.0L) return 0.0;
  int exponent = 0;
  const long double fraction = std::frexp(value, &exponent);  // 0.5 <= |fraction| < 1
  const long double scaled = std::ldexp(fraction, kLimitBits);
  // roundl takes halves away from zero, which is the rule for limits.
  const long double significand = rounding == TLimitRounding::Nearest ? std::round(scaled)
                                  : rounding == TLimitRounding::Down  ? std::floor(scaled)
                                                                      : std::ceil(scaled);
  const long double rounded = std::ldexp(significand, exponent - kLimitBits);
  if (std::fabs(rounded) >= 0x1p127L) RaiseOverflow();
  if (std::fabs(rounded) < 0x1p-128L) return 0.0;
  return static_cast<double>(rounded);  // 40 bits in the double's range: exact
}

}  // namespace

double RoundToLimit(long double value) {
  return RoundToLimitBits(value, TLimitRounding::Nearest);
}

double RoundLimitDown(long double value) {
  return RoundToLimitBits(value, TLimitRounding::Down);
}

double RoundLimitUp(long double value) {
  return RoundToLimitBits(value, TLimitRounding::Up);
}

double TextToLimit(std::string_view text) {
  return RoundToLimit(TextToExtended(text));
}

int32_t TextToWholeNumber(std::string_view text) {
  const size_t start = SkipBlanks(text);
  const bool negative = start < text.size() && text[start] == '-';
  const size_t first = SkipSign(text, start);
  const size_t end = SkipDigits(text, first);
  int64_t magnitude = 0;
  for (size_t i = first; i < end; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t{1} << 31) return 0;  // outside the 32-bit range
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

bool IsWholeNumberText(std::string_view text) {
  const size_t first = SkipSign(text, SkipBlanks(text));
  const size_t end = SkipDigits(text, first);
  return end > first && OnlyBlanksFrom(text, end);
}

std::string FormatShortest(double value) {
  char buffer[32];  // the longest shortest double, "-2.2250738585072014e-308", fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0);
  return std::string(buffer, result.ptr);
}

double RoundToDecimals(double value, int decimals) {
  const double scale = std::pow(10.0, std::abs(decimals));
  return decimals >= 0 ? std::round(value * scale) / scale : std::round(value / scale) * scale;
}

namespace {

bool ReadsBackAs(const std::string& text, double value) {
  try {
    return TextToNumber(text) == value;
  } catch (const FloatingPointFault&) {
    return false;
  }
}

}  // namespace

std::string FormatReadingBack(double value) {
  // 21 significant digits lie within 2^-65 of the value, closer than half a unit of the
  // extended reading, which then holds the double itself.
  constexpr int kMostDigits = 21;
  std::string text = FormatShortest(value);
  for (int digits = 17; digits <= kMostDigits && !ReadsBackAs(text, value); ++digits) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    text.assign(buffer, result.ptr);
  }
  return text;
}

std::string FormatFixed2(double value) {
  constexpr size_t kMinimumWidth = 4;
  // An exact half of a hundredth goes away from zero (0.125 shows as 0.13); the shortest step
  // off the half makes the correctly rounding formatter do that.
  const long double hundredths = static_cast<long double>(value) * 100.0L;  // exact
  if (hundredths - std::floor(hundredths) == 0.5L)
    value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  // A negative value that rounds to zero shows as 0.00, not -0.00.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  if (text.size() < kMinimumWidth) text.insert(0, kMinimumWidth - text.size(), ' ');
  return text;
}
