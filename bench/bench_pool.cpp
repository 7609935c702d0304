// What handing out one set of bands costs: the run's pool against the plainest pool of
// std::jthread, whose workers wait on a condition variable. The run hands out a few dozen sets
// of bands per picture, each band of some microseconds to a millisecond, with some work of the
// calling thread between sets: the second argument, after which the run's workers may sleep.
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

// The time of one set, without the calling thread's work between sets.
template <typename Pool, typename Task>
void HandOutSets(benchmark::State& state, Pool& pool, const Task& task) {
  const std::chrono::microseconds between(state.range(1));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pool.ForEachBand(Threads(), task);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (between.count() > 0) Spin(between);
  }
}

void BM_RunPool(benchmark::State& state) {
  static TThreadPool pool;
  const std::chrono::microseconds work(state.range(0));
  HandOutSets(state, pool, [&](int32_t) {
    if (work.count() > 0) Spin(work);
  });
}

void BM_JthreadPool(benchmark::State& state) {
  static TJthreadPool pool(Threads());
  const std::chrono::microseconds work(state.range(0));
  const std::function<void(int32_t)> task = [&](int32_t) {
    if (work.count() > 0) Spin(work);
  };
  HandOutSets(state, pool, task);
}

// Bands of 0, 20 and 200 us, the sets one after another or 200 us apart.
void SetsOfBands(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgsProduct({{0, 20, 200}, {0, 200}})->ArgNames({"band_us", "apart_us"});
  benchmark->UseManualTime();
}

BENCHMARK(BM_RunPool)->Apply(SetsOfBands);
BENCHMARK(BM_JthreadPool)->Apply(SetsOfBands);

}  // namespace

BENCHMARK_MAIN();
