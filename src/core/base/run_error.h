// An error of the rendering run with what the user needs to find its cause: the message as the
// program has always shown it, and beside it which formula or box, where, and what it means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/types.h"

struct TRunError {
  std::string message;  // the text the program shows, unchanged
  std::string gloss;    // the message in English, for a Czech one
  std::string formula;  // "x(r,s)", "y(r,s)" or "z(r,s)" when a formula is at fault
  std::optional<TParameterPoint> point;  // where the formula was evaluated when it failed
  int column = 0;        // where a formula does not compile, 1-based in characters; 0 for none
  int line = 0;          // the line of the definitions at fault, 1-based; 0 for none
  std::string hint;      // what to type instead, for a common slip
  std::string boxCause;  // for a fault that comes from a box, what in it: "picture window: ..."
  std::string box;       // the object name of the edit box to correct, "EditRovZ"; empty if none
  // In a scene of several surfaces, the surface whose texts were read when the error came, 1 for
  // the first; 0 in a scene of one surface.
  size_t surface = 0;
};

// The message alone, for every error that the run has nothing more to tell of.
TRunError PlainRunError(std::string message);

// True when there is something beside the message.
bool HasDetails(const TRunError& error);

// The error in one line, the message kept as it is:
// "z(r,s) at r = 0, s = 0.5: Dělení nulou (division by zero)",
// "x(r,s) at column 2: Chybny vyraz (bad expression); a formula has no spaces: "r+s"",
// "Floating point division by zero (picture window: left and right limits are equal)".
std::string FormatRunError(const TRunError& error);
