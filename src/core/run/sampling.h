// Sampling of the three formulas over the parameter grid into the quad store, and the check that
// comes before it: that the grid has limits to divide and fits the store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/band_runner.h"
#include "base/run_host.h"
#include "expr/expression.h"
#include "render/quads.h"

class TDraw3D;

// The largest segment count whose grid fits the store: N segments give N rows of N quads.
inline constexpr int32_t kMaxSegmentCount = 447;
static_assert(kMaxSegmentCount * kMaxSegmentCount <= kQuadStoreSize &&
              (kMaxSegmentCount + 1) * (kMaxSegmentCount + 1) > kQuadStoreSize);

// What the run reports for a grid it refuses.
inline constexpr std::string_view kBadSegmentCount =
    "The number of segments must be between 1 and 447";
inline constexpr std::string_view kEqualLimitsR = "The limits of r are equal";
inline constexpr std::string_view kEqualLimitsS = "The limits of s are equal";

// Empty when the view state's limits of r and of s differ and segmentCount rows of segmentCount
// quads fit `capacity` quads, otherwise the message that names the problem.
std::string_view CheckGrid(const TDraw3D& draw3d, int32_t segmentCount, int32_t capacity);

// The three compiled formulas of the surface, and what their variables read.
struct TSurfaceFormulas {
  const TPostfixProgram& x;
  const TPostfixProgram& y;
  const TPostfixProgram& z;
  const TFormulaVariables& variables;  // R and S must read the view state's R and S
};

// The sampling loop: moves the view state's R and S over the grid of segmentCount rows of
// segmentCount quads, each row and each quad starting where the additions of the steps from the
// lower limits have brought r and s, evaluates x, y and z at the four corners of each cell and
// stores the quads row after row from index 0, counting them in quadCount; the
// squared distance of each quad's corner 0 from the camera's eye is its sort key. Returns false
// at the first evaluation error, whose text is then in errorText, with R and S at the failing
// corner; an arithmetic fault leaves quadCount, R and S there too. A grid beyond `capacity`
// quads fails with kBadSegmentCount at the first quad that does not fit. segmentCount is 1 or
// more; upperEdgeR is working storage of `capacity` values. The host, when given, may answer the
// user between quads. This is the plain loop: every formula evaluated as written at every corner.
bool SampleQuads(TDraw3D& draw3d, int32_t segmentCount, const TSurfaceFormulas& formulas,
                 TSurfaceQuad* quads, double* upperEdgeR, int32_t capacity, int32_t& quadCount,
                 std::string& errorText, RunHost* host = nullptr);

// Storage that the faster sampling below reuses from run to run, reserved once.
class TSamplingWorkspace {
 public:
  // Room for up to `bandCount` bands of rows sampled at once.
  explicit TSamplingWorkspace(int32_t bandCount);
  ~TSamplingWorkspace();
  TSamplingWorkspace(const TSamplingWorkspace&) = delete;
  TSamplingWorkspace& operator=(const TSamplingWorkspace&) = delete;

  struct TState;
  TState& State() { return *state_; }

 private:
  std::unique_ptr<TState> state_;
};

// The same quads, quad count, error text or fault, R and S as the plain loop, with what the
// formulas repeat left out (expr/hoisting.h) and, when the runner has several threads, the rows
// shared out in bands that run at once. Only the records past a failing quad may differ: a band
// of later rows may have stored some. The host is called on the calling thread only.
bool SampleQuads(TDraw3D& draw3d, int32_t segmentCount, const TSurfaceFormulas& formulas,
                 TSurfaceQuad* quads, double* upperEdgeR, int32_t capacity, int32_t& quadCount,
                 std::string& errorText, TSamplingWorkspace& workspace, const TBandRunner& runner,
                 RunHost* host = nullptr);
