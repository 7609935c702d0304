// The framing the user set, kept through resizes of the view window: the limits the boxes held
// when the user last changed them are the reference, and at every size the boxes get the window
// that shows it whole and centred (run/window_framing.h), so that sizes do not add up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/panel_model.h"

class TResizeFraming {
 public:
  // Writes into the panel's left, right and bottom limits those of the window for a client area
  // of the given size: the reference's own texts where they show it at that aspect, else the
  // shortest texts of the framed window. The panel's limits become the reference unless they are
  // those written here last; where the top limit is still the one written here, a limit has been
  // edited in its box and the top limit has not followed yet, and follows it for the size it was
  // edited at. Limits that cannot be read stay as they are.
  void Frame(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight);
  // The limits as the boxes hold them once the top limit has followed the new size.
  void Written(const TPanelModel& panel) { written_ = LimitsOf(panel); }
  // The panel with the limits the user framed: its own, unless they are those written here last,
  // and then the reference's. A resize changes the limits the boxes show but not these.
  TPanelModel FramedByTheUser(TPanelModel panel) const;

 private:
  struct TLimitTexts {
    std::string x1, x2, y1, y2;
    bool operator==(const TLimitTexts&) const = default;
  };
  static TLimitTexts LimitsOf(const TPanelModel& panel);

  struct TArea {
    int32_t width, height;
  };
  TLimitTexts reference_;
  std::optional<TArea> referenceTopFollows_;  // the size the reference's top limit follows
  std::optional<TLimitTexts> written_;
  std::optional<TArea> framedAt_;
};
