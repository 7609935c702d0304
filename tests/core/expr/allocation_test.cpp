// The evaluator runs at every corner of every quad and must allocate nothing: this test program
// counts every allocation (the shared counter replaces the global operator new).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "allocation_counter.h"
#include "expr/expression.h"
#include "formula_fixture.h"

namespace {

TEST(EvaluateProgram, AllocatesNothing) {
  const long before = AllocationCount();
  const std::string probe(100, 'x');  // the counter does see an allocation
  ASSERT_EQ(AllocationCount() - before, 1);

  const char* formulas[] = {"sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)",
                            "(R+1)*(S-2)/3+R*S-S^2",
                            "EXP(LN(R))+ARCTAN(S)+TAN(S)+SQRT(SQR(R))+ABS(-S)+ARCSIN(S/7)+"
                            "ARCCOS(S/7)+FA(4)+R^100+R^S+T+K+N+X+Y+Z+PI"};
  TTestVariables variables;
  std::string error;
  TPostfixProgram programs[std::size(formulas)];
  for (size_t i = 0; i < std::size(formulas); ++i) {
    CompileExpression(formulas[i], error, programs[i]);
    ASSERT_EQ(error, "") << formulas[i];
  }
  const TFormulaVariables pointers = variables.Pointers();
  double sum = 0;
  const long beforeEvaluating = AllocationCount();
  for (int step = 0; step < 1000; ++step) {
    variables.R = 2 + step * 0.00475;
    variables.S = step * 0.00628;
    for (const TPostfixProgram& program : programs)
      sum += EvaluateProgram(program, error, pointers);
  }
  EXPECT_EQ(AllocationCount() - beforeEvaluating, 0);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
