#include "run/thread_pool.h"

#include <immintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

// Sleeping on a 32-bit word and waking its sleepers through the kernel's futex directly: the
// standard library's atomic wait calls sched_yield a few times before it sleeps, and on a
// machine where that costs tens of microseconds a hand-off would pay for it every time.
void SleepWhileEqual(const std::atomic<uint32_t>& word, uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr,
          nullptr, 0);
}

void WakeSleepers(const std::atomic<uint32_t>& word, int32_t most) {
  syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, most, nullptr,
          nullptr, 0);
}

// Spins on pause instructions, which leave the core to its other hyperthread and make no
// system call, until ready() or for at most `limit`; returns ready().
template <typename Ready>
bool SpinUntil(const Ready& ready, std::chrono::nanoseconds limit) {
  constexpr int32_t kPausesPerClockRead = 16;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int32_t i = 0; i < kPausesPerClockRead; ++i) {
      if (ready()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

int32_t ThreadsFor(int32_t requested) {
  if (requested > 0) return requested;
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// One cache line to each word that several threads write, so that a spinning reader of one
// does not slow the writers of another.
constexpr size_t kCacheLine = 64;

}  // namespace

// The workers and the set of bands they share. A set is announced under a new generation, which
// wakes the workers; every thread then claims bands one at a time from one word that holds the
// next band and the band count. A claim is made and checked in one step, so a worker that comes
// late, after its set has ended and another has begun, claims a band of the set it finds, and
// reads that set's task only after the claim, while the set cannot end.
struct TThreadPool::TWorkers {
  explicit TWorkers(int32_t workerCount) : workerCount_(workerCount) {
    threads.reserve(static_cast<size_t>(workerCount));
  }
  // Sets may be handed out while the workers start: one that starts late takes bands of the set
  // it finds, as a worker that wakes late does.
  void StartThreads() {
    for (int32_t i = 0; i < workerCount_; ++i) threads.emplace_back([this] { Work(); });
  }
  ~TWorkers() {
    stopping.store(true);
    generation.fetch_add(1);
    WakeSleepers(generation, static_cast<int32_t>(threads.size()));
    threads.clear();  // joins every worker
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;

  // How long a worker that has run out of bands keeps looking for the next set before it
  // sleeps: a run hands out its sets one after another, most of them within microseconds of
  // the one before. A longer spin takes the cores from the threads still at work when the
  // machine is busy: at 100 us the default picture took a third more processor time for the
  // same wall time, and 400 us made the largest grid slower.
  static constexpr std::chrono::microseconds kWorkerSpin{20};
  // How long the calling thread, out of bands, waits for the others' last bands by spinning.
  static constexpr std::chrono::microseconds kCallerSpin{200};

  bool TryTake() { return !busy.test_and_set(std::memory_order_acquire); }
  void Release() { busy.clear(std::memory_order_release); }

  // On the calling thread, which takes bands as the workers do and returns when all have ended.
  void Run(int32_t bandCount, TBandCall call) {
    job = call;
    failure = nullptr;
    failed.store(false, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    const uint32_t next = generation.load(std::memory_order_relaxed) + 1;
    claim.store(static_cast<uint32_t>(bandCount), std::memory_order_release);
    generation.store(next);
    if (sleepers.load() > 0) WakeSleepers(generation, std::min(kWakeFanOut, bandCount - 1));
    RunClaimedBands();
    AwaitEveryBand(static_cast<uint32_t>(bandCount));
    if (failure) std::rethrow_exception(failure);
  }

  void Work() {
    for (uint32_t seen = 0;;) {
      seen = AwaitSetAfter(seen);
      if (stopping.load()) return;
      RunClaimedBands();
    }
  }

  uint32_t AwaitSetAfter(uint32_t seen) {
    const auto published = [&] { return generation.load(std::memory_order_acquire) != seen; };
    if (!SpinUntil(published, kWorkerSpin)) {
      sleepers.fetch_add(1);
      while (generation.load() == seen) SleepWhileEqual(generation, seen);
      sleepers.fetch_sub(1);
      WakeMoreWhileBandsRemain();
    }
    return generation.load(std::memory_order_acquire);
  }

  // Waking a sleeper costs its waker a system call, and waking all of them at once would hold
  // up the calling thread for as many: the caller wakes a few, and each that wakes while the
  // set still has bands to claim wakes a few more.
  static constexpr int32_t kWakeFanOut = 2;

  void WakeMoreWhileBandsRemain() {
    const uint64_t state = claim.load(std::memory_order_relaxed);
    if (sleepers.load() > 0 && static_cast<uint32_t>(state >> 32) < static_cast<uint32_t>(state)) {
      WakeSleepers(generation, kWakeFanOut);
    }
  }

  void RunClaimedBands() {
    for (uint32_t count = 0, band = 0; Claim(band, count);) {
      RunBand(static_cast<int32_t>(band));
      if (done.fetch_add(1) + 1 == count && callerSleeps.load()) WakeSleepers(done, 1);
    }
  }

  // The next band of the set on hand, while it has one.
  bool Claim(uint32_t& band, uint32_t& count) {
    constexpr uint64_t kOneBand = uint64_t{1} << 32;
    uint64_t state = claim.load(std::memory_order_acquire);
    for (;;) {
      band = static_cast<uint32_t>(state >> 32);
      count = static_cast<uint32_t>(state);
      if (band >= count) return false;
      if (claim.compare_exchange_weak(state, state + kOneBand, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
        return true;
      }
    }
  }

  // After a band has thrown, the rest of the set is skipped; the first exception caught is the
  // one the caller sees.
  void RunBand(int32_t band) {
    if (failed.load(std::memory_order_relaxed)) return;
    try {
      job.invoke(job.call, band);
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  }

  void AwaitEveryBand(uint32_t count) {
    const auto finished = [&] { return done.load(std::memory_order_acquire) == count; };
    if (SpinUntil(finished, kCallerSpin)) return;
    callerSleeps.store(true);
    for (uint32_t seen; (seen = done.load()) != count;) SleepWhileEqual(done, seen);
    callerSleeps.store(false);
  }

  alignas(kCacheLine) std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> sleepers{0};
  std::atomic<bool> stopping{false};
  alignas(kCacheLine) std::atomic<uint64_t> claim{0};  // the next band, the band count
  TBandCall job{};
  alignas(kCacheLine) std::atomic<uint32_t> done{0};
  std::atomic<bool> callerSleeps{false};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::atomic_flag busy;
  int32_t workerCount_;
  std::vector<std::jthread> threads;  // last, so that the workers start once all else is made
};

TThreadPool::TThreadPool(int32_t threadCount, TPoolStart start)
    : threadCount_(ThreadsFor(threadCount)) {
  if (start == TPoolStart::Now) Start();
  if (start == TPoolStart::InBackground) StartInBackground();
}

TThreadPool::~TThreadPool() = default;

bool TThreadPool::StartsWorkers() const {
  return threadCount_ != 1 && workers_ == nullptr;
}

void TThreadPool::Start() {
  if (!StartsWorkers()) return;
  workers_ = std::make_unique<TWorkers>(threadCount_ - 1);
  workers_->StartThreads();
}

// The caller hands out its sets through the workers at once and does their bands itself until
// the first workers are up; each worker takes bands from the moment it starts.
void TThreadPool::StartInBackground() {
  if (!StartsWorkers()) return;
  workers_ = std::make_unique<TWorkers>(threadCount_ - 1);
  starter_ = std::jthread([workers = workers_.get()] { workers->StartThreads(); });
}

// A set of bands handed out while the workers are busy with another, from a band of their own
// or from a second calling thread, runs in order on its caller.
void TThreadPool::RunBands(int32_t bandCount, TBandCall call) const {
  if (workers_ == nullptr || !workers_->TryTake()) {
    RunBandsInOrder(bandCount, call);
    return;
  }
  struct TRelease {
    TWorkers& workers;
    ~TRelease() { workers.Release(); }
  } release{*workers_};
  workers_->Run(bandCount, call);
}
