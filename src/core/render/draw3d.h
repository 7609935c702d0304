// The view state: every number that describes the current picture, with the canvas it is drawn
// on and the camera that projects space onto it.
//
// Names kept from the program's own vocabulary:
//   Plocha (Czech: surface)  the rendering run that Start performs (TPlotter::Plocha)
//   TDraw3D                  this view state (the view window's object name is Draw3D)
//   EditRovX, EditRovY, EditRovZ (rovnice, Czech: equation)  the edit boxes of the formulas
//                            x(r, s), y(r, s) and z(r, s)
//   AlfaView, BetaView       the horizontal and vertical view angles, in degrees
//   E1x, E1y .. E3x, E3y     picture coordinates of the images of the world unit vectors along
//                            x, y and z (in TCamera)
//   ProjMode                 how DrawTriangle3D projects a point (in TCamera)
//   R, S                     the current values of the surface parameters r and s
//   VarK, VarN, VarX, VarY, VarZ  the values the formula variables K, N, X, Y, Z read; never
//                            written (T is the run's carry-over, run/plotter.h)
//   CurR, CurG, CurB         the working colour: the one the painting or the floor pass last
//                            used
#pragma once

#include <cstdint>

#include "base/types.h"
#include "render/camera.h"
#include "render/canvas.h"

class TDraw3D {
 public:
  TDraw3D() = default;
  TDraw3D(const TDraw3D&) = delete;
  TDraw3D& operator=(const TDraw3D&) = delete;

  TCanvas Canvas;  // sized by its owner for the picture; a view may wrap it until then
  TCamera Camera;

  // --- The rest of the view state, zero at creation. ---
  uint8_t CurR = 0, CurG = 0, CurB = 0;  // the working colour
  double AlfaView = 0.0;
  double BetaView = 0.0;
  TVector3 Light;                             // unit vector from the origin towards the light
  double CenterDist = 0.0;                    // distance of the eye from the origin
  double XMin = 0.0, XMax = 0.0;              // left and right edge of the picture window
  double YMin = 0.0, YMax = 0.0;              // bottom and top edge of the picture window
  double VarX = 0.0, VarY = 0.0, VarZ = 0.0;  // formula variables X, Y, Z (never set)
  double VarK = 0.0;                          // formula variable K (never set)
  double R = 0.0;
  double RMin = 0.0, RMax = 0.0, RStep = 0.0;
  double S = 0.0;
  double SMin = 0.0, SMax = 0.0, SStep = 0.0;
  double VarN = 0.0;  // formula variable N (never set)

  TRGB WorkingColour() const { return {CurR, CurG, CurB}; }
  void SetWorkingColour(TRGB colour) {
    CurR = colour.R;
    CurG = colour.G;
    CurB = colour.B;
  }
};

// Projects a triangle of space through the camera and fills it; one that cannot be projected
// onto the canvas is skipped like any triangle off the canvas.
void DrawTriangle3D(TCanvas& canvas, const TCamera& camera, TVector3 p1, TVector3 p2, TVector3 p3,
                    TRGB colour);
