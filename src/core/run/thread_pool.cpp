#include "run/thread_pool.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// oneTBB keeps one worker fewer than the cores unless told otherwise, and warns on standard
// error when an arena asks for more; the limit is raised to what the pool asks for while the
// pool lives, so that --threads N gets N threads and the program prints nothing of its own.
struct TThreadPool::TArena {
  explicit TArena(int32_t threads)
      : limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads)),
        arena(threads) {}
  tbb::global_control limit;
  tbb::task_arena arena;
};

namespace {

int32_t ThreadsFor(int32_t requested) {
  if (requested > 0) return requested;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

// A worker allocates its own records (through operator new) the first time it joins the arena,
// and never again: every worker joins once here, so that no run allocates. Each band waits for
// the others, as long as there may be threads to come, but not forever.
void TThreadPool::JoinEveryWorker() {
  const int32_t threads = std::min(threadCount_, ThreadsFor(0));
  std::atomic<int32_t> arrived{0};
  ForEachBand(threadCount_, [&](int32_t) {
    arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (arrived.load() < threads && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  });
}

TThreadPool::TThreadPool(int32_t threadCount, TPoolStart start)
    : threadCount_(ThreadsFor(threadCount)) {
  if (start == TPoolStart::Now) Start();
}

void TThreadPool::Start() {
  if (threadCount_ == 1 || arena_ != nullptr) return;
  arena_ = std::make_unique<TArena>(threadCount_);
  JoinEveryWorker();
}

TThreadPool::~TThreadPool() = default;

void TThreadPool::RunBands(int32_t bandCount, TBandCall call) const {
  if (arena_ == nullptr) {
    RunBandsInOrder(bandCount, call);
    return;
  }
  // One band to a task: the passes size their bands themselves, so the static partitioner's
  // even split is all that is wanted, without the stealing of a finer split.
  arena_->arena.execute([&] {
    tbb::parallel_for(
        0, bandCount, [&](int32_t band) { call.invoke(call.call, band); },
        tbb::static_partitioner());
  });
}
