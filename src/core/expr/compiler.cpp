// ScanToken and CompileExpression: the encoded formula, token by token, reordered into postfix
// form with an operator stack.
#include <algorithm>
#include <array>
#include <vector>

#include "base/decimal.h"
#include "base/x87.h"
#include "expr/diagnosis.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/scope.h"

namespace {

// A sign right after "^" takes only the operand that follows it, so every operator moves it.
bool IsExponentSign(uint8_t code) {
  return code == kCodeExponentMinus || code == kCodeExponentPlus;
}

// What each operator moves out of the stack before it is pushed, by how tightly the operators
// on the stack bind. The signs are pushed without moving anything: they come before their
// operand, at the start, after "(" or after another operator.
bool MovedByAdditive(uint8_t top) {
  return IsBinaryOperator(static_cast<char>(top)) || top == kCodeUnaryMinus ||
         IsFunctionCode(top) || IsExponentSign(top);
}
bool MovedByMultiplicative(uint8_t top) {
  return top == '*' || top == '/' || top == '^' || IsFunctionCode(top) || IsExponentSign(top);
}
bool MovedByPower(uint8_t top) {
  return top == '^' || IsFunctionCode(top);
}
bool MovedByFunction(uint8_t top) {
  return IsFunctionCode(top);
}
bool IsNotOpening(uint8_t top) {
  return top != '(';
}

}  // namespace

// The output program and the operator stack of one compilation. Every operation returns false
// when a limit would be passed, so nothing is ever stored beyond either. The items an earlier
// compilation left behind the new ones become end markers when the builder is done, whether
// the compilation succeeds, fails or ends in a fault.
class TPostfixBuilder {
 public:
  explicit TPostfixBuilder(TPostfixProgram& program)
      : program_(program), items_(program.items_.get()), stale_(program.endMarkersFrom_) {}
  ~TPostfixBuilder() {
    if (static_cast<size_t>(output_) < stale_)
      std::fill(items_ + output_, items_ + stale_, TPostfixItem{kCodeEnd, 0.0});
    program_.endMarkersFrom_ = static_cast<size_t>(output_);
  }
  TPostfixBuilder(const TPostfixBuilder&) = delete;
  TPostfixBuilder& operator=(const TPostfixBuilder&) = delete;

  bool Store(uint8_t code, double value) {
    if (output_ >= kPostfixProgramSize) return false;
    items_[output_++] = TPostfixItem{code, value};
    return true;
  }

  bool Push(uint8_t code) {
    if (depth_ >= kMaxOpenOperators) return false;
    stack_[depth_++] = code;
    return true;
  }

  // Moves entries from the operator stack to the output while `moves` accepts the top one.
  template <typename Predicate>
  bool MoveWhile(Predicate moves) {
    while (depth_ > 0 && moves(stack_[depth_ - 1]))
      if (!Emit(stack_[--depth_])) return false;
    return true;
  }

  // A whole expression's items, as one operand.
  bool StoreAll(const std::vector<TPostfixItem>& items) {
    for (const TPostfixItem& item : items)
      if (!Store(item.Code, item.Value)) return false;
    return true;
  }

  bool StackIsEmpty() const { return depth_ == 0; }
  bool TopIsExponentSign() const { return depth_ > 0 && IsExponentSign(stack_[depth_ - 1]); }
  void DropOpening() { --depth_; }

 private:
  // An exponent's minus is the unary minus of its one operand; its plus leaves it as it is.
  bool Emit(uint8_t code) {
    if (code == kCodeExponentPlus) return true;
    return Store(code == kCodeExponentMinus ? uint8_t{kCodeUnaryMinus} : code, 0.0);
  }

  TPostfixProgram& program_;
  TPostfixItem* items_;
  size_t stale_;  // the items before it may hold what an earlier compilation wrote
  int output_ = 0;
  std::array<uint8_t, kMaxOpenOperators> stack_;  // only the entries below depth_ are read
  int depth_ = 0;
};

namespace {

// Treats one token other than a number; false is "Chybny vyraz". A "^" after a signed exponent
// ("2^-r^2") sets `ambiguous`.
bool CompileToken(uint8_t kind, TPostfixBuilder& builder, bool& ambiguous,
                  const TFormulaScope* scope) {
  if (IsVariableLetter(static_cast<char>(kind))) return builder.Store(kind, 0.0);
  if (IsDefinitionCode(kind))
    return scope != nullptr && kind - kCodeFirstDefinition < static_cast<int>(scope->Size()) &&
           builder.StoreAll(scope->OfCode(kind).items);
  switch (kind) {
    case kCodePi:
      return builder.Store(kCodeNumber, kPiDouble);
    case kCodeE:
      return builder.Store(kCodeNumber, kEDouble);
    case '(':
      return builder.Push(kind);
    case ')':
      if (!builder.MoveWhile(IsNotOpening) || builder.StackIsEmpty()) return false;
      builder.DropOpening();
      return true;
    case kArgumentSeparator:  // ends the first argument; the "(" of the call stays
      return builder.MoveWhile(IsNotOpening) && !builder.StackIsEmpty();
    case '+':
    case '-':
      return builder.MoveWhile(MovedByAdditive) && builder.Push(kind);
    case '*':
    case '/':
      return builder.MoveWhile(MovedByMultiplicative) && builder.Push(kind);
    case '^':
      if (!builder.MoveWhile(MovedByPower)) return false;
      ambiguous = builder.TopIsExponentSign();
      return !ambiguous && builder.Push(kind);
    case kCodeUnaryMinus:
    case kCodeExponentMinus:
    case kCodeExponentPlus:
      return builder.Push(kind);
    default:
      return IsFunctionCode(kind) && builder.MoveWhile(MovedByFunction) && builder.Push(kind);
  }
}

}  // namespace

bool ScanToken(std::string_view encoded, int position, uint8_t& kind, double& number, int& length) {
  if (position < 1 || static_cast<size_t>(position) > encoded.size()) return false;
  const size_t start = static_cast<size_t>(position) - 1;
  number = 0.0;
  if (!IsDigitOrPoint(encoded[start])) {
    kind = static_cast<uint8_t>(encoded[start]);
    length = 1;
    return true;
  }
  size_t end = start;
  int points = 0;
  for (; end < encoded.size() && IsDigitOrPoint(encoded[end]); ++end)
    if (encoded[end] == kDecimalPoint) ++points;
  // The normaliser lets an exponent stand only where it has its digits.
  if (end < encoded.size() && encoded[end] == kExponentLetter) {
    end += 1 + (end + 1 < encoded.size() && IsSign(encoded[end + 1]));
    while (end < encoded.size() && IsDigit(encoded[end])) ++end;
  }
  length = static_cast<int>(end - start);
  if (points >= 2) {
    kind = kCodeBadNumber;
    return true;
  }
  kind = kCodeNumber;
  // A literal beyond the range of a double is the overflow fault.
  number = StoreDouble(TextToExtended(encoded.substr(start, end - start)));
  return true;
}

void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program) {
  std::string encoded;
  CompileExpression(formula, errorText, program, encoded);
}

TFormulaSlip CompileEncoded(std::string_view encoded, TPostfixProgram& program, size_t& at,
                            const TFormulaScope* scope) {
  TPostfixBuilder builder(program);
  int position = 1;
  uint8_t kind = 0;
  double number = 0.0;
  int length = 0;
  int depth = 0;  // of parentheses, to tell a ")" that closes nothing from a full program
  for (at = 0; ScanToken(encoded, position, kind, number, length); at = position - 1) {
    if (kind == kCodeBadNumber) return TFormulaSlip::BadNumber;
    depth += kind == '(' ? 1 : kind == ')' ? -1 : 0;
    bool ambiguous = false;
    const bool stored = kind == kCodeNumber ? builder.Store(kCodeNumber, number)
                                            : CompileToken(kind, builder, ambiguous, scope);
    if (ambiguous) return TFormulaSlip::SignedPowerOfPower;
    if (!stored) return depth < 0 ? TFormulaSlip::UnmatchedClosing : TFormulaSlip::TooLong;
    position += kind == kCodeNumber ? length : 1;
  }
  at = encoded.size();
  // Every "(" has found its ")" by now, so what stays on the stack is the end of a full stack.
  if (!builder.MoveWhile(IsNotOpening) || !builder.StackIsEmpty()) return TFormulaSlip::TooLong;
  return TFormulaSlip::None;
}

std::string_view MessageOfSlip(TFormulaSlip slip) {
  switch (slip) {
    case TFormulaSlip::None:
      return {};
    case TFormulaSlip::BadNumber:
      return kBadNumber;
    default:
      return kBadExpression;
  }
}

void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program,
                       std::string& encoded) {
  CompileExpression(formula, errorText, program, encoded, nullptr);
}

void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program,
                       std::string& encoded, const TFormulaScope* scope) {
  if (NormalizeFormula(formula, encoded, nullptr, scope).slip != TFormulaSlip::None) {
    encoded.assign(kBadExpression);
    errorText = kBadExpression;
    return;
  }
  size_t at = 0;
  errorText = MessageOfSlip(CompileEncoded(encoded, program, at, scope));
}

uint64_t DefinitionsReadBy(std::string_view encoded, const TFormulaScope& scope) {
  uint64_t reads = 0;
  for (const char c : encoded) {
    const auto code = static_cast<uint8_t>(c);
    if (IsDefinitionCode(code) && code - kCodeFirstDefinition < static_cast<int>(scope.Size()))
      reads |= DefinitionBit(code) | scope.OfCode(code).reads;
  }
  return reads;
}

const TNamedValue* TFormulaScope::Find(std::string_view name) const {
  for (const TNamedValue& value : values_)
    if (value.name == name) return &value;
  return nullptr;
}

uint8_t TFormulaScope::CodeOf(std::string_view name) const {
  const TNamedValue* value = Find(name);
  return value == nullptr ? 0
                          : static_cast<uint8_t>(kCodeFirstDefinition + (value - values_.data()));
}
