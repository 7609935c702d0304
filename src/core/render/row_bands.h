// Work of the passes split into bands of consecutive items (canvas rows, quads, order
// entries) for the run's threads. The bands are handed out one at a time to whichever thread is
// free, so that a band where the picture is busy, or a thread the system holds back, does not
// keep the others waiting.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/band_runner.h"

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
