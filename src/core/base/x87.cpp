/*
 * Picks the fault for a refused store; whatever is not NaN counts as overflow.
 */
#include "base/x87.h"

void RaiseStoreFault(long double value) {
  if (std::isnan(value)) RaiseInvalidOperation();
  RaiseOverflow();
}
