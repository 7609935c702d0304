// The evaluator's sums, differences, products and quotients must equal the extended-precision
// operation stored as a double bit for bit, also where a plain double operation rounds differently.
#include "expr/extended_arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "base/fp_fault.h"

namespace {

using extended_arithmetic::ExtendedDifference;
using extended_arithmetic::ExtendedProduct;
using extended_arithmetic::ExtendedQuotient;
using extended_arithmetic::ExtendedSum;

// Equal bit patterns are a stricter test than ==, which takes 0.0 and -0.0 for the same value.
uint64_t Bits(double x) {
  return std::bit_cast<uint64_t>(x);
}

// Random doubles of every exponent and sign, with values near the ends of the range.
class OperandSource {
 public:
  // Reads 64 random bits as a double and draws again for an infinity or a NaN, so subnormals and
  // both zeros can come out too.
  double AnyDouble() {
    for (;;) {
      const double x = std::bit_cast<double>(random_());
      if (std::isfinite(x)) return x;
    }
  }
  // A small whole number times a power of two: a significand of at most 11 bits.
  double Short() {
    // Zero is left out. A 53-bit significand times one of 11 bits needs at most 64 bits, so such a
    // product is exact in a long double with a 64-bit significand.
    const int whole = std::uniform_int_distribution<int>(1, 2047)(random_);
    return std::ldexp(random_() & 1 ? -whole : whole,
                      std::uniform_int_distribution<int>(-30, 30)(random_));
  }
  // A double of moderate size whose exponent lies within `spread` binades of 1.
  double Moderate(int spread) {
    const double significand = std::uniform_real_distribution<double>(1.0, 2.0)(random_);
    const int exponent = std::uniform_int_distribution<int>(-spread, spread)(random_);
    return std::ldexp(random_() & 1 ? -significand : significand, exponent);
  }

 private:
  std::mt19937_64 random_{424242};
};

// Runs the reference first and keeps its stored value or the fact that it overflowed, then holds
// the fast operation to the same result. Adds at most one to the caller's counter per call; b is
// the left operand.
template <typename Fast, typename Reference>
void ExpectSameAsExtended(double b, double a, Fast fast, Reference reference, int& mismatches) {
  double expected = 0.0;
  bool expectedOverflow = false;
  try {
    // The references do plain long double arithmetic, so a fault here comes from storing the
    // result as a double.
    expected = StoreDouble(reference(b, a));
  } catch (const FloatingPointFault&) {
    expectedOverflow = true;
  }
  try {
    const double actual = fast(b, a);
    // Returning a value where the reference faulted is a mismatch in itself; expected then still
    // holds its initial 0.0 and is not compared.
    if (expectedOverflow || Bits(actual) != Bits(expected)) ++mismatches;
  } catch (const FloatingPointFault&) {
    if (!expectedOverflow) ++mismatches;
  }
}

TEST(ExtendedArithmetic, EveryOperationEqualsTheStoredExtendedOne) {
  OperandSource source;
  int mismatches = 0;
  int doubleDiffers = 0;  // cases where plain double arithmetic would be wrong
  // Widening b is enough to make the whole operation long double. Casting the finished sum instead
  // would round it to a double first.
  const auto sum = [](double b, double a) { return static_cast<long double>(b) + a; };
  const auto difference = [](double b, double a) { return static_cast<long double>(b) - a; };
  const auto product = [](double b, double a) { return static_cast<long double>(b) * a; };
  const auto quotient = [](double b, double a) { return static_cast<long double>(b) / a; };
  for (int i = 0; i < 400000; ++i) {
    const double pairs[][2] = {{source.Moderate(20), source.Moderate(20)},
                               {source.Moderate(3), source.Moderate(3)},
                               {source.AnyDouble(), source.AnyDouble()},
                               {source.Moderate(3), source.Short()},
                               {source.Short(), source.AnyDouble()},
                               {0.0, source.AnyDouble()},
                               {source.Moderate(3), -0.0}};
    for (const auto& pair : pairs) {
      const double b = pair[0], a = pair[1];
      ExpectSameAsExtended(b, a, ExtendedSum, sum, mismatches);
      ExpectSameAsExtended(b, a, ExtendedDifference, difference, mismatches);
      ExpectSameAsExtended(b, a, ExtendedProduct, product, mismatches);
      // Both zeros compare equal to 0, so the pair with -0.0 is never divided.
      if (a != 0) ExpectSameAsExtended(b, a, ExtendedQuotient, quotient, mismatches);
      const long double exact = product(b, a);
      // Products beyond the double range are left out, as they have no finite value to compare. An
      // exact result of 1 + 2^-53 + 2^-70 shows double rounding: 64 bits keep 1 + 2^-53, a tie
      // that then goes to 1, while rounding once gives 1 + 2^-52.
      if (std::fabs(exact) <= std::numeric_limits<double>::max() &&
          Bits(static_cast<double>(exact)) != Bits(b * a))
        ++doubleDiffers;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(doubleDiffers, 0) << "the operands never reached a case of double rounding";
}

TEST(ExtendedArithmetic, EdgesOfTheRange) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kTiniest = std::numeric_limits<double>::denorm_min();
  EXPECT_THROW(ExtendedSum(kMax, kMax), FloatingPointFault);
  EXPECT_THROW(ExtendedProduct(kMax, 2.0), FloatingPointFault);
  EXPECT_EQ(ExtendedSum(kMax, -kMax), 0.0);
  EXPECT_EQ(ExtendedProduct(kMin, 0.5), kMin / 2);
  // Half the smallest subnormal lies midway between it and zero and rounds to the even one, zero;
  // underflow raises no fault.
  EXPECT_EQ(ExtendedProduct(kTiniest, 0.5), 0.0);
  EXPECT_EQ(ExtendedSum(kTiniest, kTiniest), 2 * kTiniest);
  EXPECT_EQ(ExtendedSum(0.0, -0.0), 0.0);
  EXPECT_TRUE(std::signbit(ExtendedSum(-0.0, -0.0)));
  EXPECT_TRUE(std::signbit(ExtendedProduct(-0.0, 5.0)));
  // 1 - 2^-60 fits a 64-bit significand, but doubles just below 1 are 2^-53 apart, so storing it
  // gives 1.0.
  EXPECT_EQ(ExtendedDifference(1.0, 0x1p-60), StoreDouble(1.0L - 0x1p-60L));
}

}  // namespace
