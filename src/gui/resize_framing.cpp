#include "resize_framing.h"

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "run/box_reading.h"
#include "run/window_framing.h"

TResizeFraming::TLimitTexts TResizeFraming::LimitsOf(const TPanelModel& panel) {
  return {panel.EditX1, panel.EditX2, panel.EditY1, panel.EditY2};
}

void TResizeFraming::Frame(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight) {
  if (LimitsOf(panel) != written_) reference_ = LimitsOf(panel);
  const TFormulaScope scope = ScopeOfPanel(panel);
  const auto read = [&scope](const std::string& text) {
    return TakeBoxValue(ReadBox(text, TBoxKind::Limit, &scope));
  };
  std::optional<TPictureWindow> framed;
  try {
    framed = FramingFor(
        {read(reference_.x1), read(reference_.x2), read(reference_.y1), read(reference_.y2)},
        clientWidth, clientHeight);
  } catch (const FloatingPointFault&) {
    // The top limit's rule tells the user of the fault as the boxes read it.
    return;
  }
  if (!framed) {
    panel.EditX1 = reference_.x1;
    panel.EditX2 = reference_.x2;
    panel.EditY1 = reference_.y1;
    return;
  }
  panel.EditX1 = FormatShortest(framed->X1);
  panel.EditX2 = FormatShortest(framed->X2);
  panel.EditY1 = FormatShortest(framed->Y1);
}
