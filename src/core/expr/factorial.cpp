// Factorial and FactorialAsDouble: n! in 32-bit arithmetic, and as the nearest double from a
// table of the exact products made at compile time.
#include <array>
#include <cstdint>

#include "base/fp_fault.h"
#include "expr/expression.h"

namespace {

constexpr int kLargestFactorialInDouble = 170;
constexpr int kFactorialLimbs = 34;  // 170! < 2^1020 <= 2^(32 * 34)
using TBigNumber = std::array<uint32_t, kFactorialLimbs>;

constexpr void MultiplyBy(TBigNumber& number, uint32_t factor) {
  uint64_t carry = 0;
  for (uint32_t& limb : number) {
    const uint64_t product = uint64_t{limb} * factor + carry;
    limb = static_cast<uint32_t>(product);
    carry = product >> 32;
  }
}

constexpr bool BitOf(const TBigNumber& number, int bit) {
  return (number[bit / 32] >> (bit % 32)) & 1;
}

constexpr int BitLength(const TBigNumber& number) {
  for (int bit = 32 * kFactorialLimbs - 1; bit >= 0; --bit)
    if (BitOf(number, bit)) return bit + 1;
  return 0;
}

// The nearest double to an exact whole number, ties to even.
constexpr double NearestDouble(const TBigNumber& number) {
  const int bits = BitLength(number);
  const int dropped = bits > 53 ? bits - 53 : 0;
  uint64_t significand = 0;
  for (int bit = bits - 1; bit >= dropped; --bit)
    significand = (significand << 1) | uint64_t{BitOf(number, bit)};
  if (dropped > 0) {
    const bool half = BitOf(number, dropped - 1);
    bool sticky = false;
    for (int bit = 0; bit < dropped - 1; ++bit) sticky = sticky || BitOf(number, bit);
    if (half && (sticky || (significand & 1))) ++significand;
  }
  double value = static_cast<double>(significand);  // at most 2^53: exact
  for (int bit = 0; bit < dropped; ++bit) value *= 2.0;
  return value;
}

constexpr std::array<double, kLargestFactorialInDouble + 1> MakeFactorialTable() {
  std::array<double, kLargestFactorialInDouble + 1> table{};
  TBigNumber product{};
  product[0] = 1;
  for (int n = 0; n <= kLargestFactorialInDouble; ++n) {
    if (n >= 2) MultiplyBy(product, static_cast<uint32_t>(n));
    table[n] = NearestDouble(product);
  }
  return table;
}

constexpr auto kFactorials = MakeFactorialTable();

}  // namespace

int32_t Factorial(int32_t n) {
  // Unsigned, so that a product beyond 32 bits wraps around instead of being undefined; from
  // 34! on it is 0, which ends the loop.
  uint32_t product = 1;
  for (int32_t k = 2; k <= n && product != 0; ++k) product *= static_cast<uint32_t>(k);
  return static_cast<int32_t>(product);
}

double FactorialAsDouble(int32_t n) {
  if (n > kLargestFactorialInDouble) RaiseOverflow();
  return n <= 1 ? 1.0 : kFactorials[n];
}
