// The input of the formula targets. The formula is the text before the first line break, so that
// a seed is a formula as typed. The bytes after the line break, if any, choose the values of the
// variables and the error text the evaluator starts from.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "expr/expression.h"
#include "expr/operations.h"
#include "formula_fixture.h"

// Values where the operations change their behaviour: the closeness limit of the domain checks
// and the double below it, the ends of the factorial and of the x87 trigonometry, the range of
// a double, whole and half numbers, signed zeros.
inline constexpr double kInterestingValues[] = {
    0.0,
    1.0,
    -1.0,
    2.0,
    0.5,
    -0.0,
    kPiDouble,
    operations::kHalfPiDouble,
    operations::kTinyDouble,
    9.999999999999999e-16,  // the double just below kTinyDouble
    12.0,
    13.0,
    170.0,
    171.0,
    2147483648.0,
    0x1p63,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    6.28,
    -7.25,
};

// A value of a variable or of a number item: a finite one, as the run never gives another.
inline double ChooseValue(FuzzedDataProvider& choices) {
  if (choices.ConsumeBool()) return choices.ConsumeFloatingPoint<double>();
  return choices.PickValueInArray(kInterestingValues);
}

struct TFormulaInput {
  std::string_view formula;
  TTestVariables variables;  // R = 2, S = 0.5 and the others 0 unless chosen
  // The error text that a successful compilation hands to the evaluator: empty, or what an
  // earlier evaluation left in it (the evaluator must empty it).
  std::string_view startingError;
};

inline TFormulaInput ReadFormulaInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t lineBreak = bytes.find('\n');
  TFormulaInput input;
  input.formula = bytes.substr(0, lineBreak);
  if (lineBreak == std::string_view::npos) return input;
  FuzzedDataProvider choices(data + lineBreak + 1, size - lineBreak - 1);
  TTestVariables& v = input.variables;
  for (double* field : {&v.R, &v.S, &v.T, &v.K, &v.N, &v.X, &v.Y, &v.Z})
    if (choices.remaining_bytes() > 0) *field = ChooseValue(choices);
  constexpr std::string_view kStartingErrors[] = {"", kDivisionByZeroMessage.text,
                                                  kBadExpressionEval};
  input.startingError = choices.PickValueInArray(kStartingErrors);
  return input;
}
