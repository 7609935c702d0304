// DiagnoseFormula and the English glosses: the error path's account of a formula, built only
// when an error is reported.
#include "expr/diagnosis.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/fp_fault.h"
#include "expr/formula_text.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/operations.h"
#include "expr/scope.h"

namespace {

struct TGloss {
  std::string_view message;
  std::string_view english;
};

// The messages of the compiler and the evaluator's own; the operations' messages carry their
// glosses.
constexpr TGloss kGlosses[] = {
    {kBadExpression, "bad expression"},
    {kBadNumber, "bad number"},
    {kBadExpressionEval, "bad expression"},
};

// The messages of the operators' checks, which no function row names.
constexpr const TDomainMessage* kOperatorMessages[] = {&kDivisionByZeroMessage, &kBadPowerBase};

using formula_text::ColumnOf;
using formula_text::IsContinuationByte;
using formula_text::Lower;
using formula_text::Quoted;
using formula_text::Upper;

// The formula with every occurrence of `from` replaced by `to`.
std::string Replaced(std::string_view formula, std::string_view from, std::string_view to) {
  std::string result;
  // The scan goes on behind each match and does not look at the inserted text again: "r***s"
  // becomes "r^*s". An empty `from` would match without advancing, so it must not be passed.
  for (size_t i = 0; i < formula.size();) {
    if (formula.substr(i, from.size()) == from) {
      result += to;
      i += from.size();
    } else {
      result += formula[i++];
    }
  }
  return result;
}

// The names of the language as the hints list them, in lower case as the formulas are usually
// typed.
std::string KnownNames() {
  std::string names = "the names are";
  for (const TFunction& function : kFunctions)
    ForEachName(function,
                [&](std::string_view name) { names.append(" ").append(Lower(name)).append(","); });
  names.append(" ").append(Lower(kPiName)).append(", ").append(Lower(kEName));
  names.append(" and the variables ");
  for (const char variable : kVariableLetters) {
    if (variable != kVariableLetters.front()) names.append(", ");
    names.append(Lower(std::string_view(&variable, 1)));
  }
  names.append(" (u and v for r and s)");
  return names;
}

bool IsFunctionName(std::string_view upper) {
  return FunctionCode(upper) != 0;
}

bool AllVariableLetters(std::string_view upper) {
  return std::all_of(upper.begin(), upper.end(), IsVariableLetter);
}

// Names as other programs and books write them, and the name of the language each stands for.
struct TLookAlike {
  std::string_view name;  // upper case
  std::string_view meant;
};

constexpr TLookAlike kLookAlikes[] = {
    {"SINUS", "sin"},     {"COSINUS", "cos"},   {"TANGENS", "tan"}, {"COTANGENS", "cot"},
    {"LN10", "log10"},    {"LG", "log10"},      {"SIGNUM", "sign"}, {"POWER", "pow"},
    {"ARCTAN2", "atan2"}, {"CUBEROOT", "cbrt"},
};

// The functions of two arguments, as a list: "atan2, min, ... and pow".
std::string FunctionsOfTwo() {
  std::vector<std::string> names;
  for (const TFunction& function : kFunctions)
    if (function.arity == 2)
      ForEachName(function, [&](std::string_view name) { names.push_back(Lower(name)); });
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list.append(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ").append(names[i]);
  return list;
}

std::string UnknownNameHint(std::string_view name, std::string_view withDigits) {
  const std::string upper = Upper(name);
  for (const TLookAlike& lookAlike : kLookAlikes)
    if (lookAlike.name == Upper(withDigits))
      return Quoted(withDigits) + " is written " + Quoted(lookAlike.meant);
  if (IsFunctionName(upper))
    return "a function takes its argument in parentheses: " + Quoted(std::string(name) + "(r)");
  if (name.size() > 1 && AllVariableLetters(upper)) {
    std::string product(1, name[0]);
    for (const char c : name.substr(1)) product += std::string("*") + c;
    return "a product is written with *: " + Quoted(product);
  }
  return Quoted(name) + " is no name; " + KnownNames();
}

// The run of letters of the typed formula around a byte.
std::string_view LettersAround(std::string_view formula, size_t byte, size_t& start) {
  // Both ends grow outwards from the byte, which may therefore lie anywhere in the name. If
  // neither it nor the byte before it is a letter, the result is empty.
  start = byte;
  while (start > 0 && IsAsciiLetter(formula[start - 1])) --start;
  size_t end = byte;
  while (end < formula.size() && IsAsciiLetter(formula[end])) ++end;
  return formula.substr(start, end - start);
}

// The character that begins at a byte, with the continuation bytes of its UTF-8 form.
std::string_view CharacterAt(std::string_view formula, size_t byte) {
  // The byte must lie inside the formula. It is taken whatever it is, so the result has at least
  // one byte.
  size_t end = byte + 1;
  while (end < formula.size() && IsContinuationByte(formula[end])) ++end;
  return formula.substr(byte, end - byte);
}

std::string WithoutBlanks(std::string_view formula) {
  std::string result;
  for (const char c : formula)
    if (!IsBlank(c)) result += c;
  return result;
}

// Slips found while normalizing share this one message; the column and the hint tell them apart.
TFormulaDiagnosis Placed(std::string_view formula, size_t byte, std::string hint) {
  return {std::string(kBadExpression), ColumnOf(formula, byte), std::move(hint)};
}

TFormulaDiagnosis UnknownNameAt(std::string_view formula, size_t byte) {
  size_t start = byte;
  const std::string_view name = LettersAround(formula, byte, start);
  size_t end = start + name.size();
  while (end < formula.size() && IsDigit(formula[end])) ++end;
  return Placed(formula, start, UnknownNameHint(name, formula.substr(start, end - start)));
}

// A blank between the letters of a function's name, as in "sqr t": the name written whole, or
// empty.
std::string NameSplitByBlanks(std::string_view formula, size_t byte) {
  if (byte == 0 || !IsAsciiLetter(formula[byte - 1])) return {};
  size_t start = byte - 1;
  const std::string_view before = LettersAround(formula, byte - 1, start);
  size_t after = byte;
  while (after < formula.size() && IsBlank(formula[after])) ++after;
  if (after == formula.size() || !IsAsciiLetter(formula[after])) return {};
  const std::string name = std::string(before) + std::string(LettersAround(formula, after, after));
  return FunctionCode(Upper(name)) != 0 ? name : std::string();
}

bool IsWordCharacter(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == kDecimalPoint || c == kDecimalComma;
}

// A single value: a number, a variable, u, v, e or PI.
bool IsOperandWord(std::string_view word) {
  const std::string upper = Upper(word);
  if (std::all_of(upper.begin(), upper.end(), IsDigitOrPoint)) return true;
  return upper == kPiName || upper == kEName ||
         (upper.size() == 1 && (IsVariableLetter(upper[0]) || AliasedParameter(upper[0]) != '\0'));
}

// A blank inside a number or a name, or between two words: the call after a function,
// the product between two values, else the text as it would be without blanks.
std::string BlankHint(std::string_view formula, size_t byte) {
  size_t start = byte;
  while (start > 0 && IsWordCharacter(formula[start - 1])) --start;
  size_t next = byte;
  while (next < formula.size() && IsBlank(formula[next])) ++next;
  size_t end = next;
  while (end < formula.size() && IsWordCharacter(formula[end])) ++end;
  const std::string_view before = formula.substr(start, byte - start);
  const std::string_view after = formula.substr(next, end - next);
  const bool bothNumbers = IsDigit(before.back()) && IsDigit(after.front());
  if (IsFunctionName(Upper(before)))
    return "a function takes its argument in parentheses: " +
           Quoted(std::string(before) + "(" + std::string(after) + ")");
  if (!bothNumbers && IsOperandWord(before) && IsOperandWord(after))
    return "a product is written with *: " + Quoted(std::string(before) + "*" + std::string(after));
  return "a number or a name has no spaces: " + Quoted(WithoutBlanks(formula));
}

TFormulaDiagnosis RejectedCharacter(std::string_view formula, size_t byte) {
  const char c = formula[byte];
  if (IsBlank(c)) {
    const std::string name = NameSplitByBlanks(formula, byte);
    if (!name.empty()) return Placed(formula, byte, "a name has no spaces: " + Quoted(name));
    return Placed(formula, byte, BlankHint(formula, byte));
  }
  if (IsAsciiLetter(c)) return UnknownNameAt(formula, byte);
  if (c == kArgumentSeparator)
    return Placed(formula, byte,
                  "\";\" separates the two arguments of " + FunctionsOfTwo() + ", as in " +
                      Quoted("min(r;s)"));
  return Placed(formula, byte,
                Quoted(CharacterAt(formula, byte)) +
                    " is not in the language, which has digits, the point, + - * / ^, "
                    "parentheses and names");
}

// `byte` is where the operand is missing, after the operator and any blanks.
TFormulaDiagnosis MissingOperand(std::string_view formula, size_t byte) {
  size_t before = byte;
  while (before > 1 && IsBlank(formula[before - 1])) --before;
  const char op = formula[before - 1];
  const char next = byte < formula.size() ? formula[byte] : '\0';
  if (op == '*' && next == '*')
    return Placed(formula, byte,
                  "a power is written with ^: " + Quoted(Replaced(formula, "**", "^")));
  if (next == '-' || next == '+')
    return Placed(formula, byte, "one sign may follow an operator, as in \"r*-s\"");
  return Placed(formula, byte, "an operand is missing after " + Quoted(std::string(1, op)));
}

// Two operands side by side: the product, as in "write 2*r", where it is one.
TFormulaDiagnosis SideBySide(std::string_view formula, size_t byte) {
  size_t start = byte;
  while (start > 0 && IsBlank(formula[start - 1])) --start;
  const std::string_view before = formula.substr(0, start);
  return Placed(formula, byte,
                "a product is written with *: " +
                    Quoted(std::string(before) + "*" + std::string(formula.substr(byte))));
}

TFormulaDiagnosis NormalizerSlip(std::string_view formula, TFormulaSlipAt slip) {
  switch (slip.slip) {
    case TFormulaSlip::Empty:
      return Placed(formula, 0, "the formula is empty");
    case TFormulaSlip::Character:
      return RejectedCharacter(formula, slip.at);
    case TFormulaSlip::MissingOperand:
      return MissingOperand(formula, slip.at);
    case TFormulaSlip::Juxtaposition:
      return SideBySide(formula, slip.at);
    case TFormulaSlip::ExponentWithoutDigits:
      return Placed(formula, slip.at,
                    "an exponent has digits, as in \"2e-3\"; Euler's number is a factor: " +
                        Quoted(std::string(formula.substr(0, slip.at)) + "*" +
                               std::string(formula.substr(slip.at))));
    case TFormulaSlip::MisplacedPoint:
      return Placed(formula, slip.at, "a decimal point stands between digits, as in \"0.5\"");
    case TFormulaSlip::UnknownName:
      return UnknownNameAt(formula, slip.at);
    case TFormulaSlip::MissingClosing:
      return Placed(formula, slip.at, "a closing parenthesis is missing");
    case TFormulaSlip::ArgumentCount:
      if (formula[slip.at] == ')')
        return Placed(formula, slip.at,
                      "a function of two arguments takes them separated by \",\" or \";\", "
                      "as in \"min(r,s)\"");
      return Placed(formula, slip.at,
                    "a function of two arguments takes two; a comma in its parentheses "
                    "separates them, so a decimal there is written with a point, as in "
                    "\"min(1.5,2)\"");
    case TFormulaSlip::EmptyArgument:
      return Placed(formula, slip.at, "an argument is missing beside this separator");
    default:
      return Placed(formula, slip.at, "this parenthesis closes nothing");
  }
}

std::string CompilerHint(TFormulaSlip slip) {
  switch (slip) {
    case TFormulaSlip::BadNumber:
      return "a number has one decimal point at most";
    case TFormulaSlip::UnmatchedClosing:
      return "this parenthesis closes nothing";
    case TFormulaSlip::SignedPowerOfPower:
      return "a signed exponent followed by ^ reads two ways: write 2^(-r^2) or (2^-r)^2";
    default:
      return "the formula is too long: a program holds " + std::to_string(kPostfixProgramSize) +
             " items and " + std::to_string(kMaxOpenOperators) + " open operators";
  }
}

}  // namespace

TFormulaDiagnosis DiagnoseFormula(std::string_view formula, const TFormulaScope* scope) {
  std::string encoded;
  std::vector<size_t> sources;
  const TFormulaSlipAt normalized = NormalizeFormula(formula, encoded, &sources, scope);
  if (normalized.slip != TFormulaSlip::None) return NormalizerSlip(formula, normalized);
  TPostfixProgram program;
  size_t at = 0;
  const auto typedByte = [&] { return at < sources.size() ? sources[at] : formula.size(); };
  try {
    const TFormulaSlip slip = CompileEncoded(encoded, program, at, scope);
    if (slip == TFormulaSlip::None) return {};
    return {std::string(MessageOfSlip(slip)), ColumnOf(formula, typedByte()), CompilerHint(slip)};
  } catch (const FloatingPointFault& fault) {
    return {fault.what(), ColumnOf(formula, typedByte()),
            "a number in a formula stays below 1.8e308"};
  }
}

std::string_view EnglishGloss(std::string_view message) {
  for (const TGloss& gloss : kGlosses)
    if (gloss.message == message) return gloss.english;
  for (const TDomainMessage* operatorMessage : kOperatorMessages)
    if (operatorMessage->text == message) return operatorMessage->gloss;
  for (const TFunction& function : kFunctions)
    if (function.message && function.message->text == message) return function.message->gloss;
  return {};
}

std::string_view EvaluationHint(std::string_view message) {
  // The compiler lets an operator stand without its operands.
  if (message == kBadExpressionEval)
    return "an operation has no operand, as in \"*r\" or \"sin()\"";
  // A fractional power of a negative base, where the cube root or the power of the magnitude
  // may be meant.
  if (message == kBadPowerBase.text)
    return "a negative base has no real power with a fractional exponent; cbrt(r) is the real "
           "cube root and abs(r)^0.5 the power of the magnitude";
  return {};
}
