// Where and why a formula does not compile, and what a message of the formula engine means in
// English: told beside the error text, which stays as the user has always seen it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expr/expression.h"

class TFormulaScope;

// The slips that stop the normaliser or the compiler.
enum class TFormulaSlip {
  None,
  Empty,
  Character,              // a character that is not part of the language
  MissingOperand,         // an operator at the end, before ")" or before another operator
  Juxtaposition,          // two operands side by side, as in "2r"
  ExponentWithoutDigits,  // "2e", a number and e with no operator between them
  MisplacedPoint,         // a decimal point that does not stand between digits
  UnknownName,            // a run of name letters that is no name, or a function without "("
  MissingClosing,         // more "(" than ")"
  UnmatchedClosing,       // a ")" that closes nothing
  ArgumentCount,          // a function of two arguments given one, or three or more
  EmptyArgument,          // a separator without an argument before or after it
  BadNumber,              // a number with two decimal points
  TooLong,                // more items than a program or its operator stack holds
  SignedPowerOfPower,     // "2^-r^2": a signed exponent followed by another "^" reads two ways
};

struct TFormulaSlipAt {
  TFormulaSlip slip = TFormulaSlip::None;
  size_t at =
      0;  // the byte where it goes wrong; the text's size when something is missing at the end
};

// NormalizeExpression that tells where it stops, in bytes of the formula as typed. On success
// `encoded` holds the encoded text and, when given, `sources` the byte of the typed formula that
// each byte of the encoded text comes from.
// A scope, when given, adds its values' names to the language's.
TFormulaSlipAt NormalizeFormula(std::string_view formula, std::string& encoded,
                                std::vector<size_t>* sources, const TFormulaScope* scope = nullptr);

// The compiler's part of CompileExpression on an encoded text. `at` follows the token being
// read, so that after a fault it points at the literal that raised it; it ends at the text's
// size, where a slip found at the end is placed.
// A definition's code compiles into the items of its value.
TFormulaSlip CompileEncoded(std::string_view encoded, TPostfixProgram& program, size_t& at,
                            const TFormulaScope* scope = nullptr);

// The error text of a slip: empty, "Chybne cislo" or "Chybny vyraz".
std::string_view MessageOfSlip(TFormulaSlip slip);

struct TFormulaDiagnosis {
  std::string message;  // the text CompileExpression gives, or the fault's; empty when it compiles
  int column = 0;       // 1-based, in characters of the formula as typed; 0 when it compiles
  std::string hint;     // what to type instead, for the common slips; else empty
};

// Compiles the formula once more, on the error path only, to find where it goes wrong.
TFormulaDiagnosis DiagnoseFormula(std::string_view formula, const TFormulaScope* scope = nullptr);

// A hint for an evaluator's message that comes from how the formula is written rather than from
// the point; empty for the others.
std::string_view EvaluationHint(std::string_view message);

// The English gloss of a Czech message of the formula engine; empty for any other text.
std::string_view EnglishGloss(std::string_view message);
