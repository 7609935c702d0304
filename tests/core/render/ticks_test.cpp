/*
 * Checks the ticks NiceTicks picks for a range: their labels, their values, their number and that
 * they enclose the range. A table of ranges with the exact labels expected drives one
 * parameterised test. Two plain tests then sweep spans across 24 powers of ten and pass ranges
 * that must yield no ticks.
 */
#include "render/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

struct TTickCase {
  std::string name;
  double low, high;
  std::vector<std::string> labels;
};

std::vector<std::string> LabelsOf(const TTicks& ticks) {
  std::vector<std::string> labels;
  for (const TTick& tick : ticks.ticks) labels.push_back(tick.label);
  return labels;
}

class TickTable : public testing::TestWithParam<TTickCase> {};

TEST_P(TickTable, GivesTheNiceTicksAndTheirShortestLabels) {
  const TTickCase& c = GetParam();
  const TTicks ticks = NiceTicks(c.low, c.high);
  EXPECT_EQ(LabelsOf(ticks), c.labels);
  // Stops an empty result here, before its ends are asked for.
  ASSERT_FALSE(ticks.ticks.empty());
  // The ends are sorted first because a case may be given backwards, as Reversed is with 10 and
  // -10.
  EXPECT_LE(ticks.Low(), std::min(c.low, c.high));
  EXPECT_GE(ticks.High(), std::max(c.low, c.high));
  // Equality is exact, so a tick must be the very double its label parses to. Adding up steps of
  // 0.1 would give 0.30000000000000004 and fail against "0.3".
  for (const TTick& tick : ticks.ticks) EXPECT_EQ(tick.value, std::stod(tick.label)) << tick.label;
}

// One large tick switches the whole axis to exponents: 900000 rounds out to 1e6, so its neighbours
// read "2e5", while 90000 ends at 100000 and stays plain. Zero is "0" in either form. A flat range
// is widened, 4 to 3.6 .. 4.4 and 0 to -1 .. 1, and a width of 1e-14 at 1 counts as flat.
INSTANTIATE_TEST_SUITE_P(
    Ranges, TickTable,
    testing::Values(
        TTickCase{"UnitRange", 0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        TTickCase{"SaddleHeights", -1, 1, {"-1", "-0.5", "0", "0.5", "1"}},
        TTickCase{"HalfSteps", 0, 1.5, {"0", "0.5", "1", "1.5"}},
        TTickCase{"LooseEnds", 0.3, 9.7, {"0", "2", "4", "6", "8", "10"}},
        TTickCase{"Reversed", 10, -10, {"-10", "-5", "0", "5", "10"}},
        TTickCase{"DecimalSteps", 0.1, 0.4, {"0.1", "0.2", "0.3", "0.4"}},
        TTickCase{"Thousands", 1234, 5678, {"1000", "2000", "3000", "4000", "5000", "6000"}},
        TTickCase{"Small", 0.00012, 0.00047, {"0.0001", "0.0002", "0.0003", "0.0004", "0.0005"}},
        TTickCase{"Tiny", 1e-6, 4e-6, {"1e-6", "2e-6", "3e-6", "4e-6"}},
        TTickCase{"Millions", 0, 3e6, {"0", "1e6", "2e6", "3e6"}},
        TTickCase{"ReachingAMillion", 0, 900000, {"0", "2e5", "4e5", "6e5", "8e5", "1e6"}},
        TTickCase{"BelowAMillion", 0, 90000, {"0", "20000", "40000", "60000", "80000", "100000"}},
        TTickCase{
            "NegativeTiny", -2.5e-7, 0, {"-2.5e-7", "-2e-7", "-1.5e-7", "-1e-7", "-5e-8", "0"}},
        TTickCase{"SevenUnits", -3, 3, {"-3", "-2", "-1", "0", "1", "2", "3"}},
        TTickCase{"SaddleOfThree", -2.25, 2.25, {"-3", "-2", "-1", "0", "1", "2", "3"}},
        TTickCase{"FlatAtZero", 0, 0, {"-1", "-0.5", "0", "0.5", "1"}},
        TTickCase{"FlatAtFour", 4, 4, {"3.6", "3.8", "4", "4.2", "4.4"}},
        TTickCase{"FlatUpToRounding", 1, 1 + 1e-14, {"0.9", "0.95", "1", "1.05", "1.1"}}),
    CaseName<TTickCase>);

TEST(NiceTicks, GivesFourToEightTicksOverRangesOfEveryScale) {
  // The factor 1.37 keeps the spans off round numbers. For each span the range ends at zero,
  // straddles it, starts at it or lies wholly above it.
  for (double span = 1e-12; span < 1e12; span *= 1.37) {
    for (double start : {-span, -0.3 * span, 0.0, 7.7 * span}) {
      const size_t count = NiceTicks(start, start + span).ticks.size();
      EXPECT_GE(count, size_t{kFewestTicks}) << start << " + " << span;
      EXPECT_LE(count, size_t{kMostTicks}) << start << " + " << span;
    }
  }
}

TEST(NiceTicks, GivesNoneForRangesPastADouble) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the last pair both ends are finite, but their distance of 2e308 overflows a double to
  // infinity.
  for (const auto& [low, high] : std::vector<std::pair<double, double>>{
           {0, inf}, {-inf, 0}, {nan, 1}, {1, nan}, {-1e308, 1e308}})
    EXPECT_TRUE(NiceTicks(low, high).ticks.empty()) << low << " .. " << high;
}

}  // namespace
