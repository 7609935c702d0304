// Picture files of the default scene (100 segments) and of the largest grid (447 segments):
// encoding each format in memory, and writing the file safely (encoding, writing, flushing to
// the disk and renaming), each on the run's threads. The PNG of the default scene is also
// encoded at the sizes of a full-HD and a 4K view window, on one thread and on every core.
//
//   build/release/bench/bench_picture --benchmark_repetitions=10
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "render/picture_writer.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

// The view window's client size, as for the pictures of penumbrix-render.
constexpr int32_t kClientWidth = 500;
constexpr int32_t kClientHeight = 350;

// The finished run, whose canvas the benchmarks write.
const TPlotter& PlotterWithSegments(int64_t segments) {
  static std::unique_ptr<TPlotter> plotters[2];
  std::unique_ptr<TPlotter>& plotter = plotters[segments == 100 ? 0 : 1];
  if (!plotter) {
    plotter = std::make_unique<TPlotter>();
    TPanelModel panel;
    panel.EditSegm = std::to_string(segments);
    plotter->SetY2(panel, kClientWidth, kClientHeight);
    TQuietRunHost host;
    plotter->Plocha(SceneOf(panel, *plotter), host);
  }
  return *plotter;
}

TPixelRows CanvasOf(const TDraw3D& draw3d) {
  return {draw3d.Canvas.Bits(), draw3d.Canvas.Width(), draw3d.Canvas.Height(),
          draw3d.Canvas.Stride()};
}

void BM_Encode(benchmark::State& state, TPictureFormat format) {
  const TPlotter& plotter = PlotterWithSegments(state.range(0));
  const TPixelRows pixels = CanvasOf(plotter.Draw3D);
  size_t size = 0;
  for (auto _ : state) size = EncodePicture(format, pixels, plotter.Pool).bytes.size();
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_WriteSafely(benchmark::State& state, TPictureFormat format) {
  const TPlotter& plotter = PlotterWithSegments(state.range(0));
  const TPixelRows pixels = CanvasOf(plotter.Draw3D);
  const std::string path = "bench-picture-" + std::to_string(getpid());
  for (auto _ : state) {
    if (const auto error = WritePicture(path, format, pixels, plotter.Pool))
      state.SkipWithError(error->c_str());
  }
  std::remove(path.c_str());
}

// The default scene drawn for a client area of range(0) x range(1), on every core.
const TPlotter& PlotterOfClientSize(int32_t width, int32_t height) {
  static std::unique_ptr<TPlotter> plotters[3];
  std::unique_ptr<TPlotter>& plotter = plotters[width <= kClientWidth ? 0 : width <= 1920 ? 1 : 2];
  if (!plotter) {
    plotter = std::make_unique<TPlotter>();
    if (plotter->SetPictureSize({width, height, 1})) return *plotter;
    TPanelModel panel;
    plotter->SetY2(panel, width, height);
    TQuietRunHost host;
    plotter->Plocha(SceneOf(panel, *plotter), host);
  }
  return *plotter;
}

void BM_EncodePngAtSize(benchmark::State& state) {
  const TPlotter& plotter = PlotterOfClientSize(static_cast<int32_t>(state.range(0)),
                                                static_cast<int32_t>(state.range(1)));
  const TPixelRows pixels = CanvasOf(plotter.Draw3D);
  const TSequentialBands oneThread;
  const TBandRunner& bands =
      state.range(2) == 1 ? static_cast<const TBandRunner&>(oneThread) : plotter.Pool;
  size_t size = 0;
  for (auto _ : state) size = EncodePicture(TPictureFormat::Png, pixels, bands).bytes.size();
  state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK_CAPTURE(BM_Encode, Png, TPictureFormat::Png)->Arg(100)->Arg(447);
// range(2): the threads, 1 or 0 for every core.
BENCHMARK(BM_EncodePngAtSize)
    ->ArgsProduct({{kClientWidth}, {kClientHeight}, {1, 0}})
    ->ArgsProduct({{1920}, {1080}, {1, 0}})
    ->ArgsProduct({{3840}, {2160}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, Bmp, TPictureFormat::Bmp)->Arg(100)->Arg(447);
BENCHMARK_CAPTURE(BM_Encode, Ppm, TPictureFormat::Ppm)->Arg(100)->Arg(447);
BENCHMARK_CAPTURE(BM_WriteSafely, Png, TPictureFormat::Png)->Arg(100)->Arg(447);
BENCHMARK_CAPTURE(BM_WriteSafely, Bmp, TPictureFormat::Bmp)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
