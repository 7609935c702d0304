// Memory limits of a test's choosing: for as long as the object lives, the program sees them in
// place of the system's.
#pragma once

#include "run/memory_limits.h"

class TFakeMemoryLimits {
 public:
  explicit TFakeMemoryLimits(const TMemoryLimits& limits) {
    Shown() = limits;
    previous_ = SetMemoryLimitsSource([] { return Shown(); });
  }
  ~TFakeMemoryLimits() { SetMemoryLimitsSource(previous_); }
  TFakeMemoryLimits(const TFakeMemoryLimits&) = delete;
  TFakeMemoryLimits& operator=(const TFakeMemoryLimits&) = delete;

 private:
  static TMemoryLimits& Shown() {
    static TMemoryLimits limits;
    return limits;
  }
  TMemoryLimitsSource previous_;
};
