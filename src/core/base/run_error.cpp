/*
 * Builds the errors of a run and flattens them into one line: the place first, then the message,
 * then gloss, box cause and hint, with each part left out when it is empty.
 */
#include "base/run_error.h"

#include "base/decimal.h"

TRunError PlainRunError(std::string message) {
  TRunError error;
  error.message = std::move(message);
  return error;
}

bool HasDetails(const TRunError& error) {
  return !error.gloss.empty() || !error.formula.empty() || error.point || error.column > 0 ||
         !error.hint.empty() || !error.boxCause.empty();
}

namespace {

// Which formula, and where in it or on the grid; empty when no formula is at fault.
std::string PlaceOf(const TRunError& error) {
  std::string place = error.formula;
  // A point wins over a column, so an error that carries both shows only the point.
  if (error.point) {
    place +=
        " at r = " + FormatShortest(error.point->r) + ", s = " + FormatShortest(error.point->s);
  } else if (error.column > 0) {
    place += " at column " + std::to_string(error.column);
  }
  return place;
}

}  // namespace

std::string FormatRunError(const TRunError& error) {
  std::string line = PlaceOf(error);
  // Without a place the line begins with the message itself, not with a colon.
  if (!line.empty()) line += ": ";
  line += error.message;
  if (!error.gloss.empty()) line += " (" + error.gloss + ")";
  if (!error.boxCause.empty()) line += " (" + error.boxCause + ")";
  if (!error.hint.empty()) line += "; " + error.hint;
  return line;
}
