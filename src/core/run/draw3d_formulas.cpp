/*
 * Binds the formula engine's free functions to the view state's own encoding buffer and variables.
 */
#include "render/draw3d.h"

void TDraw3D::CompileExpression(std::string_view formula, std::string& errorText,
                                TPostfixProgram& program) const {
  ::CompileExpression(formula, errorText, program, encodedFormula_);
}

double TDraw3D::EvaluateProgram(const TPostfixProgram& program, std::string& errorText) const {
  // The leading :: is needed because plain lookup would stop at this member.
  return ::EvaluateProgram(program, errorText, variables_);
}
