// Work of the passes split into bands of consecutive items (canvas rows, quads, order
// entries) for the run's threads, and long lists into chunks between which the calling thread
// lets the host answer the user. The bands are handed out one at a time to whichever thread is
// free, so that a band where the picture is busy, or a thread the system holds back, does not
// keep the others waiting.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "base/band_runner.h"
#include "base/fp_fault.h"

// Calls task(bandBegin, bandEnd) for bands of at most bandSize items that cover [begin, end),
// all of it at once when the runner has one thread. The bands must not depend on each other.
template <typename Task>
void ForEachBandOf(const TBandRunner& runner, int32_t begin, int32_t end, int32_t bandSize,
                   const Task& task) {
  if (end <= begin) return;
  const int32_t bandCount = (end - begin + bandSize - 1) / bandSize;
  if (runner.ThreadCount() == 1 || bandCount == 1) {
    task(begin, end);
    return;
  }
  std::atomic<int32_t> next{0};
  runner.ForEachBand(std::min(runner.ThreadCount(), bandCount), [&](int32_t) {
    for (int32_t band; (band = next.fetch_add(1, std::memory_order_relaxed)) < bandCount;) {
      const int32_t bandBegin = begin + band * bandSize;
      task(bandBegin, std::min(end, bandBegin + bandSize));
    }
  });
}

// A band size that gives each of the runner's threads about `bandsPerThread` bands of
// [begin, end), and no band smaller than minimum.
inline int32_t BandSizeFor(const TBandRunner& runner, int32_t begin, int32_t end,
                           int32_t bandsPerThread, int32_t minimum) {
  const int32_t bands = runner.ThreadCount() * bandsPerThread;
  return std::max(minimum, (end - begin + bands - 1) / bands);
}

// The rows of a band of triangles that threads fill at the same time, each walking the whole
// list: a few bands for each thread, so that the busy rows are shared out, and no more, since
// each band looks at every triangle.
inline int32_t TriangleBandRows(const TBandRunner& runner, int32_t height) {
  constexpr int32_t kBandsPerThread = 3;
  constexpr int32_t kFewestRows = 4;
  return BandSizeFor(runner, 0, height, kBandsPerThread, kFewestRows);
}

// Chunks of a list that take about kChunkTime each, whatever its items cost (a quad may cover a
// few pixels or the whole picture): the first chunk is small, and each next one is sized from
// the time the one before took per item. How a list is cut changes nothing but when the host
// hears from the run.
class TTimedChunks {
 public:
  static constexpr std::chrono::duration<double> kChunkTime = std::chrono::milliseconds(10);
  static constexpr int32_t kFirstSize = 1024;
  static constexpr int32_t kLargestSize = 65536;
  // A chunk grows at most this many times over the one before.
  static constexpr int32_t kGrowth = 4;

  // The size of the next chunk, at most `left` items; its time starts now.
  int32_t Next(int32_t left) {
    start_ = std::chrono::steady_clock::now();
    taken_ = std::min(size_, left);
    return taken_;
  }
  // After each chunk: the next one's size from this one's time.
  void Done() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    const double fitting = kChunkTime / std::max(elapsed, kChunkTime / kLargestSize) * taken_;
    size_ = static_cast<int32_t>(std::clamp(fitting, 1.0, double{kGrowth} * size_));
    size_ = std::min(size_, kLargestSize);
  }

 private:
  int32_t size_ = kFirstSize;
  int32_t taken_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// The first fault of the painting order in a chunk: the highest position whose colour faults,
// with the kind of fault, packed so that the larger value is the higher position.
class TFirstFault {
 public:
  void Record(int32_t position, TFaultKind kind) {
    const int64_t packed = int64_t{position} << 8 | static_cast<int64_t>(kind);
    int64_t seen = packed_.load();
    while (seen < packed && !packed_.compare_exchange_weak(seen, packed)) {
    }
  }
  // The position, or -1 when no colour faulted.
  int32_t Position() const { return packed_.load() < 0 ? -1 : static_cast<int32_t>(packed_ >> 8); }
  TFaultKind Kind() const { return static_cast<TFaultKind>(packed_.load() & 0xFF); }

 private:
  std::atomic<int64_t> packed_{-1};
};
