// Sampling of the three formulas over the parameter grid into the quad store, and the check that
// comes before it: that the grid ends and fits the store.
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

// The largest segment count whose grid always fits the store: N segments give at most N + 1 rows
// and N + 1 columns.
inline constexpr int32_t kMaxSegmentCount = 446;
static_assert((kMaxSegmentCount + 1) * (kMaxSegmentCount + 1) <= kQuadStoreSize &&
              (kMaxSegmentCount + 2) * (kMaxSegmentCount + 2) > kQuadStoreSize);

// What the run reports for a grid that would never end or not fit the store.
inline constexpr std::string_view kBadSegmentCount =
    "The number of segments must be between 1 and 446";
inline constexpr std::string_view kEqualLimitsR = "The limits of r are equal";
inline constexpr std::string_view kEqualLimitsS = "The limits of s are equal";
inline constexpr std::string_view kReversedLimitsR =
    "With one segment the upper limit of r must be above the lower one";
inline constexpr std::string_view kReversedLimitsS =
    "With one segment the upper limit of s must be above the lower one";
inline constexpr std::string_view kTinyStepR = "The step of r is too small for its limits";
inline constexpr std::string_view kTinyStepS = "The step of s is too small for its limits";

// The number of quads the sampling loop stores for the limits and steps of the view state,
// counted with the same roundings and without evaluating a formula. Counting stops as soon as
// the count exceeds `capacity`; the result is then above it.
int64_t CountGridQuads(const TDraw3D& draw3d, int32_t capacity);

// Empty when the grid of the view state ends and fits `capacity` quads, otherwise the message
// that names the problem. The steps must already be set from `segmentCount` (1 or more).
std::string_view CheckGrid(const TDraw3D& draw3d, int32_t segmentCount, int32_t capacity);

// The three compiled formulas of the surface, and what their variables read.
struct TSurfaceFormulas {
  const TPostfixProgram& x;
  const TPostfixProgram& y;
  const TPostfixProgram& z;
  const TFormulaVariables& variables;  // R and S must read the view state's R and S
};

// The sampling loop: moves the view state's R and S over the grid, evaluates x, y and z at the
// four corners of each cell and stores the quads from index 0, counting them in quadCount; the
// squared distance of each quad's corner 0 from the camera's eye is its sort key. Returns false
// at the first evaluation error, whose text is then in errorText, with R and S at the failing
// corner; an arithmetic fault leaves quadCount, R and S there too. upperEdgeR is working storage
// of `capacity` values. The host, when given, may answer the user between quads. This is the
// plain loop: every formula evaluated as written at every corner.
bool SampleQuads(TDraw3D& draw3d, const TSurfaceFormulas& formulas, TSurfaceQuad* quads,
                 double* upperEdgeR, int32_t capacity, int32_t& quadCount, std::string& errorText,
                 RunHost* host = nullptr);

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
bool SampleQuads(TDraw3D& draw3d, const TSurfaceFormulas& formulas, TSurfaceQuad* quads,
                 double* upperEdgeR, int32_t capacity, int32_t& quadCount, std::string& errorText,
                 TSamplingWorkspace& workspace, const TBandRunner& runner, RunHost* host = nullptr);
