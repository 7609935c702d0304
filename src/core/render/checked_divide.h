// Division in extended precision with the processor's fault rules made explicit: a zero divisor
// is a division by zero, and 0/0 (or a NaN over zero) is an invalid operation.
#pragma once

#include <cmath>

#include "fp_fault.h"

inline long double CheckedDivide(long double dividend, long double divisor) {
  if (divisor == 0.0L) [[unlikely]] {
    if (dividend == 0.0L || std::isnan(dividend)) RaiseInvalidOperation();
    RaiseDivisionByZero();
  }
  return dividend / divisor;
}
