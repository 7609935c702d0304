/*
 * Samples the surface, then samples the same grid again with formulas that return r and s, which
 * gives each quad its corners' parameters. The second pass relies on the grid, segment count and
 * quad count the first left in the plotter, so it must follow it. If it fails, the mesh is built
 * without parameters.
 */
#include "run/mesh_export.h"

#include <string>

#include "base/fp_fault.h"
#include "run/plotter.h"
#include "run/sampling.h"

namespace {

// The formulas whose values are the parameters themselves.
struct TParameterFormulas {
  TParameterFormulas() {
    std::string errorText;
    CompileExpression("r", errorText, x);
    CompileExpression("s", errorText, y);
    CompileExpression("0", errorText, z);
  }
  TPostfixProgram x, y, z;
};

}  // namespace

std::optional<std::vector<TSurfaceQuad>> SampleCornerParameters(TPlotter& plotter) {
  // Compiled once, on the first call, and reused by later ones.
  static const TParameterFormulas formulas;
  TDraw3D& grid = plotter.Draw3D;
  const double r = grid.R, s = grid.S;
  const int32_t capacity = plotter.QuadCount;
  std::vector<TSurfaceQuad> corners(static_cast<size_t>(capacity));
  std::vector<double> upperEdgeR(static_cast<size_t>(capacity));
  int32_t count = 0;
  std::string errorText;
  bool sampled = false;
  try {
    sampled = SampleQuads(grid, plotter.SegmentCount,
                          {formulas.x, formulas.y, formulas.z, plotter.FormulaVariables()},
                          corners.data(), upperEdgeR.data(), capacity, count, errorText);
  } catch (const FloatingPointFault&) {
  }
  // Reached after a caught fault too, so R and S are restored on failure as well.
  grid.R = r;
  grid.S = s;
  // Parameters are matched to quads by position, so a differing count makes them unusable.
  if (!sampled || count != capacity) return std::nullopt;
  return corners;
}

std::optional<TMesh> SampleMesh(TPlotter& plotter, const TPanelModel& panel, RunHost& host) {
  if (!plotter.SampleWithoutPicture(panel, host)) return std::nullopt;
  const std::optional<std::vector<TSurfaceQuad>> parameters = SampleCornerParameters(plotter);
  return BuildMesh(plotter.Quads.data(), plotter.QuadCount,
                   parameters ? parameters->data() : nullptr);
}
