// A plain evaluator of compiled programs, for comparison with EvaluateProgram: one switch over
// the items and a value stack, with no fused steps, no values kept in registers and no threaded
// dispatch. It calls the same operations (expr/operations.h), so wherever the two differ, the
// fast evaluator has walked the program wrongly.
#pragma once

#include <string>

#include "expr/expression.h"

// The contract of EvaluateProgram: a compilation error passed in is kept and nothing is
// evaluated; otherwise the error text is emptied and, on a failed check, set to its message.
// A program without an end marker ends after its last item.
double ReferenceEvaluate(const TPostfixProgram& program, std::string& errorText,
                         const TFormulaVariables& variables);
