// The sampling phase as the run benchmark times it (everything up to and including the sampling
// loop), on one thread and on every core: the default torus, whose trigonometry reads only r or
// only s, and the Moebius strip, whose x and y share a piece that reads both; 100 segments
// (the default scene) and 447 (the largest grid), in milliseconds per run.
//
//   build/release/bench/bench_sampling --benchmark_repetitions=9
//   --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

TPanelModel Scene(int64_t scene, int64_t segments) {
  TPanelModel panel;
  panel.EditSegm = std::to_string(segments);
  if (scene == 1) {
    panel.EditRovX = "(4+s*cos(r/2))*cos(r)";
    panel.EditRovY = "(4+s*cos(r/2))*sin(r)";
    panel.EditRovZ = "s*sin(r/2)";
    panel.EditBoundS1 = "-1.5";
    panel.EditBoundS2 = "1.5";
  }
  return panel;
}

void BM_Sampling(benchmark::State& state) {
  const TPanelModel panel = Scene(state.range(0), state.range(1));
  const auto plotter = std::make_unique<TPlotter>(static_cast<int32_t>(state.range(2)));
  TQuietRunHost host;
  for (auto _ : state) {
    plotter->PrepareRun(panel, host);
    plotter->SampleSurface(host);
    benchmark::ClobberMemory();
  }
  if (!host.error().empty()) state.SkipWithError(host.error().c_str());
  state.counters["quads"] = plotter->QuadCount;
}

// Threads 0: one per core.
BENCHMARK(BM_Sampling)
    ->ArgsProduct({{0, 1}, {100, 447}, {1, 0}})
    ->ArgNames({"moebius", "segments", "threads"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
