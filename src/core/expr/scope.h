// The named values a formula may read beside the language's own names: the definitions of a
// scene, each a name and the compiled items of its expression. A formula that names one reads
// it as if its expression stood there in parentheses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/expression.h"

// A definition's code in an encoded text: the first one's, and how many a scope holds, in the
// codes that no character of a formula and no function takes.
inline constexpr uint8_t kCodeFirstDefinition = 128;
inline constexpr size_t kMaxDefinitions = 64;
static_assert(kCodeFirstDefinition + kMaxDefinitions <= kCodeExponentPlus);

constexpr bool IsDefinitionCode(uint8_t code) {
  return code >= kCodeFirstDefinition && code < kCodeFirstDefinition + kMaxDefinitions;
}

// The characters of a definition's name: a letter first, then letters, digits or "_".
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDefinedNameCharacter(char c) {
  return IsAsciiLetter(c) || IsDigit(c) || c == '_';
}

struct TNamedValue {
  std::string name;                 // upper case, as the normaliser reads a formula
  std::string typedName;            // as the user wrote it
  int line = 0;                     // where it is defined, 1-based
  std::vector<TPostfixItem> items;  // a whole expression, without an end marker
  bool readsVariables = false;      // whether an item reads r, s or another letter
  uint64_t reads = 0;               // the definitions it reads, directly or not (DefinitionBit)
};

constexpr uint64_t DefinitionBit(uint8_t code) {
  return uint64_t{1} << (code - kCodeFirstDefinition);
}
static_assert(kMaxDefinitions <= 64, "a definition's bit in 64 bits");

class TFormulaScope {
 public:
  bool Empty() const { return values_.empty(); }
  size_t Size() const { return values_.size(); }
  bool Full() const { return values_.size() >= kMaxDefinitions; }

  // The value of this upper-case name, or none.
  const TNamedValue* Find(std::string_view name) const;
  // The code a formula's text is encoded with for the value of this upper-case name, or 0.
  uint8_t CodeOf(std::string_view name) const;
  const TNamedValue& OfCode(uint8_t code) const { return values_[code - kCodeFirstDefinition]; }
  const std::vector<TNamedValue>& Values() const { return values_; }

  // Adds a value; the scope must not be full. Its name must be new.
  void Add(TNamedValue value) { values_.push_back(std::move(value)); }
  void Clear() { values_.clear(); }

 private:
  std::vector<TNamedValue> values_;
};

// The maximal run of a definition's name characters that begins at `start` in an upper-case
// text, when a letter begins it; else empty.
std::string_view DefinedNameAt(std::string_view text, size_t start);

// The definitions an encoded text reads, directly or through others.
uint64_t DefinitionsReadBy(std::string_view encoded, const TFormulaScope& scope);

// CompileExpression with the values of a scope (none: the language's names only).
void CompileExpression(std::string_view formula, std::string& errorText, TPostfixProgram& program,
                       std::string& encoded, const TFormulaScope* scope);
