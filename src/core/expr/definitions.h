// Definitions: named constants and named sub-expressions, one a line ("a = 1.5",
// "w = 4 + 2*cos(s)"), read in order into a scope that the formulas and the number boxes read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/diagnosis.h"
#include "expr/parameters.h"
#include "expr/scope.h"

// Why a line of the definitions is refused: the message is the compiler's text ("Chybny vyraz"),
// or the evaluator's where a definition without r and s fails; the column (1-based, in
// characters of the line as typed) and the hint tell where and what to write instead.
struct TDefinitionFault {
  int line = 0;  // 1-based, blank lines counted
  TFormulaDiagnosis diagnosis;
};

struct TDefinitionsReading {
  std::optional<TDefinitionFault> fault;
  // One for each letter of the language that a definition gives a value of its own.
  std::vector<std::string> warnings;
  // The definitions read that have a range, in order.
  std::vector<TParameter> parameters;
};

// A line of the definitions split at its first "=": the name and the value, each without the
// blanks around them, with the byte where each begins.
struct TDefinitionLine {
  std::string_view text;
  std::string_view name;
  size_t nameAt = 0;
  std::string_view expression;
  size_t expressionAt = 0;
  size_t equalsAt = 0;
  bool hasEquals = false;
};

TDefinitionLine SplitDefinitionLine(std::string_view text);

// Reads the definitions of the text, one a line, into the scope, which is cleared first; blank
// lines are skipped. A definition reads numbers, the language's names, r and s, and the
// definitions above it; a parameter's value, ends and step read no variables. The scope keeps
// every definition above the first fault.
TDefinitionsReading ReadDefinitions(std::string_view text, TFormulaScope& scope);

// Every line of the text, blank ones kept, so that a line's place is the one the run tells.
std::vector<std::string_view> AllLines(std::string_view text);

// The lines of the definitions as their text holds them, blank ones left out.
std::vector<std::string> DefinitionLines(std::string_view text);

// The text of definitions given one a line.
std::string DefinitionsText(const std::vector<std::string>& lines);

// The first of the definitions `read` (DefinitionsReadBy) that reads variables and whose own
// items fail with this message at the variables' present values: where a formula that reads it
// fails, it is the one at fault. None when no definition fails so.
const TNamedValue* DefinitionFailingWith(const TFormulaScope& scope, uint64_t read,
                                         std::string_view message,
                                         const TFormulaVariables& variables);
