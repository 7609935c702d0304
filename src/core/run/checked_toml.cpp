// The one place the TOML library's functions are compiled, with the checks of checked_toml.h.
#define TOML_IMPLEMENTATION
#include "run/checked_toml.h"

void ReportTomlCheckFailure(const char* check) {
  throw TTomlCheckFailure(check);
}
