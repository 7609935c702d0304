// The surface of the panel's texts as a mesh, for the renderer's --mesh and the view window's
// mesh export.
#pragma once

#include <optional>
#include <vector>

#include "base/run_host.h"
#include "render/mesh_writer.h"
#include "render/quads.h"
#include "run/panel_model.h"

class TPlotter;

// The grids of the panel's visible surfaces, sampled with the formulas x = r, y = s and z = 0:
// the same additions of the parameters reach every corner, so each corner's x and y are the r
// and s its quad is sampled at, surface after surface. None where the parameters are too large
// for the sort key of a record (the squared distance of (r, s, 0) from the eye beyond single
// precision) or the panel gives no grid. Quads then hold those grids; R and S keep their values.
std::optional<std::vector<TSurfaceQuad>> SampleCornerParameters(TPlotter& plotter,
                                                                const TPanelModel& panel);

// Samples the surface as Start would, without its picture (TPlotter::SampleWithoutPicture), and
// makes its mesh, with each corner's parameters where they can be had. None when an error has
// been shown through the host, or a run is in progress. Quads then hold the sampled grid.
std::optional<TMesh> SampleMesh(TPlotter& plotter, const TPanelModel& panel, RunHost& host);
