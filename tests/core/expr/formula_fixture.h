// Shared helpers of the formula-language tests: variables that the evaluator reads, and a
// formula compiled and evaluated in one step.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/operations.h"

// Every message the compiler and the evaluator can leave in the error text: their own, the
// operators' and those of the functions' domain checks.
inline std::vector<std::string_view> FormulaMessages() {
  std::vector<std::string_view> messages = {kBadExpression, kBadNumber, kBadExpressionEval,
                                            kDivisionByZeroMessage.text, kBadPowerBase.text};
  for (const TFunction& function : kFunctions)
    if (function.message &&
        std::find(messages.begin(), messages.end(), function.message->text) == messages.end())
      messages.push_back(function.message->text);
  return messages;
}

inline bool IsFormulaMessage(std::string_view text) {
  const std::vector<std::string_view> messages = FormulaMessages();
  return std::find(messages.begin(), messages.end(), text) != messages.end();
}

// Two programs hold the same items, value bits and all.
inline bool SamePrograms(const TPostfixProgram& a, const TPostfixProgram& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Code != b[i].Code) return false;
    if (std::bit_cast<uint64_t>(a[i].Value) != std::bit_cast<uint64_t>(b[i].Value)) return false;
  }
  return true;
}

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

inline TOutcome Faulted(const FloatingPointFault& fault) {
  TOutcome outcome;
  outcome.faulted = true;
  outcome.fault = fault.kind();
  return outcome;
}

// What a program comes to under EvaluateProgram or an evaluator of the same contract, given the
// error text it starts from.
template <typename Evaluator>
TOutcome OutcomeOf(Evaluator evaluate, const TPostfixProgram& program, std::string errorText,
                   const TTestVariables& variables) {
  TOutcome outcome;
  outcome.message = std::move(errorText);
  try {
    outcome.value = evaluate(program, outcome.message, variables.Pointers());
  } catch (const FloatingPointFault& fault) {
    return Faulted(fault);
  }
  return outcome;
}

inline TOutcome CompileAndEvaluate(std::string_view formula, const TTestVariables& variables = {}) {
  TOutcome outcome;
  TPostfixProgram program;
  try {
    CompileExpression(formula, outcome.message, program);
  } catch (const FloatingPointFault& fault) {
    return Faulted(fault);
  }
  if (!outcome.message.empty()) return outcome;
  return OutcomeOf(EvaluateProgram, program, "", variables);
}
