// The hoisted evaluation of x, y and z against the formulas evaluated as written, point by
// point: random surface formulas (with pieces that recur and pieces that fail somewhere), R and
// S values met in a random order (so that remembered R values are both found and replaced),
// compared to the bit, with the error text, the fault and what each coordinate holds at a
// failing point.
#include "expr/hoisting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "case_name.h"
#include "formula_fixture.h"
#include "random_surface.h"
#include "repeated_text.h"

namespace {

struct TPointOutcome {
  TVector3 point;
  std::string error;
  bool evaluated = false;
  bool faulted = false;
  TFaultKind fault = TFaultKind::Overflow;
};

// What a coordinate holds until it is written.
constexpr double kUnwritten = -12345.678;

template <typename Evaluate>
TPointOutcome OutcomeOf(Evaluate evaluate) {
  TPointOutcome outcome;
  outcome.point = {kUnwritten, kUnwritten, kUnwritten};
  try {
    outcome.evaluated = evaluate(outcome.point, outcome.error);
  } catch (const FloatingPointFault& fault) {
    outcome.faulted = true;
    outcome.fault = fault.kind();
  }
  return outcome;
}

// x, y and z as written, each written as soon as it is known, as the sampling loop does.
bool EvaluateAsWritten(const std::array<TPostfixProgram, 3>& programs, TTestVariables& fields,
                       double r, double s, TVector3& point, std::string& error) {
  fields.R = r;
  fields.S = s;
  const TFormulaVariables variables = fields.Pointers();
  double* coordinates[] = {&point.x, &point.y, &point.z};
  for (int k = 0; k < 3; ++k) {
    *coordinates[k] = EvaluateProgram(programs[k], error, variables);
    if (!error.empty()) return false;
  }
  return true;
}

void ExpectSameOutcome(const TPointOutcome& hoisted, const TPointOutcome& plain,
                       const std::string& context) {
  EXPECT_EQ(hoisted.evaluated, plain.evaluated) << context;
  EXPECT_EQ(hoisted.error, plain.error) << context;
  EXPECT_EQ(hoisted.faulted, plain.faulted) << context;
  if (hoisted.faulted && plain.faulted) {
    EXPECT_EQ(hoisted.fault, plain.fault) << context;
  }
  EXPECT_EQ(std::memcmp(&hoisted.point, &plain.point, sizeof(TVector3)), 0)
      << context << ": (" << hoisted.point.x << ", " << hoisted.point.y << ", " << hoisted.point.z
      << ") against (" << plain.point.x << ", " << plain.point.y << ", " << plain.point.z << ")";
}

// Parameter values where the failing pieces switch, the signs of zero, and random ones.
std::vector<double> ParameterValues(std::mt19937_64& random) {
  std::vector<double> values = {0.0, -0.0, 1.0, std::nextafter(1.0, 2.0), 2.0, 3.0, -1.5};
  std::uniform_real_distribution<double> uniform(-4.0, 8.0);
  for (int i = 0; i < 6; ++i) values.push_back(uniform(random));
  std::shuffle(values.begin(), values.end(), random);
  values.resize(8);
  return values;
}

class HoistingTest : public testing::Test {
 protected:
  // Compiles the three formulas; false when one does not compile.
  bool Compile(const std::array<std::string, 3>& formulas) {
    for (int k = 0; k < 3; ++k) {
      std::string error;
      try {
        CompileExpression(formulas[k], error, programs[k]);
      } catch (const FloatingPointFault&) {
        return false;
      }
      if (!error.empty()) return false;
    }
    return true;
  }

  // Every pair of the values, in a random order, hoisted and as written.
  void ExpectSameAtEveryPoint(const std::vector<double>& rValues,
                              const std::vector<double>& sValues, std::mt19937_64& random,
                              const std::string& context) {
    const int32_t points = static_cast<int32_t>(sValues.size());
    for (int32_t i = 0; i < points; ++i) table->S(i) = sValues[i];
    plan->Analyse({&programs[0], &programs[1], &programs[2]}, table->Capacity() / points);
    ASSERT_TRUE(table->Resize(points, plan->Count(THoistingPlan::kReadsS)));
    fields.T = std::uniform_real_distribution<double>(-2.0, 2.0)(random);
    hoistedFields.T = fields.T;
    evaluator->Start(*plan, hoistedFields.Pointers(), hoistedFields.R, hoistedFields.S,
                     table.get());
    evaluator->FillSTable(*table, 0, points);
    std::vector<std::pair<size_t, size_t>> order;
    for (size_t i = 0; i < rValues.size(); ++i)
      for (size_t j = 0; j < sValues.size(); ++j) order.emplace_back(i, j);
    std::shuffle(order.begin(), order.end(), random);
    for (const auto& [i, j] : order) {
      const double r = rValues[i], s = sValues[j];
      // Now and then a point not in the table, or another point's: the values are then found
      // afresh.
      const int32_t sIndex =
          random() % 8 == 0 ? static_cast<int32_t>(random() % points) - 1 : static_cast<int32_t>(j);
      const TPointOutcome hoisted = OutcomeOf([&](TVector3& point, std::string& error) {
        return evaluator->Evaluate(r, s, sIndex, point, error);
      });
      const TPointOutcome plain = OutcomeOf([&](TVector3& point, std::string& error) {
        return EvaluateAsWritten(programs, fields, r, s, point, error);
      });
      ExpectSameOutcome(hoisted, plain,
                        context + " at r=" + std::to_string(r) + " s=" + std::to_string(s));
      EXPECT_EQ(hoistedFields.R, r);
      EXPECT_EQ(hoistedFields.S, s);
    }
  }

  std::array<TPostfixProgram, 3> programs;
  TTestVariables fields;
  TTestVariables hoistedFields;
  std::unique_ptr<THoistingPlan> plan = std::make_unique<THoistingPlan>();
  std::unique_ptr<THoistedSTable> table = std::make_unique<THoistedSTable>(64, 64 * 32);
  std::unique_ptr<THoistedEvaluator> evaluator = std::make_unique<THoistedEvaluator>();
};

TEST_F(HoistingTest, RandomFormulasGiveWhatTheyGiveAsWritten) {
  TRandomSurface source(20260317);
  std::mt19937_64 random(7);
  int compiled = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::array<std::string, 3> formulas = source.Formulas();
    if (!Compile(formulas)) continue;
    ++compiled;
    ExpectSameAtEveryPoint(ParameterValues(random), ParameterValues(random), random,
                           formulas[0] + "; " + formulas[1] + "; " + formulas[2]);
    if (HasFailure()) return;
  }
  EXPECT_GT(compiled, 2000);
}

struct TPlanCase {
  const char* name;
  const char *x, *y, *z;
  int32_t readsR, readsS, constants, shared;
  bool zIsOneValue;
};

std::ostream& operator<<(std::ostream& out, const TPlanCase& c) {
  return out << c.x << "; " << c.y << "; " << c.z;
}

class HoistingPlanTest : public HoistingTest, public testing::WithParamInterface<TPlanCase> {};

// The work taken out of the formulas: each distinct piece once, whatever formula holds it.
TEST_P(HoistingPlanTest, TakesOutEachRepeatedPieceOnce) {
  const TPlanCase& c = GetParam();
  ASSERT_TRUE(Compile({c.x, c.y, c.z}));
  plan->Analyse({&programs[0], &programs[1], &programs[2]}, kMaxHoistedPerKind);
  EXPECT_EQ(plan->Count(THoistingPlan::kReadsR), c.readsR);
  EXPECT_EQ(plan->Count(THoistingPlan::kReadsS), c.readsS);
  EXPECT_EQ(plan->Count(THoistingPlan::kConstant), c.constants);
  EXPECT_EQ(plan->Count(THoistingPlan::kShared), c.shared);
  EXPECT_EQ(plan->WholeValuePosition(2) >= 0, c.zIsOneValue);
}

const TPlanCase kPlans[] = {
    {"Torus", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)", 2, 2, 0, 0, true},
    {"Sphere", "4*cos(r)*cos(s)", "4*sin(r)*cos(s)", "4*sin(s)", 2, 2, 0, 0, true},
    {"SharedMixed", "sin(r*s)+1", "sin(r*s)*t", "r*s", 0, 0, 0, 2, true},
    {"ConstantPieces", "r*s*(2+3)", "s*r*sqrt(t+1)", "0", 0, 0, 2, 0, false},
    {"LoneVariables", "r", "s", "t", 0, 0, 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Plans, HoistingPlanTest, testing::ValuesIn(kPlans), CaseName<TPlanCase>);

// Programs that are no clean tree are evaluated as written, beside formulas that are hoisted.
TEST_F(HoistingTest, ProgramsThatAreNoCleanTreeAreEvaluatedAsWritten) {
  std::mt19937_64 random(11);
  ASSERT_TRUE(Compile({"*r", "sin(r)*cos(s)", "s"}));
  ExpectSameAtEveryPoint(ParameterValues(random), ParameterValues(random), random, "*r");
  // An operation short of an operand, and a program without an end marker.
  programs[0] = {};
  programs[0][0] = {'R', 0.0};
  programs[0][1] = {'*', 0.0};
  programs[2].fill({kCodeNumber, 0.5});
  for (size_t i = 2; i < programs[2].size(); i += 2) programs[2][i] = {'+', 0.0};
  ExpectSameAtEveryPoint(ParameterValues(random), ParameterValues(random), random, "hand-made");
  EXPECT_TRUE(plan->IsPlain(0));
  EXPECT_TRUE(plan->IsPlain(2));
}

// Formulas of thousands of items: one shared piece hundreds of times, an R-only piece under a
// thousand waiting values of S, and one that takes every item of its program.
TEST_F(HoistingTest, LongFormulasGiveWhatTheyGiveAsWritten) {
  std::mt19937_64 random(13);
  const std::string x = "sin(r)*s" + Repeated("+sin(r)*s", 699);
  const std::string y = Repeated("(s+", 1000) + "ln(r)" + Repeated(")", 1000);
  const std::string z = "sqr(r" + Repeated("+s+r", (kPostfixProgramSize - 2) / 4) + "+s)";
  ASSERT_TRUE(Compile({x, y, z}));
  ASSERT_EQ(programs[2][kPostfixProgramSize - 1].Code, FunctionCode("SQR"));
  ExpectSameAtEveryPoint(ParameterValues(random), ParameterValues(random), random, "long");
  EXPECT_FALSE(plan->IsPlain(0));
  EXPECT_FALSE(plan->IsPlain(1));
  EXPECT_FALSE(plan->IsPlain(2));
  EXPECT_EQ(plan->Count(THoistingPlan::kShared), 1);
  EXPECT_EQ(plan->Count(THoistingPlan::kReadsR), 2);
}

}  // namespace
