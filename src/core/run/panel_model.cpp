#include "run/panel_model.h"

TPanelModel::TPanelModel() {
  for (const TEditBoxInfo& box : kEditBoxes) this->*box.field = box.defaultText;
}

TSurfaceTexts::TSurfaceTexts() {
  for (const TSurfaceBox& box : kSurfaceBoxes)
    this->*box.surfaceField = kEditBoxes[EditBoxIndex(box.panelField)].defaultText;
}
