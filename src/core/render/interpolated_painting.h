// The painting of the quads through the depth-tested, interpolating filler: the second way of
// painting beside SortAndPaintQuads, taking the same quads in the same order onto the same
// canvas. With exact depth each pixel shows the nearest fragment; in painter's order every
// fragment passes, so the later quad covers the earlier as the plain painting has it. Smooth
// shading interpolates the brightness of each corner's normal across the quad.
#pragma once

#include <cstdint>
#include <span>

#include "base/band_runner.h"
#include "base/run_host.h"
#include "render/depth_raster.h"
#include "render/paint_mode.h"
#include "render/quads.h"
#include "render/smooth_normals.h"

class TDraw3D;

// Working storage, allocated once by its owner with room for every record; the depth buffer
// is sized to the canvas. The normals are read only with smooth shading.
struct TInterpolatedPaintStore {
  TQuadOrderEntry* order;
  TSurfaceQuad* sorted;
  TDepthVertex* vertices;         // four per record
  TDepthVertex* orderedVertices;  // the same four, per position of the order
  TRGB* colours;                  // per position: the flat colour, or the side's colour when smooth
  TRowSpan* rowSpans;             // per position; empty for a quad that cannot be projected
  TVector3* cornerNormals;        // four per record
  TSmoothNormalsStore normals;
  TDepthBuffer* depth;
};

// Sorts the quads as SortAndPaintQuads does and paints them farthest first in the mode, with
// the repaints and the host's answers between chunks, the sorted records left in store.sorted
// and the colour of the last quad painted as the working colour. A colour that faults ends the
// painting there: the quads before it in the order are painted and the fault is raised. A quad
// with a corner that cannot be projected is not painted. The picture is the same for every
// number of threads.
//
// Parameter lines are drawn along each painted quad's marked edges, clipped, in the quad's line
// colour; with smooth shading an edge takes the mean brightness of its two corners. In painter's
// order a quad's lines follow the quad at once, as SortAndPaintQuads draws them. With exact depth
// they are drawn after every quad, in the painting order, each pixel depth-tested against what
// the quads left (DrawLineDepthTestedRows): a line drawn right after its quad would lose half its
// pixels to the neighbour across it, which is as near and painted later. A fault that ends the
// painting leaves the lines of the quads painted before it.
//
// In painter's order the strokes are painted among the quads by their keys as SortAndPaintQuads
// paints them, clipped; with exact depth they are left out, as lines are depth-tested instead.
void SortAndPaintInterpolated(TDraw3D& draw3d, const TSurfaceQuad* quads, int32_t count,
                              const TRGB& rightColor, const TRGB& wrongColor, TPaintMode mode,
                              RunHost& host, const TBandRunner& bands,
                              const TInterpolatedPaintStore& store,
                              const TSurfaceColours& more = {}, const TGridLinePainting& lines = {},
                              std::span<TKeyedStroke> strokes = {});
