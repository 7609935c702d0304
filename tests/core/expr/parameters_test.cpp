// Parameters: a definition with a range reads as its value, lists its range, and is refused
// with its line, column and a hint where the range does not read; setting a value rewrites
// only that value's text.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "case_name.h"
#include "expr/definitions.h"
#include "expr/parameters.h"
#include "formula_fixture.h"

namespace {

// The definitions must hold exactly one definition with a range, and its name must be a. An empty
// step means that the text gives none, which differs from a step of zero.
struct TRangeCase {
  const char* name;
  const char* definitions;
  double value, from, to;
  std::optional<double> step;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRangeCase. It makes a failing case show its name.
void PrintTo(const TRangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ParameterRangeTest : public testing::TestWithParam<TRangeCase> {};

// The two ASSERT lines guard what follows: a faulted reading or an empty list ends the test before
// parameters[0] is touched.
TEST_P(ParameterRangeTest, ListsTheValueAndTheRange) {
  TFormulaScope scope;
  const TDefinitionsReading reading = ReadDefinitions(GetParam().definitions, scope);
  ASSERT_FALSE(reading.fault) << reading.fault->diagnosis.hint;
  ASSERT_EQ(reading.parameters.size(), 1u);
  const TParameter& parameter = reading.parameters[0];
  EXPECT_EQ(parameter.name, "a");
  // The scope is asked for the name in capitals, while the listing above keeps it as typed. Both
  // must point to the same line, which matters in the cases where other definitions stand above a.
  EXPECT_EQ(parameter.line, scope.Find("A")->line);
  // These comparisons are exact, without a tolerance, so the expected numbers must be the very
  // doubles the formulas give: PI/PI/10 is 1/10, the same double as 0.1.
  EXPECT_EQ(parameter.value, GetParam().value);
  EXPECT_EQ(parameter.from, GetParam().from);
  EXPECT_EQ(parameter.to, GetParam().to);
  EXPECT_EQ(parameter.step, GetParam().step);
}

// The spellings where a range could be misread: "0..3" must not take a point into the number, and
// "1.5in" ends the number at the keyword. In "a = in in 0 .. in*2 step step" the first "in" is the
// value 2 and the second the keyword, so the range is 0 to 4 and the last "step" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterRangeTest,
    testing::Values(
        TRangeCase{"SpacesAroundThePoints", "a = 1.5 in 0 .. 3", 1.5, 0, 3, std::nullopt},
        TRangeCase{"NoSpacesAroundThePoints", "a=1.5 in 0..3", 1.5, 0, 3, std::nullopt},
        TRangeCase{"PointsAfterADecimal", "a = 0.5 in 0.25..0.75", 0.5, 0.25, 0.75, std::nullopt},
        TRangeCase{"NegativeEnds", "a = -1 in -2 .. -0.5", -1, -2, -0.5, std::nullopt},
        TRangeCase{"Step", "a = 1 in 0 .. 3 step PI/PI/10", 1, 0, 3, 0.1},
        TRangeCase{"KeywordsJoinedToNumbers", "a = 1.5in 0..3step 1e-1", 1.5, 0, 3, 0.1},
        TRangeCase{"KeywordsInAnyCase", "a = 1 IN 0 .. 3 Step PI/PI", 1, 0, 3, 1},
        TRangeCase{"ConstantFormulas", "a = PI/2 in -PI .. 2*PI step PI/10", M_PI / 2, -M_PI,
                   2 * M_PI, M_PI / 10},
        TRangeCase{"Parentheses", "a = (1) in (0)..(3)", 1, 0, 3, std::nullopt},
        TRangeCase{"EndsReadTheDefinitionsAbove", "n = 2\na = n in 0 .. n*2", 2, 0, 4,
                   std::nullopt},
        TRangeCase{"AnEndMayBeTheValue", "a = 3 in 0 .. 3", 3, 0, 3, std::nullopt},
        // As typing such a value in the desktop program does.
        TRangeCase{"AValueAboveWidensTheRange", "a = 5 in 0 .. 3", 5, 0, 5, std::nullopt},
        TRangeCase{"AValueBelowWidensTheRange", "a = -1 in 0 .. 3 step PI/PI", -1, -1, 3, 1},
        // "in" and "step" are keywords only after a whole operand.
        TRangeCase{"NamesInAndStep", "in = 2\nstep = 1\na = in in 0 .. in*2 step step", 2, 0, 4,
                   1}),
    CaseName<TRangeCase>);

// A name must act as its value in parentheses. With a as 1.5, "-a^2*w" has to compile to the
// program of "-(1.5)^2*(4 + (1.5)*cos(s))", so the range and the step leave no trace in it.
TEST(Parameters, ReadAsTheirValueWrittenOut) {
  TFormulaScope scope;
  const TDefinitionsReading reading =
      ReadDefinitions("a = 1.5 in 0 .. 3 step PI/2\nw = 4 + a*cos(s)", scope);
  ASSERT_FALSE(reading.fault);
  EXPECT_EQ(reading.parameters.size(), 1u);  // w has no range
  std::string error, encoded;
  TPostfixProgram named, writtenOut;
  CompileExpression("-a^2*w", error, named, encoded, &scope);
  CompileExpression("-(1.5)^2*(4 + (1.5)*cos(s))", error, writtenOut, encoded, nullptr);
  EXPECT_TRUE(SamePrograms(named, writtenOut));
}

TEST(Parameters, NamesInAndStepReadAsBeforeWithoutARange) {
  // The scope ends with the lambda, so the checks below rest only on what the reading itself
  // holds.
  const TDefinitionsReading reading = [] {
    TFormulaScope scope;
    return ReadDefinitions("in = 2\nstep = in*2\nb = (in) + step", scope);
  }();
  EXPECT_FALSE(reading.fault);
  EXPECT_TRUE(reading.parameters.empty());
}

// The last field is the whole text expected back, not only the changed line, so a lost space or
// line break fails the case.
struct TSetCase {
  const char* name;
  const char* definitions;
  const char* parameter;
  double value;
  const char* written;
};

void PrintTo(const TSetCase& c, std::ostream* os) {
  *os << c.name;
}

class ParameterSetTest : public testing::TestWithParam<TSetCase> {};

// The rewritten text is also read again into a fresh scope, since a text with the right bytes is
// of use only if it still reads without a fault.
TEST_P(ParameterSetTest, RewritesOnlyTheValue) {
  const std::optional<std::string> written =
      WithParameterValue(GetParam().definitions, GetParam().parameter, GetParam().value);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, GetParam().written);
  TFormulaScope scope;
  EXPECT_FALSE(ReadDefinitions(*written, scope).fault);
}

// Setting 5 in "a = 1 in 0 .. 3 step 1" must move the upper end to 5, and -0.5 in "0..3" the lower
// end to -0.5, since a value stays inside its range. A definition without a range can be set too:
// its whole right side is replaced, so "4 + 2*cos(s)" becomes "-3".
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterSetTest,
    testing::Values(
        TSetCase{"KeepsEveryOtherByte", "b = 1\n\n \t a  =  1.5  in 0..3  step PI/10 \n\nw = a*s\n",
                 "a", 2.25, "b = 1\n\n \t a  =  2.25  in 0..3  step PI/10 \n\nw = a*s\n"},
        TSetCase{"NameInAnyCase", "Amp = 1 IN 0 .. 3", "aMP", 0.1, "Amp = 0.1 IN 0 .. 3"},
        TSetCase{"AFormulaValue", "a = PI/4 in 0 .. PI", "a", 0.5, "a = 0.5 in 0 .. PI"},
        TSetCase{"APlainDefinition", "w = 4 + 2*cos(s)", "w", -3, "w = -3"},
        TSetCase{"TheEndOfTheLastLine", "a = 1\nb = 2 in 0 .. 3", "b", 1e-5,
                 "a = 1\nb = 1e-05 in 0 .. 3"},
        TSetCase{"AboveTheRangeWidensIt", "a = 1 in 0 .. 3 step 1", "a", 5,
                 "a = 5 in 0 .. 5 step 1"},
        TSetCase{"BelowTheRangeWidensIt", "a = 1 in 0..3", "a", -0.5, "a = -0.5 in -0.5..3"},
        // The range the listing showed stays: it held the value typed outside it.
        TSetCase{"KeepsTheRangeATextWidened", "a = 5 in 0 .. 3", "a", 1, "a = 1 in 0 .. 5"},
        // The shortest decimal of this value reads back, in extended precision, as its
        // neighbour.
        TSetCase{"DigitsThatReadBack", "a = 0 in 0 .. 200", "a", 194.4214571438918,
                 "a = 194.42145714389179 in 0 .. 200"}),
    CaseName<TSetCase>);

// Names match whole: a is not found in "ab = 1", though it begins that name. Where nothing matches
// there is no text at all, rather than the old one unchanged.
TEST(Parameters, AnUnknownNameIsNotSet) {
  EXPECT_FALSE(WithParameterValue("a = 1 in 0 .. 3", "b", 2));
  EXPECT_FALSE(WithParameterValue("", "a", 2));
  EXPECT_FALSE(WithParameterValue("ab = 1", "a", 2));
}

// The set value is the one that reads back: in the listing, and in a formula that reads it.
TEST(Parameters, ASetValueReadsBackAsItWas) {
  std::mt19937_64 random(20260101);
  // The exponent is what is uniform, so the magnitudes spread evenly over some 26 powers of ten,
  // from about 1e-13 to 1e13, and the written text meets both very small and very large values.
  std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
  for (int i = 0; i < 20000; ++i) {
    // Even rounds give positive values and odd ones negative.
    const double value = std::copysign(std::exp(magnitude(random)), i % 2 == 0 ? 1.0 : -1.0);
    const std::optional<std::string> written =
        WithParameterValue("a = 0 in -1 .. 1\nb = a", "a", value);
    ASSERT_TRUE(written);
    TFormulaScope scope;
    const TDefinitionsReading reading = ReadDefinitions(*written, scope);
    ASSERT_FALSE(reading.fault) << *written;
    // ASSERT stops at the first value that does not read back, and at(0) throws on an empty list
    // before the lines below index it.
    ASSERT_EQ(reading.parameters.at(0).value, value) << *written;
    // The range written is -1 to 1 and grows only as far as the value needs: 5 gives -1 to 5,
    // while 0.3 leaves both ends alone.
    EXPECT_EQ(reading.parameters[0].from, std::min(-1.0, value));
    EXPECT_EQ(reading.parameters[0].to, std::max(1.0, value));
  }
}

}  // namespace
