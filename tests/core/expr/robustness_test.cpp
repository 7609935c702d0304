// Random, mutated and deeply nested formulas through the compiler and the evaluator: each must
// end in a value, a message or the arithmetic fault (the sanitizer build checks every read).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "expr/expression.h"
#include "expr/operations.h"
#include "formula_fixture.h"

namespace {

constexpr std::string_view kMessages[] = {
    kBadExpression,     kBadNumber,         kBadExpressionEval,   kDivisionByZeroMessage,
    kBadPowerBase,      kBadLogArgument,    kUndefinedTangent,    kNegativeRootArgument,
    kBadArcsinArgument, kBadArccosArgument, kBadFactorialArgument};

constexpr std::string_view kTokens[] = {
    "R",    "S",    "T",     "K",    "N",    "X",       "Y",       "Z",       "PI",   "(",
    ")",    "+",    "-",     "*",    "/",    "^",       ",",       ".",       "0",    "1",
    "2",    "9",    "0.5",   "1..2", "1000", "2,5",     "SIN(",    "COS(",    "EXP(", "LN(",
    "TAN(", "SQR(", "SQRT(", "ABS(", "FA(",  "ARCTAN(", "ARCSIN(", "ARCCOS(", "sin(", " ",
    "E",    "1E5",  "\xC8",  "\xFF", "ab",   "pi"};

constexpr std::string_view kSeeds[] = {"sin(r)*(4+2*cos(s))",
                                       "cos(r)*(4+2*cos(s))",
                                       "2*sin(s)",
                                       "(R+1)*(S-2)/3+R*S-S^2",
                                       "ARCSIN(S)+ARCCOS(-S)*FA(3)^2",
                                       "EXP(LN(ABS(TAN(R))))/SQRT(SQR(S))",
                                       "-(-R)^(+S)"};

class FormulaSource {
 public:
  std::string RandomBytes() {
    std::string text(Below(40), ' ');
    for (char& c : text) c = static_cast<char>(Below(256));
    return text;
  }

  std::string RandomTokens() {
    std::string text;
    for (size_t i = Below(60) + 1; i > 0; --i) text += kTokens[Below(std::size(kTokens))];
    return text;
  }

  // A formula from the grammar of the language, so that most of them reach the evaluator.
  std::string RandomExpression(int depth = 0) {
    constexpr std::string_view kOperands[] = {"R", "S", "T",   "PI",   "0",
                                              "1", "2", "0.5", "1000", "3,25"};
    constexpr std::string_view kFunctions[] = {"SIN",  "COS", "EXP", "LN",     "TAN",    "SQR",
                                               "SQRT", "ABS", "FA",  "ARCTAN", "ARCSIN", "ARCCOS"};
    std::string text = Below(4) == 0 ? "-" : "";
    for (size_t terms = Below(3) + 1; terms > 0; --terms) {
      const size_t kind = depth < 6 ? Below(4) : 0;
      if (kind == 0) {
        text += kOperands[Below(std::size(kOperands))];
      } else {
        if (kind > 1) text += kFunctions[Below(std::size(kFunctions))];
        text.append("(").append(RandomExpression(depth + 1)).append(")");
      }
      if (terms > 1) text += "+-*/^"[Below(5)];
    }
    return text;
  }

  std::string Mutated() {
    std::string text =
        Below(2) == 0 ? std::string(kSeeds[Below(std::size(kSeeds))]) : RandomExpression();
    for (size_t edits = Below(4) + 1; edits > 0; --edits) {
      const size_t at = Below(text.size() + 1);
      const char c = "()+-*/^.,0123456789RSPIAENLQ"[Below(29)];
      switch (Below(3)) {
        case 0:
          text.insert(at, 1, c);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    return text;
  }

 private:
  size_t Below(size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }
  std::mt19937_64 random_{20260101};
};

std::string Repeat(std::string_view piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::vector<std::string> DeepNestings() {
  std::vector<std::string> formulas;
  for (size_t depth : {100u, 254u, 255u, 256u, 1000u, 100000u}) {
    formulas.push_back(Repeat("(", depth) + "R" + Repeat(")", depth));
    formulas.push_back(Repeat("SIN(", depth) + "R" + Repeat(")", depth));
    formulas.push_back(Repeat("(-", depth) + "R" + Repeat(")", depth));
    formulas.push_back(Repeat("R^", depth) + "R");
    formulas.push_back(Repeat("R+(", depth) + "S" + Repeat(")", depth));
    formulas.push_back(Repeat("(", depth) + Repeat(")", depth));
    formulas.push_back(Repeat("*(", depth) + Repeat(")", depth));
  }
  formulas.push_back(Repeat("9", 100000));
  formulas.push_back(Repeat("0", 100000) + "1");
  return formulas;
}

// Compiles and evaluates at a few parameter values; fails the test on an outcome that is none
// of a value, a known message or the fault.
void ExpectSoundOutcome(const std::string& formula) {
  TTestVariables variables;
  for (double r : {2.0, 0.0, -1.0, 1e300}) {
    variables.R = r;
    const TOutcome outcome = CompileAndEvaluate(formula, variables);
    if (outcome.faulted) continue;
    if (outcome.message.empty()) {
      EXPECT_TRUE(std::isfinite(outcome.value)) << formula;
    } else {
      EXPECT_NE(std::find(std::begin(kMessages), std::end(kMessages), outcome.message),
                std::end(kMessages))
          << formula << " gave " << outcome.message;
    }
  }
}

TEST(FormulaRobustness, RandomAndMutatedFormulasEndInAValueAMessageOrAFault) {
  FormulaSource source;
  for (int i = 0; i < 3000; ++i) {
    ExpectSoundOutcome(source.RandomBytes());
    ExpectSoundOutcome(source.RandomTokens());
    ExpectSoundOutcome(source.RandomExpression());
    ExpectSoundOutcome(source.Mutated());
  }
}

TEST(FormulaRobustness, DeepNestingsAndLongLiteralsEndInAValueAMessageOrAFault) {
  for (const std::string& formula : DeepNestings()) ExpectSoundOutcome(formula);
}

}  // namespace
