#include "run/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The x87 control word with the precision set to double (53 bits) and rounding towards zero:
// far from the default, so a worker that kept its own would be seen.
constexpr uint16_t kUnusualX87Control = 0x0E7F;

class TScopedControl {
 public:
  explicit TScopedControl(uint16_t x87) : saved_(CurrentFloatingPointControl()) {
    TFloatingPointControl control = saved_;
    control.x87 = x87;
    ApplyFloatingPointControl(control);
  }
  ~TScopedControl() { ApplyFloatingPointControl(saved_); }

 private:
  TFloatingPointControl saved_;
};

TEST(ThreadPoolTest, CallsEveryBandOnceAndWaitsForAll) {
  for (const int32_t threads : {1, 2, 8}) {
    TThreadPool pool(threads);
    std::vector<std::atomic<int>> calls(100);
    pool.ForEachBand(100, [&](int32_t band) { ++calls[band]; });
    for (const std::atomic<int>& count : calls) EXPECT_EQ(count, 1) << threads << " threads";
  }
}

TEST(ThreadPoolTest, EveryBandRunsWithTheCallersControlWords) {
  TThreadPool pool(4);
  std::vector<uint16_t> seen(64);
  std::set<std::thread::id> threads;
  std::mutex mutex;
  const auto threadCount = [&] {
    const std::lock_guard lock(mutex);
    return threads.size();
  };
  {
    const TScopedControl unusual(kUnusualX87Control);
    pool.ForEachBand(64, [&](int32_t band) {
      seen[band] = CurrentFloatingPointControl().x87;
      {
        const std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      // Hold the band until a second thread has joined, so that a worker surely runs bands
      // however busy the machine is (for at most two seconds).
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (threadCount() < 2 && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
      }
    });
  }
  for (const uint16_t control : seen) EXPECT_EQ(control, kUnusualX87Control);
  EXPECT_GT(threadCount(), 1u) << "the bands ran on one thread only";
}

// Until it starts, a pool started on demand runs its bands in order on the calling thread, yet
// splits the work for all its threads; once started, its workers take bands.
TEST(ThreadPoolTest, APoolStartedOnDemandRunsOnTheCallerUntilItStarts) {
  TThreadPool pool(4, TPoolStart::OnDemand);
  EXPECT_EQ(pool.ThreadCount(), 4);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int32_t> order;
  pool.ForEachBand(8, [&](int32_t band) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    order.push_back(band);
  });
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  pool.Start();
  std::atomic<int32_t> elsewhere{0};
  pool.ForEachBand(64, [&](int32_t) {
    if (std::this_thread::get_id() != caller) ++elsewhere;
    // Long enough for a started worker to take a band however busy the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_GT(elsewhere, 0);
}

// A pool started in the background hands out every band exactly once while its workers come
// up, and its workers take bands once they are.
TEST(ThreadPoolTest, APoolStartedInTheBackgroundRunsEveryBandWhileItsWorkersComeUp) {
  { TThreadPool goneBeforeItsWorkers(4, TPoolStart::InBackground); }
  TThreadPool pool(4, TPoolStart::InBackground);
  EXPECT_EQ(pool.ThreadCount(), 4);
  const std::thread::id caller = std::this_thread::get_id();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool elsewhere = false;
  while (!elsewhere && std::chrono::steady_clock::now() < end) {
    std::vector<std::atomic<int32_t>> runs(64);
    std::atomic<bool> seenElsewhere{false};
    pool.ForEachBand(64, [&](int32_t band) {
      ++runs[static_cast<size_t>(band)];
      if (std::this_thread::get_id() != caller) seenElsewhere = true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
    elsewhere = seenElsewhere;
  }
  EXPECT_TRUE(elsewhere) << "no worker took a band";
}

// And the pool hands out the next set whole.
TEST(ThreadPoolTest, AnExceptionOfABandReachesTheCaller) {
  TThreadPool pool(4);
  EXPECT_THROW(pool.ForEachBand(16,
                                [](int32_t band) {
                                  if (band == 7) throw std::runtime_error("band 7");
                                }),
               std::runtime_error);
  std::atomic<int32_t> calls{0};
  pool.ForEachBand(16, [&](int32_t) { ++calls; });
  EXPECT_EQ(calls, 16);
}

// Sets of every size one after another, some after a pause long enough for the workers to
// sleep: a worker that wakes late must not run a band of a set that has ended, nor one twice.
TEST(ThreadPoolTest, EverySetOfManyRunsEachOfItsBandsOnce) {
  TThreadPool pool(6);
  std::vector<std::atomic<int32_t>> calls(70000);
  for (int32_t set = 0; set < 600; ++set) {
    const int32_t bands = set == 0 ? static_cast<int32_t>(calls.size()) : 1 + set % 23;
    pool.ForEachBand(bands, [&](int32_t band) { calls[band].fetch_add(1); });
    for (int32_t band = 0; band < bands; ++band) {
      ASSERT_EQ(calls[band].exchange(0), 1) << "set " << set << ", band " << band;
    }
    if (set % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A band that hands out bands of its own, and a second thread that hands out bands while the
// workers are busy, each get every band done.
TEST(ThreadPoolTest, SetsWithinABandAndFromTwoThreadsAtOnceFinish) {
  TThreadPool pool(4);
  std::atomic<int32_t> inner{0};
  pool.ForEachBand(8, [&](int32_t) { pool.ForEachBand(5, [&](int32_t) { ++inner; }); });
  EXPECT_EQ(inner, 40);
  std::atomic<int32_t> calls{0};
  const auto handOut = [&] {
    for (int32_t set = 0; set < 200; ++set) pool.ForEachBand(7, [&](int32_t) { ++calls; });
  };
  std::thread other(handOut);
  handOut();
  other.join();
  EXPECT_EQ(calls, 2 * 200 * 7);
}

}  // namespace
