// Random, mutated and deeply nested formulas through the compiler and the evaluator, and random
// programs made item by item: each must end in a value, a message or the arithmetic fault (the
// sanitizer build checks every read), and in the same one, bit for bit, as the plain reference
// evaluator. The reference runs the same operations without the fast evaluator's fused steps,
// register-held values and threaded dispatch, so a difference is a wrong walk of the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/operations.h"
#include "formula_fixture.h"
#include "reference_evaluator.h"
#include "repeated_text.h"

namespace {

constexpr std::string_view kTokens[] = {
    "R",      "S",    "T",       "K",    "N",    "X",       "Y",       "Z",       "PI",   "(",
    ")",      "+",    "-",       "*",    "/",    "^",       ",",       ".",       "0",    "1",
    "2",      "9",    "0.5",     "1..2", "1000", "2,5",     "SIN(",    "COS(",    "EXP(", "LN(",
    "TAN(",   "SQR(", "SQRT(",   "ABS(", "FA(",  "ARCTAN(", "ARCSIN(", "ARCCOS(", "sin(", " ",
    "E",      "1E5",  "\xC8",    "\xFF", "ab",   "pi",      "MIN(",    "atan2(",  ";",    "LOG10(",
    "cosh(",  "TG(",  "ARTANH(", "mod(", "POW(", "cbrt(",   "u",       "V",       "e",    "1e-3",
    "2.5E+4", "^-",   "*-",      "/+",   "\t",   "\n",      "_"};

constexpr std::string_view kSeeds[] = {"sin(r)*(4+2*cos(s))",
                                       "cos(r)*(4+2*cos(s))",
                                       "2*sin(s)",
                                       "(R+1)*(S-2)/3+R*S-S^2",
                                       "ARCSIN(S)+ARCCOS(-S)*FA(3)^2",
                                       "EXP(LN(ABS(TAN(R))))/SQRT(SQR(S))",
                                       "-(-R)^(+S)"};

// The values of the number items in random programs: ordinary ones, the ends of the range, and
// the closeness limit of the domain checks with the double just below it.
const double kBelowTiny = std::nextafter(operations::kTinyDouble, 0.0);
const double kItemValues[] = {
    0.0, 1.0, -1.0, 2.0, 0.5, 3.0, 170.0, 1e300, -1e-300, operations::kTinyDouble, kBelowTiny};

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
    constexpr std::string_view kNumbers[] = {"PI", "0", "1", "0.5", "1000", "3,25"};
    std::string text = Below(4) == 0 ? "-" : "";
    for (size_t terms = Below(3) + 1; terms > 0; --terms) {
      const size_t kind = depth < 6 ? Below(4) : 0;
      if (kind == 0 && Below(2) == 0) {
        text += static_cast<char>(Letter(kVariableLetters));
      } else if (kind == 0) {
        text += kNumbers[Below(std::size(kNumbers))];
      } else {
        const TFunction& function = kFunctions[Below(kFunctionCount)];
        if (kind > 1) text += function.names.substr(0, function.names.find(' '));
        text.append("(").append(RandomExpression(depth + 1));
        if (kind > 1 && function.arity == 2)
          text.append(Below(2) == 0 ? "," : ";").append(RandomExpression(depth + 1));
        text.append(")");
      }
      if (terms > 1) text += static_cast<char>(Letter(kBinaryOperators));
    }
    return text;
  }

  // A program item by item, mostly well formed (an operation where it finds its operands), with
  // now and then an operation short of operands or a code that no compiled program holds; either
  // ended by an end marker or, now and then, filling all the items. Each order of magnitude of
  // the length up to the whole program is as likely as the others.
  TPostfixProgram RandomProgram() {
    TPostfixProgram program;
    const size_t length = Below(32) == 0 ? program.size() : Below(size_t{2} << Below(12));
    size_t depth = 0;
    for (size_t i = 0; i < length; ++i) {
      const size_t choice = Below(20);
      if (choice == 0) {
        program[i] = {static_cast<uint8_t>(Below(256)), ItemValue()};
      } else if (depth == 0 || choice < 9) {
        program[i] = Below(2) == 0 ? TPostfixItem{kCodeNumber, ItemValue()}
                                   : TPostfixItem{Letter(kVariableLetters), 0.0};
        ++depth;
      } else if (depth == 1 || choice < 14) {
        program[i] = {UnaryCode(), 0.0};
      } else {
        program[i] = {Letter(kBinaryOperators), 0.0};
        --depth;
      }
    }
    return program;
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
  uint8_t Letter(std::string_view letters) {
    return static_cast<uint8_t>(letters[Below(letters.size())]);
  }
  // The unary minus or a function.
  uint8_t UnaryCode() {
    return Below(2) == 0 ? uint8_t{kCodeUnaryMinus} : kFunctions[Below(kFunctionCount)].code;
  }
  double ItemValue() { return kItemValues[Below(std::size(kItemValues))]; }

  size_t Below(size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }
  std::mt19937_64 random_{20260101};
};

std::vector<std::string> DeepNestings() {
  std::vector<std::string> formulas;
  for (size_t depth :
       {100u, 254u, 255u, 256u, 1000u, 2047u, 2048u, 2049u, 4095u, 4096u, 4097u, 100000u}) {
    formulas.push_back(Repeated("(", depth) + "R" + Repeated(")", depth));
    formulas.push_back(Repeated("SIN(", depth) + "R" + Repeated(")", depth));
    formulas.push_back(Repeated("(-", depth) + "R" + Repeated(")", depth));
    formulas.push_back(Repeated("R^", depth) + "R");
    formulas.push_back(Repeated("R+(", depth) + "S" + Repeated(")", depth));
    formulas.push_back(Repeated("(", depth) + Repeated(")", depth));
    formulas.push_back(Repeated("*(", depth) + Repeated(")", depth));
  }
  formulas.push_back(Repeated("9", 100000));
  formulas.push_back(Repeated("0", 100000) + "1");
  return formulas;
}

// Distinct values for every variable, so that a variable read from the wrong field shows.
const TTestVariables kVariableSets[] = {
    {2.0, 0.5, 3.0, -5.0, 7.25, 11.0, -13.0, 0.1},
    {0.0, 1.0, -0.5, 170.0, 1e-300, -2.0, 0.25, 1e300},
    {-1.0, -1.0, 1e15, 0.0, -7.0, 1.5, 2.0, -0.125},
    {1e300, -1e-16, 2.5, 6.0, -3.0, 0.75, 4.0, 12.0},
};

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameAsReference(const TOutcome& fast, const TOutcome& reference,
                           const std::string& context) {
  EXPECT_EQ(fast.faulted, reference.faulted) << context;
  if (fast.faulted && reference.faulted) {
    EXPECT_EQ(fast.fault, reference.fault) << context;
  }
  EXPECT_EQ(fast.message, reference.message) << context;
  EXPECT_TRUE(SameBits(fast.value, reference.value))
      << context << ": " << fast.value << " against " << reference.value;
}

// A value, a known message or the fault.
void ExpectSoundOutcome(const TOutcome& outcome, const std::string& formula) {
  if (outcome.faulted) return;
  if (outcome.message.empty()) {
    EXPECT_TRUE(std::isfinite(outcome.value)) << formula;
  } else {
    EXPECT_TRUE(IsFormulaMessage(outcome.message)) << formula << " gave " << outcome.message;
  }
}

// Compiles once and evaluates with each set of variables, by both evaluators.
void ExpectSoundOutcomeAsTheReference(const std::string& formula) {
  TPostfixProgram program;
  std::string compileError;
  try {
    CompileExpression(formula, compileError, program);
  } catch (const FloatingPointFault&) {
    return;  // a literal beyond the range of a double: no program
  }
  for (const TTestVariables& variables : kVariableSets) {
    const TOutcome fast = OutcomeOf(EvaluateProgram, program, compileError, variables);
    ExpectSoundOutcome(fast, formula);
    ExpectSameAsReference(fast, OutcomeOf(ReferenceEvaluate, program, compileError, variables),
                          formula);
  }
}

TEST(FormulaRobustness, RandomAndMutatedFormulasEndAsInThePlainReference) {
  FormulaSource source;
  for (int i = 0; i < 3000; ++i) {
    ExpectSoundOutcomeAsTheReference(source.RandomBytes());
    ExpectSoundOutcomeAsTheReference(source.RandomTokens());
    ExpectSoundOutcomeAsTheReference(source.RandomExpression());
    ExpectSoundOutcomeAsTheReference(source.Mutated());
  }
}

TEST(FormulaRobustness, DeepNestingsAndLongLiteralsEndAsInThePlainReference) {
  for (const std::string& formula : DeepNestings()) ExpectSoundOutcomeAsTheReference(formula);
}

TEST(FormulaRobustness, RandomProgramsEndAsInThePlainReference) {
  FormulaSource source;
  for (int i = 0; i < 20000; ++i) {
    const TPostfixProgram program = source.RandomProgram();
    for (const TTestVariables& variables : kVariableSets)
      ExpectSameAsReference(OutcomeOf(EvaluateProgram, program, "", variables),
                            OutcomeOf(ReferenceEvaluate, program, "", variables),
                            "program " + std::to_string(i));
  }
}

// Where the power as it was gives a value, a fault or a message other than its refusal of a
// small base, the language gives the same, bit for bit; where it refused a small base, the
// language gives a value, a message or the fault, never a NaN.
void ExpectThePowerKeepsWhatItGave(const TPostfixProgram& program, const std::string& error,
                                   const TTestVariables& variables, const std::string& context) {
  const TOutcome current = OutcomeOf(EvaluateProgram, program, error, variables);
  const auto refusingSmallBases = [](const TPostfixProgram& p, std::string& e,
                                     const TFormulaVariables& v) {
    return ReferenceEvaluateByPowerRule(p, e, v, TPowerRule::RefusingSmallBases);
  };
  const TOutcome before = OutcomeOf(refusingSmallBases, program, error, variables);
  if (!before.faulted && before.message == kBadPowerBase.text)
    ExpectSoundOutcome(current, context);
  else
    ExpectSameAsReference(current, before, context);
}

TEST(FormulaRobustness, PowersKeepEveryOutcomeTheyHadBeforeSmallBasesHadOne) {
  FormulaSource source;
  for (int i = 0; i < 3000; ++i) {
    const std::string formula = source.RandomExpression();
    TPostfixProgram program;
    std::string error;
    CompileExpression(formula, error, program);
    for (const TTestVariables& variables : kVariableSets)
      ExpectThePowerKeepsWhatItGave(program, error, variables, formula);
  }
  for (int i = 0; i < 20000; ++i) {
    const TPostfixProgram program = source.RandomProgram();
    for (const TTestVariables& variables : kVariableSets)
      ExpectThePowerKeepsWhatItGave(program, "", variables, "program " + std::to_string(i));
  }
}

// Every pair of a base and an exponent from the edges of the power: the value or fault it had
// before, bit for bit, or where it refused a small base, the rule of the powers that reach 0.
TEST(FormulaRobustness, PowersOfSmallBasesReachZeroOrTheirRealPower) {
  const double bases[] = {0.0,   -0.0, 5e-324, 1e-300,  kBelowTiny, -kBelowTiny,
                          1e-15, -1.0, 0.5,    -1e-300, 2.0,        1e300};
  const double exponents[] = {0.5,  -0.5, 1.5,  -1.5,   1.0 / 3, 0.0,       1.0,
                              -1.0, 2.0,  -2.0, 1e-300, 3e9,     1e10 + 0.5};
  for (const double base : bases) {
    for (const double exponent : exponents) {
      TPostfixProgram program;
      program[0] = {kCodeNumber, base};
      program[1] = {kCodeNumber, exponent};
      program[2] = {'^', 0.0};
      const std::string context = std::to_string(base) + "^" + std::to_string(exponent);
      ExpectThePowerKeepsWhatItGave(program, "", {}, context);
      if (!WasRefusedBase(base) || exponent == std::trunc(exponent)) continue;
      const TOutcome outcome = OutcomeOf(EvaluateProgram, program, "", {});
      if (outcome.faulted) continue;  // as before: ExpectThePowerKeepsWhatItGave
      if (base < 0) {
        EXPECT_EQ(outcome.message, kBadPowerBase.text) << context;
      } else if (base == 0) {
        EXPECT_EQ(outcome.message, exponent > 0 ? "" : kDivisionByZeroMessage.text) << context;
        EXPECT_TRUE(SameBits(outcome.value, 0.0)) << context;
      } else {
        EXPECT_EQ(outcome.message, "") << context;
        EXPECT_EQ(outcome.value,
                  StoreDouble(std::exp(exponent * std::log(static_cast<long double>(base)))))
            << context;
      }
    }
  }
  const double tenToMinus20 = CompileAndEvaluate("0.00000000000000000001").value;
  EXPECT_EQ(CompileAndEvaluate("0.00000000000000000001^0.5").value,
            StoreDouble(std::exp(0.5L * std::log(static_cast<long double>(tenToMinus20)))));
  EXPECT_EQ(CompileAndEvaluate("0^1.5").value, 0.0);
  EXPECT_EQ(CompileAndEvaluate("S^(3/2)", {2.0, 0.0}).value, 0.0);
}

}  // namespace
