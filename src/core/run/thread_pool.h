// The run's worker threads: one pool for the program's life, on oneTBB's task arena. oneTBB was
// chosen over a pool of std::jthread of our own by measurement (bench/bench_pool.cpp): its
// workers spin briefly before they sleep, so handing out a set of bands costs about 7 us
// instead of about 95 us for a pool that wakes its threads through a condition variable, and
// a run hands out a few dozen sets.
#pragma once

#include <cstdint>
#include <memory>

#include "base/band_runner.h"

class TThreadPool final : public TBandRunner {
 public:
  // threadCount 0 means one thread per core; 1 runs everything on the calling thread.
  explicit TThreadPool(int32_t threadCount = 0);
  ~TThreadPool() override;
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  int32_t ThreadCount() const override { return threadCount_; }

 protected:
  void RunBands(int32_t bandCount, TBandCall call) const override;

 private:
  void JoinEveryWorker();

  struct TArena;  // the oneTBB arena, whose header stays out of this one
  int32_t threadCount_;
  std::unique_ptr<TArena> arena_;
};
