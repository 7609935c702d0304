#include "run/thread_pool.h"

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

struct TThreadPool::TArena {
  explicit TArena(int32_t threads) : arena(threads) {}
  tbb::task_arena arena;
};

namespace {

int32_t ThreadsFor(int32_t requested) {
  if (requested > 0) return requested;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

TThreadPool::TThreadPool(int32_t threadCount) : threadCount_(ThreadsFor(threadCount)) {
  if (threadCount_ > 1) {
    arena_ = std::make_unique<TArena>(threadCount_);
    StartEveryThread();
  }
}

// oneTBB allocates the arena's state at its first use and each worker's as the worker starts
// (measured: 15 allocations of operator new[] on 15 cores, none after). A run allocates
// nothing, so every thread takes part in one set of bands now, each band waiting a moment for
// the others; a thread the system does not give in time starts later.
void TThreadPool::StartEveryThread() {
  std::atomic<int32_t> started{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  ForEachBand(threadCount_, [&](int32_t) {
    ++started;
    while (started.load() < threadCount_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
  });
}

TThreadPool::~TThreadPool() = default;

void TThreadPool::RunBands(int32_t bandCount, TBandCall call) const {
  // One band to a task: the passes size their bands themselves, so the static partitioner's
  // even split is all that is wanted, without the stealing of a finer split.
  arena_->arena.execute([&] {
    tbb::parallel_for(
        0, bandCount, [&](int32_t band) { call.invoke(call.call, band); },
        tbb::static_partitioner());
  });
}
