// Parameters: definitions with a range, "a = 1.5 in 0 .. 3" or "a = 1.5 in 0 .. 3 step PI/10",
// that a slider or an animation moves. Their value, ends and step are numbers or formulas
// without variables; moving one rewrites only its own text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The keywords of a range; like the rest of the language they are read in any case.
inline constexpr std::string_view kRangeKeyword = "in";
inline constexpr std::string_view kStepKeyword = "step";
inline constexpr std::string_view kRangePoints = "..";

struct TParameter {
  std::string name;  // as typed
  int line = 0;      // of the definitions, 1-based
  double value = 0.0;
  // The range: the ends as written, widened to hold a value that lies outside them, so that a
  // value typed beyond an end moves the end rather than being refused.
  double from = 0.0, to = 0.0;
  std::optional<double> step;               // none when the definition gives no step
  double statedFrom = 0.0, statedTo = 0.0;  // the ends as written, unwidened
};

// A part of a line, in bytes, without the blanks around it.
struct TTextPart {
  size_t at = 0;
  size_t size = 0;
  std::string_view Of(std::string_view line) const { return line.substr(at, size); }
};

// The part of the line from `from` to `end` without the blanks around it.
TTextPart TrimmedPart(std::string_view line, size_t from, size_t end);

// What stops a range from being read.
enum class TRangeSlip {
  None,
  NoPoints,     // "in" without ".." after it
  ThreePoints,  // "0...3": more points than a range's two
  Trailing,     // something after the range's end or its step
};

// A definition's value split at the range's keywords, in bytes of the line.
struct TValueParts {
  TTextPart value;  // before "in", or the whole value where it has no range
  bool hasRange = false;
  size_t rangeAt = 0;  // the byte of "in"
  TTextPart from, to;
  size_t pointsAt = 0;  // the byte of ".."
  std::optional<TTextPart> step;
  size_t stepAt = 0;  // the byte of "step"
  TRangeSlip slip = TRangeSlip::None;
  size_t slipAt = 0;  // where it stops
};

// Splits the value that begins at byte `start` of the line and runs to its end. "in" and
// "step" are keywords only where they stand as words after a whole operand, outside
// parentheses, so that a definition named "in" or "step" is still read as before.
TValueParts SplitValue(std::string_view line, size_t start);

// The parameters of the definitions' text, in order, as far as the definitions read.
std::vector<TParameter> ReadParameters(std::string_view definitions);

// The definitions' text with the value of the definition of this name (in any case) written as
// `valueText`, whose value is `value`, and every other byte kept. A parameter's range is written
// as the listing showed it, widened to hold the value: an end that moves is rewritten, with
// `valueText` where the value crosses it. None where no line defines the name.
std::optional<std::string> WithDefinitionValue(std::string_view definitions, std::string_view name,
                                               std::string_view valueText, double value);

// The same with the value written as the shortest decimal that reads back as it.
std::optional<std::string> WithParameterValue(std::string_view definitions, std::string_view name,
                                              double value);
