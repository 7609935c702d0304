// Definitions: a formula that names one compiles into the very program of the formula with the
// definition's expression written in its place, in parentheses; a refused line is told with
// its line, column and a hint.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "expr/definitions.h"
#include "expr/diagnosis.h"
#include "formula_fixture.h"

namespace {

TFormulaScope ScopeOf(std::string_view definitions) {
  TFormulaScope scope;
  const TDefinitionsReading reading = ReadDefinitions(definitions, scope);
  // The text after << is evaluated only when the expectation fails, so the fault is read only
  // where there is one.
  EXPECT_FALSE(reading.fault) << definitions << ": " << reading.fault->diagnosis.hint;
  return scope;
}

// Without a scope the formula is compiled in the bare language, which is how the written-out texts
// are read. The encoded text is not needed here and is dropped.
TPostfixProgram Compiled(std::string_view formula, const TFormulaScope* scope = nullptr) {
  std::string error, encoded;
  TPostfixProgram program;
  CompileExpression(formula, error, program, encoded, scope);
  EXPECT_EQ(error, "") << formula;
  return program;
}

struct TReadCase {
  const char* name;
  const char* definitions;
  const char* formula;
  const char* meaning;  // the formula with each definition written out
};

// GoogleTest finds this by the argument's type and uses it to print the parameter in its messages.
void PrintTo(const TReadCase& c, std::ostream* os) {
  *os << c.name;
}

class DefinitionReadTest : public testing::TestWithParam<TReadCase> {};

// Compares programs rather than computed values, so the two formulas agree wherever they are
// evaluated and no sample points have to be chosen.
TEST_P(DefinitionReadTest, CompilesIntoTheProgramWithTheDefinitionsWrittenOut) {
  const TFormulaScope scope = ScopeOf(GetParam().definitions);
  EXPECT_TRUE(SamePrograms(Compiled(GetParam().formula, &scope), Compiled(GetParam().meaning)))
      << GetParam().formula;
}

// The parentheses in the last text carry the meaning: with w = 1+r, w^2 is (1+r)^2 and not 1+r^2,
// while -a^2 stays -(2)^2, the minus applied last. In 2e-3+e the first e belongs to the number and
// only the second reads the definition. A definition may also take over a letter of the language,
// as K and e do, and sinr is read as one name although it begins like sin.
INSTANTIATE_TEST_SUITE_P(
    Texts, DefinitionReadTest,
    testing::Values(TReadCase{"Constant", "a = 1.5", "2*a", "2*(1.5)"},
                    TReadCase{"ChainOfDefinitions", "a = 1.5\nb = a/2", "b*r", "((1.5)/2)*r"},
                    TReadCase{"SubExpressionOfTheParameters", "w = 4 + 2*cos(s)", "sin(r)*w",
                              "sin(r)*(4+2*cos(s))"},
                    TReadCase{"PowerOfASum", "w = 1+r", "w^2", "(1+r)^2"},
                    TReadCase{"MinusOfAPower", "a = 2", "-a^2", "-(2)^2"},
                    TReadCase{"SignedExponent", "a = 2", "r^-a", "r^-(2)"},
                    TReadCase{"CaseInsensitive", "Amp = 2", "AMP*amp", "(2)*(2)"},
                    TReadCase{"DigitsAndUnderscore", "a_1 = 3\nr2 = 2", "a_1*r2", "(3)*(2)"},
                    TReadCase{"LettersGivenValues", "K = 2\ne = 3", "k*e^r", "(2)*(3)^r"},
                    TReadCase{"ExponentOfANumberStays", "e = 3", "2e-3+e", "0.002+(3)"},
                    TReadCase{"UAndVInADefinition", "w = u*v", "w", "(r*s)"},
                    TReadCase{"BlankLinesAndBlanksAround", "\n\t a = 1 \n\n", "a", "(1)"},
                    TReadCase{"ArgumentOfAFunctionOfTwo", "a = 2", "min(a,r)", "min((2),r)"},
                    TReadCase{"NameLongerThanAFunction", "sinr = 2", "sin(sinr)", "sin((2))"},
                    TReadCase{"LetterThatBeginsNoName", "j = 2", "j", "(2)"}),
    CaseName<TReadCase>);

// Random definitions and a formula that reads them, each written twice: with the names, and
// with every name's value written out in parentheses.
class TDefinedFormulaSource {
 public:
  // Both texts grow in step from the same random choices, so they differ only where a name stands
  // for its value.
  struct TText {
    std::string named, writtenOut;
  };

  // Joins one to three parts with random operators. A part is a defined name, a leaf, or a
  // function or minus around an inner expression one level deeper. The names are taken by
  // position: defined[i] belongs to names_[i].
  TText Expression(const std::vector<TText>& defined, int depth = 0) {
    static constexpr const char* kLeaves[] = {"r", "s", "u", "2", "0.5", "PI", "e", "1e-2"};
    // Each entry opens a parenthesis, "-(" included, and the ")" added after the inner expression
    // closes it.
    static constexpr const char* kFunctions[] = {"sin(", "cosh(", "sqrt(", "abs(", "-("};
    // The last two put a sign straight after an operator, so that signed factors and exponents are
    // tried as well.
    static constexpr const char* kOperators[] = {"+", "-", "*", "/", "^", "*-", "^-"};
    TText text;
    for (int terms = Below(3) + 1; terms > 0; --terms) {
      // Kinds 2 and 3 nest. From depth 4 on only 0 and 1 are drawn, which ends the recursion.
      const int kind = depth < 4 ? Below(4) : Below(2);
      TText part;
      // While nothing is defined, kind 0 falls through to a leaf.
      if (kind == 0 && !defined.empty()) {
        const size_t which = Below(static_cast<int>(defined.size()));
        // Half of the uses are in upper case, since names are read regardless of case. The value
        // is put in parentheses, as a definition is understood; its own text already has the
        // earlier names written out.
        part = {Below(2) == 0 ? names_[which] : Upper(names_[which]),
                "(" + defined[which].writtenOut + ")"};
      } else if (kind <= 1) {
        part.named = part.writtenOut = kLeaves[Below(std::size(kLeaves))];
      } else {
        const TText inner = Expression(defined, depth + 1);
        const std::string call = kFunctions[Below(std::size(kFunctions))];
        part = {call + inner.named + ")", call + inner.writtenOut + ")"};
      }
      text.named += part.named;
      text.writtenOut += part.writtenOut;
      // An operator goes between two parts, never after the last.
      if (terms > 1) {
        const std::string op = kOperators[Below(std::size(kOperators))];
        text.named += op;
        text.writtenOut += op;
      }
    }
    return text;
  }

  // Up to four definitions, one a line, and what each stands for.
  std::string Definitions(std::vector<TText>& defined) {
    std::string lines;
    // Draws 0 to 4 lines, as many as names_ has entries; a fifth definition would read beyond it.
    // The caller passes an empty list.
    for (int count = Below(5); count > 0; --count) {
      // The value is made before it joins the list, so a line reads only definitions above it, as
      // the language requires.
      const TText value = Expression(defined);
      lines += names_[defined.size()] + " = " + value.named + "\n";
      defined.push_back(value);
    }
    return lines;
  }

 private:
  // Gives 0 to n - 1, so n has to be at least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  static std::string Upper(std::string name) {
    // toupper takes the value of an unsigned char; a negative char would be outside its domain.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  // A fixed seed makes a failing round come up again with the same standard library.
  std::mt19937 random_{20261231};
  // "w_1" brings in a digit and an underscore, and "k" is a letter that the language reads by
  // itself when it is not defined.
  const std::vector<std::string> names_ = {"a", "w_1", "big", "k"};
};

TEST(Definitions, RandomOnesCompileAsTheirValuesWrittenOut) {
  TDefinedFormulaSource source;
  // Counts the rounds that reach the comparison of programs, since several paths below leave a
  // round early.
  int compiled = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<TDefinedFormulaSource::TText> defined;
    const std::string definitions = source.Definitions(defined);
    const TDefinedFormulaSource::TText formula = source.Expression(defined);
    TFormulaScope scope;
    const TDefinitionsReading reading = ReadDefinitions(definitions, scope);
    if (reading.fault) {
      // A line is refused where its value written out does not compile, or has no variables
      // and fails, as sqrt(-2) does.
      std::string error, encoded;
      TPostfixProgram program;
      try {
        // The generator writes one definition a line without blank lines, so line n, counted from
        // 1, is defined[n - 1].
        CompileExpression(defined[reading.fault->line - 1].writtenOut, error, program, encoded,
                          nullptr);
      } catch (const FloatingPointFault&) {
        // The written-out value has thrown too, so there is no message to compare.
        continue;
      }
      // An empty text means that the value compiles, so it was refused for what it computes; this
      // message then takes the place of the empty one.
      if (error.empty()) error = kBadExpressionEval;
      const std::string& message = reading.fault->diagnosis.message;
      // Only the messages about a text's form are compared. Others, such as a division by zero,
      // come from computing a line without variables, which compiling its value does not do.
      if (message == kBadExpression || message == kBadNumber) {
        EXPECT_EQ(message, error) << definitions;
      }
      continue;
    }
    std::string namedError, writtenError, encoded;
    TPostfixProgram named, writtenOut;
    // Either compilation may throw for a number out of range; such a round is passed over.
    try {
      CompileExpression(formula.named, namedError, named, encoded, &scope);
      CompileExpression(formula.writtenOut, writtenError, writtenOut, encoded, nullptr);
    } catch (const FloatingPointFault&) {
      continue;
    }
    EXPECT_EQ(namedError, writtenError) << definitions << formula.named;
    // The errors have been compared by now, and a refused formula leaves no programs worth
    // comparing.
    if (!namedError.empty()) continue;
    ++compiled;
    EXPECT_TRUE(SamePrograms(named, writtenOut)) << definitions << formula.named;
  }
  // More than half of the 2000 rounds must have compared two programs; otherwise the test could
  // pass by skipping nearly everything.
  EXPECT_GT(compiled, 1000);
}

TEST(Definitions, LeaveTheLanguageAsItIsWithoutThem) {
  const TFormulaScope empty;
  // None of these reads a definition, and "a=1" is a definition typed as a formula. An empty scope
  // must give the same message and the same hint as no scope at all.
  for (const char* formula : {"2r", "a", "sin r", "j", "r_1", "a=1"}) {
    std::string withScope, without, encoded;
    TPostfixProgram program;
    CompileExpression(formula, withScope, program, encoded, &empty);
    CompileExpression(formula, without, program);
    EXPECT_EQ(withScope, without) << formula;
    EXPECT_EQ(DiagnoseFormula(formula, &empty).hint, DiagnoseFormula(formula).hint) << formula;
  }
}

// Line and column count from 1, and the column counts within its own line.
struct TFaultCase {
  const char* name;
  const char* definitions;
  int line;
  int column;
  const char* message;
  const char* hint;  // a part of it
};

void PrintTo(const TFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class DefinitionFaultTest : public testing::TestWithParam<TFaultCase> {};

TEST_P(DefinitionFaultTest, NamesTheLineTheColumnAndWhatToWrite) {
  TFormulaScope scope;
  const TDefinitionsReading reading = ReadDefinitions(GetParam().definitions, scope);
  // Must stop the test, because the lines below read the fault.
  ASSERT_TRUE(reading.fault);
  EXPECT_EQ(reading.fault->line, GetParam().line);
  EXPECT_EQ(reading.fault->diagnosis.column, GetParam().column);
  EXPECT_EQ(reading.fault->diagnosis.message, GetParam().message);
  // The table gives a part of the hint, so the rest may be reworded. An empty part is found in any
  // text, so those rows check just the line, the column and the message.
  EXPECT_NE(reading.fault->diagnosis.hint.find(GetParam().hint), std::string::npos)
      << reading.fault->diagnosis.hint;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DefinitionFaultTest,
    testing::Values(
        TFaultCase{"NoEquals", "a 1.5", 1, 6, "Chybny vyraz", "a name, \"=\" and its value"},
        TFaultCase{"NoName", "= 2", 1, 1, "Chybny vyraz", "begins with its name"},
        TFaultCase{"NameFromADigit", "1a = 2", 1, 1, "Chybny vyraz", "a letter followed"},
        TFaultCase{"NameWithAnOperator", "a-b = 2", 1, 2, "Chybny vyraz", "a letter followed"},
        TFaultCase{"NameOfAFunction", "Sin = 2", 1, 1, "Chybny vyraz", "\"Sin\" is a function"},
        TFaultCase{"OtherNameOfAFunction", "tg = 2", 1, 1, "Chybny vyraz", "is a function"},
        TFaultCase{"Pi", "pi = 3", 1, 1, "Chybny vyraz", "the number pi"},
        TFaultCase{"Parameter", "\nv = 1", 2, 1, "Chybny vyraz", "a parameter"},
        TFaultCase{"Repeated", "a = 1\n  A = 2", 2, 3, "Chybny vyraz",
                   "\"A\" is defined on line 1 already"},
        TFaultCase{"UsedBeforeItsDefinition", "a = 2*b\nb = 1", 1, 7, "Chybny vyraz",
                   "\"b\" is defined on line 2; a definition reads only those above it"},
        TFaultCase{"ReadsItself", "a = a+1", 1, 5, "Chybny vyraz", "cannot read itself"},
        TFaultCase{"BadExpression", "a = 2*", 1, 7, "Chybny vyraz", "an operand is missing"},
        TFaultCase{"NoValue", "a =  ", 1, 3, "Chybny vyraz", "no value after \"=\""},
        TFaultCase{"BadNumber", "a = 1.2.3", 1, 5, "Chybne cislo", "one decimal point"},
        TFaultCase{"ConstantThatFails", "a = 1\nb = a/(a-1)", 2, 5, "Dělení nulou", ""},
        TFaultCase{"ConstantThatOverflows", "b = exp(1000)", 1, 5, "Floating point overflow", ""},
        // A parameter whose range does not read.
        TFaultCase{"ThreePoints", "a = 1 in 0...3", 1, 11, "Chybny vyraz", "two points"},
        TFaultCase{"ThreePointsApart", "a = 1 in 0 ... 3", 1, 12, "Chybny vyraz", "two points"},
        TFaultCase{"NoPoints", "a = 1 in 0 3", 1, 13, "Chybny vyraz", "\"..\" and its end"},
        TFaultCase{"NoRangeAfterIn", "a = 1 in", 1, 9, "Chybny vyraz", "\"..\" and its end"},
        TFaultCase{"StartAboveEnd", "a = 1 in 3 .. 0", 1, 10, "Chybny vyraz",
                   "the range's start 3 is above its end 0"},
        TFaultCase{"StepZero", "a = 1 in 0 .. 3 step PI*0", 1, 22, "Chybny vyraz",
                   "a step is above 0"},
        TFaultCase{"StepNegative", "n = 1\na = 1 in 0 .. 3 step -n", 2, 22, "Chybny vyraz",
                   "a step is above 0"},
        TFaultCase{"WordAfterTheEnd", "a = 1 in 0 .. 3 steps PI", 1, 17, "Chybny vyraz",
                   "only \"step\" and its size"},
        TFaultCase{"NumberAfterTheStep", "a = 1 in 0 .. 3 step PI 2", 1, 25, "Chybny vyraz",
                   "nothing follows"},
        TFaultCase{"NoStart", "a = 1 in .. 3", 1, 10, "Chybny vyraz", "no start"},
        TFaultCase{"NoEnd", "a = 1 in 0 ..", 1, 12, "Chybny vyraz", "no end"},
        TFaultCase{"NoStepSize", "a = 1 in 0 .. 3 step", 1, 17, "Chybny vyraz", "no size after it"},
        TFaultCase{"BadNumberAtTheEnd", "a = 1 in 0 .. 1.2.3", 1, 15, "Chybne cislo",
                   "one decimal point"},
        TFaultCase{"EndThatFails", "n = 1\na = 1 in 0 .. 1/(n-1)", 2, 15, "Dělení nulou", ""},
        TFaultCase{"EndOfALaterName", "a = 1 in 0 .. b\nb = 2", 1, 15, "Chybny vyraz",
                   "\"b\" is defined on line 2"},
        TFaultCase{"ValueWithAVariable", "a = r in 0 .. 1", 1, 5, "Chybny vyraz",
                   "a parameter's value is a number or a formula without variables"},
        TFaultCase{"EndWithAVariable", "a = 1 in 0 .. 2*s", 1, 15, "Chybny vyraz",
                   "a range's ends are numbers or formulas without variables"},
        TFaultCase{"StepWithAVariable", "a = 1 in 0 .. 3 step T", 1, 22, "Chybny vyraz",
                   "a step is a number or a formula without variables"},
        // Without a blank "in" is part of the name it follows.
        TFaultCase{"KeywordJoinedToAName", "n = 1\na = n2in 0 .. 3", 2, 9, "Chybny vyraz",
                   "no spaces"}),
    CaseName<TFaultCase>);

TEST(Definitions, AreAtMostSixtyFour) {
  std::string text;
  for (int i = 1; i <= 65; ++i) text.append("a").append(std::to_string(i)).append(" = 1\n");
  TFormulaScope scope;
  const TDefinitionsReading reading = ReadDefinitions(text, scope);
  ASSERT_TRUE(reading.fault);
  EXPECT_EQ(reading.fault->line, 65);
  EXPECT_NE(reading.fault->diagnosis.hint.find("at most 64"), std::string::npos);
  // The definitions read before the refused one stay in the scope.
  EXPECT_EQ(scope.Size(), 64u);
}

TEST(Definitions, WarnOfTheLettersTheyGiveAValue) {
  TFormulaScope scope;
  // "a" means nothing in the language by itself, so it brings no warning. N and e do mean
  // something, and the definitions hold all the same.
  const TDefinitionsReading reading = ReadDefinitions("a = 1\nN = 3\ne = 2", scope);
  ASSERT_FALSE(reading.fault);
  ASSERT_EQ(reading.warnings.size(), 2u);
  EXPECT_EQ(reading.warnings[0],
            "definition line 2 gives N a value of its own, which the formulas read instead of 0");
  EXPECT_EQ(reading.warnings[1],
            "definition line 3 gives e a value of its own, which the formulas read instead of "
            "Euler's number");
}

TEST(Definitions, InAFormulaAreToldAsTheLanguageTellsItsNames) {
  const TFormulaScope scope = ScopeOf("a = 2\nw = 1+s");
  // After a known name the column points behind it, at what cannot follow: 2 for both "a w" and
  // "a(r)". "a_" is one longer name that nobody defined, so its column is its beginning, 1.
  EXPECT_EQ(DiagnoseFormula("2a", &scope).hint, "a product is written with *: \"2*a\"");
  EXPECT_EQ(DiagnoseFormula("a w", &scope).column, 2);
  EXPECT_EQ(DiagnoseFormula("a(r)", &scope).column, 2);
  EXPECT_EQ(DiagnoseFormula("a_", &scope).column, 1);
}

TEST(Definitions, OneThatFailsAtAPointIsFoundAmongThoseAFormulaReads) {
  // At s = 0 both w = 1/0 and q = sqrt(-1) fail, so the message decides which is meant: the
  // division by zero leads to w. At s = 0.5 w is 2, and only q fails.
  const TFormulaScope scope = ScopeOf("a = 1\nw = 1/s\nq = sqrt(s-1)\nsum = w + q");
  TTestVariables variables;
  variables.S = 0.0;
  std::string encoded, error;
  TPostfixProgram program;
  CompileExpression("r*sum", error, program, encoded, &scope);
  // Works on the encoded text of the latest compilation, so it has to follow it. The formula names
  // only sum, yet w and q are found below: what a definition reads counts as read by the formula.
  const uint64_t read = DefinitionsReadBy(encoded, scope);
  const TNamedValue* failing =
      DefinitionFailingWith(scope, read, kDivisionByZeroMessage.text, variables.Pointers());
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(failing->typedName, "w");
  EXPECT_EQ(failing->line, 2);
  variables.S = 0.5;
  failing = DefinitionFailingWith(scope, read, kNegativeRootArgument.text, variables.Pointers());
  ASSERT_NE(failing, nullptr);
  EXPECT_EQ(failing->typedName, "q");
  // A formula that does not read it never blames it.
  CompileExpression("1/s", error, program, encoded, &scope);
  variables.S = 0.0;
  // 1/s fails at s = 0 with the very message that w would give, but the formula reads no
  // definition, so the result is null.
  EXPECT_EQ(DefinitionFailingWith(scope, DefinitionsReadBy(encoded, scope),
                                  kDivisionByZeroMessage.text, variables.Pointers()),
            nullptr);
}

TEST(Definitions, TextAndLinesGoBothWays) {
  // Lines that are blank are dropped, so "b = a" moves from the fourth line to the second, and a
  // text with blank lines does not come back as it was. The joined text has no line end after its
  // last line.
  EXPECT_EQ(DefinitionLines("a = 1\n\n  \nb = a\n"), (std::vector<std::string>{"a = 1", "b = a"}));
  EXPECT_EQ(DefinitionsText({"a = 1", "b = a"}), "a = 1\nb = a");
  EXPECT_EQ(DefinitionsText({}), "");
}

}  // namespace
