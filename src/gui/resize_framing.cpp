/*
 * Fits the panel's limits to a new client area, working from the user's own limits in reference_
 * for as long as the panel still shows the texts in written_. Frame changes the left, right and
 * bottom limits and leaves EditY2 alone.
 */
#include "resize_framing.h"

#include "base/fp_fault.h"
#include "run/box_reading.h"
#include "run/window_framing.h"

TResizeFraming::TLimitTexts TResizeFraming::LimitsOf(const TPanelModel& panel) {
  return {panel.EditX1, panel.EditX2, panel.EditY1, panel.EditY2};
}

TPanelModel TResizeFraming::FramedByTheUser(TPanelModel panel) const {
  // While written_ is empty this comparison is unequal, so the panel comes back as it was.
  if (LimitsOf(panel) != written_) return panel;
  panel.EditX1 = reference_.x1;
  panel.EditX2 = reference_.x2;
  panel.EditY1 = reference_.y1;
  panel.EditY2 = reference_.y2;
  return panel;
}

void TResizeFraming::Frame(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight) {
  const TLimitTexts limits = LimitsOf(panel);
  if (limits != written_) {
    reference_ = limits;
    // The user changed another limit but not the top, whose text still belongs to the previous
    // area. That area is kept, so framedAt_ must be updated only afterwards.
    const bool topWaits = written_ && limits.y2 == written_->y2;
    referenceTopFollows_ = topWaits ? framedAt_ : std::nullopt;
  }
  framedAt_ = TArea{clientWidth, clientHeight};
  const TFormulaScope scope = ScopeOfPanel(panel);
  const auto read = [&scope](const std::string& text) {
    return TakeBoxValue(ReadBox(text, TBoxKind::Limit, &scope));
  };
  // The panel is written only after the try block, so a fault leaves its texts untouched.
  std::optional<TPictureWindow> framed;
  try {
    TPictureWindow reference{read(reference_.x1), read(reference_.x2), read(reference_.y1),
                             read(reference_.y2)};
    if (referenceTopFollows_) {
      reference.Y2 = WrittenTopLimit(reference.X1, reference.X2, reference.Y1,
                                     referenceTopFollows_->width, referenceTopFollows_->height);
    }
    framed = FramingFor(reference, clientWidth, clientHeight);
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
  panel.EditX1 = LimitText(framed->X1);
  panel.EditX2 = LimitText(framed->X2);
  panel.EditY1 = LimitText(framed->Y1);
}
