// NormalizeExpression: upper-cases a formula, checks its characters and its structure, and
// encodes function names, PI, e, the parameters' other names and the signs that take one operand.
#include <bitset>
#include <vector>

#include "expr/diagnosis.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/scope.h"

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

// The length of the name of one of the scope's values that begins at `start`; 0 where none
// does.
size_t DefinedLengthAt(std::string_view text, size_t start, const TFormulaScope* scope) {
  if (scope == nullptr || scope->Empty()) return 0;
  const std::string_view name = DefinedNameAt(text, start);
  return !name.empty() && scope->Find(name) != nullptr ? name.size() : 0;
}

// Whether the "(" at `open` opens the call of a function of two arguments: the name right
// before it is one (the text before it is upper case already).
bool OpensACallOfTwo(std::string_view text, size_t open) {
  size_t nameEnd = open;
  while (nameEnd > 0 && IsBlank(text[nameEnd - 1])) --nameEnd;
  size_t start = nameEnd;
  while (start > 0 && IsDigit(text[start - 1])) --start;
  while (start > 0 && IsNameLetter(text[start - 1])) --start;
  if (start == nameEnd) return false;
  const std::string_view name = NameAt(text, start);
  const uint8_t code = FunctionCode(name);
  return start + name.size() == nameEnd && code != 0 && FunctionOfCode(code).arity == 2;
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
  static constexpr size_t kDepths = kMaxOpenOperators + 1;  // depth 0 is outside every call
  size_t depth_ = 0;
  std::bitset<kDepths> call_;
  std::bitset<kDepths> separated_;
};

bool IsAcceptedCharacter(char c) {
  return IsNameLetter(c) || IsDigitOrPoint(c) || IsBinaryOperator(c) || c == '(' || c == ')' ||
         c == kArgumentSeparator || IsBlank(c);
}

// Upper case, the decimal comma read as the point or, at the own depth of a call of a function
// of two arguments, as the separator, and only the characters of the language (";" only where
// it separates). Bytes above 127 (any letter with a diacritic in UTF-8) are rejected here.
// Returns the first rejected byte, or the text's size.
size_t UpperCaseAndCheckCharacters(std::string& text, const TFormulaScope* scope) {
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
    if (!IsAcceptedCharacter(c) && !(scope != nullptr && IsDefinedNameCharacter(c))) return i;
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

// Digits, points and letters: the characters a number or a name is made of, which a blank
// between two of them would join into one.
bool IsWordCharacter(char c) {
  return IsDigitOrPoint(c) || IsNameLetter(c) || IsDefinedNameCharacter(c);
}

// The first blank that stands inside a number or a name, or between two of them ("2 5",
// "si n", "sin r", "2 r"); the text's size when there is none.
size_t BlankInsideAWord(std::string_view text) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (!IsBlank(text[i]) || !IsWordCharacter(text[i - 1])) continue;
    size_t next = i;
    while (next < text.size() && IsBlank(text[next])) ++next;
    if (next < text.size() && IsWordCharacter(text[next])) return i;
    i = next;
  }
  return text.size();
}

// Removes the blanks; returns whether there were any.
bool RemoveBlanks(std::string& text) {
  size_t written = 0;
  for (const char c : text)
    if (!IsBlank(c)) text[written++] = c;
  const bool removed = written < text.size();
  text.resize(written);
  return removed;
}

// The byte of the formula as typed that the byte of its text without blanks comes from; the
// formula's size for the end of that text.
size_t TypedByte(std::string_view formula, size_t withoutBlanks) {
  for (size_t i = 0; i < formula.size(); ++i) {
    if (IsBlank(formula[i])) continue;
    if (withoutBlanks-- == 0) return i;
  }
  return formula.size();
}

// The end of the exponent of a number that begins at `start` ("E5", "E-3"), or `start` itself
// where there is none.
size_t ExponentEnd(std::string_view text, size_t start) {
  if (start >= text.size() || text[start] != kExponentLetter) return start;
  size_t digits = start + 1;
  if (digits < text.size() && IsSign(text[digits])) ++digits;
  if (digits >= text.size() || !IsDigit(text[digits])) return start;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  return digits;
}

// The end of the number that begins at `start`: digits and points, and an exponent.
size_t NumberEnd(std::string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && IsDigitOrPoint(text[end])) ++end;
  return ExponentEnd(text, end);
}

// A single letter that stands for a value: a variable, u or v, or e.
bool IsValueLetter(char c) {
  return IsVariableLetter(c) || AliasedParameter(c) != '\0' || c == kEName[0];
}

// A name in the structure check: a value letter, PI, or a function name directly followed by "(".
bool IsValidName(std::string_view text, size_t start, std::string_view name) {
  if (name.size() == 1) return IsValueLetter(name[0]);
  if (name == kPiName) return true;
  const size_t after = start + name.size();
  return FunctionCode(name) != 0 && after < text.size() && text[after] == '(';
}

// The points of a number: each stands between digits.
size_t MisplacedPointIn(std::string_view text, size_t start, size_t end) {
  for (size_t i = start; i < end && IsDigitOrPoint(text[i]); ++i) {
    if (text[i] != kDecimalPoint) continue;
    if (i == 0 || i + 1 >= text.size() || !IsDigitOrPoint(text[i - 1]) ||
        !IsDigitOrPoint(text[i + 1]))
      return i;
  }
  return end;
}

// Where a sign takes one operand: at the start, after "(", a separator or an operator.
bool TakesASign(char before) {
  return before == '(' || before == kArgumentSeparator || IsBinaryOperator(before);
}

// The structure check: operators followed by an operand (or one sign and an operand), points
// between digits, known names, no two operands side by side, the arguments of calls of two, and
// as many closing parentheses as opening ones (their order is the compiler's concern).
TFormulaSlipAt CheckStructure(std::string_view text, const TFormulaScope* scope) {
  int opening = 0;
  int closing = 0;
  size_t firstUnmatched = text.size();  // the first ")" with no "(" before it to close
  TCallDepths calls;
  bool afterOperand = false;  // a number, a value or ")" ends just before
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool follows = afterOperand;
    afterOperand = false;
    const size_t defined = DefinedLengthAt(text, i, scope);
    // A point is told where it stands, below.
    if (follows && (IsDigit(c) || c == '(' || StartsAName(c) || defined > 0))
      return {TFormulaSlip::Juxtaposition, i};
    if (defined > 0) {
      i += defined - 1;
      afterOperand = true;
    } else if (c == '(') {
      ++opening;
      calls.Open(OpensACallOfTwo(text, i));
    } else if (c == ')') {
      if (calls.InCall() && !calls.Separated()) return {TFormulaSlip::ArgumentCount, i};
      calls.Close();
      if (++closing > opening && firstUnmatched == text.size()) firstUnmatched = i;
      afterOperand = true;
    } else if (c == kArgumentSeparator) {
      if (calls.Separated()) return {TFormulaSlip::ArgumentCount, i};
      calls.Separate();
      if (text[i - 1] == '(' || EndsAnArgument(text, i + 1))
        return {TFormulaSlip::EmptyArgument, i};
    } else if (IsBinaryOperator(c)) {
      // One sign may follow an operator, as one may begin the formula; a sign is no operator.
      const bool isSign =
          IsSign(c) && (i == 0 || text[i - 1] == '(' || text[i - 1] == kArgumentSeparator);
      size_t next = i + 1;
      if (!isSign && next < text.size() && IsSign(text[next])) ++next;
      if (next >= text.size() || text[next] == ')' || text[next] == kArgumentSeparator ||
          IsBinaryOperator(text[next]))
        return {TFormulaSlip::MissingOperand, next};
      i = next - 1;
    } else if (IsDigitOrPoint(c)) {
      const size_t end = NumberEnd(text, i);
      if (const size_t point = MisplacedPointIn(text, i, end); point < end)
        return {TFormulaSlip::MisplacedPoint, point};
      if (follows) return {TFormulaSlip::Juxtaposition, i};
      // "2E" and "2E+R" are no numbers with exponents: e is meant, and the product is missing.
      if (end < text.size() && text[end] == kExponentLetter && NameAt(text, end) == kEName)
        return {TFormulaSlip::ExponentWithoutDigits, end};
      i = end - 1;
      afterOperand = true;
    } else if (StartsAName(c)) {
      const std::string_view name = NameAt(text, i);
      if (!IsValidName(text, i, name)) return {TFormulaSlip::UnknownName, i};
      i += name.size() - 1;
      afterOperand = name.size() == 1 || name == kPiName;
    } else {
      // B, I, O and Q never begin a name of the language; "_" begins none at all.
      return {c == '_' ? TFormulaSlip::Character : TFormulaSlip::UnknownName, i};
    }
  }
  if (opening > closing) return {TFormulaSlip::MissingClosing, text.size()};
  if (closing > opening) return {TFormulaSlip::UnmatchedClosing, firstUnmatched};
  return {};
}

// The code a sign that takes one operand gets: a plus is dropped (0), a minus is the unary
// minus; right after "^" each has a code of its own, as it takes only the operand that follows.
uint8_t SignCode(char sign, char before) {
  if (before == '^') return sign == '-' ? kCodeExponentMinus : kCodeExponentPlus;
  return sign == '-' ? kCodeUnaryMinus : 0;
}

// The encoding: a sign at the start, after "(", a separator or an operator takes one operand;
// PI, e and each function name become their codes, u and v the variables r and s; a number
// stays as it is. The encoding is never longer than what it encodes, so it is written over the
// text itself, behind the character being read. `sources`, when given, gets the byte each
// encoded byte comes from.
void EncodeInPlace(std::string& text, std::vector<size_t>* sources, const TFormulaScope* scope) {
  size_t written = 0;
  char before = '(';  // the character before, with the start read as "("
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSign(c) && TakesASign(before)) {
      const uint8_t code = SignCode(c, before);
      // A sign read as one leaves nothing before it, so that a second one is an operator.
      before = '\0';
      if (code == 0) continue;
      if (sources != nullptr) sources->push_back(i);
      text[written++] = static_cast<char>(code);
      continue;
    }
    before = c;
    if (const size_t defined = DefinedLengthAt(text, i, scope); defined > 0) {
      if (sources != nullptr) sources->push_back(i);
      text[written++] = static_cast<char>(scope->CodeOf(text.substr(i, defined)));
      i += defined - 1;
      continue;
    }
    if (IsNameLetter(c)) {
      const std::string_view name = NameAt(text, i);
      char code = c;  // a variable stays as it is
      if (name == kPiName)
        code = static_cast<char>(kCodePi);
      else if (name == kEName)
        code = static_cast<char>(kCodeE);
      else if (name.size() == 1 && AliasedParameter(c) != '\0')
        code = AliasedParameter(c);
      else if (name.size() > 1)
        code = static_cast<char>(FunctionCode(name));
      if (sources != nullptr) sources->push_back(i);
      i += name.size() - 1;
      text[written++] = code;
      continue;
    }
    // A number is copied whole, its exponent's sign with it.
    const size_t end = IsDigitOrPoint(c) ? NumberEnd(text, i) : i + 1;
    for (; i < end; ++i) {
      if (sources != nullptr) sources->push_back(i);
      text[written++] = text[i];
    }
    --i;
  }
  text.resize(written);
}

}  // namespace

TFormulaSlipAt NormalizeFormula(std::string_view formula, std::string& encoded,
                                std::vector<size_t>* sources, const TFormulaScope* scope) {
  encoded.assign(formula);
  const size_t rejected = UpperCaseAndCheckCharacters(encoded, scope);
  if (rejected < encoded.size()) return {TFormulaSlip::Character, rejected};
  if (const size_t blank = BlankInsideAWord(encoded); blank < encoded.size())
    return {TFormulaSlip::Character, blank};
  const bool hadBlanks = RemoveBlanks(encoded);
  // An empty formula would compile into a program with nothing to evaluate.
  if (encoded.empty()) return {TFormulaSlip::Empty, 0};
  TFormulaSlipAt slip = CheckStructure(encoded, scope);
  if (slip.slip != TFormulaSlip::None) {
    if (hadBlanks) slip.at = TypedByte(formula, slip.at);
    return slip;
  }
  EncodeInPlace(encoded, sources, scope);
  if (hadBlanks && sources != nullptr)
    for (size_t& source : *sources) source = TypedByte(formula, source);
  return {};
}

void NormalizeExpression(std::string_view formula, std::string& result) {
  if (NormalizeFormula(formula, result, nullptr, nullptr).slip != TFormulaSlip::None)
    result.assign(kBadExpression);
}

std::string NormalizeExpression(std::string_view formula) {
  std::string result;
  NormalizeExpression(formula, result);
  return result;
}

std::string_view DefinedNameAt(std::string_view text, size_t start) {
  if (start >= text.size() || !IsAsciiLetter(text[start])) return {};
  size_t end = start;
  while (end < text.size() && IsDefinedNameCharacter(text[end])) ++end;
  return text.substr(start, end - start);
}
