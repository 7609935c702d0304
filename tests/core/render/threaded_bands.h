// A band runner for the render layer's tests, which do not link the run's pool: every call
// starts its threads afresh, and they take the bands one at a time, so that bands really run at
// the same time and in no fixed order.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/band_runner.h"

class TThreadedBands final : public TBandRunner {
 public:
  explicit TThreadedBands(int32_t threadCount) : threadCount_(threadCount) {}
  int32_t ThreadCount() const override { return threadCount_; }

 protected:
  void RunBands(int32_t bandCount, TBandCall call) const override {
    std::atomic<int32_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
      for (int32_t band; (band = next.fetch_add(1)) < bandCount;) {
        try {
          call.invoke(call.call, band);
        } catch (...) {
          const std::lock_guard lock(failureLock);
          failure = std::current_exception();
        }
      }
    };
    std::vector<std::thread> threads;
    for (int32_t t = 1; t < threadCount_; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  int32_t threadCount_;
};
