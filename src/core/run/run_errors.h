// What the run tells beside an error's message: which formula or box is at fault, where, and
// what the message means; and the warnings of letters that are always 0. Built on the error
// path only, except the warnings' scan of the programs, which allocates nothing.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/fp_fault.h"
#include "base/run_error.h"
#include "base/run_host.h"
#include "expr/definitions.h"
#include "expr/expression.h"
#include "run/box_reading.h"
#include "run/panel_model.h"

class TDraw3D;

// The formulas in the order the run compiles and evaluates them, as the messages name them.
struct TFormulaBox {
  std::string_view name;            // "x(r,s)"
  std::string TPanelModel::*field;  // its edit box
};
inline constexpr std::array<TFormulaBox, 3> kFormulaBoxes{{
    {"x(r,s)", &TPanelModel::EditRovX},
    {"y(r,s)", &TPanelModel::EditRovY},
    {"z(r,s)", &TPanelModel::EditRovZ},
}};

// The object name of a box of the panel.
std::string BoxName(std::string TPanelModel::*field);

// Formula `index` of kFormulaBoxes, typed as `text`, does not compile: `message` is the
// compiler's error text or the fault's, with the column and the hint.
TRunError CompileError(size_t index, std::string_view text, std::string_view message,
                       const TFormulaScope* scope = nullptr);

// The object name of the definitions' box.
inline constexpr std::string_view kDefinitionsBoxName = "EditDefinitions";

// A line of the definitions is refused: "definition line 2 at column 5: Chybny vyraz ...".
TRunError DefinitionError(const TDefinitionFault& fault);

// The three programs at the view state's R and S, where the sampling stopped: the first that
// fails there is the one at fault, or, where a definition it reads fails there too, the
// definition. `message` is the evaluator's error text or the fault's.
TRunError EvaluationError(std::string_view message,
                          const std::array<const TPostfixProgram*, 3>& programs,
                          const TFormulaVariables& variables, double r, double s,
                          const TFormulaScope* scope = nullptr,
                          const std::array<uint64_t, 3>& definitionsRead = {});

// An error of the formula of the value a surface is coloured by, told by CompileError or
// EvaluationError as an error of the formula x(r,s): the same with that formula named instead.
TRunError ColourValueError(TRunError error);

// A fault of the sampling that no formula raises, named by the distance box when the eye lies
// so far away that the square of its distance alone overflows the precision it is stored in;
// else `error` as it is.
TRunError EyeDistanceError(TRunError error, double eyeDistance);

// The boxes as the top-limit rule reads them; the run reads kValueBoxes.
inline constexpr std::array<TValueBox, 3> kTopLimitReadings{{
    {&TPanelModel::EditX1, TBoxKind::Number},
    {&TPanelModel::EditX2, TBoxKind::Number},
    {&TPanelModel::EditY1, TBoxKind::Number},
}};

// A fault named by the first box whose text raises it when read; else, when `window` is given
// (the picture window was set up) and has two equal limits, by those; else the message alone.
TRunError BoxFaultError(const FloatingPointFault& fault, const TPanelModel& panel,
                        std::span<const TValueBox> readings, const TDraw3D* window);

// The letters of the language that read fields nothing ever sets: a formula draws as if each
// were 0.
inline constexpr std::string_view kZeroLetters = "XYZKN";

// The warning of each letter that is always 0 in a compiled formula, once per formula and letter.
void WarnOfZeroLetters(const std::array<const TPostfixProgram*, 3>& programs, RunHost& host);
