// Work split into bands that may run at once on several threads. The passes of the render
// layer take a runner and stay free of any thread library; the run's pool implements it, and a
// runner that does every band in order on the calling thread serves tests and one-core runs.
#pragma once

#include <cstdint>

#include "base/x87.h"

class TBandRunner {
 public:
  virtual ~TBandRunner() = default;

  virtual int32_t ThreadCount() const = 0;

  // Calls task(band) once for every band in [0, bandCount), on the runner's threads and the
  // caller's, and returns when every call has returned. Each call runs with the caller's
  // floating-point control words, so that every band rounds as the calling thread would. An
  // exception thrown by a call reaches the caller once all calls have ended; which one, when
  // several throw, is not defined, so a pass that needs the first in its own order records it.
  template <typename Task>
  void ForEachBand(int32_t bandCount, const Task& task) const {
    if (ThreadCount() == 1 || bandCount <= 1) {
      for (int32_t band = 0; band < bandCount; ++band) task(band);
      return;
    }
    const TFloatingPointControl control = CurrentFloatingPointControl();
    const auto runBand = [&task, control](int32_t band) {
      ApplyFloatingPointControl(control);
      task(band);
    };
    RunBands(bandCount, TBandCall{&runBand, [](const void* call, int32_t band) {
                                    (*static_cast<const decltype(runBand)*>(call))(band);
                                  }});
  }

 protected:
  // A type-erased reference to the per-band call.
  struct TBandCall {
    const void* call;
    void (*invoke)(const void* call, int32_t band);
  };
  virtual void RunBands(int32_t bandCount, TBandCall call) const = 0;
  static void RunBandsInOrder(int32_t bandCount, TBandCall call) {
    for (int32_t band = 0; band < bandCount; ++band) call.invoke(call.call, band);
  }
};

// Every band in order on the calling thread.
class TSequentialBands final : public TBandRunner {
 public:
  int32_t ThreadCount() const override { return 1; }

 protected:
  void RunBands(int32_t bandCount, TBandCall call) const override {
    RunBandsInOrder(bandCount, call);
  }
};
