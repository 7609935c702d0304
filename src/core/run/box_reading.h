// How the run reads the text of an edit box that holds a value, not a formula: a number as
// typed, or a constant formula (one without variables, such as 2*PI) as its value. Any other
// text is malformed and keeps the conversion's reading, its well-formed beginning or 0, which
// the control panel marks and the command line refuses.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "expr/scope.h"
#include "run/panel_model.h"

// The conversion a box's value takes (see base/decimal.h).
enum class TBoxKind { Number, Limit, WholeNumber };

enum class TBoxTextKind { Number, ConstantFormula, Malformed };

struct TBoxReading {
  double value = 0.0;  // what the run takes; a whole number's value is an integer
  TBoxTextKind kind = TBoxTextKind::Number;
  // The fault the conversion raises, as it would for a typed number beyond the box's range; the
  // run raises it when it takes the value, and the value is then 0.
  std::optional<TFaultKind> fault;
};

// A box that holds a value: its field and the conversion the run gives it.
struct TValueBox {
  std::string TPanelModel::*field;
  TBoxKind kind;
};

// Every box of the panel that holds a value, in the order the run reads them.
inline constexpr std::array<TValueBox, 14> kValueBoxes{{
    {&TPanelModel::EditX1, TBoxKind::Limit},
    {&TPanelModel::EditX2, TBoxKind::Limit},
    {&TPanelModel::EditY1, TBoxKind::Limit},
    {&TPanelModel::EditY2, TBoxKind::Limit},
    {&TPanelModel::EditBoundR1, TBoxKind::Limit},
    {&TPanelModel::EditBoundR2, TBoxKind::Limit},
    {&TPanelModel::EditBoundS1, TBoxKind::Limit},
    {&TPanelModel::EditBoundS2, TBoxKind::Limit},
    {&TPanelModel::EditAlfaView, TBoxKind::Number},
    {&TPanelModel::EditBetaView, TBoxKind::Number},
    {&TPanelModel::EditD, TBoxKind::Number},
    {&TPanelModel::EditAlfaLight, TBoxKind::Number},
    {&TPanelModel::EditBetaLight, TBoxKind::Number},
    {&TPanelModel::EditSegm, TBoxKind::WholeNumber},
}};
static_assert(kValueBoxes.size() + 3 == kEditBoxes.size(), "every box but the formulas");

// The kind of the box with this text in the model; none for the three formulas.
std::optional<TBoxKind> BoxKindOf(std::string TPanelModel::*field);

// A number is read by the box's conversion. A constant formula is compiled and evaluated by the
// formula engine and its value converted as a typed number of that value would be; a value
// that is not an integer is no whole number, and a formula whose compilation or evaluation
// fails (1/0, sqrt(-1)) is malformed. The reading itself never raises a fault.
// The formula is compiled through the two texts into the program, which the caller may keep
// reserved so that a reading allocates nothing. It may read the scope's definitions that read
// no variables.
TBoxReading ReadBox(std::string_view text, TBoxKind kind, std::string& encoded,
                    std::string& errorText, TPostfixProgram& program,
                    const TFormulaScope* scope = nullptr);
TBoxReading ReadBox(std::string_view text, TBoxKind kind, const TFormulaScope* scope = nullptr);

// The definitions of the panel that read, for the boxes that name them; a fault in them is the
// run's to tell.
TFormulaScope ScopeOfPanel(const TPanelModel& panel);

// The value the run takes: raises the reading's fault, if it has one.
double TakeBoxValue(const TBoxReading& reading);

// What a box's text should be, for the user: "number" or "whole number".
const char* BoxValueName(TBoxKind kind);

// Why the command line refuses a malformed text, "'abc' is not a number", with the text made
// safe to print; empty for a text that reads as a value of its kind.
std::string MalformedValueText(std::string_view text, TBoxKind kind,
                               const TFormulaScope* scope = nullptr);

// What a malformed text is read as, for the user: "Read as 2: the text is not a number or a
// constant formula".
std::string MalformedBoxNote(const TBoxReading& reading, TBoxKind kind);

// The texts as the run reads them: the text of every value box, and of every value box of the
// surfaces after the first, that is no value of its kind (the control panel marks it) is
// replaced by the shortest text of the value it is read as, "0" for 'abc' in an angle's box, so
// that the command line takes it and draws the same picture. A text whose reading raises a fault
// stays as it is, since the run stops at it either way.
TPanelModel PanelAsRead(TPanelModel panel);
