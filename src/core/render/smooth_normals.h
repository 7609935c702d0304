// Smooth shading: a normal at every corner of the quads that stands for all the quads around the
// corner's grid point, and the shading of single points by the flat shading's rule, so that a
// painter can shade a quad corner by corner and let the brightness vary across it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/band_runner.h"
#include "base/types.h"
#include "render/quads.h"

// --- Normals at the corners. ---

// The normal the flat shading takes for a quad, not normalised: at corner 1 from the triangle
// (0, 1, 2), the edge to corner 2 crossed with the edge to corner 0, each stored as a double.
TVector3 FlatQuadNormal(const TSurfaceQuad& quad);

// What SmoothCornerNormals keeps for each grid point; the owner only reserves room for them.
struct TGridPointNormal {
  TVector3 normal;   // the sum of the quads' normals, then the point's normal
  int32_t weight;    // how many quad normals the sum holds; 0 where the point has no normal
  int32_t group;     // the grid point it is joined to, or itself
  double tolerance;  // how near another grid point must be to join its group; negative where it
                     // joins none
  uint64_t key;      // the hash of its coordinates, where it may join
};

// Working storage of SmoothCornerNormals for grids of up to quadCapacity quads, reserved once by
// its owner: SmoothNormalsPointCapacity(quadCapacity) records of grid points and
// SmoothNormalsTableCapacity(quadCapacity) entries of the table that finds the grid points to
// join. Only as much of it is touched as a grid needs.
struct TSmoothNormalsStore {
  TGridPointNormal* points;
  int32_t* table;
  int32_t quadCapacity;
};

// A grid of rows x columns quads has (rows + 1) x (columns + 1) grid points, at most
// 2 quads + 2 for any shape.
size_t SmoothNormalsPointCapacity(int32_t quadCapacity);
// The table is a power of two with at least two entries for every grid point.
size_t SmoothNormalsTableCapacity(int32_t quadCapacity);

// The normals at the corners of a grid of `rows` rows of `columns` quads stored row after row as
// the sampling stores them (quad (i, j) at quads[i * columns + j], with the grid points (i, j),
// (i, j + 1), (i + 1, j + 1) and (i + 1, j) as its corners 0 to 3), four unit normals a quad at
// cornerNormals + 4 q, in the order of its corners. The corners at one grid point, or at grid
// points joined, have the same normal to the bit.
//
// - A quad's own normal is its flat normal, normalised; where the triangle (0, 1, 2) is a needle
//   (the angle at its apex has a sine below 2^-32, or it has collapsed, as on a pole's row on
//   the side of corners 1 and 2), that of the triangle (2, 3, 0). A quad of which both are
//   needles has no normal of its own.
// - The normal at a grid point is the normalised sum of the own normals of the quads around it,
//   up to four, and of those around the grid points joined to it. Grid points join where they
//   are one point of the surface, which is not one to the bit: a closed surface's seam, a pole
//   or a cone's tip meets itself only up to the rounding of the formulas, or where a parameter
//   range runs a little past its period. Only grid points on the grid's border, or with a
//   neighbour at their place (within 2^-40 of the largest coordinate around them), join: one
//   with all four quads around it has all the normals it needs (a surface that crosses itself at
//   a grid point keeps both normals there). Each joins the first grid point before it in the
//   order of the grid with the same coordinates (the zeros of either sign counting as one).
//   Then each group that still lacks quads (holds fewer than four quad normals, or is a grid
//   point inside the grid) joins the first such group before it within both their tolerances
//   whose sum of normals is at most 60 degrees from its own or from opposite it: the two sides
//   of a seam, or reversed those of a one-sided surface's seam (whose sums then cancel), but not
//   two sheets that touch at an angle in between. A grid point's tolerance is 1/100 of the
//   distance to the nearest of its neighbours (the other corners of the quads around it) that is
//   not at its place, and at least the rounding: no two corners of a quad join, however thin it
//   is, unless they are at one place.
// - Where the sum is shorter than half the number of normals it holds, the quads around the point
//   face too many ways for one normal to stand for them (the seam where a one-sided surface meets
//   itself reversed, the tip of a slender cone, a sharp fold), and each quad keeps its own normal
//   at that corner; a quad without one takes the normal of the nearest corner before it in the
//   store that has one, or else of the first after it, and a grid without any normal (0, 0, 1).
//
// The result is the same to the bit for any runner. Nothing is allocated. An edge or a
// triangle's normal that does not store as a double faults as VecSub and VecCross do, as the
// flat shading does for the triangle (0, 1, 2). Throws std::length_error for a grid larger than
// the store.
void SmoothCornerNormals(const TSurfaceQuad* quads, int32_t rows, int32_t columns,
                         const TSmoothNormalsStore& store, TVector3* cornerNormals,
                         const TBandRunner& bands);

// --- Shading a single point. ---

// How a point of the surface is lit: on which side the eye sees it, and the brightness that
// scales that side's colour.
struct TPointShade {
  bool rightSide = false;   // whether the eye sees the side the normal points to
  double brightness = 0.0;  // from 0 to 1; 0 where the eye and the light are on opposite sides
};

// The flat shading's rule at one point with its own normal: the side from the cosine between
// the normal and the direction from the point to the eye, the brightness the absolute cosine
// between the normal and the light, and 0 where the two cosines have opposite signs. A point's
// shade interpolated between corners keeps the meaning. Faults where the flat shading faults.
TPointShade ShadeOfPoint(TVector3 point, TVector3 normal, TVector3 eye, TVector3 light);

// ShadeOfPoint(point, normal, lighting.eye, lighting.light) to the bit, with the same faults, in
// fewer square roots and divisions, as QuadColour takes the lighting.
TPointShade ShadeOfPoint(TVector3 point, TVector3 normal, const TQuadLighting& lighting);

// The side's colour scaled by the brightness, each channel truncated.
TRGB ColourOfShade(const TPointShade& shade, const TRGB& rightColor, const TRGB& wrongColor);

// ColourOfShade(ShadeOfPoint(...)): for a quad's corner 1 and its FlatQuadNormal, the colour
// that QuadColour gives the quad, to the bit.
TRGB PointColour(TVector3 point, TVector3 normal, TVector3 eye, TVector3 light,
                 const TRGB& rightColor, const TRGB& wrongColor);
