// The picture window through a resize of the view window: the window the user framed stays the
// reference, and at every size of the client area the picture window shows it whole and centred,
// larger where the new aspect leaves room. The top limit follows from the other three as always.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The four limits of a picture window as the run reads them.
struct TPictureWindow {
  double X1 = 0.0, X2 = 0.0, Y1 = 0.0, Y2 = 0.0;
  bool operator==(const TPictureWindow&) const = default;
};

// The top-limit rule: the top limit that keeps the aspect of a client area of the given size,
// before it is written with two decimals. A client width of 0 raises the division-by-zero fault.
double TopLimitFor(double x1, double x2, double y1, int32_t clientWidth, int32_t clientHeight);

// The top limit as its box shows it with two decimals and the run reads it back.
double WrittenTopLimit(double x1, double x2, double y1, int32_t clientWidth, int32_t clientHeight);

// The shortest text that a limit's box reads back as the limit: "-14.1375" rather than the
// seventeen digits of the double a limit of 40 bits is.
std::string LimitText(double limit);

// The window, its top limit written by the rule, that holds the reference whole and centred on
// it for a client area of the given size: its left, right and bottom limits are limits the run
// reads back exactly, the nearest to the centred window where those hold the reference. None where
// the reference's own left, right and bottom limits give its own top limit at that size, so that
// its texts can stay as they are, and for a client area without width or height. Raises the faults
// of limits beyond the range of limits.
std::optional<TPictureWindow> FramingFor(const TPictureWindow& reference, int32_t clientWidth,
                                         int32_t clientHeight);
