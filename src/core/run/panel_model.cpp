#include "run/panel_model.h"

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/draw3d.h"

void TPanelModel::SetY2(TDraw3D& draw3d, int32_t clientWidth, int32_t clientHeight) {
  draw3d.XMin = TextToNumber(EditX1);
  draw3d.XMax = TextToNumber(EditX2);
  draw3d.YMin = TextToNumber(EditY1);
  // A minimised view window has no width; the limits above stay stored, EditY2 keeps its text.
  if (clientWidth == 0) RaiseDivisionByZero();
  const long double height = clientHeight;
  const long double width = clientWidth;
  const long double yMax =
      height * (static_cast<long double>(draw3d.XMax) - draw3d.XMin) / width + draw3d.YMin;
  draw3d.YMax = StoreDouble(yMax);
  EditY2 = FormatFixed2(draw3d.YMax);
}

const std::array<TEditBoxInfo, 17>& EditBoxes() {
  static const std::array<TEditBoxInfo, 17> boxes{{
      {"EditRovX", &TPanelModel::EditRovX},
      {"EditRovY", &TPanelModel::EditRovY},
      {"EditRovZ", &TPanelModel::EditRovZ},
      {"EditAlfaView", &TPanelModel::EditAlfaView},
      {"EditBetaView", &TPanelModel::EditBetaView},
      {"EditD", &TPanelModel::EditD},
      {"EditAlfaLight", &TPanelModel::EditAlfaLight},
      {"EditBetaLight", &TPanelModel::EditBetaLight},
      {"EditSegm", &TPanelModel::EditSegm},
      {"EditX1", &TPanelModel::EditX1},
      {"EditX2", &TPanelModel::EditX2},
      {"EditY1", &TPanelModel::EditY1},
      {"EditY2", &TPanelModel::EditY2},
      {"EditBoundR1", &TPanelModel::EditBoundR1},
      {"EditBoundR2", &TPanelModel::EditBoundR2},
      {"EditBoundS1", &TPanelModel::EditBoundS1},
      {"EditBoundS2", &TPanelModel::EditBoundS2},
  }};
  return boxes;
}
