#include "render/draw3d.h"

TDraw3D::TDraw3D() {
  variables_.R = &R;
  variables_.S = &S;
  variables_.T = &VarT;
  variables_.K = &VarK;
  variables_.N = &VarN;
  variables_.X = &VarX;
  variables_.Y = &VarY;
  variables_.Z = &VarZ;
  encodedFormula_.reserve(kFormulaCapacity);
}
