// Sum, difference and product of two doubles exactly as the extended-precision operation whose
// result is stored as a double: the exact result rounded to 64 bits, then to 53.
//
// Going through the x87 unit costs a trip through memory for every stored result, which the
// evaluator would pay on every step of a formula. In nearly every case the rounding in two steps
// gives what the single rounding of an SSE operation gives, and a few integer tests on the
// operands tell when that is certain; only the remaining cases take the x87 path.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/decimal.h"
#include "base/x87.h"

namespace extended_arithmetic {

inline constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
inline constexpr uint64_t kHiddenBit = uint64_t{1} << 52;

inline int ExponentField(double x) {
  return static_cast<int>((std::bit_cast<uint64_t>(x) >> 52) & 0x7FF);
}

// The x87 operations, for the cases the tests below do not settle.
[[gnu::noinline]] inline double StoredExtendedSum(double b, double a) {
  return StoreDouble(static_cast<long double>(b) + a);
}
[[gnu::noinline]] inline double StoredExtendedProduct(double b, double a) {
  return StoreDouble(static_cast<long double>(b) * a);
}

// When neither operand is more than 2^10 times the other, their exponents differ by at most 10
// and their exact sum spans at most 53 + 10 + 1 bits: it fits the 64-bit significand and the
// first rounding is exact, so a finite double sum equals the stored extended one. (Scaling by
// 2^10 is exact, and an infinite scaled value still compares right.)
// A zero operand makes the sum exact as well.
inline bool SumRoundsOnce(double b, double a, double sum) {
  const double magnitudeB = std::fabs(b);
  const double magnitudeA = std::fabs(a);
  const bool close = magnitudeA * 0x1p10 >= magnitudeB && magnitudeB * 0x1p10 >= magnitudeA;
  return (close || b == 0.0 || a == 0.0) && std::fabs(sum) <= std::numeric_limits<double>::max();
}

inline double ExtendedSum(double b, double a) {
  const double sum = b + a;
  if (SumRoundsOnce(b, a, sum)) [[likely]]
    return sum;
  return StoredExtendedSum(b, a);
}

inline double ExtendedDifference(double b, double a) {
  return ExtendedSum(b, -a);
}

// The rounding in two steps differs from the single one only when the first rounding lands on
// the midpoint between two doubles. The exact product of the significands (105 or 106 bits, in
// 128-bit integers) shows that: the 12 bits below the 53 kept ones must then be 0x7FF, 0x800 or
// 0x801 (the last as a tie that rounds to the even 64-bit value). The product must also be a
// normal double: no rounding to a subnormal, no overflow.
inline bool ProductRoundsOnce(double b, double a, double product) {
  const double magnitude = std::fabs(product);
  if (!(magnitude > std::numeric_limits<double>::min() &&
        magnitude <= std::numeric_limits<double>::max()))
    return b == 0.0 || a == 0.0;  // a zero operand gives an exact zero (of the same sign)
  const uint64_t bitsB = std::bit_cast<uint64_t>(b);
  const uint64_t bitsA = std::bit_cast<uint64_t>(a);
  if (ExponentField(b) == 0 || ExponentField(a) == 0) return false;
  // An operand of at most 11 significant bits (2, 0.5, 3, 10 ...) keeps the exact product
  // within 64 bits: nothing to test.
  constexpr uint64_t kLow42Bits = (uint64_t{1} << 42) - 1;
  if ((bitsB & kLow42Bits) == 0 || (bitsA & kLow42Bits) == 0) return true;
  const unsigned __int128 exact =
      static_cast<unsigned __int128>((bitsB & kFractionMask) | kHiddenBit) *
      ((bitsA & kFractionMask) | kHiddenBit);
  // The 12 bits lie in the low word: bits 52..41 of a 106-bit product, 51..40 of a 105-bit one.
  const unsigned shift = 40 + static_cast<unsigned>(exact >> 105);
  const uint64_t firstTailBits = (static_cast<uint64_t>(exact) >> shift) & 0xFFF;
  return firstTailBits - 0x7FF > 2;
}

inline double ExtendedProduct(double b, double a) {
  const double product = b * a;
  if (ProductRoundsOnce(b, a, product)) [[likely]]
    return product;
  return StoredExtendedProduct(b, a);
}

// The quotient rarely fits 64 bits, so no cheap test settles it; the double quotient is used
// speculatively while the x87 computes the stored extended one beside it. The branch is all
// that depends on the x87 result, and it is predicted, so the formula goes on without waiting.
[[gnu::noinline]] inline double TakeStoredQuotient(double stored) {
  return stored;
}

inline double ExtendedQuotient(double b, double a) {
  const double quotient = b / a;
  const double stored = StoreDouble(static_cast<long double>(b) / a);
  if (std::bit_cast<uint64_t>(stored) != std::bit_cast<uint64_t>(quotient)) [[unlikely]]
    return TakeStoredQuotient(stored);
  return quotient;
}

}  // namespace extended_arithmetic
