// The run's worker threads: one pool for the plotter's life, of std::jthread of our own. A run
// hands out a few dozen sets of bands per picture, many of them shorter than a millisecond, so
// a hand-off must cost microseconds: a worker out of bands spins on pause instructions for
// 20 us, within which the next set usually comes, and then sleeps on a futex, never calling
// sched_yield, which costs tens of microseconds on a busy machine. By measurement
// (bench/bench_pool.cpp, 15 threads, medians): a set of empty bands takes 11 to 18 us, 23 to 30
// us once the workers sleep, against 130 to 250 us for a pool that wakes them through a condition
// variable. oneTBB's arena, used before, hands out a set in 4 us while its workers spin, but
// they spin on sched_yield: the default picture made about 1600 calls of it and spent 31 ms
// of system time, where this pool makes none and spends 16 ms, in the same wall time.
// Starting the workers costs more than a small picture: a program that makes one picture may
// leave them unstarted until its work is worth them, or start them on a thread of their own
// while it reads its scene and takes its stores.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "base/band_runner.h"

// When the workers start: at once, so that no run ever allocates for them; at once on a thread
// of their own, while the caller goes on alone until they are up; or at the first Start.
enum class TPoolStart { Now, InBackground, OnDemand };

class TThreadPool final : public TBandRunner {
 public:
  // threadCount 0 means one thread per core; 1 runs everything on the calling thread.
  explicit TThreadPool(int32_t threadCount = 0, TPoolStart start = TPoolStart::Now);
  ~TThreadPool() override;
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  // The bands are split for this many threads whether or not the workers have started, so that
  // the work is the same either way.
  int32_t ThreadCount() const override { return threadCount_; }
  // Starts the workers where they have not started, which allocates; until then every band runs
  // in order on the calling thread.
  void Start();
  // Starts the workers on a thread of their own and returns at once: each takes bands as soon
  // as it is up, and until the first is the calling thread runs them all, so that a small
  // picture never waits for the workers.
  void StartInBackground();

 protected:
  void RunBands(int32_t bandCount, TBandCall call) const override;

 private:
  struct TWorkers;
  bool StartsWorkers() const;

  int32_t threadCount_;
  std::unique_ptr<TWorkers> workers_;
  std::jthread starter_;  // last, so that it is joined before the rest goes
};
