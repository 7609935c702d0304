// The triangle filler on the default 505 x 355 canvas: the small triangles of a finely divided
// surface (a 100 x 100 torus gives quads a few pixels across), the tiny ones of the largest grid
// (nearly all within a 2 x 2 box), also through the filler's general road, and large ones that
// span a good part of the picture. Reported per triangle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "render/raster.h"

namespace {

constexpr int32_t kWidth = 505;
constexpr int32_t kHeight = 355;

struct TTriangle {
  TScreenPoint p1, p2, p3;
};

// Triangles whose vertices lie within `reach` pixels of a random point of the canvas, or with
// `low` 0, in the box of reach + 1 pixels from it.
std::vector<TTriangle> RandomTriangles(int count, int32_t reach, unsigned seed, int32_t low = -1) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> column(0, kWidth - 1), row(0, kHeight - 1);
  std::uniform_int_distribution<int32_t> offset(low * reach, reach);
  const auto near = [&](TScreenPoint centre) {
    return TScreenPoint{std::clamp(centre.X + offset(random), 0, kWidth - 1),
                        std::clamp(centre.Y + offset(random), 0, kHeight - 1)};
  };
  std::vector<TTriangle> triangles(count);
  for (TTriangle& t : triangles) {
    const TScreenPoint centre{column(random), row(random)};
    t = {near(centre), near(centre), near(centre)};
  }
  return triangles;
}

// The mean number of pixels a triangle of the set covers, each drawn alone on a white canvas.
double MeanPixelsPerTriangle(const std::vector<TTriangle>& triangles) {
  TCanvas canvas;
  canvas.SetSize(kWidth, kHeight);
  int64_t pixels = 0;
  for (const TTriangle& t : triangles) {
    FillTriangle(canvas, t.p1, t.p2, t.p3, {0, 0, 0});
    const int32_t yMin = std::min({t.p1.Y, t.p2.Y, t.p3.Y});
    const int32_t yMax = std::max({t.p1.Y, t.p2.Y, t.p3.Y});
    for (int32_t y = yMin; y <= yMax; ++y) {
      const uint8_t* row = canvas.ScanLine(y);
      for (int32_t x = 0; x < kWidth; ++x) pixels += row[3 * x] == 0;
    }
    FillTriangle(canvas, t.p1, t.p2, t.p3, kWhite);
  }
  return static_cast<double>(pixels) / static_cast<double>(triangles.size());
}

using TFiller = void (*)(TCanvas&, TScreenPoint, TScreenPoint, TScreenPoint, TRGB);

void FillAll(benchmark::State& state, const std::vector<TTriangle>& triangles,
             TFiller fill = FillTriangle) {
  TCanvas canvas;
  canvas.SetSize(kWidth, kHeight);
  uint8_t level = 0;
  for (auto _ : state) {
    for (const TTriangle& t : triangles) fill(canvas, t.p1, t.p2, t.p3, {level, 100, 200});
    level = static_cast<uint8_t>((level + 37) % 250);
    benchmark::DoNotOptimize(canvas.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles.size()));
  // Seconds per triangle, shown with an SI prefix (n for nanoseconds).
  state.counters["per_triangle"] = benchmark::Counter(
      static_cast<double>(triangles.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pixels_per_triangle"] = MeanPixelsPerTriangle(triangles);
}

void BM_FillSmallTriangles(benchmark::State& state) {
  static const std::vector<TTriangle> triangles = RandomTriangles(20000, 3, 1);
  FillAll(state, triangles);
}

const std::vector<TTriangle>& TinyTriangles() {
  static const std::vector<TTriangle> triangles = RandomTriangles(20000, 1, 3, 0);
  return triangles;
}

void BM_FillTinyTriangles(benchmark::State& state) {
  FillAll(state, TinyTriangles());
}

void BM_FillTinyTrianglesByOutline(benchmark::State& state) {
  FillAll(state, TinyTriangles(), FillTriangleByOutline);
}

void BM_FillLargeTriangles(benchmark::State& state) {
  static const std::vector<TTriangle> triangles = RandomTriangles(2000, 120, 2);
  FillAll(state, triangles);
}

BENCHMARK(BM_FillSmallTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillTinyTriangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillTinyTrianglesByOutline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillLargeTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
