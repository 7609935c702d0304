// The camera: the eye, the viewing direction, the picture plane's axes, the mapping of the
// picture window onto the canvas pixels, and the projections of space onto the picture plane.
// Everything is computed in extended precision and rounded to double where it is stored.
#pragma once

#include <cstdint>

#include "base/types.h"

// How DrawTriangle3D takes a point of space to the picture plane. The values are the program's
// own: 0 and 1 (and every value but 2 and 3) project nothing, the point goes to the picture
// plane's axes as it is.
enum class TProjection : uint8_t {
  None = 0,     // as long as no camera has been set
  Central = 2,  // from the eye onto the picture plane; every camera sets it
  Sphere = 3,   // from the eye onto the sphere about it of radius |Eye| - 1
};

class TCamera {
 public:
  // --- The view, zero at creation. ---
  TProjection ProjMode = TProjection::None;
  TVector3 Eye;      // eye position, the centre of projection
  TVector3 ViewDir;  // unit vector from the origin towards the eye, the picture plane's normal
  // Picture coordinates of the images of the world unit vectors along x, y and z.
  double E1x = 0.0, E1y = 0.0, E2x = 0.0, E2y = 0.0, E3x = 0.0, E3y = 0.0;
  double ScaleX = 0.0, ScaleY = 0.0;    // pixels per world unit
  double OffsetX = 0.0, OffsetY = 0.0;  // pixel column of x = 0, pixel row of y = 0

  // The eye at `dist` from the origin under the view angles (degrees), the viewing direction,
  // the picture axes, and the central projection.
  void SetView(double alfa, double beta, double dist);

  // --- The picture window on a canvas of width x height pixels. ---
  // Equal limits raise the division-by-zero fault; ScaleX is stored before the vertical
  // division can fail, so equal vertical limits leave the new ScaleX with the old offsets.
  void SetWindow(double xMin, double xMax, double yMin, double yMax, int32_t width, int32_t height);
  // After SetWindow on a canvas factor times finer than the picture it is averaged down to: moves
  // the mapping by (factor - 1) / 2 pixels along both axes, so that each factor x factor block
  // is centred where the coarser canvas's pixel is.
  void CentreOnBlocks(int32_t factor);
  // Picture coordinates to pixels (nearest, ties to even); the invalid-operation fault when the
  // result is not finite or does not fit 32 bits.
  int32_t WorldToCol(double x) const;
  int32_t WorldToRow(double y) const;
  // Pixels back to picture coordinates, without rounding.
  double ColToWorld(int32_t column) const;
  double RowToWorld(int32_t row) const;

  // --- Projections. ---
  // Picture coordinates (u, v) of a point of the picture plane.
  void ProjectPoint(TVector3 point, double& u, double& v) const;
  // The point where the line from the eye through the point meets the picture plane.
  TVector3 CentralProject(TVector3 point) const;
  // The point on the sphere about the eye of radius |Eye| - 1, on the ray towards the point.
  TVector3 SphereProject(TVector3 point) const;
  // The pixels of points of space as DrawTriangle3D puts them on the canvas: through ProjMode,
  // the picture axes and the window mapping. A point that cannot be projected onto the canvas
  // gets kOffCanvas, so that the filler drops every triangle through it as it drops any
  // triangle that does not fit.
  void ProjectToPixels(const TVector3* points, int32_t count, TScreenPoint* pixels) const;
  static constexpr TScreenPoint kOffCanvas{-1, -1};
  // ProjectToPixels one point at a time, for callers that project many: what is the same for
  // every point, the eye's side of the plane equation of the central projection, is computed
  // once by CentralDividend and handed to each PixelOf.
  long double CentralDividend() const;
  TScreenPoint PixelOf(const TVector3& point, long double centralDividend) const;
  // The picture coordinates of a point of space on the way to those pixels; false, leaving u
  // and v undefined, when a step gives no finite value.
  bool TryProjectToPicture(TVector3 point, double& u, double& v) const;
  // Where a point of space falls on the canvas, unrounded (the centre of pixel (i, j) is the
  // point (i, j), so rounding gives PixelOf's pixel), and its depth: its distance from the eye
  // along the viewing direction, positive in front of the eye. False, leaving the values
  // undefined, where a step gives no finite value.
  bool TryProjectToCanvas(const TVector3& point, long double centralDividend, double& column,
                          double& row, double& depth) const;

 private:
  // The unrounded pixel column and row of picture coordinates, in extended precision.
  long double ColumnPosition(double x) const {
    return static_cast<long double>(ScaleX) * x + OffsetX;
  }
  long double RowPosition(double y) const { return OffsetY - static_cast<long double>(ScaleY) * y; }
  // One point of ProjectToPixels; false when a step gives no finite value or the pixel does not
  // fit 32 bits. centralDividend is the eye's side of the plane equation of the projection.
  bool ProjectToPixel(TVector3 point, long double centralDividend, TScreenPoint& pixel) const;
  bool ProjectToPicture(TVector3 point, long double centralDividend, double& u, double& v) const;
};
