// EvaluateProgram, IntPower and Factorial: a compiled formula run on a value stack in extended
// precision, every intermediate result stored as a double.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "expr/expression.h"
#include "expr/extended_arithmetic.h"

using extended_arithmetic::ExtendedDifference;
using extended_arithmetic::ExtendedProduct;
using extended_arithmetic::ExtendedQuotient;
using extended_arithmetic::ExtendedSum;

namespace {

// The extended value nearest to 10^-15: the limit of every closeness test.
constexpr long double kTiny = 1e-15L;
// The double nearest to 10^-15 lies just above kTiny, with no double in between: for a double x,
// x < kTiny is x < kTinyDouble and x <= kTiny is x < kTinyDouble, tests the SSE unit makes
// without a trip through the x87.
constexpr double kTinyDouble = 1e-15;
static_assert(kTinyDouble > kTiny);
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

// The whole-number test of the power and the factorial: the value equals its conversion to the
// nearest 32-bit integer, which raises the invalid-operation fault when it does not fit. A whole
// value needs no rounding, so the truncating conversion finds it just as well, and faster.
bool IsWholeInt32(double value, int32_t& whole) {
  if (!FitsInt32WhenRounded(value)) RaiseInvalidOperation();
  whole = static_cast<int32_t>(value);
  return whole == value;
}

uint32_t Magnitude(int32_t n) {
  return n < 0 ? 0u - static_cast<uint32_t>(n) : n;
}

double RepeatedProduct(double x, uint32_t count) {
  if (count == 0) return 1.0;
  double product = x;  // 1.0 * x is x exactly
  for (uint32_t i = 1; i < count; ++i) product = ExtendedProduct(product, x);
  return product;
}

// x^count by squaring. For |x| > 1 no partial result exceeds the final one, for |x| < 1 none
// exceeds |x|: it overflows exactly when the power does.
double ProductBySquaring(double x, uint32_t count) {
  double product = 1.0;
  double square = x;
  for (;;) {
    if (count & 1) product = ExtendedProduct(product, square);
    count >>= 1;
    if (count == 0) return product;
    square = ExtendedProduct(square, square);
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

// B to the power A; false for a base that has no real power with this exponent.
bool Power(double base, double exponent, double& result) {
  int32_t whole = 0;
  if (IsWholeInt32(exponent, whole)) {
    result = WholePower(whole, base);
    return true;
  }
  if (base < kTinyDouble) return false;  // base <= kTiny
  result = StoreDouble(std::exp(exponent * std::log(static_cast<long double>(base))));
  return true;
}

// x / sqrt(1 - x^2) for -1 < x < 1: the tangent of the arc sine.
long double ArcsinTangent(double x) {
  const long double extended = x;
  return extended / std::sqrt(1.0L - extended * extended);
}

// Where the top value was read from when the item before `item` pushed it from memory (R, S
// or a constant): the x87 unit then loads it from there instead of waiting for it to pass from
// an SSE register through memory. Only ever asked for an item that has a value below it, so
// item[-1] exists.
inline const double* PushedFrom(const TPostfixItem* item, const TFormulaVariables& variables) {
  const TPostfixItem& previous = item[-1];
  if (previous.Code == 'R') return variables.R;
  if (previous.Code == 'S') return variables.S;
  if (previous.Code == '$') return &previous.Value;
  return nullptr;
}

// The operations of the evaluator, one for each code a compiled program can hold.
enum class TOperation : uint8_t {
  BadCode,
  EndOfProgram,
  Constant,
  VariableR,
  VariableS,
  VariableT,
  VariableK,
  VariableN,
  VariableX,
  VariableY,
  VariableZ,
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  UnaryMinus,
  Sine,
  Cosine,
  Exponential,
  Logarithm,
  Arctangent,
  Tangent,
  Square,
  SquareRoot,
  AbsoluteValue,
  Arcsine,
  Arccosine,
  Factorial,
};
constexpr int kOperationCount = static_cast<int>(TOperation::Factorial) + 1;

constexpr std::array<TOperation, 256> MakeOperationOfCode() {
  std::array<TOperation, 256> operations{};  // BadCode
  operations['%'] = TOperation::EndOfProgram;
  operations['$'] = TOperation::Constant;
  operations['R'] = TOperation::VariableR;
  operations['S'] = TOperation::VariableS;
  operations['T'] = TOperation::VariableT;
  operations['K'] = TOperation::VariableK;
  operations['N'] = TOperation::VariableN;
  operations['X'] = TOperation::VariableX;
  operations['Y'] = TOperation::VariableY;
  operations['Z'] = TOperation::VariableZ;
  operations['+'] = TOperation::Add;
  operations['-'] = TOperation::Subtract;
  operations['*'] = TOperation::Multiply;
  operations['/'] = TOperation::Divide;
  operations['^'] = TOperation::Power;
  operations[kCodeUnaryMinus] = TOperation::UnaryMinus;
  operations[kCodeSin] = TOperation::Sine;
  operations[kCodeCos] = TOperation::Cosine;
  operations[kCodeExp] = TOperation::Exponential;
  operations[kCodeLn] = TOperation::Logarithm;
  operations[kCodeArctan] = TOperation::Arctangent;
  operations[kCodeTan] = TOperation::Tangent;
  operations[kCodeSqr] = TOperation::Square;
  operations[kCodeSqrt] = TOperation::SquareRoot;
  operations[kCodeAbs] = TOperation::AbsoluteValue;
  operations[kCodeArcsin] = TOperation::Arcsine;
  operations[kCodeArccos] = TOperation::Arccosine;
  operations[kCodeFactorial] = TOperation::Factorial;
  return operations;
}

constexpr auto kOperationOfCode = MakeOperationOfCode();

// sin x / cos x; false when the cosine is too close to 0.
bool Tangent(double x, double& result) {
  const long double cosine = ProcessorCos(x);
  if (std::fabs(cosine) <= kTiny) return false;
  result = StoreDouble(ProcessorSin(x) / cosine);
  return true;
}

// The ends -1 and 1 give the exact doubles; false outside [-1, 1].
bool Arcsine(double x, double& result) {
  if (x == -1.0 || x == 1.0)
    result = x * kHalfPiDouble;
  else if (x > -1.0 && x < 1.0)
    result = StoreDouble(std::atan(ArcsinTangent(x)));
  else
    return false;
  return true;
}

bool Arccosine(double x, double& result) {
  if (x == -1.0)
    result = kPiDouble;
  else if (x == 1.0)
    result = 0.0;
  else if (x > -1.0 && x < 1.0)
    result = StoreDouble(kHalfPiExtended - std::atan(ArcsinTangent(x)));
  else
    return false;
  return true;
}

// False for a negative or fractional argument (the sign is tested first, so a large negative
// argument is reported rather than faulting in the conversion).
bool FactorialOf(double x, double& result) {
  int32_t whole = 0;
  if (x < 0 || !IsWholeInt32(x, whole)) return false;
  result = FactorialAsDouble(whole);
  return true;
}

}  // namespace

double IntPower(int32_t n, double x) {
  return WholePower(n, x);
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

// Cross-jumping is off so that GCC keeps an indirect jump at the end of every operation
// instead of merging them into one (Clang keeps them anyway).
#if defined(__GNUC__) && !defined(__clang__)
#define PENUMBRIX_KEEP_EVERY_JUMP [[gnu::optimize("no-crossjumping", "no-gcse")]]
#else
#define PENUMBRIX_KEEP_EVERY_JUMP
#endif
PENUMBRIX_KEEP_EVERY_JUMP double EvaluateProgram(const TPostfixProgram& program,
                                                 std::string& errorText,
                                                 const TFormulaVariables& variables) {
  if (errorText == kBadExpression || errorText == kBadNumber) return 0.0;
  errorText.clear();
  // Every compiled program ends in an end marker, so the walk needs no bound of its own. A
  // program made by hand may fill all 256 items without one; it is run in a copy that has one
  // (raw storage, so that the common case pays nothing for it).
  alignas(TPostfixItem) std::byte copy[sizeof(TPostfixItem) * (kPostfixProgramSize + 1)];
  const TPostfixItem* item = program.data();
  if (program.back().Code != '%') [[unlikely]] {
    const TPostfixItem endMarker{'%', 0.0};
    std::memcpy(copy, program.data(), sizeof(TPostfixItem) * kPostfixProgramSize);
    std::memcpy(copy + sizeof(TPostfixItem) * kPostfixProgramSize, &endMarker, sizeof endMarker);
    item = std::launder(reinterpret_cast<const TPostfixItem*>(copy));
  }

  const auto fail = [&errorText](std::string_view message) {
    errorText = message;
    return 0.0;
  };

  // The two top values live in registers, so that an operation on values just pushed never
  // waits for memory; the others are in stack[2] up to just below `end` (a push stores the old
  // second value at `end`, so stack[0] and stack[1] only ever take empty ones); there are
  // end - stack values in all. At most one value per item: the stack never overflows. Every
  // operation first checks that it has its operands, so nothing is read below the bottom.
  double stack[kPostfixProgramSize];
  double* end = stack;
  double second = 0.0;
  double top = 0.0;
  const auto push = [&](double value) {
    *end++ = second;
    second = top;
    top = value;
  };
  // Takes the second value for a binary operation; the one below it becomes the second.
  const auto pop = [&] {
    const double taken = second;
    second = *--end;
    return taken;
  };

  // Threaded dispatch (the labels-as-values extension of GCC and Clang): every operation jumps
  // straight to the next one, which the processor predicts far better than one shared switch.
  // The order of the labels is the order of TOperation.
  static const void* const kLabels[] = {
      &&bad_code,    &&end_of_program, &&constant,   &&variable_r, &&variable_s,  &&variable_t,
      &&variable_k,  &&variable_n,     &&variable_x, &&variable_y, &&variable_z,  &&add,
      &&subtract,    &&multiply,       &&divide,     &&power,      &&unary_minus, &&sine,
      &&cosine,      &&exponential,    &&logarithm,  &&arctangent, &&tangent,     &&square,
      &&square_root, &&absolute_value, &&arcsine,    &&arccosine,  &&factorial};
  static_assert(std::size(kLabels) == kOperationCount);
  // Indexed by the code itself, to spare every step one lookup.
  static const std::array<const void*, 256> kLabelOfCode = [] {
    std::array<const void*, 256> labels{};
    for (size_t code = 0; code < labels.size(); ++code)
      labels[code] = kLabels[static_cast<int>(kOperationOfCode[code])];
    return labels;
  }();
#define PENUMBRIX_NEXT_ITEM() goto* kLabelOfCode[(++item)->Code]
#define PENUMBRIX_NEEDS(operands) \
  if (end < stack + (operands)) return fail(kBadExpressionEval)

  goto* kLabelOfCode[item->Code];
// A number or R or S followed at once by "+", "-" or "*" is combined with the top value without
// being pushed and taken off again: the same result, one step fewer. (The item after a push
// exists: the end marker comes later.)
#define PENUMBRIX_PUSH_OR_COMBINE(value)       \
  do {                                         \
    const double pushed = (value);             \
    if (end > stack) {                         \
      const uint8_t following = item[1].Code;  \
      if (following == '+') {                  \
        top = ExtendedSum(top, pushed);        \
        ++item;                                \
        PENUMBRIX_NEXT_ITEM();                 \
      }                                        \
      if (following == '-') {                  \
        top = ExtendedDifference(top, pushed); \
        ++item;                                \
        PENUMBRIX_NEXT_ITEM();                 \
      }                                        \
      if (following == '*') {                  \
        top = ExtendedProduct(top, pushed);    \
        ++item;                                \
        PENUMBRIX_NEXT_ITEM();                 \
      }                                        \
    }                                          \
    push(pushed);                              \
    PENUMBRIX_NEXT_ITEM();                     \
  } while (false)

constant:
  PENUMBRIX_PUSH_OR_COMBINE(item->Value);
variable_r:
  PENUMBRIX_PUSH_OR_COMBINE(*variables.R);
variable_s:
  PENUMBRIX_PUSH_OR_COMBINE(*variables.S);
variable_t:
  push(*variables.T);
  PENUMBRIX_NEXT_ITEM();
variable_k:
  push(*variables.K);
  PENUMBRIX_NEXT_ITEM();
variable_n:
  push(*variables.N);
  PENUMBRIX_NEXT_ITEM();
variable_x:
  push(*variables.X);
  PENUMBRIX_NEXT_ITEM();
variable_y:
  push(*variables.Y);
  PENUMBRIX_NEXT_ITEM();
variable_z:
  push(*variables.Z);
  PENUMBRIX_NEXT_ITEM();
add:
  PENUMBRIX_NEEDS(2);
  top = ExtendedSum(pop(), top);
  PENUMBRIX_NEXT_ITEM();
subtract:
  PENUMBRIX_NEEDS(2);
  top = ExtendedDifference(pop(), top);
  PENUMBRIX_NEXT_ITEM();
multiply:
  PENUMBRIX_NEEDS(2);
  top = ExtendedProduct(pop(), top);
  PENUMBRIX_NEXT_ITEM();
divide:
  PENUMBRIX_NEEDS(2);
  if (std::fabs(top) < kTinyDouble) return fail(kDivisionByZeroMessage);
  top = ExtendedQuotient(pop(), top);
  PENUMBRIX_NEXT_ITEM();
power:
  PENUMBRIX_NEEDS(2);
  if (!Power(pop(), top, top)) return fail(kBadPowerBase);
  PENUMBRIX_NEXT_ITEM();
unary_minus:
  PENUMBRIX_NEEDS(1);
  top = -top;
  PENUMBRIX_NEXT_ITEM();
sine:
  PENUMBRIX_NEEDS(1);
  if (const double* source = PushedFrom(item, variables))
    top = StoreDouble(ProcessorSin(*source));
  else
    top = StoreDouble(ProcessorSin(top));
  PENUMBRIX_NEXT_ITEM();
cosine:
  PENUMBRIX_NEEDS(1);
  if (const double* source = PushedFrom(item, variables))
    top = StoreDouble(ProcessorCos(*source));
  else
    top = StoreDouble(ProcessorCos(top));
  PENUMBRIX_NEXT_ITEM();
exponential:
  PENUMBRIX_NEEDS(1);
  top = StoreDouble(std::exp(static_cast<long double>(top)));
  PENUMBRIX_NEXT_ITEM();
logarithm:
  PENUMBRIX_NEEDS(1);
  if (top < kTinyDouble) return fail(kBadLogArgument);  // top <= kTiny
  top = StoreDouble(std::log(static_cast<long double>(top)));
  PENUMBRIX_NEXT_ITEM();
arctangent:
  PENUMBRIX_NEEDS(1);
  top = StoreDouble(std::atan(static_cast<long double>(top)));
  PENUMBRIX_NEXT_ITEM();
tangent:
  PENUMBRIX_NEEDS(1);
  if (!Tangent(top, top)) return fail(kUndefinedTangent);
  PENUMBRIX_NEXT_ITEM();
square:
  PENUMBRIX_NEEDS(1);
  top = ExtendedProduct(top, top);
  PENUMBRIX_NEXT_ITEM();
square_root:
  PENUMBRIX_NEEDS(1);
  if (top < 0) return fail(kNegativeRootArgument);
  top = StoreDouble(std::sqrt(static_cast<long double>(top)));
  PENUMBRIX_NEXT_ITEM();
absolute_value:
  PENUMBRIX_NEEDS(1);
  top = std::fabs(top);
  PENUMBRIX_NEXT_ITEM();
arcsine:
  PENUMBRIX_NEEDS(1);
  if (!Arcsine(top, top)) return fail(kBadArcsinArgument);
  PENUMBRIX_NEXT_ITEM();
arccosine:
  PENUMBRIX_NEEDS(1);
  if (!Arccosine(top, top)) return fail(kBadArccosArgument);
  PENUMBRIX_NEXT_ITEM();
factorial:
  PENUMBRIX_NEEDS(1);
  if (!FactorialOf(top, top)) return fail(kBadFactorialArgument);
  PENUMBRIX_NEXT_ITEM();
#undef PENUMBRIX_PUSH_OR_COMBINE
#undef PENUMBRIX_NEEDS
#undef PENUMBRIX_NEXT_ITEM
bad_code:  // no compiled program holds any other code
  return fail(kBadExpressionEval);
end_of_program:
  if (end != stack + 1) errorText = kBadExpressionEval;
  return end > stack ? top : 0.0;
}
