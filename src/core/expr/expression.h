// The formula language: normaliser, postfix compiler and evaluator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "expr/lexicon.h"

// Messages of the compiler and the evaluator (UTF-8); the domain checks' messages are in
// expr/operations.h. The compiler's have no diacritics, the evaluator's have.
inline constexpr std::string_view kBadExpression = "Chybny vyraz";
inline constexpr std::string_view kBadNumber = "Chybne cislo";
inline constexpr std::string_view kBadExpressionEval = "Chybný výraz";

// One compiled item: Code '$' is a constant (Value holds it), a letter a variable, an operator
// character a binary operation, 199..211 the unary minus and the functions, '%' the end marker
// (the codes are in expr/lexicon.h).
struct TPostfixItem {
  uint8_t Code = kCodeEnd;
  double Value = 0.0;
};

// How many items a compiled program holds, and how many operators and open parentheses may wait
// at one time while a formula is compiled; a formula beyond either is too long.
inline constexpr int kPostfixProgramSize = 4096;
inline constexpr int kMaxOpenOperators = 4096;

// A compiled formula in postfix order: kPostfixProgramSize items, every one after the last
// compiled one an end marker. The items are taken on the heap once, when the program is made, so
// a program is cheap to keep anywhere and is handed to the evaluator by reference. One more end
// marker stands behind the last item, outside the program, where a walk of the items ends when
// none of them is one.
class TPostfixProgram {
 public:
  TPostfixProgram() : items_(std::make_unique<TPostfixItem[]>(kPostfixProgramSize + 1)) {}
  TPostfixProgram(const TPostfixProgram& other) : TPostfixProgram() { *this = other; }
  TPostfixProgram& operator=(const TPostfixProgram& other) {
    std::copy_n(other.items_.get(), kPostfixProgramSize, items_.get());
    endMarkersFrom_ = other.endMarkersFrom_;
    return *this;
  }

  static constexpr size_t size() { return kPostfixProgramSize; }
  const TPostfixItem& operator[](size_t i) const { return items_[i]; }
  const TPostfixItem* data() const { return items_.get(); }
  const TPostfixItem* begin() const { return data(); }
  const TPostfixItem* end() const { return data() + size(); }

  // Access for writing items by hand; the compiler then rewrites every item the next time.
  TPostfixItem& operator[](size_t i) { return Written()[i]; }
  TPostfixItem* data() { return Written(); }
  TPostfixItem* begin() { return Written(); }
  TPostfixItem* end() { return Written() + size(); }
  void fill(const TPostfixItem& item) { std::fill_n(Written(), size(), item); }

 private:
  friend class TPostfixBuilder;

  TPostfixItem* Written() {
    endMarkersFrom_ = size();
    return items_.get();
  }

  std::unique_ptr<TPostfixItem[]> items_;
  // Every item from this one on is known to be an end marker, so that compiling a short formula
  // into a program clears only the items an earlier one wrote.
  size_t endMarkersFrom_ = 0;
};

// Where the evaluator reads the formula variables from: fields of the view state, read at the
// moment a variable item is reached. Every pointer must be set.
struct TFormulaVariables {
  const double* R = nullptr;
  const double* S = nullptr;
  const double* T = nullptr;
  const double* K = nullptr;
  const double* N = nullptr;
  const double* X = nullptr;
  const double* Y = nullptr;
  const double* Z = nullptr;
};

// The canonical encoded form of a formula as typed, or exactly "Chybny vyraz".
std::string NormalizeExpression(std::string_view formula);
// The same into a text the caller keeps, so that no memory is allocated once its capacity
// holds the formula.
void NormalizeExpression(std::string_view formula, std::string& result);

// Reads the token of the encoded text that begins at the 1-based position. Returns false when
// the position lies beyond the text. Numbers give kind '$' (or '#' when malformed), their value
// and their length; every other token is one character whose kind is the character itself.
bool ScanToken(std::string_view encoded, int position, uint8_t& kind, double& number, int& length);

// Compiles a formula as typed into a postfix program. The error text is empty on success, else
// "Chybny vyraz" or "Chybne cislo"; after an error the program must not be evaluated.
void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program);
// The same, with the encoded formula kept in a text of the caller's (see NormalizeExpression).
void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program,
                       std::string& encoded);

// Evaluates a compiled program. A compilation error passed in is kept and nothing is evaluated;
// otherwise the error text is emptied and, on a failed domain check, set to its message.
// Arithmetic faults that no check catches raise FloatingPointFault.
double EvaluateProgram(const TPostfixProgram& program, std::string& errorText,
                       const TFormulaVariables& variables);

// The same on items that end in an end marker after at most `length` others, length at most
// kPostfixProgramSize (a compiled program's, or a part of one that is a whole sub-expression),
// without a compilation error passed in: the error text is emptied and, on a failed domain
// check, set to its message.
double EvaluateItems(const TPostfixItem* items, int32_t length, std::string& errorText,
                     const TFormulaVariables& variables);

// X to the whole power N: repeated multiplication for |N| up to 64, repeated squaring beyond.
// A result beyond the range of a double raises the overflow fault, a negative power of zero
// the division-by-zero fault.
double IntPower(int32_t n, double x);

// n! for 0 <= n <= 12 in 32-bit arithmetic; 1 for n <= 1. Beyond 12 the product wraps around
// as 32-bit arithmetic does; FA takes FactorialAsDouble there.
int32_t Factorial(int32_t n);

// n! as the nearest double, exact up to 22! and correctly rounded up to 170! (1 for n <= 1);
// above 170 the overflow fault.
double FactorialAsDouble(int32_t n);
