// Any bytes as definitions and a formula that reads them, as the run takes them from the
// Definitions box and a formula's box: every line but the last is a definition, the last line
// the formula. A refused definition names a line that exists and a column within it; the scope
// holds only whole expressions with no name left in them; the formula then compiles into a
// program of the language's own items, or one of the compiler's messages that the diagnosis
// agrees with, and evaluates to a finite value or a known message.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fp_fault.h"
#include "expr/definitions.h"
#include "expr/diagnosis.h"
#include "formula_fixture.h"
#include "fuzz_check.h"

namespace {

int LineCount(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string_view LineOf(std::string_view text, int line) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, std::min(text.find('\n', start), text.size()) - start);
}

void CheckFault(std::string_view definitions, const TDefinitionFault& fault) {
  FuzzCheck(fault.line >= 1 && fault.line <= LineCount(definitions), "a fault names a line");
  const std::string_view line = LineOf(definitions, fault.line);
  FuzzCheck(
      fault.diagnosis.column >= 1 && fault.diagnosis.column <= static_cast<int>(line.size()) + 1,
      "a fault's column lies within its line");
  FuzzCheck(!fault.diagnosis.message.empty(), "a fault has a message");
}

void CheckScope(const TFormulaScope& scope) {
  for (const TNamedValue& value : scope.Values()) {
    FuzzCheck(!value.items.empty() && value.items.size() < kPostfixProgramSize,
              "a definition is a whole expression that fits a program");
    for (const TPostfixItem& item : value.items)
      FuzzCheck(item.Code != kCodeEnd && !IsDefinitionCode(item.Code),
                "a definition's items hold no end marker and no name");
  }
}

void CheckFormula(std::string_view formula, const TFormulaScope& scope) {
  TPostfixProgram program;
  std::string errorText, encoded;
  CompileExpression(formula, errorText, program, encoded, &scope);
  if (!errorText.empty()) {
    FuzzCheck(errorText == kBadExpression || errorText == kBadNumber,
              "the compiler leaves one of its own messages");
    FuzzCheck(DiagnoseFormula(formula, &scope).message == errorText,
              "the diagnosis agrees with the compiler");
    return;
  }
  for (const TPostfixItem& item : program)
    FuzzCheck(!IsDefinitionCode(item.Code), "a compiled program holds no name");
  const TTestVariables variables;
  const double value = EvaluateProgram(program, errorText, variables.Pointers());
  FuzzCheck(errorText.empty() ? std::isfinite(value) : IsFormulaMessage(errorText),
            "a value is finite, or a known message is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t lastBreak = text.rfind('\n');
  const std::string_view definitions =
      lastBreak == text.npos ? std::string_view() : text.substr(0, lastBreak);
  const std::string_view formula = lastBreak == text.npos ? text : text.substr(lastBreak + 1);
  static TFormulaScope scope;
  try {
    const TDefinitionsReading reading = ReadDefinitions(definitions, scope);
    if (reading.fault) CheckFault(definitions, *reading.fault);
    CheckScope(scope);
    CheckFormula(formula, scope);
  } catch (const FloatingPointFault&) {
    // An arithmetic fault ends the formula as it ends the run.
  }
  return 0;
}
