// The conversions of the control panel's texts and the integer conversions.
#include "base/decimal.h"
#include "base/x87.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "base/fp_fault.h"

namespace {

// Checks the conversions between text, extended and double values, 40-bit limits and 32-bit
// integers, mostly with tables of inputs and expected results. Text is read into a long double
// first and only then rounded to a double or a limit, so several cases sit where that second
// rounding or its range check decides the result. The formatting tests go the other way and feed
// the text they get back to the readers. Conversions that cannot hold their value raise a
// FloatingPointFault, whose kind FaultOf hands to the expectation. The expected values rely on a
// long double with more precision and range than a double, as on the x87.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// Runs the action and returns the kind of the fault it raises. An exception of another type is not
// caught here and fails the test by itself.
TFaultKind FaultOf(auto&& action) {
  try {
    action();
  } catch (const FloatingPointFault& fault) {
    return fault.kind();
  }
  // Reached only when the action returned normally. The failure is recorded before the return, so
  // a case that expects Overflow cannot pass by means of the value below.
  ADD_FAILURE() << "no fault raised";
  return TFaultKind::Overflow;
}

struct TextCase {
  const char* text;
  double expected;
};

// The longest beginning that forms a number counts and the rest is ignored: "1,5" stops at the
// comma and gives 1, and "1e+" drops its unfinished exponent. A text without such a beginning
// gives 0 and raises no fault, and so does "1e-400", which is too small for a double.
TEST(TextToNumber, ReadsDecimalNotationAndTheWellFormedBeginning) {
  const TextCase cases[] = {
      {"6.28", 6.28},     {"6.75", 6.75}, {"  -1.5E2", -150.0}, {"+7", 7.0},
      {"2.5e-3", 0.0025}, {"1,5", 1.0},   {"12abc", 12.0},      {"", 0.0},
      {"abc", 0.0},       {"-", 0.0},     {".5", 0.5},          {"5.", 5.0},
      {"1e", 1.0},        {"1e+", 1.0},   {"3E+2x", 300.0},     {"\t4", 4.0},
      {"1 2", 1.0},       {"0.1", 0.1},   {"-0", -0.0},         {"1e-400", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.expected) << c.text;
}

TEST(TextToNumber, ConvertsInExtendedPrecisionBeforeStoring) {
  EXPECT_EQ(TextToExtended("0.1"), 0.1L);
  // The literal 0.1 is rounded to a double before the cast widens it, so it differs from the
  // extended value nearest to 0.1.
  EXPECT_NE(TextToExtended("0.1"), static_cast<long double>(0.1));
  // A digit string longer than the extended precision is still rounded correctly.
  EXPECT_EQ(TextToExtended("1234567890123456789012345678901234567890"),
            1234567890123456789012345678901234567890.0L);
}

// 1e309 fits an extended value and fails only when stored as a double, whose largest value is
// about 1.8e308. -1e99999 is beyond the extended range too and must end in the same fault.
TEST(TextToNumber, BeyondTheDoubleRangeIsTheOverflowFault) {
  EXPECT_EQ(FaultOf([] { TextToNumber("1e309"); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { TextToNumber("-1e99999"); }), TFaultKind::Overflow);
  EXPECT_EQ(TextToExtended("1e400"), 1e400L);  // extended still holds it
}

// Under a locale with a decimal comma, strtod would stop at the point of "6.28" and read "6,28" in
// full. The expected values are the opposite of both.
TEST(TextToNumber, IgnoresTheLocaleOfTheCLibrary) {
  const char* commaLocales[] = {"cs_CZ.UTF-8", "de_DE.UTF-8", "cs_CZ", "de_DE"};
  const char* chosen = nullptr;
  // setlocale returns null for a locale that is not installed, so the first one that can be set is
  // used.
  for (const char* name : commaLocales)
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(TextToNumber("6.28"), 6.28);
  EXPECT_EQ(TextToNumber("6,28"), 6.0);
  // The locale belongs to the whole process, so it is set back for the tests that run later. The
  // checks above are EXPECT, not ASSERT, so this line is reached even when one of them fails.
  std::setlocale(LC_ALL, "C");
}

// A limit is written here as a 40-bit integer times a power of two. 6.28 * 2^37 is about
// 863116627804.16 and rounds down to ...804, while 6.30 * 2^37 is about 865865406873.6 and rounds
// up to ...874.
TEST(TextToLimit, RoundsToFortySignificantBits) {
  const TextCase cases[] = {
      {"6.28", 863116627804.0 * 0x1p-37},  // about 6.279999999998836
      {"6.75", 6.75},
      {"-12", -12.0},
      {"2", 2.0},
      {"0", 0.0},
      {"", 0.0},
      {"6.30", 865865406874.0 * 0x1p-37},
      {"3e-39", 561216628735.0 * 0x1p-167},  // just above 2^-128: kept, rounded
  };
  for (const auto& c : cases) EXPECT_EQ(TextToLimit(c.text), c.expected) << c.text;
  EXPECT_NEAR(TextToLimit("6.28"), 6.279999999998836, 1e-15);
}

// Between 1 and 2, neighbouring limits are 2^-39 apart, so 1 + 2^-40 is exactly half a step. It
// goes up to 1 + 2^-39, where rounding ties to even would give 1. 1 + 2^-41 is a quarter of a step
// and goes back to 1.
TEST(TextToLimit, HalvesGoAwayFromZero) {
  EXPECT_EQ(RoundToLimit(1.0L + 0x1p-40L), 1.0 + 0x1p-39);
  EXPECT_EQ(RoundToLimit(-(1.0L + 0x1p-40L)), -(1.0 + 0x1p-39));
  EXPECT_EQ(RoundToLimit(1.0L + 0x1p-41L), 1.0);
  EXPECT_EQ(RoundToLimit(1.0L + 3 * 0x1p-40L), 1.0 + 2 * 0x1p-39);  // not to even
}

// Down means toward minus infinity and not toward zero, so a negative value grows in magnitude
// when rounded down. A value that is already a limit must come back unchanged from both functions.
TEST(TextToLimit, DirectedRoundingStaysOnItsSide) {
  const struct {
    long double value;
    double down, up;
  } cases[] = {
      {1.0L + 0x1p-41L, 1.0, 1.0 + 0x1p-39},
      {-(1.0L + 0x1p-41L), -(1.0 + 0x1p-39), -1.0},
      {1.0L + 0x1p-39L, 1.0 + 0x1p-39, 1.0 + 0x1p-39},  // already a limit
      {0.0L, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundLimitDown(c.value), c.down) << static_cast<double>(c.value);
    EXPECT_EQ(RoundLimitUp(c.value), c.up) << static_cast<double>(c.value);
  }
  // The value is a quarter of a step below 2^127. Rounding up reaches 2^127 itself, which is
  // already too large for a limit.
  EXPECT_EQ(FaultOf([] { RoundLimitUp(0x1p127L * (1 - 0x1p-42L)); }), TFaultKind::Overflow);
}

// The range is judged after rounding to 40 bits, at both ends. Magnitudes below 2^-128, about
// 2.94e-39, become zero, and those that reach 2^127, about 1.7014e38, raise the fault.
TEST(TextToLimit, TinyMagnitudesBecomeZeroAndHugeOnesOverflow) {
  EXPECT_EQ(TextToLimit("1e-39"), 0.0);
  EXPECT_EQ(TextToLimit("-2.9e-39"), 0.0);
  EXPECT_EQ(RoundToLimit(0x1p-128L), 0x1p-128);
  EXPECT_EQ(RoundToLimit(0x1p-128L * (1 - 0x1p-42L)), 0x1p-128);  // rounds up to the limit
  // This value is exactly one 40-bit step below 2^-128, so rounding leaves it there and it becomes
  // zero.
  EXPECT_EQ(RoundToLimit(0x1p-128L * (1 - 0x1p-40L)), 0.0);
  // The largest limit, one step below 2^127, is kept as it is.
  EXPECT_EQ(RoundToLimit(0x1p127L * (1 - 0x1p-40L)), 0x1p127 * (1 - 0x1p-40));
  EXPECT_EQ(FaultOf([] { RoundToLimit(0x1p127L * (1 - 0x1p-42L)); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { TextToLimit("1.7015e38"); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { TextToLimit("-1e39"); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { TextToLimit("1e99999"); }), TFaultKind::Overflow);
}

// Reading stops at the first character that cannot continue the integer, so "1.5" gives 1. A
// number outside the 32-bit range gives 0, neither a fault nor the nearest end of the range.
TEST(TextToWholeNumber, ReadsASigned32BitInteger) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"100", 100},
      {"  -5", -5},
      {"+7", 7},
      {"12abc", 12},
      {"1.5", 1},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToWholeNumber(c.text), c.expected) << c.text;
}

// The top limit as the control panel computes it from the picture window and the client area.
double TopLimit(double x1, double x2, double y1, long double width, long double height) {
  // The height of the window in units of the picture is added to the lower limit: for -12, 7, -7
  // and 500 x 350 it is 350 * 19 / 500 = 13.3, and -7 + 13.3 = 6.3. The cast keeps the whole
  // calculation in extended precision, so it is rounded to a double once, at the end.
  return StoreDouble(height * (static_cast<long double>(x2) - x1) / width + y1);
}

TEST(FormatFixed2, ShowsTheTopLimitWithTwoDecimals) {
  EXPECT_EQ(FormatFixed2(TopLimit(-12, 7, -7, 500, 350)), "6.30");
  EXPECT_EQ(FormatFixed2(TopLimit(0, 1, -5, 500, 350)), "-4.30");
  EXPECT_EQ(FormatFixed2(TopLimit(-100, 100, 0, 500, 350)), "140.00");
  EXPECT_EQ(FormatFixed2(TopLimit(-12, 7, -7, 400, 400)), "12.00");
}

// What counts is the stored binary value. 0.125 is exact and a true half, so it goes to 0.13,
// while 2.675 is stored slightly below its half and gives 2.67. A negative value that rounds to
// zero loses its sign.
TEST(FormatFixed2, RoundsHalvesAwayFromZeroAndNeverShowsMinusZero) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {0.0, "0.00"},       {0.125, "0.13"},       {-0.125, "-0.13"},
      {2.675, "2.67"},                       // below the half
      {0.994, "0.99"},     {0.995, "0.99"},  // 0.995 is stored just below the half
      {0.9951, "1.00"},    {-0.001, "0.00"},      {-0.0, "0.00"},
      {1e6, "1000000.00"}, {-123.456, "-123.46"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed2(c.value), c.expected) << c.value;
}

// The texts Fit writes into the boxes: each reads back as its value, as a number and, for a
// value with 40 significant bits, as a limit.
TEST(FormatShortest, ReadsBackAsTheValue) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {-8.5, "-8.5"},
      {0.1, "0.1"},
      {-0.0, "0"},
      {1e-5, "1e-05"},
      {RoundLimitDown(-8.123456789012345L), "-8.123456789020565"},
      {0x1p127 * (1 - 0x1p-40), "1.7014118346031449e+38"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortest(c.value), c.expected) << c.value;
    EXPECT_EQ(TextToNumber(FormatShortest(c.value)), c.value) << c.value;
    // Only values that are limits already can come back unchanged from TextToLimit; 0.1 and 1e-5
    // need more than 40 bits and skip this check.
    if (c.value == RoundToLimit(c.value)) {
      EXPECT_EQ(TextToLimit(FormatShortest(c.value)), c.value) << c.value;
    }
  }
}

// Rounded to a power of ten, a value reads back as the short text of its decimal.
TEST(RoundToDecimals, GivesTheDoubleOfTheRoundedDecimal) {
  const struct {
    double value;
    int decimals;
    const char* expected;
  } cases[] = {
      {0.1 + 0.2, 1, "0.3"}, {-11.873684210526316, 3, "-11.874"},
      {1234.5, -2, "1200"},  {-501980.198, -2, "-502000"},
      {2.675, 2, "2.68"},    {1e-30, 22, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortest(RoundToDecimals(c.value, c.decimals)), c.expected) << c.value;
  }
}

// About one shortest decimal in ten thousand reads back, through the extended reading, as its
// neighbour; FormatReadingBack gives those more digits and the others as they were.
TEST(FormatReadingBack, ReadsBackThroughTheExtendedReading) {
  EXPECT_EQ(FormatShortest(194.4214571438918), "194.4214571438918");
  // The text is rounded twice, to extended and then to double, and the first rounding can land on
  // the middle between two doubles, from where the second goes to the wrong one. The compiler
  // rounds the literal on the right only once.
  EXPECT_NE(TextToNumber("194.4214571438918"), 194.4214571438918);
  EXPECT_EQ(FormatReadingBack(194.4214571438918), "194.42145714389179");
  EXPECT_EQ(FormatReadingBack(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
  // The fixed seed gives the same values in every run.
  std::mt19937_64 random(17);
  int lengthened = 0;
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    // The sign and the fraction stay random, but the exponent is replaced by one from -60 to 59,
    // so no infinity, NaN or subnormal comes up.
    bits = (bits & ~(uint64_t{0x7ff} << 52)) | (uint64_t{1023 - 60 + (random() % 120)} << 52);
    const double value = std::bit_cast<double>(bits);
    const std::string text = FormatReadingBack(value);
    ASSERT_EQ(TextToNumber(text), value) << text;
    if (text == FormatShortest(value)) continue;
    ++lengthened;
    // Extra digits are justified only where the shortest text fails to read back.
    EXPECT_NE(TextToNumber(FormatShortest(value)), value) << text;
  }
  // Without a lengthened text the loop would have tested nothing beyond FormatShortest; at one in
  // ten thousand, about 20 are expected.
  EXPECT_GT(lengthened, 0);
}

// The value is rounded first and its range checked afterwards, so -2147483648.5 is accepted: the
// tie goes to the even -2147483648.
TEST(RoundToInt32, RoundsToNearestWithTiesToEven) {
  const struct {
    long double value;
    int32_t expected;
  } cases[] = {
      {2.5L, 2},
      {3.5L, 4},
      {-2.5L, -2},
      {-3.5L, -4},
      {2.4999L, 2},
      {-0.5L, 0},
      {2147483647.4L, 2147483647},
      {-2147483648.5L, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.value), c.expected) << c.value;
}

TEST(TruncToInt32, TruncatesTowardZero) {
  const struct {
    long double value;
    int32_t expected;
  } cases[] = {
      {2.9L, 2},
      {-2.9L, -2},
      {2147483647.9L, 2147483647},
      {-2147483648.9L, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncToInt32(c.value), c.expected) << c.value;
}

// 2147483647.5 is refused by RoundToInt32 because its tie goes to 2147483648, whereas truncation
// accepts even 2147483647.9.
TEST(IntegerConversions, OutOfRangeOrNotFiniteIsTheInvalidOperation) {
  for (long double value : {2147483647.5L, -2147483648.6L, 1e10L, kInfinity, -kInfinity,
                            static_cast<long double>(kNaN)})
    EXPECT_EQ(FaultOf([=] { RoundToInt32(value); }), TFaultKind::InvalidOperation) << value;
  for (long double value :
       {2147483648.0L, -2147483649.0L, kInfinity, static_cast<long double>(kNaN)})
    EXPECT_EQ(FaultOf([=] { TruncToInt32(value); }), TFaultKind::InvalidOperation) << value;
}

// Near 1 the doubles are 2^-52 apart, so an excess of 2^-60 vanishes. An infinity counts as
// overflow and a NaN as an invalid operation.
TEST(StoreDouble, RoundsAndReportsWhatADoubleCannotHold) {
  EXPECT_EQ(StoreDouble(1.0L + 0x1p-60L), 1.0);
  EXPECT_EQ(StoreDouble(1e-400L), 0.0);  // underflow is silent
  EXPECT_EQ(FaultOf([] { StoreDouble(1e308L * 10); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { StoreDouble(-kInfinity); }), TFaultKind::Overflow);
  EXPECT_EQ(FaultOf([] { StoreDouble(kNaN); }), TFaultKind::InvalidOperation);
}

TEST(FloatingPointFault, CarriesTheUsersMessage) {
  EXPECT_STREQ(FloatingPointFault(TFaultKind::DivisionByZero).what(),
               "Floating point division by zero");
  EXPECT_STREQ(FloatingPointFault(TFaultKind::InvalidOperation).what(),
               "Invalid floating point operation");
  EXPECT_STREQ(FloatingPointFault(TFaultKind::Overflow).what(), "Floating point overflow");
}

}  // namespace
