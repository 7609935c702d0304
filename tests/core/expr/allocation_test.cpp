// The evaluator runs at every corner of every quad and must allocate nothing: the global
// allocation functions of this test program count what is allocated while counting is on.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "expr/expression.h"
#include "formula_fixture.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* CountedAllocation(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocation(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

TEST(EvaluateProgram, AllocatesNothing) {
  counting = true;
  const std::string probe(100, 'x');  // the counter does see an allocation
  counting = false;
  ASSERT_EQ(allocations.exchange(0), 1);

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
  counting = true;
  for (int step = 0; step < 1000; ++step) {
    variables.R = 2 + step * 0.00475;
    variables.S = step * 0.00628;
    for (const TPostfixProgram& program : programs)
      sum += EvaluateProgram(program, error, pointers);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
