// A plain evaluator of compiled programs, for comparison with EvaluateProgram: one switch over
// the items and a value stack, with no fused steps, no values kept in registers and no threaded
// dispatch. It calls the same operations (expr/operations.h), so wherever the two differ, the
// fast evaluator has walked the program wrongly.
#pragma once

#include <string>

#include "expr/expression.h"

// The power of the language, or the power as it was while a fractional power of every base at
// most 10^-15 was "Nepřípustný základ reálné mocniny": where that one gives a value, a fault or
// another message, the language must give the same.
enum class TPowerRule { Current, RefusingSmallBases };

// The contract of EvaluateProgram: a compilation error passed in is kept and nothing is
// evaluated; otherwise the error text is emptied and, on a failed check, set to its message.
// A program without an end marker ends after its last item.
double ReferenceEvaluate(const TPostfixProgram& program, std::string& errorText,
                         const TFormulaVariables& variables);
// The same by a rule of the power.
double ReferenceEvaluateByPowerRule(const TPostfixProgram& program, std::string& errorText,
                                    const TFormulaVariables& variables, TPowerRule powerRule);

// A fractional power's base as the power refused it before: at most 10^-15.
bool WasRefusedBase(double base);
