#include "run/mesh_export.h"

#include <string>

#include "base/fp_fault.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

// The panel with the formulas x = r, y = s and z = 0 for every surface.
TPanelModel ParameterPanel(const TPanelModel& panel) {
  TPanelModel parameters = panel;
  // Moved in: copying a short literal into a string trips a false warning of GCC 12.
  const auto useParameters = [](std::string& x, std::string& y, std::string& z) {
    x = std::string(1, 'r');
    y = std::string(1, 's');
    z = std::string(1, '0');
  };
  useParameters(parameters.EditRovX, parameters.EditRovY, parameters.EditRovZ);
  for (TSurfaceTexts& surface : parameters.MoreSurfaces)
    useParameters(surface.EditRovX, surface.EditRovY, surface.EditRovZ);
  return parameters;
}

}  // namespace

std::optional<std::vector<TSurfaceQuad>> SampleCornerParameters(TPlotter& plotter,
                                                                const TPanelModel& panel) {
  TDraw3D& grid = plotter.Draw3D;
  const double r = grid.R, s = grid.S;
  TQuietRunHost quiet;
  const bool sampled = plotter.SampleWithoutPicture(ParameterPanel(panel), quiet);
  grid.R = r;
  grid.S = s;
  if (!sampled) return std::nullopt;
  return std::vector<TSurfaceQuad>(plotter.Quads.data(), plotter.Quads.data() + plotter.QuadCount);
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
  std::optional<std::vector<TSurfaceQuad>> parameters = SampleCornerParameters(plotter, panel);
  if (!plotter.SampleWithoutPicture(panel, host)) return std::nullopt;
  if (parameters && parameters->size() != static_cast<size_t>(plotter.QuadCount))
    parameters.reset();
  return BuildMesh(plotter.Quads.data(), plotter.QuadCount,
                   parameters ? parameters->data() : nullptr, MeshParts(plotter, panel));
}
