// The shadow and floor pass alone, on the default scene's quads, at three picture sizes (the
// default 505 x 355, 1920 x 1080 and 3840 x 2160), on one thread and on one per core. The
// counter ns/pixel shows whether the pass grows faster than the pixels.
//
//   build/release/bench/bench_floor --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true   (on one line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

void BM_FloorPass(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  const auto plotter = std::make_unique<TPlotter>(static_cast<int32_t>(state.range(2)));
  // The canvas is the client area and its hidden margin.
  const TPictureSize size{width - kCanvasMargin, height - kCanvasMargin, 1};
  if (const auto error = plotter->SetPictureSize(size)) state.SkipWithError(error->c_str());
  TPanelModel panel;
  plotter->SetY2(panel, size.ClientWidth, size.ClientHeight);
  TQuietRunHost host;
  const TScene scene = SceneOf(panel, *plotter);
  plotter->Plocha(scene, host);
  if (!host.error().empty()) state.SkipWithError(host.error().c_str());
  // The stores of the last run stay: each pass works on the same quads.
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    plotter->CastShadowAndFloor(host);
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ns/pixel"] =
      1e9 * seconds / (static_cast<double>(state.iterations()) * width * height);
}

void SizesAndThreads(benchmark::internal::Benchmark* benchmark) {
  const auto everyCore = static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  benchmark->ArgNames({"w", "h", "threads"});
  for (const auto& [w, h] : {std::pair<int64_t, int64_t>{505, 355}, {1920, 1080}, {3840, 2160}}) {
    for (const int64_t threads : {int64_t{1}, everyCore}) benchmark->Args({w, h, threads});
  }
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FloorPass)->Apply(SizesAndThreads);

}  // namespace

BENCHMARK_MAIN();
