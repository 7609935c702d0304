// ReadDefinitions: each line's name checked, its expression compiled in the scope of the lines
// above it, and a definition without variables evaluated once, so that its fault is told at its
// own line rather than in every formula that reads it.
#include "expr/definitions.h"

#include <algorithm>
#include <cctype>

#include "base/fp_fault.h"
#include "expr/formula_text.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

using formula_text::IsContinuationByte;
using formula_text::Quoted;
using formula_text::Upper;

// Characters of UTF-8 in the first `bytes` bytes.
int CharactersIn(std::string_view text, size_t bytes) {
  return formula_text::ColumnOf(text, bytes) - 1;
}

// The byte where the 1-based column of characters begins.
size_t ByteOfColumn(std::string_view text, int column) {
  size_t byte = 0;
  for (int seen = 1; byte < text.size(); ++byte) {
    if (IsContinuationByte(text[byte])) continue;
    if (seen++ == column) return byte;
  }
  return text.size();
}

size_t FirstNonBlank(std::string_view text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

size_t EndWithoutBlanks(std::string_view text, size_t end) {
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return end;
}

// One line split at its "=": the name and the expression, each without the blanks around it,
// with the byte where each begins.
struct TDefinitionLine {
  std::string_view text;
  std::string_view name;
  size_t nameAt = 0;
  std::string_view expression;
  size_t expressionAt = 0;
  size_t equalsAt = 0;
  bool hasEquals = false;
};

TDefinitionLine SplitLine(std::string_view text) {
  TDefinitionLine line;
  line.text = text;
  const size_t equals = text.find('=');
  line.hasEquals = equals != std::string_view::npos;
  line.equalsAt = equals;
  const size_t nameEnd = line.hasEquals ? equals : text.size();
  line.nameAt = FirstNonBlank(text, 0);
  line.name =
      text.substr(line.nameAt, EndWithoutBlanks(text, nameEnd) - std::min(line.nameAt, nameEnd));
  if (line.hasEquals) {
    line.expressionAt = FirstNonBlank(text, equals + 1);
    line.expression = text.substr(line.expressionAt, EndWithoutBlanks(text, text.size()) -
                                                         std::min(line.expressionAt, text.size()));
  }
  return line;
}

TDefinitionFault FaultAt(int line, std::string_view text, size_t byte, std::string message,
                         std::string hint) {
  return {line, {std::move(message), 1 + CharactersIn(text, byte), std::move(hint)}};
}

TDefinitionFault BadLine(int line, std::string_view text, size_t byte, std::string hint) {
  return FaultAt(line, text, byte, std::string(kBadExpression), std::move(hint));
}

// Why a name may not be defined; empty when it may.
std::string ReservedNameHint(std::string_view name, std::string_view upper) {
  if (FunctionCode(upper) != 0)
    return Quoted(name) + " is a function of the language; choose another name";
  if (upper == kPiName) return Quoted(name) + " is the number pi; choose another name";
  if (upper.size() == 1 && (upper[0] == 'R' || upper[0] == 'S' || AliasedParameter(upper[0])))
    return Quoted(name) + " is a parameter of the surface; choose another name";
  return {};
}

// The byte of the name that does not belong in one, or the name's size.
size_t FirstBadNameCharacter(std::string_view name) {
  if (name.empty() || !IsAsciiLetter(name[0])) return 0;
  size_t i = 1;
  while (i < name.size() && IsDefinedNameCharacter(name[i])) ++i;
  return i;
}

// What the letter reads where no definition gives it a value.
std::string_view UsualValueOf(char letter) {
  if (letter == kEName[0]) return "Euler's number";
  if (letter == 'T') return "its usual value";
  return "0";
}

std::optional<TDefinitionFault> CheckName(int line, const TDefinitionLine& split,
                                          const TFormulaScope& scope) {
  const std::string_view name = split.name;
  if (!split.hasEquals)
    return BadLine(line, split.text, split.text.size(),
                   "a definition is a name, \"=\" and its value, as in \"a = 1.5\"");
  if (name.empty())
    return BadLine(line, split.text, split.nameAt,
                   "a definition begins with its name, as in \"a = 1.5\"");
  if (const size_t bad = FirstBadNameCharacter(name); bad < name.size())
    return BadLine(line, split.text, split.nameAt + bad,
                   "a name is a letter followed by letters, digits or \"_\", as in \"a_1\"");
  const std::string upper = Upper(name);
  if (std::string hint = ReservedNameHint(name, upper); !hint.empty())
    return BadLine(line, split.text, split.nameAt, std::move(hint));
  if (const TNamedValue* earlier = scope.Find(upper))
    return BadLine(
        line, split.text, split.nameAt,
        Quoted(name) + " is defined on line " + std::to_string(earlier->line) + " already");
  if (scope.Full())
    return BadLine(line, split.text, split.nameAt,
                   "a scene has at most " + std::to_string(kMaxDefinitions) + " definitions");
  return std::nullopt;
}

// A name that the expression reads before its own line or a later one defines it.
std::string LaterNameHint(std::string_view expression, int column,
                          const std::vector<std::string>& names, size_t line) {
  const std::string upper = Upper(expression);
  const size_t byte = ByteOfColumn(expression, column);
  const std::string_view read = DefinedNameAt(upper, byte);
  if (read.empty()) return {};
  for (size_t later = line - 1; later < names.size(); ++later) {
    if (names[later] != read) continue;
    if (later + 1 == line) return "a definition cannot read itself";
    return Quoted(expression.substr(byte, read.size())) + " is defined on line " +
           std::to_string(later + 1) + "; a definition reads only those above it";
  }
  return {};
}

bool ReadsVariables(const TPostfixProgram& program) {
  for (const TPostfixItem& item : program) {
    if (item.Code == kCodeEnd) return false;
    if (IsVariableLetter(static_cast<char>(item.Code))) return true;
  }
  return false;
}

// The value of a definition without variables, checked once: its evaluation error or fault.
std::string ConstantFault(const TPostfixProgram& program) {
  const double unread = 0.0;
  const TFormulaVariables none{&unread, &unread, &unread, &unread,
                               &unread, &unread, &unread, &unread};
  std::string errorText;
  try {
    EvaluateProgram(program, errorText, none);
  } catch (const FloatingPointFault& fault) {
    return fault.what();
  }
  return errorText;
}

std::vector<TPostfixItem> ItemsOf(const TPostfixProgram& program) {
  std::vector<TPostfixItem> items;
  for (const TPostfixItem& item : program) {
    if (item.Code == kCodeEnd) break;
    items.push_back(item);
  }
  return items;
}

// The upper-case names of the lines, in order; empty where a line has no name.
std::vector<std::string> NamesOfLines(const std::vector<std::string_view>& lines) {
  std::vector<std::string> names;
  for (const std::string_view line : lines) names.push_back(Upper(SplitLine(line).name));
  return names;
}

bool IsBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), IsBlank);
}

// Reads one line into the scope; the fault, if any.
std::optional<TDefinitionFault> ReadLine(int line, std::string_view text,
                                         const std::vector<std::string>& names,
                                         TFormulaScope& scope) {
  const TDefinitionLine split = SplitLine(text);
  if (auto fault = CheckName(line, split, scope)) return fault;
  TPostfixProgram program;
  std::string errorText, encoded;
  try {
    CompileExpression(split.expression, errorText, program, encoded, &scope);
  } catch (const FloatingPointFault& fault) {
    errorText = fault.what();
  }
  const size_t offset = split.expressionAt;
  if (!errorText.empty()) {
    TFormulaDiagnosis diagnosis = DiagnoseFormula(split.expression, &scope);
    if (diagnosis.message != errorText) diagnosis = {errorText, 1, {}};
    if (std::string later =
            LaterNameHint(split.expression, diagnosis.column, names, static_cast<size_t>(line));
        !later.empty())
      diagnosis.hint = std::move(later);
    diagnosis.column += CharactersIn(text, offset);
    if (split.expression.empty()) {
      diagnosis.hint = "the definition has no value after \"=\"";
      diagnosis.column = 1 + CharactersIn(text, split.equalsAt);
    }
    return TDefinitionFault{line, std::move(diagnosis)};
  }
  const bool readsVariables = ReadsVariables(program);
  if (!readsVariables) {
    if (std::string fault = ConstantFault(program); !fault.empty())
      return FaultAt(line, text, offset, fault, std::string(EvaluationHint(fault)));
  }
  scope.Add({Upper(split.name), std::string(split.name), line, ItemsOf(program), readsVariables,
             DefinitionsReadBy(encoded, scope)});
  return std::nullopt;
}

}  // namespace

std::vector<std::string_view> AllLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TDefinitionsReading ReadDefinitions(std::string_view text, TFormulaScope& scope) {
  scope.Clear();
  TDefinitionsReading reading;
  if (IsBlankLine(text)) return reading;
  const std::vector<std::string_view> lines = AllLines(text);
  const std::vector<std::string> names = NamesOfLines(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsBlankLine(lines[i])) continue;
    const int line = static_cast<int>(i + 1);
    reading.fault = ReadLine(line, lines[i], names, scope);
    if (reading.fault) return reading;
    const std::string& name = scope.Values().back().name;
    if (name.size() == 1 && (IsVariableLetter(name[0]) || name == kEName))
      reading.warnings.push_back("definition line " + std::to_string(line) + " gives " +
                                 scope.Values().back().typedName +
                                 " a value of its own, which the formulas read instead of " +
                                 std::string(UsualValueOf(name[0])));
  }
  return reading;
}

std::vector<std::string> DefinitionLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : AllLines(text))
    if (!IsBlankLine(line)) lines.emplace_back(line);
  return lines;
}

std::string DefinitionsText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text.push_back('\n');
    text.append(line);
  }
  return text;
}

const TNamedValue* DefinitionFailingWith(const TFormulaScope& scope, uint64_t read,
                                         std::string_view message,
                                         const TFormulaVariables& variables) {
  for (const TNamedValue& value : scope.Values()) {
    const uint8_t code = scope.CodeOf(value.name);
    if (!value.readsVariables || (read & DefinitionBit(code)) == 0) continue;
    TPostfixProgram program;
    program.fill(TPostfixItem{kCodeEnd, 0.0});
    std::copy(value.items.begin(), value.items.end(), program.begin());
    std::string errorText;
    try {
      EvaluateProgram(program, errorText, variables);
    } catch (const FloatingPointFault& fault) {
      errorText = fault.what();
    }
    if (errorText == message) return &value;
  }
  return nullptr;
}
