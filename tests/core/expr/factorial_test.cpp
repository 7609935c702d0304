// Factorial and FactorialAsDouble: the 32-bit products and the table of doubles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/fp_fault.h"
#include "expr/expression.h"

namespace {

TEST(Factorial, IsComputedIn32BitsUpTo12AndAsDoublesTo170) {
  const int32_t expected[] = {1,    1,     2,      6,       24,       120,      720,
                              5040, 40320, 362880, 3628800, 39916800, 479001600};
  for (int32_t n = 0; n <= 12; ++n) {
    EXPECT_EQ(Factorial(n), expected[n]);
    EXPECT_EQ(FactorialAsDouble(n), expected[n]);
  }
  EXPECT_EQ(Factorial(-3), 1);
  EXPECT_EQ(FactorialAsDouble(-3), 1.0);
  EXPECT_EQ(FactorialAsDouble(13), 6227020800.0);
  EXPECT_EQ(FactorialAsDouble(23), 0x1.5e5c335f8a4cep+74);  // correctly rounded
  EXPECT_EQ(FactorialAsDouble(25), 0x1.9a940c33f6121p+83);
  EXPECT_EQ(FactorialAsDouble(170), 0x1.4ab7864418639p+1019);
  EXPECT_THROW(FactorialAsDouble(171), FloatingPointFault);
  EXPECT_EQ(Factorial(std::numeric_limits<int32_t>::max()), 0);  // wraps, and ends at once
}

}  // namespace
