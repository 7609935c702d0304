// NormalizeExpression: upper-cases a formula, checks its characters and its structure, and
// encodes function names, PI and leading signs.
#include <vector>

#include "expr/diagnosis.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

// The name that begins at `start`: the maximal run of name letters.
std::string_view NameAt(std::string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && IsNameLetter(text[end])) ++end;
  return text.substr(start, end - start);
}

bool IsAcceptedCharacter(char c) {
  return IsNameLetter(c) || IsDigitOrPoint(c) || IsBinaryOperator(c) || c == '(' || c == ')';
}

// Upper case, the decimal comma read as the point, and only the characters of the language.
// Bytes above 127 (any letter with a diacritic in UTF-8) are rejected here. Returns the first
// rejected byte, or the text's size.
size_t UpperCaseAndCheckCharacters(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == kDecimalComma) c = kDecimalPoint;
    if (!IsAcceptedCharacter(c)) return i;
  }
  return text.size();
}

// A name in the structure check: a variable, PI, or a function name directly followed by "(".
bool IsValidName(std::string_view text, size_t start, std::string_view name) {
  if (name.size() == 1) return IsVariableLetter(name[0]);
  if (name == kPiName) return true;
  const size_t after = start + name.size();
  return FunctionCode(name) != 0 && after < text.size() && text[after] == '(';
}

// The structure check: operators followed by an operand, points between digits, known names,
// and as many closing parentheses as opening ones (their order is the compiler's concern).
TFormulaSlipAt CheckStructure(std::string_view text) {
  int opening = 0;
  int closing = 0;
  size_t firstUnmatched = text.size();  // the first ")" with no "(" before it to close
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++opening;
    } else if (c == ')') {
      if (++closing > opening && firstUnmatched == text.size()) firstUnmatched = i;
    } else if (IsBinaryOperator(c)) {
      if (i + 1 >= text.size() || text[i + 1] == ')' || IsBinaryOperator(text[i + 1]))
        return {TFormulaSlip::MissingOperand, i + 1};
    } else if (c == kDecimalPoint) {
      if (i == 0 || i + 1 >= text.size() || !IsDigitOrPoint(text[i - 1]) ||
          !IsDigitOrPoint(text[i + 1]))
        return {TFormulaSlip::MisplacedPoint, i};
    } else if (IsDigit(c)) {
      continue;
    } else if (StartsAName(c)) {
      const std::string_view name = NameAt(text, i);
      if (!IsValidName(text, i, name)) return {TFormulaSlip::UnknownName, i};
      i += name.size() - 1;
    } else {
      return {TFormulaSlip::UnknownName, i};  // B, I, O and Q never begin a name
    }
  }
  if (opening > closing) return {TFormulaSlip::MissingClosing, text.size()};
  if (closing > opening) return {TFormulaSlip::UnmatchedClosing, firstUnmatched};
  return {};
}

// The encoding: a sign at the start or after "(" is unary (minus gets its code, plus is
// dropped); PI and each function name become their codes. The encoding is never longer than
// what it encodes, so it is written over the text itself, behind the character being read.
// `sources`, when given, gets the byte each encoded byte comes from.
void EncodeInPlace(std::string& text, std::vector<size_t>* sources) {
  size_t written = 0;
  bool leading = true;  // at the start, or right after "("
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool unary = leading;
    leading = c == '(';
    if (c == '+' && unary) continue;
    if (sources != nullptr) sources->push_back(i);
    if (c == '-' && unary) {
      text[written++] = static_cast<char>(kCodeUnaryMinus);
    } else if (IsNameLetter(c)) {
      const std::string_view name = NameAt(text, i);
      char code = c;  // a variable stays as it is
      if (name == kPiName)
        code = static_cast<char>(kCodePi);
      else if (name.size() > 1)
        code = static_cast<char>(FunctionCode(name));
      i += name.size() - 1;
      text[written++] = code;
    } else {
      text[written++] = c;
    }
  }
  text.resize(written);
}

}  // namespace

TFormulaSlipAt NormalizeFormula(std::string_view formula, std::string& encoded,
                                std::vector<size_t>* sources) {
  encoded.assign(formula);
  // An empty formula would compile into a program with nothing to evaluate.
  if (encoded.empty()) return {TFormulaSlip::Empty, 0};
  const size_t rejected = UpperCaseAndCheckCharacters(encoded);
  if (rejected < encoded.size()) return {TFormulaSlip::Character, rejected};
  const TFormulaSlipAt slip = CheckStructure(encoded);
  if (slip.slip != TFormulaSlip::None) return slip;
  EncodeInPlace(encoded, sources);
  return {};
}

void NormalizeExpression(std::string_view formula, std::string& result) {
  if (NormalizeFormula(formula, result, nullptr).slip != TFormulaSlip::None)
    result.assign(kBadExpression);
}

std::string NormalizeExpression(std::string_view formula) {
  std::string result;
  NormalizeExpression(formula, result);
  return result;
}
