/*
 * Fills the texts from the default table and copies the first surface into the form the later ones
 * have, through member pointers, so a new row in the tables needs no change here.
 */
#include "run/panel_model.h"

TPanelModel::TPanelModel() {
  for (const TEditBoxInfo& box : kEditBoxes) this->*box.field = box.defaultText;
}

TSurfaceTexts::TSurfaceTexts() {
  // Every panelField needs a row in kEditBoxes: without one, EditBoxIndex gives the table's size,
  // an index past its end.
  for (const TSurfaceBox& box : kSurfaceBoxes)
    this->*box.surfaceField = kEditBoxes[EditBoxIndex(box.panelField)].defaultText;
}

TSurfaceTexts FirstSurfaceOf(const TPanelModel& panel, TRGB rightColor, TRGB wrongColor) {
  TSurfaceTexts first;
  for (const TSurfaceBox& box : kSurfaceBoxes) first.*box.surfaceField = panel.*box.panelField;
  first.Name = panel.SurfaceName;
  first.Visible = panel.SurfaceVisible;
  first.SwapSides = panel.SurfaceSwapSides;
  first.ColourBy = panel.SurfaceColourBy;
  first.RightColor = rightColor;
  first.WrongColor = wrongColor;
  return first;
}
