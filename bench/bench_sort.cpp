// The painting order's sort on the largest grid: distances of an ordinary surface against
// distances that rise and then fall along the grid (each twice), the quicksort's worst input,
// which the guard finishes in n log n time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "render/quads.h"

namespace {

constexpr int32_t kLargestGrid = 447 * 447;

std::vector<TQuadOrderEntry> Entries(const std::vector<float>& keys) {
  std::vector<TQuadOrderEntry> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = {keys[i], static_cast<int32_t>(i)};
  return order;
}

std::vector<float> RandomKeys() {
  std::mt19937 random(446);
  std::uniform_real_distribution<float> key(100.0f, 900.0f);
  std::vector<float> keys(kLargestGrid);
  for (float& k : keys) k = key(random);
  return keys;
}

std::vector<float> OrganPipeKeys() {
  std::vector<float> keys(kLargestGrid);
  for (int32_t i = 0; i < kLargestGrid; ++i) {
    keys[i] = static_cast<float>(1000 + std::min(i, kLargestGrid - 1 - i));
  }
  return keys;
}

void SortKeys(benchmark::State& state, const std::vector<float>& keys) {
  const std::vector<TQuadOrderEntry> unsorted = Entries(keys);
  std::vector<TQuadOrderEntry> order;
  for (auto _ : state) {
    order = unsorted;
    SortQuadOrder(order.data(), 0, static_cast<int32_t>(order.size()) - 1);
    benchmark::DoNotOptimize(order.data());
  }
}

void BM_SortRandomDistances(benchmark::State& state) {
  SortKeys(state, RandomKeys());
}
void BM_SortOrganPipe(benchmark::State& state) {
  SortKeys(state, OrganPipeKeys());
}

BENCHMARK(BM_SortRandomDistances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOrganPipe)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
