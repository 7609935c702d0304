// The normals at the corners of the largest grid, the default torus sampled at 447 segments, on
// one thread and on four, and for comparison the flat colours of the same quads on one thread.
// The joining of grid points at the same place runs on the calling thread either way.
//
//   build/release/bench/bench_smooth_normals --benchmark_repetitions=5
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "render/quads.h"
#include "render/smooth_normals.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

constexpr int32_t kSegments = 447;

// The quads of the default torus, sampled by the run.
std::vector<TSurfaceQuad> Torus() {
  TPanelModel panel;
  panel.EditSegm = std::to_string(kSegments);
  const auto plotter = std::make_unique<TPlotter>(1);
  TQuietRunHost host;
  plotter->PrepareRun(panel, host);
  plotter->SampleSurface(host);
  return {plotter->Quads.begin(), plotter->Quads.begin() + plotter->QuadCount};
}

void Normals(benchmark::State& state, int32_t threads) {
  const std::vector<TSurfaceQuad> quads = Torus();
  const int32_t count = static_cast<int32_t>(quads.size());
  if (count != kSegments * kSegments) state.SkipWithError("the torus was not sampled");
  std::vector<TGridPointNormal> points(SmoothNormalsPointCapacity(count));
  std::vector<int32_t> table(SmoothNormalsTableCapacity(count));
  std::vector<TVector3> normals(4 * quads.size());
  const TThreadPool pool(threads);
  for (auto _ : state) {
    SmoothCornerNormals(quads.data(), kSegments, kSegments, {points.data(), table.data(), count},
                        normals.data(), pool);
    benchmark::DoNotOptimize(normals.data());
  }
}

void BM_SmoothNormalsOneThread(benchmark::State& state) {
  Normals(state, 1);
}
void BM_SmoothNormalsFourThreads(benchmark::State& state) {
  Normals(state, 4);
}

void BM_FlatColours(benchmark::State& state) {
  const std::vector<TSurfaceQuad> quads = Torus();
  const TQuadLighting lighting = LightingOf({20, 5, 9}, {1, 2, 3});
  std::vector<TRGB> colours(quads.size());
  for (auto _ : state) {
    for (size_t q = 0; q < quads.size(); ++q) {
      colours[q] = QuadColour(quads[q], lighting, {255, 190, 140}, {255, 245, 220});
    }
    benchmark::DoNotOptimize(colours.data());
  }
}

BENCHMARK(BM_SmoothNormalsOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothNormalsFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatColours)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
