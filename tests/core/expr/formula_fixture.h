// Shared helpers of the formula-language tests: variables that the evaluator reads, and a
// formula compiled and evaluated in one step.
#pragma once

#include <string>

#include "base/fp_fault.h"
#include "expr/expression.h"

// The eight variables with R = 2 and S = 0.5, all others 0.
struct TTestVariables {
  double R = 2.0;
  double S = 0.5;
  double T = 0.0;
  double K = 0.0;
  double N = 0.0;
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;

  TFormulaVariables Pointers() const { return {&R, &S, &T, &K, &N, &X, &Y, &Z}; }
};

// What a formula comes to: the compiler's or evaluator's message (empty on success), its value,
// or the arithmetic fault that ended it.
struct TOutcome {
  std::string message;
  double value = 0.0;
  bool faulted = false;
  TFaultKind fault = TFaultKind::Overflow;
};

inline TOutcome CompileAndEvaluate(std::string_view formula, const TTestVariables& variables = {}) {
  TOutcome outcome;
  TPostfixProgram program;
  try {
    CompileExpression(formula, outcome.message, program);
    if (outcome.message.empty())
      outcome.value = EvaluateProgram(program, outcome.message, variables.Pointers());
  } catch (const FloatingPointFault& fault) {
    outcome.faulted = true;
    outcome.fault = fault.kind();
  }
  return outcome;
}
