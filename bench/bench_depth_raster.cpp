// The depth-tested filler against the painter's-order filler on the same mesh: a 1000 x 700
// canvas covered by a grid of 400 x 400 quads (2.5 x 1.75 pixels each, two triangles each),
// slightly bent so that no edge lies along the pixel grid. The painter's-order filler takes
// the corners rounded to pixels, as the camera gives them; the depth-tested one takes them as
// they are, with a depth per corner, and clears its depth buffer for every picture. Reported
// per picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/depth_raster.h"
#include "render/raster.h"

namespace {

constexpr int32_t kWidth = 1000;
constexpr int32_t kHeight = 700;
constexpr int32_t kQuadsAcross = 400;

struct TMesh {
  std::vector<std::array<TDepthVertex, 4>> quads;
  std::vector<std::array<TScreenPoint, 4>> pixels;
  std::vector<TRGB> colours;
};

const TMesh& Mesh() {
  static const TMesh mesh = [] {
    const auto corner = [](int32_t i, int32_t j) {
      const double x = i * (double{kWidth} / kQuadsAcross) + 0.6 * std::sin(0.05 * j);
      const double y = j * (double{kHeight} / kQuadsAcross) + 0.5 * std::sin(0.07 * i);
      return TDepthVertex{x, y, 5.0 + 0.002 * i + 0.001 * j, 0.5 + 0.5 * std::cos(0.03 * (i + j))};
    };
    const auto pixelOf = [](const TDepthVertex& v) {
      return TScreenPoint{static_cast<int32_t>(std::lround(v.x)),
                          static_cast<int32_t>(std::lround(v.y))};
    };
    TMesh m;
    for (int32_t j = 0; j < kQuadsAcross; ++j) {
      for (int32_t i = 0; i < kQuadsAcross; ++i) {
        // Corners as the quad store orders them: (r, s), (r, s + ds), (r + dr, s + ds), (r + dr,
        // s).
        const std::array<TDepthVertex, 4> q = {corner(i, j), corner(i, j + 1), corner(i + 1, j + 1),
                                               corner(i + 1, j)};
        m.quads.push_back(q);
        m.pixels.push_back({pixelOf(q[0]), pixelOf(q[1]), pixelOf(q[2]), pixelOf(q[3])});
        m.colours.push_back(
            {static_cast<uint8_t>(i % 200 + 30), static_cast<uint8_t>(j % 200 + 30), 120});
      }
    }
    return m;
  }();
  return mesh;
}

void PerPicture(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * 2 * kQuadsAcross * kQuadsAcross);
}

void BM_FillQuadMesh(benchmark::State& state) {
  const TMesh& mesh = Mesh();
  TCanvas canvas;
  canvas.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    for (size_t q = 0; q < mesh.pixels.size(); ++q)
      FillQuad(canvas, mesh.pixels[q].data(), mesh.colours[q]);
    benchmark::DoNotOptimize(canvas.Bits());
    benchmark::ClobberMemory();
  }
  PerPicture(state);
}

// The picture in `bands` bands of rows one after the other, every band given every triangle,
// each band's depths cleared before it is filled.
template <typename TMakeShade>
void FillDepthMesh(benchmark::State& state, const TMakeShade& makeShade, int32_t bands = 1) {
  const int32_t bandRows = (kHeight + bands - 1) / bands;
  const TMesh& mesh = Mesh();
  TCanvas canvas;
  canvas.SetSize(kWidth, kHeight);
  TDepthBuffer depth;
  depth.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    for (int32_t rowBegin = 0; rowBegin < kHeight; rowBegin += bandRows) {
      const int32_t rowEnd = std::min(kHeight, rowBegin + bandRows);
      depth.ClearRows(rowBegin, rowEnd);
      for (size_t q = 0; q < mesh.quads.size(); ++q) {
        const auto& v = mesh.quads[q];
        const auto shade = makeShade(mesh.colours[q]);
        FillDepthTriangleRows(canvas, depth, v[0], v[1], v[2], shade, rowBegin, rowEnd);
        FillDepthTriangleRows(canvas, depth, v[2], v[3], v[0], shade, rowBegin, rowEnd);
      }
    }
    benchmark::DoNotOptimize(canvas.Bits());
    benchmark::ClobberMemory();
  }
  PerPicture(state);
}

const auto kFlat = [](TRGB colour) { return TFlatShade{colour}; };

void BM_DepthFlatMesh(benchmark::State& state) {
  FillDepthMesh(state, kFlat);
}

void BM_DepthBrightnessMesh(benchmark::State& state) {
  FillDepthMesh(state, [](TRGB colour) { return TBrightnessShade{colour}; });
}

// The same picture in 18 bands, as 6 threads with 3 bands each would share it out: the cost of
// passing over the triangles outside a band.
void BM_DepthFlatMeshInBands(benchmark::State& state) {
  FillDepthMesh(state, kFlat, 18);
}

// The depth buffer cleared alone, the share of a picture that does not depend on the mesh.
void BM_DepthClear(benchmark::State& state) {
  TDepthBuffer depth;
  depth.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    depth.Clear();
    benchmark::DoNotOptimize(depth.Row(0));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_FillQuadMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthFlatMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthBrightnessMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthFlatMeshInBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthClear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
