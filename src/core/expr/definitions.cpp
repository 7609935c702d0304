// ReadDefinitions: each line's name checked, its expression compiled in the scope of the lines
// above it, and a definition without variables evaluated once, so that its fault is told at its
// own line rather than in every formula that reads it.
#include "expr/definitions.h"

#include <algorithm>
#include <cctype>

#include "base/decimal.h"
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
  // Continuation bytes are passed over uncounted, so `seen` numbers the characters. With a
  // two-byte letter before "+", column 2 gives byte 2, not byte 1.
  size_t byte = 0;
  for (int seen = 1; byte < text.size(); ++byte) {
    if (IsContinuationByte(text[byte])) continue;
    if (seen++ == column) return byte;
  }
  // A column past the last character, such as that of a fault at the end of a formula, gives the
  // size, so the caller may get an offset with no byte behind it.
  return text.size();
}

// The callers work in byte offsets from the start of the whole line. This is where an offset
// becomes the 1-based column of characters, so `text` must be the line and not a part of it.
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
  // Names longer than one letter pass here, so "r1" may be defined. A single letter that passes
  // may still be one the formulas read as a variable; ReadDefinitions lets it through with a
  // warning.
  if (upper.size() == 1 && (upper[0] == 'R' || upper[0] == 'S' || AliasedParameter(upper[0])))
    return Quoted(name) + " is a parameter of the surface; choose another name";
  return {};
}

// The byte of the name that does not belong in one, or the name's size.
size_t FirstBadNameCharacter(std::string_view name) {
  // For an empty name this 0 equals the size and so looks like "no bad character", which is why
  // CheckName tests for an empty name first. "1a" gives 0 and "a-b" gives 1.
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

// The order of the checks matters: without "=" the name is the whole trimmed line, so that is told
// first, and the later checks can count on a well-formed name that is not empty.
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
  // The scope holds names in upper case and compares them exactly, so the lookup needs the same
  // form; "a" and "A" are one name.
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
  // The byte found in the expression is also used in its upper-case copy, so Upper has to keep
  // every character at its offset.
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

// The compiler copies the items of a definition into the formula that reads it, so a variable
// reached through another definition is found too: if a reads one, so does "b = a + 1".
bool ReadsVariables(const TPostfixProgram& program) {
  for (const TPostfixItem& item : program) {
    if (item.Code == kCodeEnd) return false;
    if (IsVariableLetter(static_cast<char>(item.Code))) return true;
  }
  return false;
}

// The value of a definition without variables, evaluated once, or its evaluation error or
// fault.
struct TConstantValue {
  double value = 0.0;
  std::string fault;
};

TConstantValue EvaluateConstant(const TPostfixProgram& program) {
  // The evaluator needs an address for each variable, so all nine share this zero. The result
  // means something only for a program that reads none, which ReadPart makes sure of before it
  // calls.
  const double unread = 0.0;
  const TFormulaVariables none{&unread, &unread, &unread, &unread,
                               &unread, &unread, &unread, &unread};
  TConstantValue constant;
  try {
    // A failure can come back as text in `fault` or as a thrown fault; both end up in the same
    // string, and an empty one means that the value holds.
    constant.value = EvaluateProgram(program, constant.fault, none);
  } catch (const FloatingPointFault& fault) {
    constant.fault = fault.what();
  }
  return constant;
}

// The end marker is left out because these items are later stored in the middle of other programs,
// where a marker would cut off what follows.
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
  // Blank lines keep a place here, so index + 1 stays the line number that LaterNameHint tells.
  std::vector<std::string> names;
  for (const std::string_view line : lines) names.push_back(Upper(SplitDefinitionLine(line).name));
  return names;
}

bool IsBlankLine(std::string_view line) {
  // An empty line counts as blank too, since all_of holds for no characters.
  return std::all_of(line.begin(), line.end(), IsBlank);
}

// A part of a line that compiles as a formula of its own: a definition's value, or a range's
// end or step.
struct TLinePart {
  TTextPart part;
  std::string_view emptyHint;      // told where the part is empty
  size_t emptyAt = 0;              // the byte that fault points to
  std::string_view variablesHint;  // told where it reads variables; empty: it may
};

struct TReadPart {
  TPostfixProgram program;
  std::string encoded;
  bool readsVariables = false;
  double value = 0.0;  // where it reads no variables
};

// The fault of a part that does not compile, told at its column of the line.
TDefinitionFault CompileFault(int line, std::string_view text, const TLinePart& part,
                              const std::string& errorText, const std::vector<std::string>& names,
                              const TFormulaScope& scope) {
  const std::string_view formula = part.part.Of(text);
  TFormulaDiagnosis diagnosis = DiagnoseFormula(formula, &scope);
  // The compiler's message wins over a diagnosis that disagrees, for example when a literal too
  // large for a double raised a fault. The diagnosis's column and hint would then describe
  // something else, so they are dropped.
  if (diagnosis.message != errorText) diagnosis = {errorText, 1, {}};
  if (std::string later =
          LaterNameHint(formula, diagnosis.column, names, static_cast<size_t>(line));
      !later.empty())
    diagnosis.hint = std::move(later);
  // Until here the column counts from the start of the part, as LaterNameHint needs it. In "a =
  // 2+" the value starts at byte 4, so a fault at its column 3 becomes column 7 of the line.
  diagnosis.column += CharactersIn(text, part.part.at);
  // An empty part has no character to point to, so this overrides the hint and column found above
  // with the place that called for the part, such as the "=".
  if (formula.empty()) {
    diagnosis.hint = std::string(part.emptyHint);
    diagnosis.column = 1 + CharactersIn(text, part.emptyAt);
  }
  return TDefinitionFault{line, std::move(diagnosis)};
}

// Compiles a part in the scope of the lines above, and evaluates it where it reads no
// variables; the fault, if any.
std::optional<TDefinitionFault> ReadPart(int line, std::string_view text, const TLinePart& part,
                                         const std::vector<std::string>& names,
                                         const TFormulaScope& scope, TReadPart& read) {
  std::string errorText;
  try {
    // Reading a number can raise the overflow fault during compilation, before anything is
    // evaluated, so the call stands inside the try.
    CompileExpression(part.part.Of(text), errorText, read.program, read.encoded, &scope);
  } catch (const FloatingPointFault& fault) {
    errorText = fault.what();
  }
  if (!errorText.empty()) return CompileFault(line, text, part, errorText, names, scope);
  read.readsVariables = ReadsVariables(read.program);
  if (read.readsVariables && !part.variablesHint.empty())
    return BadLine(line, text, part.part.at, std::string(part.variablesHint));
  // Without values for the variables nothing can be evaluated yet. A fault in such a definition
  // shows when a formula reads it, and DefinitionFailingWith then finds it.
  if (read.readsVariables) return std::nullopt;
  const TConstantValue constant = EvaluateConstant(read.program);
  if (!constant.fault.empty())
    return FaultAt(line, text, part.part.at, constant.fault,
                   std::string(EvaluationHint(constant.fault)));
  read.value = constant.value;
  return std::nullopt;
}

std::optional<TDefinitionFault> RangeSlipFault(int line, std::string_view text,
                                               const TValueParts& parts) {
  switch (parts.slip) {
    case TRangeSlip::None:
      break;
    case TRangeSlip::NoPoints:
      return BadLine(
          line, text, parts.slipAt,
          "a range is \"in\", its start, \"..\" and its end, as in \"a = 1.5 in 0 .. 3\"");
    case TRangeSlip::ThreePoints:
      return BadLine(
          line, text, parts.slipAt,
          "a range's start and end are parted by two points, not more, as in \"0 .. 3\"");
    case TRangeSlip::Trailing:
      return BadLine(line, text, parts.slipAt,
                     parts.step ? "nothing follows the size of the step"
                                : "after the range's end only \"step\" and its size may follow, "
                                  "as in \"0 .. 3 step PI/10\"");
  }
  return std::nullopt;
}

constexpr std::string_view kValueWithoutVariables =
    "a parameter's value is a number or a formula without variables, as in \"a = 1.5 in 0 .. 3\"";
constexpr std::string_view kEndWithoutVariables =
    "a range's ends are numbers or formulas without variables, as in \"0 .. 2*PI\"";

// Reads the range of a parameter whose value is read; the fault, if any.
std::optional<TDefinitionFault> ReadRange(int line, std::string_view text, const TValueParts& parts,
                                          const std::vector<std::string>& names,
                                          const TFormulaScope& scope, TParameter& parameter) {
  // The form of the range is checked before its parts are compiled, so a misplaced ".." is told as
  // such and not as a bad formula.
  if (auto slip = RangeSlipFault(line, text, parts)) return slip;
  TReadPart from, to, step;
  const TLinePart fromPart{parts.from, "the range has no start before \"..\"", parts.pointsAt,
                           kEndWithoutVariables};
  const TLinePart toPart{parts.to, "the range has no end after \"..\"", parts.pointsAt,
                         kEndWithoutVariables};
  if (auto fault = ReadPart(line, text, fromPart, names, scope, from)) return fault;
  if (auto fault = ReadPart(line, text, toPart, names, scope, to)) return fault;
  // Equal ends are accepted, so "2 .. 2" is a range of one value.
  if (from.value > to.value)
    return BadLine(line, text, parts.from.at,
                   "the range's start " + FormatShortest(from.value) + " is above its end " +
                       FormatShortest(to.value) + "; write the smaller one first");
  if (parts.step) {
    const TLinePart stepPart{*parts.step, "\"step\" has no size after it", parts.stepAt,
                             "a step is a number or a formula without variables, as in "
                             "\"step PI/10\""};
    if (auto fault = ReadPart(line, text, stepPart, names, scope, step)) return fault;
    // Written as a negation so that a NaN is refused along with zero and negative steps.
    if (!(step.value > 0.0))
      return BadLine(line, text, parts.step->at, "a step is above 0, as in \"step PI/10\"");
    parameter.step = step.value;
  }
  parameter.statedFrom = from.value;
  parameter.statedTo = to.value;
  // The range is widened to take in the parameter's own value, while the stated ends keep what was
  // typed. "a = 5 in 0 .. 3" gives from 0 and to 5, with statedTo 3. The value must therefore be
  // set before ReadRange is called.
  parameter.from = std::min(from.value, parameter.value);
  parameter.to = std::max(to.value, parameter.value);
  return std::nullopt;
}

// Reads one line into the scope, and into the parameters where it has a range; the fault, if
// any.
std::optional<TDefinitionFault> ReadLine(int line, std::string_view text,
                                         const std::vector<std::string>& names,
                                         TFormulaScope& scope,
                                         std::vector<TParameter>& parameters) {
  const TDefinitionLine split = SplitDefinitionLine(text);
  if (auto fault = CheckName(line, split, scope)) return fault;
  // `expressionAt` is set only for a line with "=", which CheckName has made sure of by now.
  const TValueParts parts = SplitValue(text, split.expressionAt);
  const TLinePart valuePart{parts.value, "the definition has no value after \"=\"", split.equalsAt,
                            parts.hasRange ? kValueWithoutVariables : std::string_view{}};
  TReadPart value;
  if (auto fault = ReadPart(line, text, valuePart, names, scope, value)) return fault;
  if (parts.hasRange) {
    TParameter parameter;
    parameter.name = split.name;
    parameter.line = line;
    parameter.value = value.value;
    if (auto fault = ReadRange(line, text, parts, names, scope, parameter)) return fault;
    parameters.push_back(std::move(parameter));
  }
  // The definition joins the scope last, so its own line cannot read it and a line with a fault
  // adds nothing. DefinitionsReadBy also takes in what the definitions it finds read: if c reads b
  // and b reads a, c gets the bits of both.
  scope.Add({Upper(split.name), std::string(split.name), line, ItemsOf(value.program),
             value.readsVariables, DefinitionsReadBy(value.encoded, scope)});
  return std::nullopt;
}

}  // namespace

std::vector<std::string_view> AllLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // The `<=` gives a text that ends in a newline a last, empty line: "a\n" yields "a" and "". An
  // empty text yields one empty line. The results are views, so the text must outlive them.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TDefinitionsReading ReadDefinitions(std::string_view text, TFormulaScope& scope) {
  // The scope is cleared before the test for blank text, so that removing all definitions also
  // removes those of an earlier reading.
  scope.Clear();
  TDefinitionsReading reading;
  if (IsBlankLine(text)) return reading;
  const std::vector<std::string_view> lines = AllLines(text);
  const std::vector<std::string> names = NamesOfLines(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsBlankLine(lines[i])) continue;
    const int line = static_cast<int>(i + 1);
    reading.fault = ReadLine(line, lines[i], names, scope, reading.parameters);
    // Reading stops at the first fault; the scope and the parameters then hold what the lines
    // above it defined.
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

TDefinitionLine SplitDefinitionLine(std::string_view text) {
  TDefinitionLine line;
  line.text = text;
  // The first "=" parts the line, so a second one belongs to the expression and is left for the
  // compiler to refuse or accept.
  const size_t equals = text.find('=');
  line.hasEquals = equals != std::string_view::npos;
  // Without an "=" this is npos, so `hasEquals` must be tested before the offset is used.
  line.equalsAt = equals;
  const TTextPart name = TrimmedPart(text, 0, line.hasEquals ? equals : text.size());
  line.nameAt = name.at;
  line.name = name.Of(text);
  if (line.hasEquals) {
    const TTextPart expression = TrimmedPart(text, equals + 1, text.size());
    line.expressionAt = expression.at;
    line.expression = expression.Of(text);
  }
  return line;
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
    // The newline goes in before a line and not after it, so the text does not end in one and
    // AllLines finds no extra empty line.
    if (!text.empty()) text.push_back('\n');
    text.append(line);
  }
  return text;
}

const TNamedValue* DefinitionFailingWith(const TFormulaScope& scope, uint64_t read,
                                         std::string_view message,
                                         const TFormulaVariables& variables) {
  // A definition reads only those above it and contains their items, so a failure low in the chain
  // shows in its readers as well. Going from the top names the definition where it begins.
  for (const TNamedValue& value : scope.Values()) {
    const uint8_t code = scope.CodeOf(value.name);
    // Definitions without variables are passed over: they were evaluated when they were read, and
    // a fault there kept them out of the scope.
    if (!value.readsVariables || (read & DefinitionBit(code)) == 0) continue;
    TPostfixProgram program;
    // The stored items carry no end marker, so the rest of the program is filled with markers
    // before they are copied in.
    program.fill(TPostfixItem{kCodeEnd, 0.0});
    std::copy(value.items.begin(), value.items.end(), program.begin());
    std::string errorText;
    try {
      EvaluateProgram(program, errorText, variables);
    } catch (const FloatingPointFault& fault) {
      errorText = fault.what();
    }
    // The value is of no interest here, only whether the same message comes back; a definition
    // that fails in another way is not named.
    if (errorText == message) return &value;
  }
  return nullptr;
}
