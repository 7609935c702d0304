// NormalizeExpression: upper-cases a formula, checks its characters and its structure, and
// encodes function names, PI and leading signs.
#include <bitset>
#include <vector>

#include "expr/diagnosis.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

// The name that begins at `start`: the maximal run of name letters, with the digits after it
// where they end a function's name (LOG10).
std::string_view NameAt(std::string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && IsNameLetter(text[end])) ++end;
  size_t withDigits = end;
  while (withDigits < text.size() && IsDigit(text[withDigits])) ++withDigits;
  if (withDigits > end && FunctionCode(text.substr(start, withDigits - start)) != 0)
    end = withDigits;
  return text.substr(start, end - start);
}

// Whether the "(" at `open` opens the call of a function of two arguments: the name right
// before it is one (the text before it is upper case already).
bool OpensACallOfTwo(std::string_view text, size_t open) {
  size_t start = open;
  while (start > 0 && IsDigit(text[start - 1])) --start;
  while (start > 0 && IsNameLetter(text[start - 1])) --start;
  if (start == open) return false;
  const std::string_view name = NameAt(text, start);
  const uint8_t code = FunctionCode(name);
  return start + name.size() == open && code != 0 && FunctionOfCode(code).arity == 2;
}

// The open parentheses at each depth that are calls of a function of two arguments, and whether
// the call's separator has come. A parenthesis deeper than a program's operator stack reaches is
// no call: a formula that deep does not compile anyway.
class TCallDepths {
 public:
  void Open(bool call) {
    if (++depth_ >= kDepths) return;
    call_[depth_] = call;
    separated_[depth_] = false;
  }
  void Close() {
    if (depth_ > 0) --depth_;
  }
  bool InCall() const { return depth_ > 0 && depth_ < kDepths && call_[depth_]; }
  bool Separated() const { return InCall() && separated_[depth_]; }
  void Separate() { separated_[depth_] = true; }

 private:
  static constexpr size_t kDepths = 257;
  size_t depth_ = 0;
  std::bitset<kDepths> call_;
  std::bitset<kDepths> separated_;
};

bool IsAcceptedCharacter(char c) {
  return IsNameLetter(c) || IsDigitOrPoint(c) || IsBinaryOperator(c) || c == '(' || c == ')' ||
         c == kArgumentSeparator;
}

// Upper case, the decimal comma read as the point or, at the own depth of a call of a function
// of two arguments, as the separator, and only the characters of the language (";" only where
// it separates). Bytes above 127 (any letter with a diacritic in UTF-8) are rejected here.
// Returns the first rejected byte, or the text's size.
size_t UpperCaseAndCheckCharacters(std::string& text) {
  TCallDepths calls;
  for (size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '(') {
      calls.Open(OpensACallOfTwo(text, i));
    } else if (c == ')') {
      calls.Close();
    } else if (c == kDecimalComma) {
      c = calls.InCall() ? kArgumentSeparator : kDecimalPoint;
    } else if (c == kArgumentSeparator && !calls.InCall()) {
      return i;
    }
    if (!IsAcceptedCharacter(c)) return i;
  }
  return text.size();
}

// What may not follow a separator: the end, ")", another separator, or an operator other than a
// sign.
bool EndsAnArgument(std::string_view text, size_t i) {
  if (i >= text.size()) return true;
  const char c = text[i];
  return c == ')' || c == kArgumentSeparator || c == '*' || c == '/' || c == '^';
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
  TCallDepths calls;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++opening;
      calls.Open(OpensACallOfTwo(text, i));
    } else if (c == ')') {
      if (calls.InCall() && !calls.Separated()) return {TFormulaSlip::ArgumentCount, i};
      calls.Close();
      if (++closing > opening && firstUnmatched == text.size()) firstUnmatched = i;
    } else if (c == kArgumentSeparator) {
      if (calls.Separated()) return {TFormulaSlip::ArgumentCount, i};
      calls.Separate();
      if (text[i - 1] == '(' || EndsAnArgument(text, i + 1))
        return {TFormulaSlip::EmptyArgument, i};
    } else if (IsBinaryOperator(c)) {
      if (i + 1 >= text.size() || text[i + 1] == ')' || text[i + 1] == kArgumentSeparator ||
          IsBinaryOperator(text[i + 1]))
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

// The encoding: a sign at the start, after "(" or after a separator is unary (minus gets its code,
// plus is dropped); PI and each function name become their codes. The encoding is never longer than
// what it encodes, so it is written over the text itself, behind the character being read.
// `sources`, when given, gets the byte each encoded byte comes from.
void EncodeInPlace(std::string& text, std::vector<size_t>* sources) {
  size_t written = 0;
  bool leading = true;  // at the start, or right after "(" or a separator
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool unary = leading;
    leading = c == '(' || c == kArgumentSeparator;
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
