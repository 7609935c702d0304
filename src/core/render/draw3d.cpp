#include "render/draw3d.h"

#include "render/raster.h"

void DrawTriangle3D(TCanvas& canvas, const TCamera& camera, TVector3 p1, TVector3 p2, TVector3 p3,
                    TRGB colour) {
  // A corner that cannot be put on the canvas lies off it, and the filler drops the triangle
  // like any other that does not fit: it is skipped, and the picture goes on.
  const TVector3 corners[3] = {p1, p2, p3};
  TScreenPoint pixels[3];
  camera.ProjectToPixels(corners, 3, pixels);
  FillTriangle(canvas, pixels[0], pixels[1], pixels[2], colour);
}
