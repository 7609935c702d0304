// The whole rendering run without repaints: the default scene (100 segments, 10,000 quads) and
// the largest grid (447 segments, 199,809 quads), in milliseconds per picture (wall clock), on
// one thread and on one per core, with the time of its phases: sampling (everything up to and
// including the sampling loop), the shadow and floor pass, and the sort with the painting. The
// allocations of a run are counted as well. The largest grid is also drawn in each painting
// mode (exact depth, smooth shading).
//
//   build/release/bench/bench_run --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "allocation_counter.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

TPanelModel PanelWithSegments(int64_t segments) {
  TPanelModel panel;
  panel.EditSegm = std::to_string(segments);
  return panel;
}

void CheckRun(benchmark::State& state, const TPlotter& plotter, const TQuietRunHost& host) {
  if (!host.error().empty()) state.SkipWithError(host.error().c_str());
  state.counters["quads"] = plotter.QuadCount;
}

void BM_WholeRun(benchmark::State& state) {
  const TPanelModel panel = PanelWithSegments(state.range(0));
  const auto plotter = std::make_unique<TPlotter>(static_cast<int32_t>(state.range(1)));
  TQuietRunHost host;
  plotter->Plocha(SceneOf(panel, *plotter), host);
  const long allocationsBefore = AllocationCount();
  for (auto _ : state) {
    plotter->Plocha(SceneOf(panel, *plotter), host);
    benchmark::ClobberMemory();
  }
  state.counters["allocs/run"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                         benchmark::Counter::kAvgIterations);
  CheckRun(state, *plotter, host);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The painting mode of a mode number: bit 0 exact depth, bit 1 smooth shading.
TPaintMode PaintModeOf(int64_t mode) {
  return {mode & 1 ? TDepthMode::Exact : TDepthMode::PainterOrder,
          mode & 2 ? TShading::Smooth : TShading::Flat};
}

// The same steps as Plocha, timed one by one, in the painting mode of the third argument.
void BM_RunPhases(benchmark::State& state) {
  const TPanelModel panel = PanelWithSegments(state.range(0));
  const auto plotter = std::make_unique<TPlotter>(static_cast<int32_t>(state.range(1)));
  if (state.range(2) != 0) {
    if (const auto error = plotter->SetPaintMode(PaintModeOf(state.range(2))))
      state.SkipWithError(error->c_str());
  }
  TQuietRunHost host;
  double sampling = 0, floor = 0, painting = 0;
  long phaseAllocations = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    plotter->PrepareRun(panel, host);
    const long allocationsBefore = AllocationCount();
    plotter->SampleSurface(host);
    sampling += MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    plotter->CastShadowAndFloor(host);
    floor += MillisecondsSince(start);
    start = std::chrono::steady_clock::now();
    plotter->PaintSurface(host);
    painting += MillisecondsSince(start);
    phaseAllocations += AllocationCount() - allocationsBefore;
  }
  const double total = sampling + floor + painting;
  const auto perRun = benchmark::Counter::kAvgIterations;
  state.counters["sampling_ms"] = benchmark::Counter(sampling, perRun);
  state.counters["floor_ms"] = benchmark::Counter(floor, perRun);
  state.counters["paint_ms"] = benchmark::Counter(painting, perRun);
  state.counters["sampling_%"] = 100 * sampling / total;
  state.counters["floor_%"] = 100 * floor / total;
  state.counters["paint_%"] = 100 * painting / total;
  // After the compilation nothing may be allocated: no point, quad or pixel allocates.
  state.counters["allocs/run after compiling"] =
      benchmark::Counter(static_cast<double>(phaseAllocations), perRun);
  CheckRun(state, *plotter, host);
}

// 100 segments: the default scene; 447: the largest grid the store holds. Each on one
// thread and on one thread per core.
void SceneAndThreads(benchmark::internal::Benchmark* benchmark) {
  const auto everyCore = static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  benchmark->ArgNames({"segm", "threads", "mode"});
  for (const int64_t segments : {100, 447}) {
    for (const int64_t threads : {int64_t{1}, everyCore}) benchmark->Args({segments, threads, 0});
  }
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The largest grid on every core in each painting mode: 0 painter's order and flat, 1 exact
// depth, 2 smooth shading, 3 both; the picture must take at most 1.3 times the plain one with
// exact depth and 1.5 times with smooth shading.
void BM_WholeRunInMode(benchmark::State& state) {
  const TPanelModel panel = PanelWithSegments(447);
  const auto plotter = std::make_unique<TPlotter>(0);
  const int64_t mode = state.range(0);
  if (const auto error = plotter->SetPaintMode(PaintModeOf(mode)))
    state.SkipWithError(error->c_str());
  TQuietRunHost host;
  plotter->Plocha(SceneOf(panel, *plotter), host);
  for (auto _ : state) {
    plotter->Plocha(SceneOf(panel, *plotter), host);
    benchmark::ClobberMemory();
  }
  CheckRun(state, *plotter, host);
}

BENCHMARK(BM_WholeRun)->Apply(SceneAndThreads);
BENCHMARK(BM_WholeRunInMode)
    ->ArgName("mode")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RunPhases)->Apply(SceneAndThreads);
// The phases of the largest grid on every core in each painting mode.
BENCHMARK(BM_RunPhases)
    ->ArgNames({"segm", "threads", "mode"})
    ->ArgsProduct({{447}, {0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
