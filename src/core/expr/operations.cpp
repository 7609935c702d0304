// IntPower: the whole power that the evaluator inlines from expr/operations.h, for callers
// outside the formula language.
#include "expr/operations.h"

double IntPower(int32_t n, double x) {
  return operations::WholePower(n, x);
}
