// EvaluateProgram, IntPower and Factorial: a compiled formula run on a value stack in extended
// precision, every intermediate result stored as a double.
#include <array>
#include <cmath>
#include <cstdint>

#include "expr/expression.h"
#include "fp_fault.h"
#include "numeric.h"
#include "processor_math.h"

namespace {

// The extended value nearest to 10^-15: the limit of every closeness test.
constexpr long double kTiny = 1e-15L;
constexpr long double kHalfPiExtended = kPiExtended / 2;
// The exact results at the ends of the arc sine and the arc cosine.
constexpr double kHalfPiDouble = 1.5707963267948966;
constexpr double kPiDouble = 3.141592653589793;

// Repeated multiplication is the defined way of a whole power; beyond this exponent the power is
// taken by repeated squaring so that an exponent near 2^31 does not take seconds.
constexpr uint32_t kLargestRepeatedExponent = 64;

// --- Factorials as doubles, from the exact products --------------------------------------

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

// --- Operations of the evaluator ----------------------------------------------------------

// How many values each code takes from the stack; codes that push, and unknown codes, take none.
constexpr std::array<int8_t, 256> MakeOperandCounts() {
  std::array<int8_t, 256> counts{};
  for (uint8_t code : {'+', '-', '*', '/', '^'}) counts[code] = 2;
  for (int code = kCodeUnaryMinus; code <= kCodeFactorial; ++code) counts[code] = 1;
  return counts;
}

constexpr auto kOperandCounts = MakeOperandCounts();

// The whole-number test of the power and the factorial: the value equals its conversion to the
// nearest 32-bit integer, which raises the invalid-operation fault when it does not fit. A whole
// value needs no rounding, so the truncating conversion finds it just as well, and faster.
bool IsWholeInt32(double value, int32_t& whole) {
  if (!FitsInt32WhenRounded(value)) RaiseInvalidOperation();
  whole = static_cast<int32_t>(value);
  return whole == value;
}

// B to the power A; false for a base that has no real power with this exponent.
bool Power(double base, double exponent, double& result) {
  int32_t whole = 0;
  if (IsWholeInt32(exponent, whole)) {
    result = IntPower(whole, base);
    return true;
  }
  if (base <= kTiny) return false;
  result = StoreDouble(std::exp(exponent * std::log(static_cast<long double>(base))));
  return true;
}

// x / sqrt(1 - x^2) for -1 < x < 1: the tangent of the arc sine.
long double ArcsinTangent(double x) {
  const long double extended = x;
  return extended / std::sqrt(1.0L - extended * extended);
}

uint32_t Magnitude(int32_t n) {
  return n < 0 ? 0u - static_cast<uint32_t>(n) : n;
}

double RepeatedProduct(double x, uint32_t count) {
  double product = 1.0;
  for (uint32_t i = 0; i < count; ++i) product = StoreDouble(static_cast<long double>(product) * x);
  return product;
}

// x^count by squaring; no partial result exceeds the magnitude of the final one, so it
// overflows exactly when the power does.
double ProductBySquaring(double x, uint32_t count) {
  double product = 1.0;
  double square = x;
  for (;;) {
    if (count & 1) product = StoreDouble(static_cast<long double>(product) * square);
    count >>= 1;
    if (count == 0) return product;
    square = StoreDouble(static_cast<long double>(square) * square);
  }
}

}  // namespace

double IntPower(int32_t n, double x) {
  const uint32_t count = Magnitude(n);
  const double product =
      count <= kLargestRepeatedExponent ? RepeatedProduct(x, count) : ProductBySquaring(x, count);
  if (n >= 0) return product;
  if (product == 0.0) RaiseDivisionByZero();
  return StoreDouble(1.0L / product);
}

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

double EvaluateProgram(const TPostfixProgram& program, std::string& errorText,
                       const TFormulaVariables& variables) {
  if (errorText == kBadExpression || errorText == kBadNumber) return 0.0;
  errorText.clear();
  const auto fail = [&errorText](std::string_view message) {
    errorText = message;
    return 0.0;
  };

  // At most one value per item, so the stack never overflows; the operand counts keep every
  // operation above its bottom.
  double stack[kPostfixProgramSize];
  int count = 0;
  for (const TPostfixItem& item : program) {
    if (count < kOperandCounts[item.Code]) return fail(kBadExpressionEval);
    double& x = stack[count > 0 ? count - 1 : 0];  // the top value, for unary operations
    switch (item.Code) {
      case '%':
        goto end_of_program;
      case '$':
        stack[count++] = item.Value;
        break;
      case 'R':
        stack[count++] = *variables.R;
        break;
      case 'S':
        stack[count++] = *variables.S;
        break;
      case 'T':
        stack[count++] = *variables.T;
        break;
      case 'K':
        stack[count++] = *variables.K;
        break;
      case 'N':
        stack[count++] = *variables.N;
        break;
      case 'X':
        stack[count++] = *variables.X;
        break;
      case 'Y':
        stack[count++] = *variables.Y;
        break;
      case 'Z':
        stack[count++] = *variables.Z;
        break;
      case '+':
        --count;
        stack[count - 1] = StoreDouble(static_cast<long double>(stack[count - 1]) + stack[count]);
        break;
      case '-':
        --count;
        stack[count - 1] = StoreDouble(static_cast<long double>(stack[count - 1]) - stack[count]);
        break;
      case '*':
        --count;
        stack[count - 1] = StoreDouble(static_cast<long double>(stack[count - 1]) * stack[count]);
        break;
      case '/':
        --count;
        if (std::fabs(static_cast<long double>(stack[count])) < kTiny)
          return fail(kDivisionByZeroMessage);
        stack[count - 1] = StoreDouble(static_cast<long double>(stack[count - 1]) / stack[count]);
        break;
      case '^':
        --count;
        if (!Power(stack[count - 1], stack[count], stack[count - 1])) return fail(kBadPowerBase);
        break;
      case kCodeUnaryMinus:
        x = -x;
        break;
      case kCodeSin:
        x = StoreDouble(ProcessorSin(x));
        break;
      case kCodeCos:
        x = StoreDouble(ProcessorCos(x));
        break;
      case kCodeExp:
        x = StoreDouble(std::exp(static_cast<long double>(x)));
        break;
      case kCodeLn:
        if (x <= kTiny) return fail(kBadLogArgument);
        x = StoreDouble(std::log(static_cast<long double>(x)));
        break;
      case kCodeArctan:
        x = StoreDouble(std::atan(static_cast<long double>(x)));
        break;
      case kCodeTan: {
        const long double cosine = ProcessorCos(x);
        if (std::fabs(cosine) <= kTiny) return fail(kUndefinedTangent);
        x = StoreDouble(ProcessorSin(x) / cosine);
        break;
      }
      case kCodeSqr:
        x = StoreDouble(static_cast<long double>(x) * x);
        break;
      case kCodeSqrt:
        if (x < 0) return fail(kNegativeRootArgument);
        x = StoreDouble(std::sqrt(static_cast<long double>(x)));
        break;
      case kCodeAbs:
        x = std::fabs(x);
        break;
      case kCodeArcsin:
        if (x == -1.0 || x == 1.0)
          x = x * kHalfPiDouble;
        else if (x > -1.0 && x < 1.0)
          x = StoreDouble(std::atan(ArcsinTangent(x)));
        else
          return fail(kBadArcsinArgument);
        break;
      case kCodeArccos:
        if (x == -1.0)
          x = kPiDouble;
        else if (x == 1.0)
          x = 0.0;
        else if (x > -1.0 && x < 1.0)
          x = StoreDouble(kHalfPiExtended - std::atan(ArcsinTangent(x)));
        else
          return fail(kBadArccosArgument);
        break;
      case kCodeFactorial: {
        int32_t whole = 0;
        if (x < 0 || !IsWholeInt32(x, whole)) return fail(kBadFactorialArgument);
        x = FactorialAsDouble(whole);
        break;
      }
      default:  // no compiled program holds any other code
        return fail(kBadExpressionEval);
    }
  }
end_of_program:
  if (count != 1) errorText = kBadExpressionEval;
  return count > 0 ? stack[count - 1] : 0.0;
}
