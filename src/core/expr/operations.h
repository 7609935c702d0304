// The operations of the formula language: what each operator and function computes, and the
// domain checks that turn an argument it does not accept into the user's message.
//
// Every operation computes in extended precision and stores its result as a double; a result
// that a double cannot hold raises the arithmetic fault (FloatingPointFault). The evaluator and
// the tests' plain reference evaluator both call these, so the two can differ only in how they
// walk a program.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/fp_fault.h"
#include "base/x87.h"
#include "expr/expression.h"
#include "expr/extended_arithmetic.h"

// A message of a domain check (UTF-8) and its English gloss.
struct TDomainMessage {
  std::string_view text;
  std::string_view gloss;
};

inline constexpr TDomainMessage kDivisionByZeroMessage{"Dělení nulou", "division by zero"};
inline constexpr TDomainMessage kBadPowerBase{"Nepřípustný základ reálné mocniny",
                                              "inadmissible base of a real power"};
inline constexpr TDomainMessage kBadLogArgument{"Nepřípustný argument logaritmu",
                                                "inadmissible argument of the logarithm"};
inline constexpr TDomainMessage kUndefinedTangent{"Nedefinovaný tangens", "undefined tangent"};
inline constexpr TDomainMessage kNegativeRootArgument{"Záporný argument odmocniny",
                                                      "negative argument of the square root"};
inline constexpr TDomainMessage kBadArcsinArgument{"Nepřípustný argument arcsin",
                                                   "inadmissible argument of arcsin"};
inline constexpr TDomainMessage kBadArccosArgument{"Nepřípustný argument arccos",
                                                   "inadmissible argument of arccos"};
inline constexpr TDomainMessage kBadFactorialArgument{"Nepřípustný argument faktoriálu",
                                                      "inadmissible argument of the factorial"};
inline constexpr TDomainMessage kBadArcoshArgument{"Nepřípustný argument arcosh",
                                                   "inadmissible argument of arcosh"};
inline constexpr TDomainMessage kBadArtanhArgument{"Nepřípustný argument artanh",
                                                   "inadmissible argument of artanh"};

namespace operations {

// What an operation with a domain check gives: its value, or the message of the check that
// failed. A double and a pointer, so it is returned in two registers.
struct TChecked {
  double value = 0.0;
  const TDomainMessage* failure = nullptr;  // one of the messages above, or none
};

inline TChecked Passed(double value) {
  return {value, nullptr};
}
inline TChecked Failed(const TDomainMessage& message) {
  return {0.0, &message};
}

// The extended value nearest to 10^-15: the limit of every closeness test.
inline constexpr long double kTiny = 1e-15L;
// The double nearest to 10^-15 lies just above kTiny, with no double in between: for a double x,
// x < kTiny is x < kTinyDouble and x <= kTiny is x < kTinyDouble, tests the SSE unit makes
// without a trip through the x87.
inline constexpr double kTinyDouble = 1e-15;
static_assert(kTinyDouble > kTiny);

inline constexpr long double kHalfPiExtended = kPiExtended / 2;
// The exact result of the arc sine at 1 (pi at -1 for the arc cosine is kPiDouble).
inline constexpr double kHalfPiDouble = 1.5707963267948966;
static_assert(kHalfPiDouble == kPiDouble / 2);

// Repeated multiplication is the defined way of a whole power; beyond this exponent the power is
// taken by repeated squaring so that an exponent near 2^31 does not take seconds.
inline constexpr uint32_t kLargestRepeatedExponent = 64;

// --- Arithmetic. ---

inline double Sum(double left, double right) {
  return extended_arithmetic::ExtendedSum(left, right);
}
inline double Difference(double left, double right) {
  return extended_arithmetic::ExtendedDifference(left, right);
}
inline double Product(double left, double right) {
  return extended_arithmetic::ExtendedProduct(left, right);
}

// A divisor closer to 0 than 10^-15 is a division by zero.
inline TChecked Quotient(double dividend, double divisor) {
  if (std::fabs(divisor) < kTinyDouble) return Failed(kDivisionByZeroMessage);
  return Passed(extended_arithmetic::ExtendedQuotient(dividend, divisor));
}

inline double Negation(double x) {
  return -x;
}
inline double Square(double x) {
  return Product(x, x);
}
inline double AbsoluteValue(double x) {
  return std::fabs(x);
}

// --- Powers. ---

// The whole-number test of the power and the factorial: the value equals its conversion to the
// nearest 32-bit integer, which raises the invalid-operation fault when it does not fit. A whole
// value needs no rounding, so the truncating conversion finds it just as well, and faster.
inline bool IsWholeInt32(double value, int32_t& whole) {
  if (!FitsInt32WhenRounded(value)) RaiseInvalidOperation();
  whole = static_cast<int32_t>(value);
  return whole == value;
}

inline uint32_t Magnitude(int32_t n) {
  return n < 0 ? 0u - static_cast<uint32_t>(n) : n;
}

inline double RepeatedProduct(double x, uint32_t count) {
  if (count == 0) return 1.0;
  double product = x;  // 1.0 * x is x exactly
  for (uint32_t i = 1; i < count; ++i) product = Product(product, x);
  return product;
}

// x^count by squaring. For |x| > 1 no partial result exceeds the final one, for |x| < 1 none
// exceeds |x|: it overflows exactly when the power does.
inline double ProductBySquaring(double x, uint32_t count) {
  double product = 1.0;
  double square = x;
  for (;;) {
    if (count & 1) product = Product(product, square);
    count >>= 1;
    if (count == 0) return product;
    square = Product(square, square);
  }
}

// x^n as IntPower defines it; inline, so that a square costs no call.
inline double WholePower(int32_t n, double x) {
  const uint32_t count = Magnitude(n);
  const double product =
      count <= kLargestRepeatedExponent ? RepeatedProduct(x, count) : ProductBySquaring(x, count);
  if (n >= 0) return product;
  if (product == 0.0) RaiseDivisionByZero();
  return StoreDouble(1.0L / product);
}

// e^(exponent * ln base) for a positive base.
inline double RealPower(double base, double exponent) {
  return StoreDouble(std::exp(exponent * std::log(static_cast<long double>(base))));
}

// A fractional power of a base at most 10^-15: a positive base has its real power, 0 has 0 for a
// positive exponent and none for a negative one (that would divide by 0), and a negative base
// has no real power. Out of line, so that the common power stays short.
[[gnu::noinline]] inline TChecked PowerOfSmallBase(double base, double exponent) {
  if (base > 0) return Passed(RealPower(base, exponent));
  if (base < 0) return Failed(kBadPowerBase);
  return exponent > 0 ? Passed(0.0) : Failed(kDivisionByZeroMessage);
}

// A whole exponent takes any base; a fractional one every base but a negative one.
inline TChecked Power(double base, double exponent) {
  int32_t whole = 0;
  if (IsWholeInt32(exponent, whole)) return Passed(WholePower(whole, base));
  if (base < kTinyDouble) [[unlikely]]  // base <= kTiny
    return PowerOfSmallBase(base, exponent);
  return Passed(RealPower(base, exponent));
}

inline double Exponential(double x) {
  return StoreDouble(std::exp(static_cast<long double>(x)));
}

inline TChecked Logarithm(double x) {
  if (x < kTinyDouble) return Failed(kBadLogArgument);  // x <= kTiny
  return Passed(StoreDouble(std::log(static_cast<long double>(x))));
}

inline TChecked SquareRoot(double x) {
  if (x < 0) return Failed(kNegativeRootArgument);
  return Passed(StoreDouble(std::sqrt(static_cast<long double>(x))));
}

// --- Angles. ---

inline double Sine(double x) {
  return StoreDouble(ProcessorSin(x));
}
inline double Cosine(double x) {
  return StoreDouble(ProcessorCos(x));
}

// sin x / cos x, undefined where the cosine is within 10^-15 of 0.
inline TChecked Tangent(double x) {
  const long double cosine = ProcessorCos(x);
  if (std::fabs(cosine) <= kTiny) return Failed(kUndefinedTangent);
  return Passed(StoreDouble(ProcessorSin(x) / cosine));
}

inline double Arctangent(double x) {
  return StoreDouble(std::atan(static_cast<long double>(x)));
}

// x / sqrt(1 - x^2) for -1 < x < 1: the tangent of the arc sine.
inline long double ArcsinTangent(double x) {
  const long double extended = x;
  return extended / std::sqrt(1.0L - extended * extended);
}

// The ends -1 and 1 give the exact doubles; nothing outside [-1, 1].
inline TChecked Arcsine(double x) {
  if (x == -1.0 || x == 1.0) return Passed(x * kHalfPiDouble);
  if (!(x > -1.0 && x < 1.0)) return Failed(kBadArcsinArgument);
  return Passed(StoreDouble(std::atan(ArcsinTangent(x))));
}

inline TChecked Arccosine(double x) {
  if (x == -1.0) return Passed(kPiDouble);
  if (x == 1.0) return Passed(0.0);
  if (!(x > -1.0 && x < 1.0)) return Failed(kBadArccosArgument);
  return Passed(StoreDouble(kHalfPiExtended - std::atan(ArcsinTangent(x))));
}

// cos x / sin x, a division by zero where the sine is within 10^-15 of 0 (as the tangent's
// cosine is); 0 where the cosine is.
inline TChecked Cotangent(double x) {
  const long double sine = ProcessorSin(x);
  if (std::fabs(sine) <= kTiny) return Failed(kDivisionByZeroMessage);
  return Passed(StoreDouble(ProcessorCos(x) / sine));
}

// The angle of the point (x, y), from -pi to pi; 0 at the origin.
inline TChecked Arctangent2(double y, double x) {
  return Passed(StoreDouble(std::atan2(static_cast<long double>(y), static_cast<long double>(x))));
}

// --- Hyperbolic functions and their inverses. ---

inline double HyperbolicSine(double x) {
  return StoreDouble(std::sinh(static_cast<long double>(x)));
}
inline double HyperbolicCosine(double x) {
  return StoreDouble(std::cosh(static_cast<long double>(x)));
}
inline double HyperbolicTangent(double x) {
  return StoreDouble(std::tanh(static_cast<long double>(x)));
}
inline double AreaSine(double x) {
  return StoreDouble(std::asinh(static_cast<long double>(x)));
}

// From 1 on.
inline TChecked AreaCosine(double x) {
  if (!(x >= 1.0)) return Failed(kBadArcoshArgument);
  return Passed(StoreDouble(std::acosh(static_cast<long double>(x))));
}

// Strictly between -1 and 1, where it is finite.
inline TChecked AreaTangent(double x) {
  if (!(x > -1.0 && x < 1.0)) return Failed(kBadArtanhArgument);
  return Passed(StoreDouble(std::atanh(static_cast<long double>(x))));
}

// --- Logarithms to other bases and the cube root. ---

// The same domain as the natural logarithm's.
inline TChecked DecimalLogarithm(double x) {
  if (x < kTinyDouble) return Failed(kBadLogArgument);  // x <= kTiny
  return Passed(StoreDouble(std::log10(static_cast<long double>(x))));
}
inline TChecked BinaryLogarithm(double x) {
  if (x < kTinyDouble) return Failed(kBadLogArgument);  // x <= kTiny
  return Passed(StoreDouble(std::log2(static_cast<long double>(x))));
}

// The real cube root, negative for a negative x.
inline double CubeRoot(double x) {
  return StoreDouble(std::cbrt(static_cast<long double>(x)));
}

// --- Whole numbers, signs and comparisons: exact in a double. ---

inline double Floor(double x) {
  return std::floor(x);
}
inline double Ceiling(double x) {
  return std::ceil(x);
}
// Halves away from zero, as calculators round.
inline double Round(double x) {
  return std::round(x);
}
inline double Sign(double x) {
  return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}
inline TChecked Minimum(double a, double b) {
  return Passed(b < a ? b : a);
}
inline TChecked Maximum(double a, double b) {
  return Passed(b > a ? b : a);
}

// a - n·b for the whole n towards zero: the sign of a. A divisor closer to 0 than 10^-15 is a
// division by zero, as for "/".
inline TChecked Remainder(double a, double b) {
  if (std::fabs(b) < kTinyDouble) return Failed(kDivisionByZeroMessage);
  return Passed(std::fmod(a, b));
}

// sqrt(a^2 + b^2) without an overflow on the way.
inline TChecked Hypotenuse(double a, double b) {
  return Passed(StoreDouble(std::hypot(static_cast<long double>(a), static_cast<long double>(b))));
}

// --- Factorial. ---

// Only whole arguments from 0 on (the sign is tested first, so a large negative argument is
// reported rather than faulting in the conversion).
inline TChecked FactorialOf(double x) {
  int32_t whole = 0;
  if (x < 0 || !IsWholeInt32(x, whole)) return Failed(kBadFactorialArgument);
  return Passed(FactorialAsDouble(whole));
}

}  // namespace operations
