/*
 * Fills each edit box's text from its table row's default.
 */
#include "run/panel_model.h"

TPanelModel::TPanelModel() {
  for (const TEditBoxInfo& box : kEditBoxes) this->*box.field = box.defaultText;
}
