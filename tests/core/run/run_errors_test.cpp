// What a run tells beside an error's message: the formula or box at fault, the point or the
// column, the English gloss and the hint; and the warnings of letters that are always 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/run_error.h"
#include "case_name.h"
#include "run/run_errors.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

// A row of the two tables below. The member pointer does double duty: it picks the box that
// receives the formula, and it gives the box the error has to name, so a row cannot put the
// formula in one box and expect another.
struct FormulaErrorCase {
  const char* name;
  std::string TPanelModel::*box;
  std::string formula;
  std::string message;  // what showError gets, as it always has
  // The whole text of FormatRunError: the formula, then the column or the point, the message
  // again, its English gloss in parentheses where there is one, and the hint after a semicolon. It
  // is compared as a whole, so a change of wording in any hint has to be made here too.
  std::string line;     // the message with its details
};

// GoogleTest prints the parameter of a failing test through this operator; without it the struct
// would be shown as raw bytes. It has to stay in the namespace of the struct, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const FormulaErrorCase& c) {
  return out << c.name;
}

// RunTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in testing::Test a second time and make the base ambiguous.
class FormulaErrorTest : public RunTest, public testing::WithParamInterface<FormulaErrorCase> {};

// The grid 0..8 by 0..1 in four segments: exact steps of 2 and 0.25.
TEST_P(FormulaErrorTest, TellsTheFormulaAndWhereBesideTheMessage) {
  const FormulaErrorCase& c = GetParam();
  // The parameter r takes 0, 2, 4, 6, 8 and s takes 0, 0.25, 0.5, 0.75, 1. All of these are exact
  // in binary, so the points in the expected lines print without rounding digits.
  SetGrid("4", "0", "8", "0", "1");
  // The dot in c.box binds tighter than the .* operator, so this reads panel.*(c.box): the box the
  // row points at is overwritten and the other formulas stay as they were.
  panel.*c.box = c.formula;
  plotter->Plocha(SceneOf(panel, *plotter), host);
  // Comparing the whole list also checks the count: a second error from the same run would fail
  // here even if its text were right.
  EXPECT_EQ(host.Errors(), std::vector<std::string>{c.message});
  // An ASSERT and not an EXPECT, because the next line takes element 0 and must not be reached
  // with an empty list.
  ASSERT_EQ(host.details.size(), 1u);
  const TRunError& error = host.details[0];
  EXPECT_EQ(FormatRunError(error), c.line);
  EXPECT_EQ(error.box, kEditBoxes[EditBoxIndex(c.box)].name);
}

// The end of the hint for an unknown name, shared by the two rows that misspell one beyond
// recognition ("jn" and "sec"). The names and their order must match the hint character for
// character, so a function added to the language's list has to be added here at the same place.
const std::string kNames =
    "the names are abs, sin, sqr, sqrt, cos, arctan, atan, arctg, arcsin, asin, arccos, acos, "
    "exp, ln, log, tan, tg, fa, cot, cotg, sinh, cosh, tanh, arsinh, asinh, arcosh, acosh, "
    "artanh, atanh, log10, log2, cbrt, floor, ceil, round, sign, sgn, atan2, min, max, mod, "
    "hypot, pow, pi, e and the variables r, s, t, k, n, x, y, z (u and v for r and s)";

// r+r+...+r with 2049 operands: 4097 items, the last of them a "+" that comes when the formula
// ends, one column after its last character.
std::string TooLong() {
  // The loop runs 2048 times, so the text has 1 + 2 * 2048 = 4097 characters and the fault one
  // past the end is at column 4098, as the TooLong row expects. Items are 2049 operands and 2048
  // operators, one more than the 4096 that fit.
  std::string sum = "r";
  for (int i = 1; i < 2049; ++i) sum += "+r";
  return sum;
}

// r in 4097 parentheses: the last "(" does not fit the operator stack.
std::string TooDeep() {
  // There are as many closing parentheses as opening ones, so the depth is the only thing wrong
  // with the text. The opening one that does not fit is the 4097th character, hence column 4097 in
  // the TooDeep row.
  return std::string(4097, '(') + "r" + std::string(4097, ')');
}

// Formulas refused before any point is computed, so the lines give a column, counted from 1. It is
// the character at fault, as the second star of "r**2" at 3; for something missing at the end it
// is one past the text, as 8 for the seven characters of "2*sin(s"; for a bad number it is where
// the number starts, as 13 for "1.2.3", not its second point. The messages here are spelled
// without diacritics, "Chybny vyraz", unlike the "Chybný výraz" of the evaluation below; both
// spellings have to stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Compiling, FormulaErrorTest,
    testing::Values(
        FormulaErrorCase{"SpaceInAName", &TPanelModel::EditRovX, "si n(r) + s", "Chybny vyraz",
                         "x(r,s) at column 3: Chybny vyraz (bad expression); a name has no "
                         "spaces: \"sin\""},
        FormulaErrorCase{"TwoStarsForAPower", &TPanelModel::EditRovY, "r**2", "Chybny vyraz",
                         "y(r,s) at column 3: Chybny vyraz (bad expression); a power is written "
                         "with ^: \"r^2\""},
        FormulaErrorCase{
            "UnknownNameWithALetterOutsideTheLanguage", &TPanelModel::EditRovZ, "2*jn(s)",
            "Chybny vyraz",
            "z(r,s) at column 3: Chybny vyraz (bad expression); \"jn\" is no name; " + kNames},
        FormulaErrorCase{"UnknownNameOfNameLetters", &TPanelModel::EditRovX, "r*sec(s)",
                         "Chybny vyraz",
                         "x(r,s) at column 3: Chybny vyraz (bad expression); \"sec\" is no "
                         "name; " +
                             kNames},
        FormulaErrorCase{"NameOfAnotherLanguage", &TPanelModel::EditRovY, "2*sinus(r)",
                         "Chybny vyraz",
                         "y(r,s) at column 3: Chybny vyraz (bad expression); \"sinus\" is "
                         "written \"sin\""},
        FormulaErrorCase{"DecimalLogarithmAsLn", &TPanelModel::EditRovZ, "ln10(s)", "Chybny vyraz",
                         "z(r,s) at column 1: Chybny vyraz (bad expression); \"ln10\" is "
                         "written \"log10\""},
        FormulaErrorCase{"SpaceInsideAName", &TPanelModel::EditRovX, "sqr t(r)", "Chybny vyraz",
                         "x(r,s) at column 4: Chybny vyraz (bad expression); a name has no "
                         "spaces: \"sqrt\""},
        FormulaErrorCase{"OneArgumentOfTwo", &TPanelModel::EditRovY, "min(r)", "Chybny vyraz",
                         "y(r,s) at column 6: Chybny vyraz (bad expression); a function of two "
                         "arguments takes them separated by \",\" or \";\", as in "
                         "\"min(r,s)\""},
        FormulaErrorCase{"DecimalCommaInACallOfTwo", &TPanelModel::EditRovZ, "max(1,5,2)",
                         "Chybny vyraz",
                         "z(r,s) at column 8: Chybny vyraz (bad expression); a function of two "
                         "arguments takes two; a comma in its parentheses separates them, so a "
                         "decimal there is written with a point, as in \"min(1.5,2)\""},
        FormulaErrorCase{"EmptyArgument", &TPanelModel::EditRovX, "hypot(r;)", "Chybny vyraz",
                         "x(r,s) at column 8: Chybny vyraz (bad expression); an argument is "
                         "missing beside this separator"},
        FormulaErrorCase{"SeparatorOutsideACall", &TPanelModel::EditRovY, "sin(r;s)",
                         "Chybny vyraz",
                         "y(r,s) at column 6: Chybny vyraz (bad expression); \";\" separates "
                         "the two arguments of atan2, min, max, mod, hypot and pow, as in "
                         "\"min(r;s)\""},
        FormulaErrorCase{"FunctionWithoutParentheses", &TPanelModel::EditRovX, "2*Sin",
                         "Chybny vyraz",
                         "x(r,s) at column 3: Chybny vyraz (bad expression); a function takes "
                         "its argument in parentheses: \"Sin(r)\""},
        FormulaErrorCase{"LettersSideBySide", &TPanelModel::EditRovY, "1+rs", "Chybny vyraz",
                         "y(r,s) at column 3: Chybny vyraz (bad expression); a product is "
                         "written with *: \"r*s\""},
        FormulaErrorCase{"OperatorAtTheEnd", &TPanelModel::EditRovZ, "r+", "Chybny vyraz",
                         "z(r,s) at column 3: Chybny vyraz (bad expression); an operand is "
                         "missing after \"+\""},
        FormulaErrorCase{"TwoSignsAfterAnOperator", &TPanelModel::EditRovZ, "r^--1", "Chybny vyraz",
                         "z(r,s) at column 4: Chybny vyraz (bad expression); one sign may follow "
                         "an operator, as in \"r*-s\""},
        FormulaErrorCase{"PointWithoutADigitBefore", &TPanelModel::EditRovX, "r*.5", "Chybny vyraz",
                         "x(r,s) at column 3: Chybny vyraz (bad expression); a decimal point "
                         "stands between digits, as in \"0.5\""},
        FormulaErrorCase{"UnclosedParenthesis", &TPanelModel::EditRovZ, "2*sin(s", "Chybny vyraz",
                         "z(r,s) at column 8: Chybny vyraz (bad expression); a closing "
                         "parenthesis is missing"},
        FormulaErrorCase{"MoreClosingThanOpening", &TPanelModel::EditRovY, "(r))", "Chybny vyraz",
                         "y(r,s) at column 4: Chybny vyraz (bad expression); this parenthesis "
                         "closes nothing"},
        // As many of each, in an order only the compiler rejects: the column is found back
        // through the encoding of "-", "sin" and "cos".
        FormulaErrorCase{"ClosingBeforeOpening", &TPanelModel::EditRovX, "-sin(r)+cos(s))+(r",
                         "Chybny vyraz",
                         "x(r,s) at column 15: Chybny vyraz (bad expression); this parenthesis "
                         "closes nothing"},
        FormulaErrorCase{"TwoDecimalPoints", &TPanelModel::EditRovY, "-sin(r)+cos(1.2.3)",
                         "Chybne cislo",
                         "y(r,s) at column 13: Chybne cislo (bad number); a number has one "
                         "decimal point at most"},
        FormulaErrorCase{"CharacterWithADiacritic", &TPanelModel::EditRovZ, "2r²", "Chybny vyraz",
                         "z(r,s) at column 3: Chybny vyraz (bad expression); \"²\" is not in the "
                         "language, which has digits, the point, + - * / ^, parentheses and "
                         "names"},
        FormulaErrorCase{"Empty", &TPanelModel::EditRovY, "", "Chybny vyraz",
                         "y(r,s) at column 1: Chybny vyraz (bad expression); the formula is "
                         "empty"},
        FormulaErrorCase{"TooLong", &TPanelModel::EditRovX, TooLong(), "Chybny vyraz",
                         "x(r,s) at column 4098: Chybny vyraz (bad expression); the formula is "
                         "too long: a program holds 4096 items and 4096 open operators"},
        FormulaErrorCase{"TooDeep", &TPanelModel::EditRovZ, TooDeep(), "Chybny vyraz",
                         "z(r,s) at column 4097: Chybny vyraz (bad expression); the formula is "
                         "too long: a program holds 4096 items and 4096 open operators"},
        FormulaErrorCase{"LiteralBeyondTheDoubleRange", &TPanelModel::EditRovZ,
                         "r+1" + std::string(309, '0'), "Floating point overflow",
                         "z(r,s) at column 3: Floating point overflow; a number in a formula "
                         "stays below 1.8e308"}),
    CaseName<FormulaErrorCase>);

// Formulas that compile and fail at a point, so the lines give r and s in place of a column. The
// point is the first one the sampling meets where the formula fails: sqrt(4-r) still gives 0 at r
// = 4 and fails at r = 6, fa(r+s) accepts 0 and fails at 0.25, and arcsin(4*s-2) fails at once
// with -2. A value of r above 0 is first met at s = 0.25, not at s = 0, so a change in the order
// in which corners are visited would change these lines.
INSTANTIATE_TEST_SUITE_P(
    Evaluating, FormulaErrorTest,
    testing::Values(
        FormulaErrorCase{"DivisionByZero", &TPanelModel::EditRovX, "1/s", "Dělení nulou",
                         "x(r,s) at r = 0, s = 0: Dělení nulou (division by zero)"},
        FormulaErrorCase{"Logarithm", &TPanelModel::EditRovY, "ln(r)",
                         "Nepřípustný argument logaritmu",
                         "y(r,s) at r = 0, s = 0: Nepřípustný argument logaritmu (inadmissible "
                         "argument of the logarithm)"},
        FormulaErrorCase{"SquareRootPastAParameterLimit", &TPanelModel::EditRovZ, "sqrt(4-r)",
                         "Záporný argument odmocniny",
                         "z(r,s) at r = 6, s = 0.25: Záporný argument odmocniny (negative "
                         "argument of the square root)"},
        FormulaErrorCase{
            "ArcsinOfS", &TPanelModel::EditRovY, "arcsin(4*s-2)", "Nepřípustný argument arcsin",
            "y(r,s) at r = 0, s = 0: Nepřípustný argument arcsin (inadmissible argument "
            "of arcsin)"},
        FormulaErrorCase{"FactorialOfAFraction", &TPanelModel::EditRovZ, "fa(r+s)",
                         "Nepřípustný argument faktoriálu",
                         "z(r,s) at r = 0, s = 0.25: Nepřípustný argument faktoriálu (inadmissible "
                         "argument of the factorial)"},
        FormulaErrorCase{"OperatorWithoutItsLeftOperand", &TPanelModel::EditRovX, "*r",
                         "Chybný výraz",
                         "x(r,s) at r = 0, s = 0: Chybný výraz (bad expression); an operation "
                         "has no operand, as in \"*r\" or \"sin()\""},
        FormulaErrorCase{"OverflowFault", &TPanelModel::EditRovZ, "exp(1000*r)",
                         "Floating point overflow",
                         "z(r,s) at r = 2, s = 0.25: Floating point overflow"}),
    CaseName<FormulaErrorCase>);

// A row that spoils one box of an otherwise unchanged panel. The box written and the box named are
// separate because a fault of two equal limits is told at the first of the pair: writing -12 to
// EditX2 makes it equal to the left limit, and the error names EditX1.
struct BoxFaultCase {
  const char* name;
  std::string TPanelModel::*box;
  const char* text;
  std::string TPanelModel::*named;  // the box the error names
  std::string line;
};

std::ostream& operator<<(std::ostream& out, const BoxFaultCase& c) {
  return out << c.name;
}

class BoxFaultTest : public RunTest, public testing::WithParamInterface<BoxFaultCase> {};

// No grid is set here, so the panel differs from the fixture's in a single box and the fault can
// come from nothing else.
TEST_P(BoxFaultTest, NamesTheBoxBesideTheFault) {
  const BoxFaultCase& c = GetParam();
  panel.*c.box = c.text;
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_EQ(host.details.size(), 1u);
  const TRunError& error = host.details[0];
  // The row holds no message of its own: the text shown to the user is checked against the message
  // in the details, and the next line checks those details against the row.
  EXPECT_EQ(host.Errors(), std::vector<std::string>{error.message});
  EXPECT_EQ(FormatRunError(error), c.line);
  EXPECT_EQ(error.box, kEditBoxes[EditBoxIndex(c.named)].name);
}

// The rows reach different bounds. 1e39 fits a double but not single precision, which ends near
// 3.4e38, so it fails as a limit; -1e999 is beyond a double as well. 1e20 fits both, and only its
// square, 1e40, is too large. That last fault is found after the box has been read, and its line
// shows the number as printed, 1e+20, where the other two quote the text of the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxFaultTest,
    testing::Values(
        BoxFaultCase{"EqualLeftAndRight", &TPanelModel::EditX2, "-12", &TPanelModel::EditX1,
                     "Floating point division by zero (picture window: left and right limits "
                     "are equal)"},
        BoxFaultCase{"EqualBottomAndTop", &TPanelModel::EditY2, "-7", &TPanelModel::EditY1,
                     "Floating point division by zero (picture window: bottom and top limits "
                     "are equal)"},
        BoxFaultCase{"LimitBeyondItsRange", &TPanelModel::EditBoundR2, "1e39",
                     &TPanelModel::EditBoundR2,
                     "Floating point overflow (upper limit of r: 1e39 is out of range)"},
        BoxFaultCase{"NumberBeyondTheDoubleRange", &TPanelModel::EditD, "-1e999",
                     &TPanelModel::EditD,
                     "Floating point overflow (distance of the eye from the origin: -1e999 is "
                     "out of range)"},
        // The squared distances from the eye overflow their single precision.
        BoxFaultCase{"EyeTooFarAway", &TPanelModel::EditD, "1e20", &TPanelModel::EditD,
                     "Floating point overflow (distance of the eye from the origin: 1e+20 is out "
                     "of range)"},
        BoxFaultCase{"NoSegments", &TPanelModel::EditSegm, "0", &TPanelModel::EditSegm,
                     "The number of segments must be between 1 and 447"}),
    CaseName<BoxFaultCase>);

// A fault of the sampling that no formula raises at the corner where it stopped, here the
// squared distance of a corner near 5e173 from the eye, is told without a formula.
TEST_F(RunTest, AFaultOutsideTheFormulasNamesNone) {
  SetGrid("4", "0", "8", "0", "1");
  // The factor 200 is chosen with care. At r = 2 the formula gives exp(400), about 5e173, which a
  // double holds, while its square, near 1e347, does not. With 1000, as in the OverflowFault row,
  // the formula itself would overflow and be named.
  SetText(panel.EditRovZ, "exp(200*r)");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_EQ(host.details.size(), 1u);
  EXPECT_EQ(FormatRunError(host.details[0]), "Floating point overflow");
  EXPECT_EQ(host.details[0].box, "");
}

// The top-limit rule reads three boxes as numbers, not as limits: a limit beyond the range of
// limits does not raise its fault, so only a number beyond a double's is named.
TEST(TopLimitFault, NamesTheBoxThatTheRuleCannotRead) {
  TPlotter plotter(1);
  TPanelModel panel;
  // This value is the trap: 1e39 is out of range for a limit but an ordinary double. If the boxes
  // were judged as limits, EditX1 would be at fault too and the error could name it in place of
  // EditY1.
  panel.EditX1 = "1e39";
  panel.EditY1 = "1e400";
  try {
    plotter.SetY2(panel, 500, 350);
    // Reached only when SetY2 returns normally; without it a rule that stopped raising the fault
    // would let the test pass with nothing checked.
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointFault& fault) {
    // The fault is turned into an error afterwards, from the texts of the panel, so the panel must
    // still hold what SetY2 read. The readings passed here say how the rule takes each box.
    const TRunError error = BoxFaultError(fault, panel, kTopLimitReadings, nullptr);
    EXPECT_EQ(FormatRunError(error),
              "Floating point overflow (bottom limit (the top keeps the 500 x 350 aspect): 1e400 "
              "is out of range)");
    EXPECT_EQ(error.box, "EditY1");
  }
}

// A definition at fault names the definitions' box and its line there, blank lines counted, for
// the cursor to go to: refused as it is read, or failing at a point of the grid.
TEST_F(RunTest, ADefinitionAtFaultNamesItsLineInTheDefinitionsBox) {
  SetGrid("4", "0", "8", "0", "1");
  SetText(panel.Definitions, "a = 1\n\nb = a+");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_EQ(host.details.size(), 1u);
  EXPECT_EQ(host.details[0].box, kDefinitionsBoxName);
  EXPECT_EQ(host.details[0].line, 3);

  // A host of its own for the second run, since the first one already holds an error and the count
  // of one below would not hold.
  TRecordingHost atPoint;
  // Both definitions are well formed; w fails only when s is 0, which is the first point of the
  // grid.
  SetText(panel.Definitions, "a = 1\nw = a/s");
  SetText(panel.EditRovZ, "w");
  plotter->Plocha(SceneOf(panel, *plotter), atPoint);
  ASSERT_EQ(atPoint.details.size(), 1u);
  EXPECT_EQ(atPoint.details[0].box, kDefinitionsBoxName);
  EXPECT_EQ(atPoint.details[0].line, 2);
}

// Each letter that is always 0 once per formula, in the order X, Y, Z, K, N, before the
// sampling; T is a variable of its own, and a run that stops at a formula warns of none.
TEST_F(RunTest, WarnsOfEachLetterThatIsAlways0OncePerFormula) {
  SetGrid("4", "0", "8", "0", "1");
  // N stands before X in the text and X stands twice, yet the expected list has X first and once:
  // the order is the fixed one and repeats are dropped.
  SetText(panel.EditRovX, "r+n*x+x");
  SetText(panel.EditRovY, "s+t");
  // The 1/s stops the sampling at its first point. The warnings are expected all the same, which
  // shows that they are given before any point is computed.
  SetText(panel.EditRovZ, "k+z+y+1/s");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  const std::string always0 = ", which is always 0 here; the parameters are r and s";
  EXPECT_EQ(host.warnings,
            (std::vector<std::string>{"x(r,s) uses X" + always0, "x(r,s) uses N" + always0,
                                      "z(r,s) uses Y" + always0, "z(r,s) uses Z" + always0,
                                      "z(r,s) uses K" + always0}));
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"Dělení nulou"});

  // A fresh host again, so that the warnings of the first run do not count here.
  TRecordingHost stopped;
  // The formula of x still uses X and N and that of z still uses Y, Z and K. The refused formula
  // of y alone keeps all of their warnings back, so none may be given until every formula has
  // compiled.
  SetText(panel.EditRovY, "s+");
  plotter->Plocha(SceneOf(panel, *plotter), stopped);
  EXPECT_TRUE(stopped.warnings.empty());
}

}  // namespace
