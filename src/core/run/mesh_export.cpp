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
  grid.R = r;
  grid.S = s;
  if (!sampled || count != capacity) return std::nullopt;
  return corners;
}

// The visible surfaces of a panel of several, by name, where their quads end; none for one.
std::vector<TMeshPart> MeshParts(const TPlotter& plotter, const TPanelModel& panel) {
  std::vector<TMeshPart> parts;
  if (panel.MoreSurfaces.empty()) return parts;
  const auto nameOf = [](const std::string& name, size_t number) {
    return name.empty() ? "surface" + std::to_string(number) : name;
  };
  const TSurfaceColours& ranges = plotter.SurfaceRanges();
  if (panel.SurfaceVisible) parts.push_back({nameOf(panel.SurfaceName, 1), ranges.firstEnd});
  int32_t range = 0;
  for (size_t k = 0; k < panel.MoreSurfaces.size(); ++k) {
    if (!panel.MoreSurfaces[k].Visible) continue;
    parts.push_back({nameOf(panel.MoreSurfaces[k].Name, k + 2), ranges.ends[range++]});
  }
  return parts;
}

std::optional<TMesh> SampleMesh(TPlotter& plotter, const TPanelModel& panel, RunHost& host) {
  if (!plotter.SampleWithoutPicture(panel, host)) return std::nullopt;
  const std::optional<std::vector<TSurfaceQuad>> parameters = SampleCornerParameters(plotter);
  return BuildMesh(plotter.Quads.data(), plotter.QuadCount,
                   parameters ? parameters->data() : nullptr, MeshParts(plotter, panel));
}
