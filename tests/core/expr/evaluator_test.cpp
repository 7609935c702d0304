// EvaluateProgram and IntPower: values, messages and arithmetic faults, with R = 2
// and S = 0.5 unless a case says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "base/decimal.h"
#include "base/x87.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/operations.h"
#include "formula_fixture.h"
#include "repeated_text.h"

namespace {

// Each operation of the language as the evaluator must compute it: in extended precision, the
// result stored as a double.
double Sin(double x) {
  return StoreDouble(ProcessorSin(x));
}
double Cos(double x) {
  return StoreDouble(ProcessorCos(x));
}
double Add(double b, double a) {
  // Widening one operand makes the whole operation run in long double, so the result is rounded
  // there and then again by StoreDouble. A plain double sum would skip the first rounding and
  // could differ in the last bit, which the exact comparisons below would notice.
  return StoreDouble(static_cast<long double>(b) + a);
}
double Mul(double b, double a) {
  return StoreDouble(static_cast<long double>(b) * a);
}

// The expected value is compared for equality, not closeness, so a row must build it with the same
// roundings as the formula: one StoreDouble for each operation that is evaluated.
struct ValueCase {
  const char* formula;
  double expected;
};

TEST(EvaluateProgram, ComputesEveryOperationAsStoredDoubles) {
  // Some rows fix the grammar as well as the arithmetic. 2^3^2 is 64 because powers group from the
  // left, (2^3)^2, where the other grouping would give 512. -2^2 is -4 because the sign applies
  // after the power, while (-2)^(-2) is 1/4. ARCSIN(S) is expected as atan(0.5/sqrt(1-0.25)),
  // hence the 0.75.
  const ValueCase cases[] = {
      {"sin(r)*(4+2*cos(s))", Mul(Sin(2), Add(4, Mul(2, Cos(0.5))))},
      {"2^3^2", 64},
      {"-2^2", -4},
      {"-R*S", -1},
      {"-R+S", -1.5},
      {"R-(-S)", 2.5},
      {"(-2)^3", -8},
      {"0^0", 1},
      {"2^(-1)", 0.5},
      {"(-2)^(-2)", 0.25},
      {"2^0.5", StoreDouble(std::exp(0.5L * std::log(2.0L)))},
      {"R^S", StoreDouble(std::exp(0.5L * std::log(2.0L)))},
      // The double nearest to 10^-15 lies just above the extended limit.
      {"1/0.000000000000001", StoreDouble(1.0L / 0.000000000000001)},
      {"0.000000000000001^0.5",
       StoreDouble(std::exp(0.5L * std::log(static_cast<long double>(0.000000000000001))))},
      {"1/3", StoreDouble(1.0L / 3)},
      {"0.1+0.2", Add(0.1, 0.2)},
      {"SQRT(0)", 0},
      {"SQRT(2)", StoreDouble(std::sqrt(2.0L))},
      {"SQR(S)", 0.25},
      {"ABS(-R)", 2},
      {"EXP(1)", StoreDouble(std::exp(1.0L))},
      {"LN(R)", StoreDouble(std::log(2.0L))},
      {"ARCTAN(1)", StoreDouble(std::atan(1.0L))},
      {"TAN(S)", StoreDouble(ProcessorSin(0.5) / ProcessorCos(0.5))},
      {"ARCSIN(1)", operations::kHalfPiDouble},
      {"ARCSIN(-1)", -operations::kHalfPiDouble},
      {"ARCSIN(S)", StoreDouble(std::atan(0.5L / std::sqrt(0.75L)))},
      {"ARCCOS(-1)", kPiDouble},
      {"ARCCOS(1)", 0},
      {"ARCCOS(0)", StoreDouble(kPiExtended / 2)},
      {"FA(0)", 1},
      {"FA(1)", 1},
      {"FA(5)", 120},
      {"FA(12)", 479001600},
      {"FA(13)", 6227020800.0},
      {"FA(22)", 1124000727777607680000.0},
      {"FA(170)", 0x1.4ab7864418639p+1019},
      {"K+N+X+Y+Z", 0},
      {"T", 0},
      {"SIN(10000000000000000000)", 0},  // |x| >= 2^63: the processor's sine gives 0
      {"COS(10000000000000000000)", 0},
      {"EXP(0-100000)", 0},  // underflow passes silently
      {"0.1^400", 0},
      {"0^0.5", 0},  // a fractional power of 0 reaches 0
      {"0.0000000000000009^0.5",
       StoreDouble(std::exp(0.5L * std::log(static_cast<long double>(0.0000000000000009))))},
      {"(-1)^2147483647", -1},
      {"1^(0-2147483648)", 1},
      {"0.5^2147483647", 0},
      {"-PI", -kPiDouble},
  };
  for (const auto& c : cases) {
    const TOutcome outcome = CompileAndEvaluate(c.formula);
    // The message and fault checks are needed beside the value: an outcome starts with the value
    // 0, so a row that expects 0 would otherwise pass even if its formula were refused or faulted.
    EXPECT_EQ(outcome.message, "") << c.formula;
    EXPECT_FALSE(outcome.faulted) << c.formula;
    EXPECT_EQ(outcome.value, c.expected) << c.formula;
  }
  // The expected value in the table comes from ProcessorSin and ProcessorCos themselves. This
  // literal is independent of them, so it also catches an error that both sides would share.
  EXPECT_NEAR(CompileAndEvaluate("sin(r)*(4+2*cos(s))").value, 5.23315683801, 1e-11);
}

TEST(EvaluateProgram, ReadsEachVariableFromItsField) {
  TTestVariables variables;
  // Every variable gets a value of its own, with R and S keeping 2 and 0.5. Left at their common
  // default of 0, two fields exchanged in Pointers() would go unnoticed.
  variables.T = 3;
  variables.K = 5;
  variables.N = 7;
  variables.X = 11;
  variables.Y = 13;
  variables.Z = 17;
  const ValueCase cases[] = {{"R", 2}, {"S", 0.5}, {"T", 3},  {"K", 5},
                             {"N", 7}, {"X", 11},  {"Y", 13}, {"Z", 17}};
  for (const auto& c : cases) EXPECT_EQ(CompileAndEvaluate(c.formula, variables).value, c.expected);
}

struct MessageCase {
  const char* formula;
  std::string_view message;
};

TEST(EvaluateProgram, ReportsEachFailedDomainCheck) {
  // The last argument of a check is often computed: S-0.5 is 0 because S is 0.5. TAN of 10^19 is
  // refused for the same reason as TAN(PI/2), since the cosine of so large an argument comes out
  // as 0. (-8)^(1/3) has a negative base with an exponent that is not whole, unlike (-2)^3, which
  // has a value.
  const MessageCase cases[] = {
      {"(-8)^(1/3)", kBadPowerBase.text},
      {"(0-0.0000000000000009)^0.5", kBadPowerBase.text},
      {"0^(-0.5)", kDivisionByZeroMessage.text},  // a negative power of 0 divides by 0
      {"1/0", kDivisionByZeroMessage.text},
      {"1/0.0000000000000009", kDivisionByZeroMessage.text},
      {"R/(S-0.5)", kDivisionByZeroMessage.text},
      {"LN(0)", kBadLogArgument.text},
      {"LN(0.0000000000000009)", kBadLogArgument.text},
      {"LN(0-1)", kBadLogArgument.text},
      {"SQRT(-1)", kNegativeRootArgument.text},
      {"TAN(PI/2)", kUndefinedTangent.text},
      {"TAN(10000000000000000000)", kUndefinedTangent.text},
      {"ARCSIN(1.5)", kBadArcsinArgument.text},
      {"ARCSIN(-1.0000001)", kBadArcsinArgument.text},
      {"ARCCOS(2)", kBadArccosArgument.text},
      {"FA(2.5)", kBadFactorialArgument.text},
      {"FA(-1)", kBadFactorialArgument.text},
      {"FA(0-3000000000)",
       kBadFactorialArgument.text},                // negative is checked before the conversion
      {"1/0+LN(0)", kDivisionByZeroMessage.text},  // the first failed check ends the work
      {"LN(0)+1/0", kBadLogArgument.text},
  };
  for (const auto& c : cases) {
    const TOutcome outcome = CompileAndEvaluate(c.formula);
    // A failed domain check must arrive as a message and not as a thrown FloatingPointFault. The
    // value that accompanies the message is left open here.
    EXPECT_FALSE(outcome.faulted) << c.formula;
    EXPECT_EQ(outcome.message, c.message) << c.formula;
  }
}

TEST(EvaluateProgram, ReportsSurplusAndMissingOperandsAsABadExpression) {
  // These formulas pass the compiler and fail only in evaluation, where an operator or function
  // finds too few values on the stack, or, as with an empty pair of parentheses, no value is left
  // at the end.
  for (const char* formula : {"()", "SIN()", "2*()", "*R", "(^2)", "R+()", "/R", "(*R)"})
    EXPECT_EQ(CompileAndEvaluate(formula).message, kBadExpressionEval) << formula;
  // Operands side by side no longer compile; a program that leaves one value too many is still
  // refused, with the top of the stack as its value.
  for (const char* formula : {"2R", "PI(2)", "(R)(S)", "2PI", "SIN(R)COS(S)"})
    EXPECT_EQ(CompileAndEvaluate(formula).message, kBadExpression) << formula;
  // Only the first two items are written; what a fresh TPostfixProgram holds after them has to end
  // the program. It goes straight to EvaluateProgram because the compiler would refuse such a
  // sequence.
  TPostfixProgram surplus;
  surplus[0] = {'R', 0.0};
  surplus[1] = {kCodeNumber, 2.0};
  const TOutcome outcome = OutcomeOf(EvaluateProgram, surplus, "", TTestVariables{});
  EXPECT_EQ(outcome.message, kBadExpressionEval);
  EXPECT_EQ(outcome.value, 2);
}

TEST(EvaluateProgram, RaisesTheArithmeticFaultsNoCheckCatches) {
  // Overflow is judged on the stored double: EXP(1000) is about 10^434, which long double can hold
  // but double cannot. An exponent or factorial argument above 2147483647 does not fit 32 bits and
  // raises InvalidOperation instead, so 2^2147483647 overflows while 2^2147483647.5 is invalid.
  // 0^(-1) faults, whereas 0^(-0.5) gives a message, because whole powers take another path.
  const struct {
    const char* formula;
    TFaultKind fault;
  } cases[] = {
      {"EXP(1000)", TFaultKind::Overflow},
      {"EXP(100000)", TFaultKind::Overflow},
      {"10^308*10", TFaultKind::Overflow},
      {"10^309", TFaultKind::Overflow},
      {"2^2147483647", TFaultKind::Overflow},
      {"FA(171)", TFaultKind::Overflow},
      {"FA(2147483647)", TFaultKind::Overflow},
      {"SQR(10^200)", TFaultKind::Overflow},
      {"0^(-1)", TFaultKind::DivisionByZero},
      {"0.1^(-400)", TFaultKind::DivisionByZero},  // 0.1^400 is 0 in a double
      {"2^3000000000", TFaultKind::InvalidOperation},
      {"2^(0-3000000000)", TFaultKind::InvalidOperation},
      {"2^2147483647.5", TFaultKind::InvalidOperation},
      {"FA(3000000000)", TFaultKind::InvalidOperation},
  };
  for (const auto& c : cases) {
    const TOutcome outcome = CompileAndEvaluate(c.formula);
    // The fault field starts as Overflow, so comparing it alone would pass for an Overflow row
    // that never faulted.
    EXPECT_TRUE(outcome.faulted) << c.formula;
    EXPECT_EQ(outcome.fault, c.fault) << c.formula;
  }
}

TEST(EvaluateProgram, KeepsACompilationErrorAndEvaluatesNothing) {
  const TTestVariables variables;
  TPostfixProgram program;
  std::string error;
  // The program divides by zero on purpose. If EvaluateProgram ran it in spite of a compilation
  // error, the division message would replace that error and the comparison in the loop would
  // fail.
  CompileExpression("1/0", error, program);
  for (std::string_view compileError : {kBadExpression, kBadNumber}) {
    error = compileError;
    EvaluateProgram(program, error, variables.Pointers());
    EXPECT_EQ(error, compileError);
  }
  // The error text is both input and output. Just the compiler's messages stop the evaluation;
  // other text counts as left over from an earlier run and is replaced by the new result.
  error = "an earlier run's message";
  EvaluateProgram(program, error, variables.Pointers());
  EXPECT_EQ(error, kDivisionByZeroMessage.text);
  CompileExpression("R", error, program);
  // A message of the evaluator itself must not block the next run: the formula R still gives 2,
  // and success clears the text.
  error = kDivisionByZeroMessage.text;
  EXPECT_EQ(EvaluateProgram(program, error, variables.Pointers()), 2);
  EXPECT_EQ(error, "");
}

// The message of a program made item by item.
std::string MessageOfProgram(std::initializer_list<TPostfixItem> items,
                             const TTestVariables& variables = {}) {
  TPostfixProgram program;
  // The copy has no bounds check, so the list must not be longer than the program. The items after
  // it keep their initial state and end the program. An arithmetic fault is not caught here and
  // would fail the calling test.
  std::copy(items.begin(), items.end(), program.begin());
  std::string error;
  EvaluateProgram(program, error, variables.Pointers());
  return error;
}

// Below and at the double nearest to 10^-15, right where the extended limit lies between them.
TEST(EvaluateProgram, TheClosenessLimitLiesBetweenTwoNeighbouringDoubles) {
  // The values are put into the items directly, so exactly these bits reach the evaluator without
  // a decimal literal being read on the way.
  const double nearest = operations::kTinyDouble;
  const double below = std::nextafter(nearest, 0.0);
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, 1.0}, {kCodeNumber, nearest}, {'/', 0.0}}), "");
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, 1.0}, {kCodeNumber, below}, {'/', 0.0}}),
            kDivisionByZeroMessage.text);
  // The divisor is judged by its magnitude, so the negative neighbour is refused just like the
  // positive one.
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, 1.0}, {kCodeNumber, -below}, {'/', 0.0}}),
            kDivisionByZeroMessage.text);
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, nearest}, {FunctionCode("LN"), 0.0}}), "");
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, below}, {FunctionCode("LN"), 0.0}}),
            kBadLogArgument.text);
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, nearest}, {kCodeNumber, 0.5}, {'^', 0.0}}), "");
  // A fractional power treats the limit differently from division and LN: a positive base below it
  // is still accepted, and just a negative base, however small, is refused.
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, below}, {kCodeNumber, 0.5}, {'^', 0.0}}), "");
  EXPECT_EQ(MessageOfProgram({{kCodeNumber, -below}, {kCodeNumber, 0.5}, {'^', 0.0}}),
            kBadPowerBase.text);
}

TEST(EvaluateProgram, StaysInsideHandMadePrograms) {
  const TTestVariables variables;
  std::string error;
  // Runs of values on either side of the length whose values fit the smaller stack, and values
  // in every item with no end marker.
  const size_t lengths[] = {255, 256, 257, 1000, kPostfixProgramSize};
  for (const size_t values : lengths) {
    TPostfixProgram program;
    std::fill_n(program.begin(), values, TPostfixItem{kCodeNumber, 1.0});
    // The last value differs from the others, so a result of 3 proves that the top of the stack is
    // returned. It also shows that the program really ran, although the error text still holds the
    // message of the previous length.
    program[values - 1].Value = 3.0;
    EXPECT_EQ(EvaluateProgram(program, error, variables.Pointers()), 3.0) << values;
    EXPECT_EQ(error, kBadExpressionEval) << values;
  }
  TPostfixProgram program;
  // Each item is an operator with no operands, and no end marker follows, so the evaluator must
  // neither take values from an empty stack nor read past the last item.
  program.fill({'+', 0.0});
  EvaluateProgram(program, error, variables.Pointers());
  EXPECT_EQ(error, kBadExpressionEval);
  // Filling with end codes first makes the program stop right after the unknown code, so the
  // refusal comes from that code and not from leftover operators.
  program.fill({kCodeEnd, 0.0});
  program[0] = {kCodeNumber, 1.0};
  program[1] = {'?', 0.0};  // no compiled program holds such a code
  EvaluateProgram(program, error, variables.Pointers());
  EXPECT_EQ(error, kBadExpressionEval);
}

// Formulas of thousands of items, some of which keep thousands of values waiting on the stack.
TEST(EvaluateProgram, EvaluatesFormulasOfThousandsOfItems) {
  // EveryValueWaiting has half values and half-1 additions, and all the values are on the stack
  // before the first addition runs. EveryItem adds SQR to that, which makes 2*half items, the
  // whole program when its size is even. Its value is (2*half)^2, hence 4*half*half.
  const int half = kPostfixProgramSize / 2;
  double sine = 0.5;  // S
  // The sine is stored as a double at every step, as the evaluator does, and starts from the
  // default S of TTestVariables. A change to that default must be repeated here.
  for (int i = 0; i < 2000; ++i) sine = Sin(sine);
  const struct {
    // Failures print this name because the formulas run to thousands of characters.
    const char* name;
    std::string formula;
    double expected;
  } cases[] = {
      {"SumOf2000Ones", "1" + Repeated("+1", 1999), 2000},
      {"ParenthesesOpen2000Deep", Repeated("(", 2000) + "R" + Repeated("+1)", 2000), 2002},
      {"ParenthesesClosing2000Deep", Repeated("1+(", 2000) + "1" + Repeated(")", 2000), 2001},
      {"EveryValueWaiting", Repeated("R+(", half - 1) + "R" + Repeated(")", half - 1), 2.0 * half},
      {"EveryItem", "SQR(R" + Repeated("+R", half - 1) + ")", 4.0 * half * half},
      {"SinesOfSines2000Deep", Repeated("SIN(", 2000) + "S" + Repeated(")", 2000), sine},
  };
  for (const auto& c : cases) {
    const TOutcome outcome = CompileAndEvaluate(c.formula);
    EXPECT_EQ(outcome.message, "") << c.name;
    EXPECT_FALSE(outcome.faulted) << c.name;
    EXPECT_EQ(outcome.value, c.expected) << c.name;
  }
}

// The defined whole power: repeated multiplication, each product stored as a double.
double RepeatedPower(int32_t n, double x) {
  double r = 1.0;
  // std::abs has no valid result for the smallest int32_t, so this helper serves only moderate
  // exponents; the test below calls it with magnitudes up to 64.
  for (int32_t i = 0; i < std::abs(n); ++i) r = Mul(r, x);
  // A negative exponent divides once, after the full positive power has been formed. Multiplying
  // by 1/x at each step would round differently.
  return n < 0 ? StoreDouble(1.0L / r) : r;
}

TEST(IntPower, MultipliesRepeatedlyUpTo64AndSquaresBeyond) {
  for (int32_t n : {0, 1, 2, 3, 17, 63, 64, -1, -5, -64})
    for (double x : {1.1, -0.7, 3.0, 1e-3})
      EXPECT_EQ(IntPower(n, x), RepeatedPower(n, x)) << x << "^" << n;
  EXPECT_EQ(IntPower(0, 0.0), 1.0);
  EXPECT_EQ(IntPower(100, 2.0), 0x1p100);
  EXPECT_EQ(IntPower(-1000, 2.0), 0x1p-1000);
  // The result 2^-1074 could be stored as the smallest double, but the positive power is formed
  // first and passes the largest double, just below 2^1024.
  EXPECT_THROW(IntPower(-1074, 2.0), FloatingPointFault);  // 2^1074 overflows first
  // The magnitude of this exponent, 2^31, does not fit int32_t. It is even, so -1 raised to it
  // must give 1.
  EXPECT_EQ(IntPower(std::numeric_limits<int32_t>::min(), -1.0), 1.0);
  // The result is about e^200, so the ratio is tested rather than the difference. The literal
  // 1.0000001 may be off by about 1.1e-16, which 2e9 multiplications magnify to roughly 2.2e-7;
  // the tolerance of 1e-6 leaves room for that.
  EXPECT_NEAR(IntPower(2000000000, 1.0000001) / std::exp(2e9 * std::log1p(1e-7)), 1.0, 1e-6);
}

}  // namespace
