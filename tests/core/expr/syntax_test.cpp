// The syntax that formulas found in books and collections use: u and v, blanks, a sign after
// an operator, exponents in numbers and Euler's number. Each accepted text compiles into the
// very program of a text the language has always read; each refused one is told with its
// column and a hint.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "expr/diagnosis.h"
#include "expr/expression.h"
#include "formula_fixture.h"

namespace {

// Compiles a text the test expects to be accepted, and hands back its program for comparison.
// CompileExpression reports through the error string, so an empty string is what counts as
// success. The check on it matters to the callers: without it, two texts that both fail could
// leave equal programs and pass for the same meaning. It doesn't stop the test, so a program is
// returned even after a failure.
TPostfixProgram Compiled(std::string_view formula) {
  std::string error;
  TPostfixProgram program;
  CompileExpression(formula, error, program);
  EXPECT_EQ(error, "") << formula;
  return program;
}

// One accepted text beside its older spelling. The two are compared as programs, not as values,
// because different groupings can agree in value.
struct TReadCase {
  // Goes into the test's name, where googletest wants letters and digits and no duplicates within
  // the suite.
  const char* name;
  const char* formula;
  const char* meaning;  // a text of the language as it has always been, with the same program
};

class SyntaxReadTest : public testing::TestWithParam<TReadCase> {};

TEST_P(SyntaxReadTest, CompilesIntoTheProgramOfItsMeaning) {
  EXPECT_TRUE(SamePrograms(Compiled(GetParam().formula), Compiled(GetParam().meaning)))
      << GetParam().formula;
}

// The cases fix how far a sign after an operator reaches. After * it takes the whole term: 2*-r*3
// is 2*(-r*3), which has the value of (2*-r)*3, so only the program tells them apart. After ^ it
// takes just the next factor: with r = 1, 2^-r*3 is (2^-1)*3 = 1.5, not 2^(-3) = 0.125.
INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxReadTest,
    testing::Values(TReadCase{"UAndV", "sin(u)*cos(V)", "sin(r)*cos(s)"},
                    TReadCase{"BlanksBetweenParts", " sin ( u ) * cos(v)\t+\n2 * u ",
                              "sin(r)*cos(s)+2*r"},
                    TReadCase{"MinusAfterTimes", "2*-r^2", "2*(-r^2)"},
                    TReadCase{"MinusAfterTimesTakesTheTerm", "2*-r*3", "2*(-r*3)"},
                    TReadCase{"PlusAfterDivision", "r/+2", "r/2"},
                    TReadCase{"MinusAfterMinus", "2--r", "2-(-r)"},
                    TReadCase{"MinusAfterPlus", "2+-r^2", "2+(-r^2)"},
                    TReadCase{"NegativeExponent", "r^-1", "r^(-1)"},
                    TReadCase{"NegativeExponentOfAVariable", "2^-r", "2^(-r)"},
                    TReadCase{"SignedExponentThenProduct", "2^-r*3", "(2^(-r))*3"},
                    TReadCase{"SignedExponentOfAFunction", "2^-sin(r)+1", "2^(-sin(r))+1"},
                    TReadCase{"SignedExponentOfAParenthesis", "r^-(s+1)/2", "(r^(-(s+1)))/2"},
                    TReadCase{"PlusExponent", "2^+r", "2^r"},
                    TReadCase{"ParenthesisedPowerOfASignedPower", "(2^-r)^2", "(2^(-r))^2"},
                    TReadCase{"ExponentWithMinus", "1e-3", "0.001"},
                    TReadCase{"ExponentWithPlus", "2.5E+4*r", "25000*r"},
                    TReadCase{"ExponentWithoutSign", "1.5e2", "150"},
                    TReadCase{"EulersNumber", "2*e", "2*2.718281828459045"},
                    TReadCase{"PowerOfE", "e^(-r)", "2.718281828459045^(-r)"},
                    TReadCase{"EInParentheses", "(E)", "2.718281828459045"},
                    TReadCase{"ExpIsStillAFunction", "exp(r)*e", "exp(r)*2.718281828459045"}),
    CaseName<TReadCase>);

struct TRefusedCase {
  const char* name;
  const char* formula;
  // Counted from 1: in "2r" the r is at 2. Where a blank is at fault, the column is that of the
  // blank, as 4 in "sin r".
  int column;
  // Compared in full, so any change of wording in the diagnosis must be made here too.
  const char* hint;
};

class SyntaxRefusedTest : public testing::TestWithParam<TRefusedCase> {};

TEST_P(SyntaxRefusedTest, IsToldWithItsColumnAndAHint) {
  const TFormulaDiagnosis diagnosis = DiagnoseFormula(GetParam().formula);
  EXPECT_EQ(diagnosis.message, kBadExpression);
  EXPECT_EQ(diagnosis.column, GetParam().column);
  EXPECT_EQ(diagnosis.hint, GetParam().hint);
  // The compiler must refuse the same text by itself, with the same general message; the column
  // and the hint are checked on the diagnosis alone.
  std::string error;
  TPostfixProgram program;
  CompileExpression(GetParam().formula, error, program);
  EXPECT_EQ(error, kBadExpression);
}

// Some hints repair the text given, as "2*r" for "2r"; those on signs are fixed examples, so
// 2^-sin(r)^2 is answered in terms of r. The two readings of 2^-r^2 really differ: at r = 3 they
// give 2^-9 = 1/512 and (2^-3)^2 = 1/64.
INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxRefusedTest,
    testing::Values(
        TRefusedCase{"SignedExponentOfAPower", "2^-r^2", 5,
                     "a signed exponent followed by ^ reads two ways: write 2^(-r^2) or (2^-r)^2"},
        TRefusedCase{"SignedExponentOfAFunctionPower", "2^-sin(r)^2", 10,
                     "a signed exponent followed by ^ reads two ways: write 2^(-r^2) or (2^-r)^2"},
        TRefusedCase{"NumberAndE", "2e", 2,
                     "an exponent has digits, as in \"2e-3\"; Euler's number is a factor: "
                     "\"2*e\""},
        TRefusedCase{"NumberAndEPlus", "2e+r", 2,
                     "an exponent has digits, as in \"2e-3\"; Euler's number is a factor: "
                     "\"2*e+r\""},
        TRefusedCase{"NumberAndVariable", "2r", 2, "a product is written with *: \"2*r\""},
        TRefusedCase{"ParenthesisAndNumber", "(r+1)2", 6,
                     "a product is written with *: \"(r+1)*2\""},
        TRefusedCase{"FunctionWithoutParentheses", "sin r", 4,
                     "a function takes its argument in parentheses: \"sin(r)\""},
        TRefusedCase{"VariablesSideBySide", "r s", 2, "a product is written with *: \"r*s\""},
        TRefusedCase{"BlankInAName", "si n(r)", 3, "a name has no spaces: \"sin\""},
        TRefusedCase{"BlankInANumber", "2 5", 2, "a number or a name has no spaces: \"25\""},
        TRefusedCase{"BlankInAnExponent", "1e 5", 3, "a number or a name has no spaces: \"1e5\""},
        TRefusedCase{"TwoSigns", "2*--r", 4, "one sign may follow an operator, as in \"r*-s\""},
        TRefusedCase{"TwoLeadingSigns", "--r", 2,
                     "one sign may follow an operator, as in \"r*-s\""}),
    CaseName<TRefusedCase>);

}  // namespace
