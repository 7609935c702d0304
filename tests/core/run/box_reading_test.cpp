// The reading of the boxes that hold values: numbers as typed, constant formulas by their value,
// and the malformed rest by the conversion's reading; and the run that takes them.
#include "run/box_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "case_name.h"
#include "panel_text.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

// One row of the tables below: the text and kind of a box, then the reading expected of it.
// `fault` comes last with a default, so only rows whose value can't be taken need to name one.
struct BoxCase {
  const char* name;
  const char* text;
  TBoxKind box;
  TBoxTextKind kind;
  double value;
  std::optional<TFaultKind> fault = std::nullopt;
};

// Without this operator GoogleTest would print a failing parameter as raw bytes. It sits in the
// namespace of BoxCase so that the lookup by argument finds it.
std::ostream& operator<<(std::ostream& out, const BoxCase& c) {
  return out << c.name;
}

class BoxReadingTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxReadingTest, ClassifiesTheTextAndReadsItsValue) {
  const BoxCase& c = GetParam();
  const TBoxReading reading = ReadBox(c.text, c.box);
  EXPECT_EQ(reading.kind, c.kind);
  EXPECT_EQ(reading.value, c.value);
  // -0.0 == 0.0 holds, so the comparison above can't tell the zeros apart. The sign matters in two
  // rows: "-0" in a number box keeps its minus, while "0*(-1)" in a whole-number box reads as
  // plain 0.
  EXPECT_EQ(std::signbit(reading.value), std::signbit(c.value));
  // ReadBox reports a fault in its result instead of throwing it, so a text beyond the range still
  // has a kind and a value of 0 to compare.
  EXPECT_EQ(reading.fault, c.fault);
}

constexpr double kTwoPi = 6.283185307179586;
constexpr auto kNumber = TBoxKind::Number;
constexpr auto kLimit = TBoxKind::Limit;
constexpr auto kWhole = TBoxKind::WholeNumber;
constexpr auto kTyped = TBoxTextKind::Number;
constexpr auto kFormula = TBoxTextKind::ConstantFormula;
constexpr auto kMalformed = TBoxTextKind::Malformed;
// The cases are initialized in braces, where an integer may become a double only as a constant
// that the double holds exactly; a variable here would not compile.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// A malformed text is read as the number it begins with, or 0 if it begins with none: "12abc"
// gives 12 and "sqrt(0-1)" gives 0. A well-formed formula that fails in evaluation counts as
// malformed too, so "1/0" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Number, BoxReadingTest,
    testing::Values(BoxCase{"Decimal", "6.28", kNumber, kTyped, 6.28},
                    BoxCase{"BlanksAroundAnExponent", " -1.5E2\t ", kNumber, kTyped, -150.0},
                    BoxCase{"NegativeZero", "-0", kNumber, kTyped, -0.0},
                    BoxCase{"PointFirst", ".5", kNumber, kTyped, 0.5},
                    BoxCase{"TwoPi", "2*PI", kNumber, kFormula, kTwoPi},
                    BoxCase{"HalfPi", "pi/2", kNumber, kFormula, 1.5707963267948966},
                    BoxCase{"MinusPi", "-PI", kNumber, kFormula, -3.141592653589793},
                    BoxCase{"Third", "1/3", kNumber, kFormula, 1.0 / 3.0},
                    BoxCase{"SquareRoot", "sqrt(2)", kNumber, kFormula, 1.4142135623730951},
                    // The formula language reads a comma as the point.
                    BoxCase{"DecimalComma", "6,28", kNumber, kFormula, 6.28},
                    BoxCase{"Word", "abc", kNumber, kMalformed, 0.0},
                    BoxCase{"Empty", "", kNumber, kMalformed, 0.0},
                    BoxCase{"NumberThenWord", "12abc", kNumber, kMalformed, 12.0},
                    BoxCase{"Variable", "2*r", kNumber, kMalformed, 2.0},
                    BoxCase{"DivisionByZero", "1/0", kNumber, kMalformed, 1.0},
                    BoxCase{"FailedDomainCheck", "sqrt(0-1)", kNumber, kMalformed, 0.0},
                    BoxCase{"OverflowInTheFormula", "exp(1000)", kNumber, kMalformed, 0.0},
                    BoxCase{"BlanksInAFormula", "2 * PI", kNumber, kFormula, kTwoPi},
                    BoxCase{"BlankInANumber", "2 5", kNumber, kMalformed, 2.0},
                    BoxCase{"UnclosedParenthesis", "(1", kNumber, kMalformed, 0.0},
                    // A number beyond the double range faults when taken, typed or as a beginning.
                    BoxCase{"BeyondTheRange", "1e400", kNumber, kTyped, 0.0, TFaultKind::Overflow},
                    BoxCase{"BeginningBeyondTheRange", "1e400x", kNumber, kMalformed, 0.0,
                            TFaultKind::Overflow}),
    CaseName<BoxCase>);

// A limit keeps 40 significant bits, and the expected values are written as such an integer times
// a power of two. For 1/3, 2^41 / 3 = 733007751850.67 rounds to 733007751851, hence 733007751851 *
// 2^-41. 10^200 fits a double but not a limit, so the formula keeps its kind and carries the
// overflow.
INSTANTIATE_TEST_SUITE_P(
    Limit, BoxReadingTest,
    testing::Values(
        // A typed limit is rounded from its extended conversion, a formula's from its double.
        BoxCase{"Decimal", "6.28", kLimit, kTyped, 863116627804.0 * 0x1p-37},
        BoxCase{"TwoPi", "2*PI", kLimit, kFormula, 863554413089.0 * 0x1p-37},
        BoxCase{"Third", "1/3", kLimit, kFormula, 733007751851.0 * 0x1p-41},
        BoxCase{"FormulaBeyondTheRange", "10^200", kLimit, kFormula, 0.0, TFaultKind::Overflow},
        BoxCase{"NumberThenFormula", "2*PI/", kLimit, kMalformed, 2.0}),
    CaseName<BoxCase>);

// Only digits with an optional sign and blanks count as typed here; "10.0" and "1e3" pass as
// formulas with a whole value. Beyond 32 bits both ways of writing read as 0 without a fault: 2^31
// is one too many, -2^31 just fits. A value that is not whole makes the text malformed, so "10.5"
// is read by its leading digits as 10.
INSTANTIATE_TEST_SUITE_P(
    WholeNumber, BoxReadingTest,
    testing::Values(BoxCase{"Digits", "100", kWhole, kTyped, 100.0},
                    BoxCase{"SignAndBlanks", " +7 ", kWhole, kTyped, 7.0},
                    BoxCase{"TypedBeyond32Bits", "2147483648", kWhole, kTyped, 0.0},
                    BoxCase{"Product", "5*4", kWhole, kFormula, 20.0},
                    BoxCase{"WholeDecimal", "10.0", kWhole, kFormula, 10.0},
                    BoxCase{"NegativeZero", "0*(-1)", kWhole, kFormula, 0.0},
                    BoxCase{"Lowest", "-2^31", kWhole, kFormula, kInt32Min},
                    BoxCase{"FormulaBeyond32Bits", "2^31", kWhole, kFormula, 0.0},
                    BoxCase{"NotWhole", "2*PI", kWhole, kMalformed, 2.0},
                    BoxCase{"Fraction", "10.5", kWhole, kMalformed, 10.0},
                    BoxCase{"Exponent", "1e3", kWhole, kFormula, 1000.0},
                    BoxCase{"Empty", "", kWhole, kMalformed, 0.0}),
    CaseName<BoxCase>);

TEST(BoxReading, TakingTheValueRaisesTheFault) {
  EXPECT_EQ(TakeBoxValue(ReadBox("2*PI", kNumber)), kTwoPi);
  try {
    TakeBoxValue(ReadBox("10^200", kLimit));
    // Reached only if nothing was thrown; without it a missing fault would let the test pass.
    ADD_FAILURE() << "no fault raised";
  } catch (const FloatingPointFault& fault) {
    EXPECT_EQ(fault.kind(), TFaultKind::Overflow);
  }
}

// The note is worded for the kind of box, so each call passes the same kind to the reading and to
// the note. Where the beginning of the text overflows, as in "1e999+", the name of the fault
// stands in place of the number.
TEST(BoxReading, TheNoteSaysWhatAMalformedTextIsReadAs) {
  EXPECT_EQ(MalformedBoxNote(ReadBox("2x", kNumber), kNumber),
            "Read as 2: the text is not a number or a constant formula");
  EXPECT_EQ(MalformedBoxNote(ReadBox("-0.25*", kLimit), kLimit),
            "Read as -0.25: the text is not a number or a constant formula");
  EXPECT_EQ(MalformedBoxNote(ReadBox("10.5", kWhole), kWhole),
            "Read as 10: the text is not a whole number or a constant formula with a whole value");
  EXPECT_EQ(MalformedBoxNote(ReadBox("1e999+", kNumber), kNumber),
            "Read as 'Floating point overflow': the text is not a number or a constant formula");
}

TEST(BoxReading, EveryBoxButTheFormulasHasAKind) {
  for (const TEditBoxInfo& box : kEditBoxes) {
    // The three coordinate formulas depend on the parameters and have no single value, so they are
    // the boxes expected to give no kind.
    const bool isFormula = box.field == &TPanelModel::EditRovX ||
                           box.field == &TPanelModel::EditRovY ||
                           box.field == &TPanelModel::EditRovZ;
    const std::optional<TBoxKind> kind = BoxKindOf(box.field);
    EXPECT_EQ(kind.has_value(), !isFormula) << box.name;
    if (kind) {
      // Default texts must be plain numbers for their kind: a default of "2*PI" would read
      // correctly but fail here as a formula.
      EXPECT_EQ(ReadBox(box.defaultText, *kind).kind, kTyped) << box.name;
    }
  }
  // The loop checks only that a kind exists; this pins one box to the right kind.
  EXPECT_EQ(BoxKindOf(&TPanelModel::EditSegm), kWhole);
}

// A panel whose boxes of every kind hold constant formulas, and the same panel with the
// decimals of their values.
struct FormulaPanels {
  // Both start as default panels and differ only in the three boxes set below, so a difference
  // between their pictures can come only from reading those texts.
  TPanelModel formulas, decimals;
  FormulaPanels() {
    SetText(formulas.EditAlfaView, "10+PI");
    SetText(decimals.EditAlfaView, "13.141592653589793");
    SetText(formulas.EditBoundS2, "2*PI");
    // The two roundings to a limit agree here: 2*pi * 2^37 is about 863554413089.4, so both the
    // formula's double and the typed decimal give 863554413089 * 2^-37.
    SetText(decimals.EditBoundS2, "6.283185307179586");
    SetText(formulas.EditSegm, "5*8");
    SetText(decimals.EditSegm, "40");
  }
};

// Draws with a new plotter each time, so no state of an earlier run enters the comparison. The
// bytes are copied out because the canvas goes with the local plotter.
std::vector<uint8_t> PictureOf(const TPanelModel& panel) {
  TPlotter plotter;
  TQuietRunHost host;
  plotter.Plocha(SceneOf(panel, plotter), host);
  // Two runs that both failed could leave equal canvases, so an error must show up as a failure of
  // its own.
  EXPECT_EQ(host.error(), "");
  const TCanvas& canvas = plotter.Draw3D.Canvas;
  const uint8_t* bits = canvas.Bits();
  return {bits, bits + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
}

TEST(BoxReadingRun, ConstantFormulasDrawThePictureOfTheirDecimals) {
  const FormulaPanels panels;
  const std::vector<uint8_t> picture = PictureOf(panels.formulas);
  EXPECT_EQ(picture, PictureOf(panels.decimals));
  // Guards against an empty success: if the three boxes had no effect, the first two pictures
  // would be equal anyway.
  EXPECT_NE(picture, PictureOf(TPanelModel()));
}

TEST(BoxReadingRun, ReadingConstantFormulasAllocatesNothing) {
  const FormulaPanels panels;
  TPlotter plotter;
  // Counted only after the panels and the plotter are built, so that their own allocations stay
  // out of the difference.
  const long before = AllocationCount();
  plotter.ReadParameters(panels.formulas);
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_EQ(plotter.SegmentCount, 40);
  // The stored limit is the rounded one, about 3e-12 below kTwoPi, so comparing with kTwoPi would
  // fail.
  EXPECT_EQ(plotter.Draw3D.SMax, 863554413089.0 * 0x1p-37);
}

// Texts that are no values of their boxes, in the first surface and in another, and the
// texts the run reads them as.
TEST(BoxReadingRun, MalformedTextsDrawThePictureOfWhatTheyAreReadAs) {
  TPanelModel malformed;
  SetText(malformed.Definitions, "a = 30");
  SetText(malformed.EditAlfaView, "abc");
  SetText(malformed.EditBetaView, "a");  // a definition's value, no malformed text
  SetText(malformed.EditAlfaLight, "25x");
  SetText(malformed.EditX1, "-13.5*");
  // A valid constant formula, but its value is not whole, so this box reads only the leading 10.
  SetText(malformed.EditSegm, "10*PI");
  SetText(malformed.EditD, "1e999x");  // the run stops at its fault either way
  // The reference stays valid only while no further surface is added to the vector.
  TSurfaceTexts& more = malformed.MoreSurfaces.emplace_back();
  SetText(more.EditRovZ, "2*sin(s)+4");
  SetText(more.EditBoundR2, "6.5;");
  // PanelAsRead returns a panel of its own; `malformed` keeps its texts and is changed and drawn
  // again below.
  const TPanelModel read = PanelAsRead(malformed);
  const std::vector<std::string> texts = {read.EditAlfaView,
                                          read.EditBetaView,
                                          read.EditAlfaLight,
                                          read.EditX1,
                                          read.EditSegm,
                                          read.EditD,
                                          read.MoreSurfaces.front().EditBoundR2};
  // Each text is cut to the number it is read as. "a" stays because the definitions give it a
  // value, and "1e999x" stays because its beginning overflows and leaves no number to write.
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "a", "25", "-13.5", "10", "1e999x", "6.5"}));
  EXPECT_EQ(read.MoreSurfaces.front().EditRovZ, "2*sin(s)+4");

  // PictureOf expects a run without errors, so the overflowing distance has to go before the
  // pictures can be compared.
  SetText(malformed.EditD, "25");
  const TPanelModel drawable = PanelAsRead(malformed);
  // The scope brings in the panel's definitions, by which the "a" in EditBetaView counts as a
  // value.
  const TFormulaScope scope = ScopeOfPanel(drawable);
  for (const TValueBox& box : kValueBoxes)
    EXPECT_EQ(MalformedValueText(drawable.*box.field, box.kind, &scope), "");
  EXPECT_EQ(PictureOf(drawable), PictureOf(malformed));
}

}  // namespace
