// The run's worker threads: one pool for the program's life, on oneTBB's task arena. oneTBB was
// chosen over a pool of std::jthread of our own by measurement: its workers spin briefly before
// they sleep, so handing out a set of bands costs about 7 us instead of about 85 us for a pool
// that wakes its threads through a condition variable, and the run hands out a few dozen sets.
#pragma once

#include <cstdint>
#include <memory>

#include "base/x87.h"

class TThreadPool {
 public:
  // threadCount 0 means one thread per core; 1 runs everything on the calling thread.
  explicit TThreadPool(int32_t threadCount = 0);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  int32_t ThreadCount() const { return threadCount_; }

  // Calls task(band) once for every band in [0, bandCount), on the pool's threads and the
  // caller's, and returns when every call has returned. Each call runs with the caller's
  // floating-point control words, so that every band rounds as the calling thread would. An
  // exception thrown by a call reaches the caller once all calls have ended; which one, when
  // several throw, is not defined, so a pass that needs the first in its own order records it.
  template <typename Task>
  void ForEachBand(int32_t bandCount, const Task& task) {
    const TFloatingPointControl control = CurrentFloatingPointControl();
    const auto runBand = [&task, control](int32_t band) {
      ApplyFloatingPointControl(control);
      task(band);
    };
    if (threadCount_ == 1 || bandCount <= 1) {
      for (int32_t band = 0; band < bandCount; ++band) task(band);
      return;
    }
    RunBands(bandCount, TBandCall{&runBand, [](const void* call, int32_t band) {
                                    (*static_cast<const decltype(runBand)*>(call))(band);
                                  }});
  }

 private:
  // A type-erased reference to the per-band call.
  struct TBandCall {
    const void* call;
    void (*invoke)(const void* call, int32_t band);
  };
  void RunBands(int32_t bandCount, TBandCall call);

  struct TArena;  // the oneTBB arena, whose header stays out of this one
  int32_t threadCount_;
  std::unique_ptr<TArena> arena_;
};
