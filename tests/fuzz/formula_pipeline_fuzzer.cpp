// Any bytes through the normaliser, the compiler and the evaluator, as the run takes a formula
// from its edit box: the compilation ends in a program or one of its two messages (or the
// overflow of a literal), the evaluation in a finite value, a known message or the arithmetic
// fault, and the sanitizers check every read on the way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "formula_fixture.h"
#include "formula_input.h"
#include "fuzz_check.h"

namespace {

// The run compiles every formula into the same program and the same texts; these are kept from
// input to input alike, so whatever an earlier formula left in them must not show.
struct TReusedStores {
  TPostfixProgram program;
  std::string errorText;
  std::string encoded;
};

void CheckCompilation(std::string_view formula, TReusedStores& stores) {
  const std::string normalized = NormalizeExpression(formula);
  stores.errorText.clear();
  CompileExpression(formula, stores.errorText, stores.program, stores.encoded);
  FuzzCheck(stores.encoded == normalized, "the compiler keeps the normalised formula");
  const std::string_view error = stores.errorText;
  FuzzCheck(error.empty() || error == kBadExpression || error == kBadNumber,
            "the compiler leaves nothing or one of its own messages");
  if (!error.empty()) return;
  TPostfixProgram fresh;
  std::string freshError;
  CompileExpression(formula, freshError, fresh);
  FuzzCheck(freshError.empty() && SamePrograms(stores.program, fresh),
            "a reused program compiles as a fresh one");
}

void CheckEvaluation(const TFormulaInput& input, TReusedStores& stores) {
  const std::string compileError = stores.errorText;
  const double value =
      EvaluateProgram(stores.program, stores.errorText, input.variables.Pointers());
  if (!compileError.empty()) {
    FuzzCheck(stores.errorText == compileError && value == 0.0,
              "a compiler message is kept and nothing is evaluated");
  } else if (stores.errorText.empty()) {
    FuzzCheck(std::isfinite(value), "a value without a message is finite");
  } else {
    FuzzCheck(IsFormulaMessage(stores.errorText), "the evaluator leaves a known message");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TReusedStores stores;
  const TFormulaInput input = ReadFormulaInput(data, size);
  try {
    CheckCompilation(input.formula, stores);
    CheckEvaluation(input, stores);
  } catch (const FloatingPointFault&) {
    // An arithmetic fault ends the formula as it ends the run.
  }
  return 0;
}
