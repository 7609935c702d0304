// What handing out one set of bands costs: the run's pool (oneTBB's arena) against the plainest
// pool of std::jthread of our own, whose workers wait on a condition variable. The run hands out
// a few dozen sets of bands per picture, each band of some microseconds to a millisecond.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "run/thread_pool.h"

namespace {

class TJthreadPool {
 public:
  explicit TJthreadPool(int32_t threads) {
    for (int32_t i = 1; i < threads; ++i) {
      workers_.emplace_back([this](std::stop_token stop) { Work(stop); });
    }
  }
  ~TJthreadPool() {
    for (std::jthread& worker : workers_) worker.request_stop();
    {
      const std::lock_guard lock(mutex_);
      ++generation_;
    }
    wake_.notify_all();
  }
  void ForEachBand(int32_t bands, const std::function<void(int32_t)>& task) {
    {
      const std::lock_guard lock(mutex_);
      task_ = &task;
      bandCount_ = bands;
      next_ = 0;
      pending_ = bands;
      ++generation_;
    }
    wake_.notify_all();
    Drain();
    while (pending_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

 private:
  void Drain() {
    for (int32_t band; (band = next_.fetch_add(1)) < bandCount_;) {
      (*task_)(band);
      pending_.fetch_sub(1, std::memory_order_release);
    }
  }
  void Work(std::stop_token stop) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
      }
      if (stop.stop_requested()) return;
      Drain();
    }
  }

  std::vector<std::jthread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t generation_ = 0;
  const std::function<void(int32_t)>* task_ = nullptr;
  int32_t bandCount_ = 0;
  std::atomic<int32_t> next_{0};
  std::atomic<int32_t> pending_{0};
};

// A band's work: spinning for the given time.
void Spin(std::chrono::microseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
  }
}

int32_t Threads() {
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_RunPool(benchmark::State& state) {
  static TThreadPool pool;
  const std::chrono::microseconds work(state.range(0));
  for (auto _ : state) {
    pool.ForEachBand(pool.ThreadCount(), [&](int32_t) {
      if (work.count() > 0) Spin(work);
    });
  }
}

void BM_JthreadPool(benchmark::State& state) {
  static TJthreadPool pool(Threads());
  const std::chrono::microseconds work(state.range(0));
  const std::function<void(int32_t)> task = [&](int32_t) {
    if (work.count() > 0) Spin(work);
  };
  for (auto _ : state) pool.ForEachBand(Threads(), task);
}

BENCHMARK(BM_RunPool)->Arg(0)->Arg(20)->Arg(200)->UseRealTime();
BENCHMARK(BM_JthreadPool)->Arg(0)->Arg(20)->Arg(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
