// How a fuzz target reports a broken rule: the rule and the details on stderr, then a trap, which
// libFuzzer records as a crash together with the input that caused it.
#pragma once

#include <cstdio>

[[noreturn]] inline void FailFuzzCheck(const char* rule) {
  std::fprintf(stderr, "fuzz check failed: %s\n", rule);
  __builtin_trap();
}

inline void FuzzCheck(bool holds, const char* rule) {
  if (!holds) FailFuzzCheck(rule);
}
