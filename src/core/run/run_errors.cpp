/*
 * Turns a failure of a run, given as a message or a thrown fault, into a TRunError that names the
 * formula, definition line or panel box to blame. The culprit is found by doing the work again:
 * diagnosing the text, evaluating the programs, reading the boxes, and looking for the same
 * failure. Where nothing reproduces it, the error carries the message without a culprit.
 * ColourValueError and EyeDistanceError take an error already built and adjust it. The zero-letter
 * warnings stand apart and only scan compiled programs.
 */
#include "run/run_errors.h"

#include <algorithm>
#include <limits>

#include "base/decimal.h"
#include "expr/diagnosis.h"
#include "render/draw3d.h"
#include "run/box_reading.h"

namespace {

// The fault's text, or the evaluator's, with its gloss and the formula it comes from.
TRunError FormulaError(size_t index, std::string_view message) {
  TRunError error;
  error.message = message;
  error.gloss = EnglishGloss(message);
  error.formula = kFormulaBoxes[index].name;
  error.box = BoxName(kFormulaBoxes[index].field);
  return error;
}

// Whether the program fails at the variables' present values, with this message.
bool FailsWith(const TPostfixProgram& program, const TFormulaVariables& variables,
               std::string_view message) {
  // A program can fail in two ways, by filling the error text or by throwing, and both are
  // compared with the message. A program that succeeds leaves the text empty, so an empty message
  // would match it.
  std::string errorText;
  try {
    EvaluateProgram(program, errorText, variables);
  } catch (const FloatingPointFault& fault) {
    return message == fault.what();
  }
  return errorText == message;
}

const TEditBoxInfo& BoxInfo(std::string TPanelModel::*field) {
  return kEditBoxes[EditBoxIndex(field)];
}

// The value read is dropped; only whether reading it faults matters.
bool RaisesWhenRead(const TValueBox& box, const TPanelModel& panel,
                    const TFormulaScope& definitions) {
  return ReadBox(panel.*box.field, box.kind, &definitions).fault.has_value();
}

TRunError NamedBoxError(const FloatingPointFault& fault, std::string TPanelModel::*field,
                        std::string cause) {
  TRunError error = PlainRunError(fault.what());
  error.boxCause = std::move(cause);
  error.box = BoxName(field);
  return error;
}

}  // namespace

std::string BoxName(std::string TPanelModel::*field) {
  return BoxInfo(field).name;
}

TRunError CompileError(size_t index, std::string_view text, std::string_view message,
                       const TFormulaScope* scope) {
  // The index is not checked, so it must be below 3. If the diagnosis disagrees, the error keeps
  // this formula and message but gets no column or hint.
  TRunError error = FormulaError(index, message);
  const TFormulaDiagnosis diagnosis = DiagnoseFormula(text, scope);
  // The diagnosis compiles the same text the same way; it tells where only if it agrees.
  if (diagnosis.message == message) {
    error.column = diagnosis.column;
    error.hint = diagnosis.hint;
  }
  return error;
}

TRunError ColourValueError(TRunError error) {
  constexpr std::string_view kColourValue = "colour value";
  const std::string_view x = kFormulaBoxes[0].name;
  // Only the first occurrence is replaced, and a text without it stays as it is: "read by x(r,s)"
  // becomes "read by colour value", while a formula naming a definition is untouched.
  const auto rename = [&](std::string& text) {
    if (const size_t at = text.find(x); at != text.npos) text.replace(at, x.size(), kColourValue);
  };
  rename(error.formula);
  rename(error.hint);
  // The box of x(r,s) is dropped because the formula at fault was not typed there; a definitions
  // box stays.
  if (error.box == BoxName(kFormulaBoxes[0].field)) error.box.clear();
  return error;
}

TRunError DefinitionError(const TDefinitionFault& fault) {
  TRunError error;
  error.message = fault.diagnosis.message;
  error.gloss = EnglishGloss(fault.diagnosis.message);
  error.formula = "definition line " + std::to_string(fault.line);
  error.line = fault.line;
  error.column = fault.diagnosis.column;
  error.hint = fault.diagnosis.hint;
  error.box = kDefinitionsBoxName;
  return error;
}

// The programs run at whatever the variables point to, so those must still hold the values where
// the sampling stopped; r and s are only recorded in the error.
TRunError EvaluationError(std::string_view message,
                          const std::array<const TPostfixProgram*, 3>& programs,
                          const TFormulaVariables& variables, double r, double s,
                          const TFormulaScope* scope,
                          const std::array<uint64_t, 3>& definitionsRead) {
  for (size_t k = 0; k < programs.size(); ++k) {
    if (!FailsWith(*programs[k], variables, message)) continue;
    TRunError error = FormulaError(k, message);
    error.point = TParameterPoint{r, s};
    error.hint = EvaluationHint(message);
    const TNamedValue* definition =
        scope != nullptr ? DefinitionFailingWith(*scope, definitionsRead[k], message, variables)
                         : nullptr;
    // The definition replaces the formula and box set above, and the hint keeps which formula read
    // it, as in "read by y(r,s); " followed by the evaluator's hint, if there is one.
    if (definition != nullptr) {
      error.formula = "definition " + definition->typedName + " (line " +
                      std::to_string(definition->line) + ")";
      error.line = definition->line;
      error.box = kDefinitionsBoxName;
      const std::string readBy = "read by " + std::string(kFormulaBoxes[k].name);
      error.hint = error.hint.empty() ? readBy : readBy + "; " + error.hint;
    }
    return error;
  }
  return PlainRunError(std::string(message));
}

TRunError EyeDistanceError(TRunError error, double eyeDistance) {
  // The squared distances to the eye are stored in single precision.
  const long double squared = static_cast<long double>(eyeDistance) * eyeDistance;
  // An error that already names a box keeps it. The largest float is about 3.4e38, so a distance
  // of 1e19 (square 1e38) passes and 2e19 (square 4e38) is named.
  if (!error.box.empty() || squared <= std::numeric_limits<float>::max()) return error;
  error.box = BoxName(&TPanelModel::EditD);
  error.boxCause = std::string(BoxInfo(&TPanelModel::EditD).meaning) + ": " +
                   FormatShortest(eyeDistance) + " is out of range";
  return error;
}

TRunError BoxFaultError(const FloatingPointFault& fault, const TPanelModel& panel,
                        std::span<const TValueBox> readings, const TDraw3D* window) {
  const TFormulaScope definitions = ScopeOfPanel(panel);
  for (const TValueBox& reading : readings) {
    // The order of the readings decides: when several boxes fault, the first is named, even if its
    // fault is of another kind than the one reported.
    if (!RaisesWhenRead(reading, panel, definitions)) continue;
    return NamedBoxError(fault, reading.field,
                         std::string(BoxInfo(reading.field).meaning) + ": " + panel.*reading.field +
                             " is out of range");
  }
  if (window != nullptr && fault.kind() == TFaultKind::DivisionByZero) {
    // The limits are compared exactly, and left and right come first, so when both pairs are equal
    // only EditX1 is named.
    if (window->XMin == window->XMax)
      return NamedBoxError(fault, &TPanelModel::EditX1,
                           "picture window: left and right limits are equal");
    if (window->YMin == window->YMax)
      return NamedBoxError(fault, &TPanelModel::EditY1,
                           "picture window: bottom and top limits are equal");
  }
  return PlainRunError(fault.what());
}

void WarnOfZeroLetters(const std::array<const TPostfixProgram*, 3>& programs, RunHost& host) {
  for (size_t k = 0; k < programs.size(); ++k) {
    const TPostfixProgram& program = *programs[k];
    // The items the evaluator runs: those before the first end marker.
    const TPostfixItem* end =
        std::find_if(program.begin(), program.end(),
                     [](const TPostfixItem& item) { return item.Code == kCodeEnd; });
    for (const char letter : kZeroLetters) {
      // A variable's item carries the letter's own character code. A formula using X twice and K
      // once gives two warnings, X before K, following the order of kZeroLetters.
      const bool uses = std::any_of(program.begin(), end, [letter](const TPostfixItem& item) {
        return item.Code == static_cast<uint8_t>(letter);
      });
      if (!uses) continue;
      host.showWarning(std::string(kFormulaBoxes[k].name) + " uses " + letter +
                       ", which is always 0 here; the parameters are r and s");
    }
  }
}
