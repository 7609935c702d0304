// The table of functions: the codes programs have always had, every name of a row read as that
// row's function in every case of its letters, and each function at the edges of its domain.
#include "expr/functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "base/x87.h"
#include "case_name.h"
#include "expr/expression.h"
#include "formula_fixture.h"

namespace {

TEST(FunctionTable, KeepsTheCodesProgramsHaveAlwaysHad) {
  // The position in this list is the offset of the code: SIN is 200, ARCTAN 204 and FA 211.
  // Inserting or reordering names here would change what an existing code means, so a new function
  // must take a code outside this run.
  const char* namesFrom200[] = {"SIN", "COS",  "EXP", "LN",     "ARCTAN", "TAN",
                                "SQR", "SQRT", "ABS", "ARCSIN", "ARCCOS", "FA"};
  for (size_t i = 0; i < std::size(namesFrom200); ++i)
    EXPECT_EQ(FunctionCode(namesFrom200[i]), 200 + i) << namesFrom200[i];
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The encoded text of a call of the function with the arguments it takes.
std::string EncodedCall(const TFunction& function) {
  // The code becomes a single byte in front of the arguments. The expected text has capital
  // variables and a semicolon even though the test types small letters and a comma, so the
  // comparison covers that normalization too.
  return std::string(1, static_cast<char>(function.code)) + (function.arity == 2 ? "(R;S)" : "(R)");
}

TEST(FunctionTable, ReadsEveryNameAsItsFunction) {
  for (const TFunction& function : kFunctions) {
    // Together the two checks require that a row sets just the function pointer that matches its
    // arity and leaves the other null.
    EXPECT_EQ(function.arity == 2, function.binary != nullptr) << function.names;
    EXPECT_EQ(function.arity == 1, function.unary != nullptr) << function.names;
    ForEachName(function, [&](std::string_view name) {
      const std::string arguments = function.arity == 2 ? "(r,s)" : "(r)";
      // Each name is tried as the table spells it and in small letters. For example, both ATAN(r)
      // and atan(r) must become the code of the ARCTAN row followed by (R).
      for (const std::string& typed : {std::string(name), Lower(name)})
        EXPECT_EQ(NormalizeExpression(typed + arguments), EncodedCall(function)) << typed;
    });
  }
}

}  // namespace

namespace {

// A call of a function at a chosen point: its value against the long double library's (stored
// as a double, bit for bit), or the message of its domain check, or the arithmetic fault. The
// arguments are formulas of their own, so that a huge or tiny one reads as the language reads it.
struct EdgeCase {
  const char* name;
  const char* function;
  const char* first;
  const char* second;  // for a function of two arguments, else null
  // One signature serves both arities, so a single table can hold all the cases. The lambdas for
  // one argument ignore the second, and none of them captures anything, which is what lets them
  // convert to a plain function pointer.
  long double (*library)(long double, long double);
  // An empty message means that the call must succeed and its value is compared with the
  // library's.
  std::string_view message = {};
  // When this is set, the test looks only at the fault and ignores both the message and the
  // library function.
  bool overflows = false;
};

// GoogleTest prints the parameter of a failed case with this operator; without it the report would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EdgeCase& c) {
  return out << c.name;
}

class FunctionEdgeTest : public testing::TestWithParam<EdgeCase> {};

double ValueOf(const char* formula) {
  const TOutcome outcome = CompileAndEvaluate(formula);
  // A non-fatal check is needed because the ASSERT macros return without a value and so cannot be
  // used in a function that returns double.
  EXPECT_EQ(outcome.message, "") << formula;
  return outcome.value;
}

TEST_P(FunctionEdgeTest, GivesTheLibraryValueOrItsMessageAndNeverANaN) {
  const EdgeCase& c = GetParam();
  std::string formula = std::string(c.function) + "(" + c.first;
  // The arguments are joined by a semicolon, which cannot be mistaken for a decimal point: min
  // with 1 and -5 becomes min(1;-5).
  if (c.second) formula.append(";").append(c.second);
  formula += ")";
  const TOutcome outcome = CompileAndEvaluate(formula);
  if (c.overflows) {
    EXPECT_TRUE(outcome.faulted) << formula;
    EXPECT_EQ(outcome.fault, TFaultKind::Overflow) << formula;
    return;
  }
  EXPECT_FALSE(outcome.faulted) << formula;
  EXPECT_EQ(outcome.message, c.message) << formula;
  // A case that expects a message ends here, so its library function is never called and need not
  // match; the tg row, for instance, carries kAtan merely to fill the field.
  if (!c.message.empty()) return;
  // The arguments are evaluated to doubles before they are widened, so the library receives the
  // same rounded 0.1 or 1/3 as the function under test and not a more precise one.
  const long double first = ValueOf(c.first);
  const long double second = c.second ? ValueOf(c.second) : 0.0L;
  const double expected = StoreDouble(c.library(first, second));
  // Comparing bits tells 0 from -0, which == would treat as equal. Two NaNs with the same bits
  // would pass, however, so the next check rules them out.
  EXPECT_EQ(std::bit_cast<uint64_t>(outcome.value), std::bit_cast<uint64_t>(expected))
      << formula << ": " << outcome.value << " against " << expected;
  EXPECT_FALSE(std::isnan(outcome.value)) << formula;
}

// This lies beyond 2^63, about 9.2e18, so FLOOR and MOD cannot pass their cases by way of a 64-bit
// integer.
constexpr const char* kHuge = "1000000000000000000000";  // 1e21
// This is far below the closeness limit of 10^-15. CEIL must still give 1 and SGN 1, so neither
// may treat a tiny argument as 0.
constexpr const char* kTiny = "0.0000000000000000001";   // 1e-19
// The parameters are long double, so these lambdas pick the long double overloads; the only
// rounding to double is the StoreDouble in the test.
constexpr auto kSinh = [](long double x, long double) { return std::sinh(x); };
constexpr auto kCosh = [](long double x, long double) { return std::cosh(x); };
constexpr auto kTanh = [](long double x, long double) { return std::tanh(x); };
constexpr auto kAsinh = [](long double x, long double) { return std::asinh(x); };
constexpr auto kAcosh = [](long double x, long double) { return std::acosh(x); };
constexpr auto kAtanh = [](long double x, long double) { return std::atanh(x); };
constexpr auto kLog = [](long double x, long double) { return std::log(x); };
constexpr auto kLog10 = [](long double x, long double) { return std::log10(x); };
constexpr auto kLog2 = [](long double x, long double) { return std::log2(x); };
constexpr auto kAtan = [](long double x, long double) { return std::atan(x); };
// The quotient uses the processor's sine and cosine, as the expected TAN value does. At PI/2 it is
// a tiny number and is accepted. At PI the sine of the rounded argument is about 1.2e-16, below
// the closeness limit, so that case expects the division message instead.
constexpr auto kCot = [](long double x, long double) { return ProcessorCos(x) / ProcessorSin(x); };
constexpr auto kCbrt = [](long double x, long double) { return std::cbrt(x); };
constexpr auto kFloor = [](long double x, long double) { return std::floor(x); };
constexpr auto kCeil = [](long double x, long double) { return std::ceil(x); };
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The case 0.49999999999999994 must give
// 0, whereas adding 0.5 in double and taking the floor would give 1.
constexpr auto kRound = [](long double x, long double) { return std::round(x); };
constexpr auto kSign = [](long double x, long double) {
  return x > 0 ? 1.0L : x < 0 ? -1.0L : 0.0L;
};
// The ordinate comes first, as in the language's ATAN2(y,x), so 0 and -1 give pi.
constexpr auto kAtan2 = [](long double y, long double x) { return std::atan2(y, x); };
constexpr auto kMin = [](long double a, long double b) { return std::fmin(a, b); };
constexpr auto kMax = [](long double a, long double b) { return std::fmax(a, b); };
// The remainder has the sign of the dividend: -7 and 3 give -1, and 7.5 and -2 give 1.5.
constexpr auto kMod = [](long double a, long double b) { return std::fmod(a, b); };
// Two arguments of 10^300 give about 1.4*10^300, although their squares do not fit a double. Two
// of 1.5*10^308 give about 2.1*10^308, above the largest double of about 1.8*10^308, and must
// overflow.
constexpr auto kHypot = [](long double a, long double b) { return std::hypot(a, b); };
constexpr auto kPow = [](long double a, long double b) { return std::pow(a, b); };

// Several cases stand in pairs on both sides of an edge. The hyperbolic sine is about e^x/2 for
// large x and leaves the double range near 710.5, so 710 has a value and 711 overflows, while
// -20000 exceeds even long double. The value 0.9999999999999999 is refused by ARCOSH but accepted
// by ARTANH, so neither check rounds an argument near 1 to 1.
INSTANTIATE_TEST_SUITE_P(
    NewFunctions, FunctionEdgeTest,
    testing::Values(
        EdgeCase{"SinhOfZero", "sinh", "0", nullptr, kSinh},
        EdgeCase{"SinhOfOne", "sinh", "1", nullptr, kSinh},
        EdgeCase{"SinhOfMinusOne", "sinh", "-1", nullptr, kSinh},
        EdgeCase{"SinhOfATinyArgument", "sinh", kTiny, nullptr, kSinh},
        EdgeCase{"SinhNearTheDoubleRange", "sinh", "710", nullptr, kSinh},
        EdgeCase{"SinhBeyondTheDoubleRange", "sinh", "711", nullptr, kSinh, {}, true},
        EdgeCase{"SinhBeyondTheExtendedRange", "sinh", "-20000", nullptr, kSinh, {}, true},
        EdgeCase{"CoshOfZero", "cosh", "0", nullptr, kCosh},
        EdgeCase{"CoshOfMinusOne", "cosh", "-1", nullptr, kCosh},
        EdgeCase{"CoshBeyondTheDoubleRange", "cosh", "-711", nullptr, kCosh, {}, true},
        EdgeCase{"TanhOfOne", "tanh", "1", nullptr, kTanh},
        EdgeCase{"TanhOfAHugeArgument", "tanh", kHuge, nullptr, kTanh},
        EdgeCase{"TanhOfATinyArgument", "tanh", kTiny, nullptr, kTanh},
        EdgeCase{"ArsinhOfMinusOne", "arsinh", "-1", nullptr, kAsinh},
        EdgeCase{"AsinhOfAHugeArgument", "asinh", kHuge, nullptr, kAsinh},
        EdgeCase{"ArcoshOfOne", "arcosh", "1", nullptr, kAcosh},
        EdgeCase{"AcoshOfAHugeArgument", "acosh", kHuge, nullptr, kAcosh},
        EdgeCase{"ArcoshBelowOne", "arcosh", "0.9999999999999999", nullptr, kAcosh,
                 kBadArcoshArgument.text},
        EdgeCase{"ArcoshOfMinusOne", "acosh", "-1", nullptr, kAcosh, kBadArcoshArgument.text},
        EdgeCase{"ArtanhOfAHalf", "artanh", "-0.5", nullptr, kAtanh},
        EdgeCase{"ArtanhJustBelowOne", "atanh", "0.9999999999999999", nullptr, kAtanh},
        EdgeCase{"ArtanhOfOne", "artanh", "1", nullptr, kAtanh, kBadArtanhArgument.text},
        EdgeCase{"ArtanhOfMinusOne", "atanh", "-1", nullptr, kAtanh, kBadArtanhArgument.text},
        EdgeCase{"LogIsTheNaturalLogarithm", "log", "2", nullptr, kLog},
        EdgeCase{"LogOfZero", "log", "0", nullptr, kLog, kBadLogArgument.text},
        EdgeCase{"Log10OfAThousand", "log10", "1000", nullptr, kLog10},
        EdgeCase{"Log10AtTheClosenessLimit", "log10", "0.000000000000001", nullptr, kLog10},
        EdgeCase{"Log10BelowTheClosenessLimit", "log10", "0.0000000000000009", nullptr, kLog10,
                 kBadLogArgument.text},
        EdgeCase{"Log10OfMinusOne", "log10", "-1", nullptr, kLog10, kBadLogArgument.text},
        EdgeCase{"Log2OfAHalf", "log2", "0.5", nullptr, kLog2},
        EdgeCase{"Log2OfAHugeArgument", "log2", kHuge, nullptr, kLog2},
        EdgeCase{"Log2OfZero", "log2", "0", nullptr, kLog2, kBadLogArgument.text},
        EdgeCase{"AtanOfAHugeArgument", "atan", kHuge, nullptr, kAtan},
        EdgeCase{"ArctgOfMinusOne", "arctg", "-1", nullptr, kAtan},
        EdgeCase{"TgWhereTheCosineIsZero", "tg", "PI/2", nullptr, kAtan, kUndefinedTangent.text},
        EdgeCase{"CotOfOne", "cot", "1", nullptr, kCot},
        EdgeCase{"CotWhereTheCosineIsZero", "cotg", "PI/2", nullptr, kCot},
        EdgeCase{"CotOfZero", "cot", "0", nullptr, kCot, kDivisionByZeroMessage.text},
        EdgeCase{"CotOfPi", "cotg", "PI", nullptr, kCot, kDivisionByZeroMessage.text},
        EdgeCase{"CbrtOfMinusEight", "cbrt", "-8", nullptr, kCbrt},
        EdgeCase{"CbrtOfZero", "cbrt", "0", nullptr, kCbrt},
        EdgeCase{"CbrtOfATinyArgument", "cbrt", kTiny, nullptr, kCbrt},
        EdgeCase{"CbrtOfAHugeArgument", "cbrt", kHuge, nullptr, kCbrt},
        EdgeCase{"FloorOfMinusAHalf", "floor", "-2.5", nullptr, kFloor},
        EdgeCase{"FloorOfAHugeArgument", "floor", kHuge, nullptr, kFloor},
        EdgeCase{"CeilOfMinusAHalf", "ceil", "-2.5", nullptr, kCeil},
        EdgeCase{"CeilOfATinyArgument", "ceil", kTiny, nullptr, kCeil},
        EdgeCase{"RoundsAHalfUp", "round", "2.5", nullptr, kRound},
        EdgeCase{"RoundsAHalfDownBelowZero", "round", "-2.5", nullptr, kRound},
        EdgeCase{"RoundsJustBelowAHalf", "round", "0.49999999999999994", nullptr, kRound},
        EdgeCase{"SignOfMinusThree", "sign", "-3", nullptr, kSign},
        EdgeCase{"SignOfZero", "sgn", "0", nullptr, kSign},
        EdgeCase{"SignOfATinyArgument", "sgn", kTiny, nullptr, kSign},
        EdgeCase{"Atan2OfTheOrigin", "atan2", "0", "0", kAtan2},
        EdgeCase{"Atan2OnTheNegativeAxis", "atan2", "0", "-1", kAtan2},
        EdgeCase{"Atan2Downwards", "atan2", "-1", "0", kAtan2},
        EdgeCase{"Atan2InTheSecondQuadrant", "atan2", "1", "-1", kAtan2},
        EdgeCase{"MinOfTwo", "min", "1", "-5", kMin}, EdgeCase{"MaxOfTwo", "max", "-1", "-2", kMax},
        EdgeCase{"ModOfAPositiveDividend", "mod", "7.5", "-2", kMod},
        EdgeCase{"ModTakesTheDividendsSign", "mod", "-7", "3", kMod},
        EdgeCase{"ModOfAHugeDividend", "mod", kHuge, "0.1", kMod},
        EdgeCase{"ModByZero", "mod", "7", "0", kMod, kDivisionByZeroMessage.text},
        EdgeCase{"ModByLessThanTheClosenessLimit", "mod", "1", "0.0000000000000009", kMod,
                 kDivisionByZeroMessage.text},
        EdgeCase{"HypotOfThreeAndFour", "hypot", "3", "-4", kHypot},
        EdgeCase{"HypotOfHugeArguments", "hypot", "10^300", "10^300", kHypot},
        EdgeCase{
            "HypotBeyondTheDoubleRange", "hypot", "1.5*10^308", "1.5*10^308", kHypot, {}, true},
        EdgeCase{"PowOfAWholeExponent", "pow", "2", "10", kPow},
        EdgeCase{"PowOfZeroReachesZero", "pow", "0", "1.5", kPow},
        EdgeCase{"PowOfANegativeBase", "pow", "-8", "1/3", kPow, kBadPowerBase.text},
        EdgeCase{"PowOfZeroToANegativeExponent", "pow", "0", "-0.5", kPow,
                 kDivisionByZeroMessage.text}),
    CaseName<EdgeCase>);

}  // namespace

namespace {

// The comma: a decimal point, except at the own depth of a call of a function of two arguments,
// where it separates them as ";" does. R = 2, S = 0.5.
TEST(CommaRule, SeparatesOnlyTheArgumentsOfACallOfTwo) {
  // The rows contrast the two readings. In max(1,5) the comma separates, giving 5; in max((1,5),1)
  // the inner comma is one parenthesis deeper and is a decimal point, giving 1.5. In 2,5*min(r,s)
  // both occur: 2.5 times 0.5 is 1.25. A sign may open either argument, as in min(-r,+s).
  const struct {
    const char* formula;
    double value;
  } values[] = {
      {"min(1,5)", 1},
      {"max(1,5)", 5},
      {"max(1;5)", 5},
      {"max((1,5),1)", 1.5},
      {"sin(1,5)", StoreDouble(ProcessorSin(1.5))},
      {"max(sin(1,5),0)", StoreDouble(ProcessorSin(1.5))},
      {"2,5*min(r,s)", 1.25},
      {"min(-r,+s)", -2},
      {"max(r,s)^2", 4},
      {"hypot(min(3,4),4)", 5},
      {"MOD(R;S)*2", 0},
      {"Atan2(0,-1)", kPiDouble},
  };
  for (const auto& c : values) {
    const TOutcome outcome = CompileAndEvaluate(c.formula);
    // The MOD row expects 0, which is also the value of an outcome that was refused, so the
    // message has to be checked too.
    EXPECT_EQ(outcome.message, "") << c.formula;
    EXPECT_EQ(outcome.value, c.value) << c.formula;
  }
  // The compiler must refuse too many, too few or empty arguments, an operator left without its
  // operand beside a separator, a semicolon outside a call of two arguments, and a function name
  // without its parentheses.
  const char* refused[] = {"min(1,5,2)", "min(1;5;2)", "min(1)",    "min()",    "min(,1)",
                           "min(1,)",    "min(1,*2)",  "min(r+,s)", "r;s",      "sin(r;s)",
                           "(r;s)",      "min(r)(s)",  "pow",       "atan2;(1)"};
  for (const char* formula : refused)
    EXPECT_EQ(CompileAndEvaluate(formula).message, kBadExpression) << formula;
}

}  // namespace

namespace {

std::string ReadmeText() {
  // The path climbs two levels from the test data directory. A file that cannot be opened yields
  // an empty string rather than an error, so the caller has to check for that.
  std::ifstream file(std::string(PENUMBRIX_TEST_DATA) + "/../../README.md");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The README's reference of the formula language lists every name of every function and the
// message of its domain check.
TEST(FunctionTable, IsTheReadmesReference) {
  const std::string readme = ReadmeText();
  // This check is fatal because an unreadable README would otherwise report every name and message
  // as missing.
  ASSERT_FALSE(readme.empty());
  for (const TFunction& function : kFunctions) {
    ForEachName(function, [&](std::string_view name) {
      // The first name heads a row with its arguments; the others stand in its row.
      std::string quoted = "`";
      quoted.append(name);
      // Comparing with the start of the list of names finds the first one: ARCTAN is searched for
      // with an opening parenthesis, while ATAN does not match the list's first four letters and
      // is searched for between backticks.
      quoted.append(name == function.names.substr(0, name.size()) ? "(" : "`");
      EXPECT_NE(readme.find(quoted), std::string::npos) << quoted;
    });
    // Functions accepting every argument have a null message and need nothing further in the
    // README.
    if (function.message) {
      EXPECT_NE(readme.find(std::string(function.message->text)), std::string::npos)
          << function.names;
    }
  }
}

}  // namespace
