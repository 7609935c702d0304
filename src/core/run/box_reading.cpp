/*
 * Turns the text of a value box into the number a run takes: first as a typed number, then as a
 * formula without variables, and failing both by the box's plain conversion, marked Malformed. A
 * fault raised by a conversion is caught and carried in the reading as data until TakeBoxValue
 * raises it again. The functions that rewrite a panel or word a message build on ReadBox, with the
 * panel's definitions as the scope a formula may name.
 */
#include "run/box_reading.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/decimal.h"
#include "base/printable_text.h"
#include "expr/definitions.h"
#include "expr/expression.h"
#include "expr/lexicon.h"

namespace {

// The scan ends at kCodeEnd, so whatever the program holds behind that item does not count.
bool HasVariables(const TPostfixProgram& program) {
  for (const TPostfixItem& item : program) {
    if (item.Code == kCodeEnd) return false;
    if (IsVariableLetter(static_cast<char>(item.Code))) return true;
  }
  return false;
}

// The value of the text as a formula without variables; none when it is no such formula or its
// compilation or evaluation fails.
std::optional<double> ConstantFormulaValue(std::string_view text, std::string& encoded,
                                           std::string& errorText, TPostfixProgram& program,
                                           const TFormulaScope* scope) {
  try {
    CompileExpression(text, errorText, program, encoded, scope);
    // The error text is tested first, so the program is only scanned after a compilation that
    // reported nothing.
    if (!errorText.empty() || HasVariables(program)) return std::nullopt;
    const double unread = 0.0;
    // The evaluator takes a pointer for each variable. HasVariables has found no variable letter
    // in the program, so all eight can share one zero.
    const TFormulaVariables none{&unread, &unread, &unread, &unread,
                                 &unread, &unread, &unread, &unread};
    const double value = EvaluateProgram(program, errorText, none);
    // Infinity and NaN count as failures here, which keeps IsWhole and ConvertValue to finite
    // values.
    if (!errorText.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const FloatingPointFault&) {
    return std::nullopt;
  }
}

bool IsWhole(double value) {
  return std::trunc(value) == value;
}

// The box's conversion of a typed text.
double ConvertTyped(std::string_view text, TBoxKind kind) {
  switch (kind) {
    case TBoxKind::Limit:
      return TextToLimit(text);
    case TBoxKind::WholeNumber:
      return TextToWholeNumber(text);
    case TBoxKind::Number:
      break;
  }
  return TextToNumber(text);
}

// The same conversion of a typed number with exactly this value (an integer for a whole
// number): a double is its own number, and a whole number outside the 32-bit range gives 0.
double ConvertValue(double value, TBoxKind kind) {
  switch (kind) {
    case TBoxKind::Limit:
      return RoundToLimit(value);
    case TBoxKind::WholeNumber:
      // The range is tested before the cast, because casting a double outside the range of int32_t
      // is undefined in C++. A formula worth 3000000000 therefore gives 0.
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max()) {
        return 0.0;
      }
      return static_cast<int32_t>(value);
    case TBoxKind::Number:
      break;
  }
  return value;
}

// Runs the conversion and stores a fault beside the value 0. The kind is kept, so a typed number
// that is out of range still reads as Number, with a fault.
template <typename Conversion>
TBoxReading Converted(TBoxTextKind kind, Conversion convert) {
  try {
    return {convert(), kind, std::nullopt};
  } catch (const FloatingPointFault& fault) {
    return {0.0, kind, fault.kind()};
  }
}

}  // namespace

std::optional<TBoxKind> BoxKindOf(std::string TPanelModel::*field) {
  for (const TValueBox& box : kValueBoxes) {
    if (box.field == field) return box.kind;
  }
  return std::nullopt;
}

TBoxReading ReadBox(std::string_view text, TBoxKind kind, std::string& encoded,
                    std::string& errorText, TPostfixProgram& program, const TFormulaScope* scope) {
  const bool typed = kind == TBoxKind::WholeNumber ? IsWholeNumberText(text) : IsNumberText(text);
  if (typed) return Converted(TBoxTextKind::Number, [&] { return ConvertTyped(text, kind); });
  const std::optional<double> value =
      ConstantFormulaValue(text, encoded, errorText, program, scope);
  // In a whole-number box 6/2 is worth 3 and is accepted, while 5/2 is worth 2.5 and falls through
  // to Malformed. Its value then comes from converting the text itself, not from the 2.5.
  if (value && (kind != TBoxKind::WholeNumber || IsWhole(*value))) {
    return Converted(TBoxTextKind::ConstantFormula, [&] { return ConvertValue(*value, kind); });
  }
  return Converted(TBoxTextKind::Malformed, [&] { return ConvertTyped(text, kind); });
}

// Makes fresh buffers on each call; a caller that reads often can keep its own and use the other
// overload.
TBoxReading ReadBox(std::string_view text, TBoxKind kind, const TFormulaScope* scope) {
  std::string encoded, errorText;
  TPostfixProgram program;
  return ReadBox(text, kind, encoded, errorText, program, scope);
}

TFormulaScope ScopeOfPanel(const TPanelModel& panel) {
  TFormulaScope scope;
  ReadDefinitions(panel.Definitions, scope);
  return scope;
}

const char* BoxValueName(TBoxKind kind) {
  return kind == TBoxKind::WholeNumber ? "whole number" : "number";
}

std::string MalformedValueText(std::string_view text, TBoxKind kind, const TFormulaScope* scope) {
  if (ReadBox(text, kind, scope).kind != TBoxTextKind::Malformed) return {};
  std::string problem = "'";
  problem.append(PrintableText(text)).append("' is not a ").append(BoxValueName(kind));
  return problem;
}

double TakeBoxValue(const TBoxReading& reading) {
  // The fault has to be looked at first, since the value beside it is only a placeholder 0.
  if (reading.fault) throw FloatingPointFault(*reading.fault);
  return reading.value;
}

namespace {

// The value a reading gives, as a text that reads back as it.
std::string ReadValueText(const TBoxReading& reading) {
  return FormatShortest(reading.value);
}

void ReplaceMalformed(std::string& text, TBoxKind kind, const TFormulaScope& scope) {
  const TBoxReading reading = ReadBox(text, kind, &scope);
  if (reading.kind == TBoxTextKind::Malformed && !reading.fault) text = ReadValueText(reading);
}

}  // namespace

TPanelModel PanelAsRead(TPanelModel panel) {
  // One scope serves all boxes, those of the further surfaces too. The replacements below write
  // value boxes only, so the definitions it was read from do not change meanwhile.
  const TFormulaScope scope = ScopeOfPanel(panel);
  for (const TValueBox& box : kValueBoxes) ReplaceMalformed(panel.*box.field, box.kind, scope);
  for (TSurfaceTexts& surface : panel.MoreSurfaces) {
    for (const TSurfaceBox& box : kSurfaceBoxes) {
      // A surface's box takes the kind of its counterpart in the panel; one whose counterpart has
      // no kind is left untouched.
      if (const std::optional<TBoxKind> kind = BoxKindOf(box.panelField))
        ReplaceMalformed(surface.*box.surfaceField, *kind, scope);
    }
  }
  return panel;
}

// Meant for a Malformed reading, which is not checked here. With a fault, the quoted fault message
// stands in place of the value.
std::string MalformedBoxNote(const TBoxReading& reading, TBoxKind kind) {
  const std::string readAs =
      reading.fault ? "'" + std::string(FloatingPointFault::MessageOf(*reading.fault)) + "'"
                    : ReadValueText(reading);
  const char* ofItsKind = kind == TBoxKind::WholeNumber ? " with a whole value" : "";
  return "Read as " + readAs + ": the text is not a " + BoxValueName(kind) +
         " or a constant formula" + ofItsKind;
}
