// A definition's value split at "in", ".." and "step", and a parameter's value rewritten in the
// definitions' text with every other byte kept.
#include "expr/parameters.h"

#include <algorithm>

#include "base/decimal.h"
#include "expr/definitions.h"
#include "expr/formula_text.h"
#include "expr/lexicon.h"
#include "expr/scope.h"

namespace {

using formula_text::Upper;

bool EndsAnOperand(char c) {
  return IsDefinedNameCharacter(c) || c == ')';
}

bool BeginsAnOperand(char c) {
  return IsDefinedNameCharacter(c) || c == '(';
}

// The first byte in [from, end), outside parentheses, where an operand begins after a whole one
// with blanks or ")" between them (where the language would see two operands side by side), or
// with `joined` a letter right after a number's digits, and `wanted` holds; `end` when there is
// none.
template <typename Wanted>
size_t OperandAfterOperand(std::string_view line, size_t from, size_t end, bool joined,
                           Wanted wanted) {
  int depth = 0;
  bool afterOperand = false;
  size_t nameRun = from;  // where the run of name characters that ends at the last one began
  for (size_t i = from; i < end; ++i) {
    const char c = line[i];
    if (IsBlank(c)) continue;
    const bool inRun = i > from && IsDefinedNameCharacter(line[i - 1]);
    if (IsDefinedNameCharacter(c) && !inRun) nameRun = i;
    const bool afterNumber = joined && inRun && IsAsciiLetter(c) && IsDigit(line[nameRun]);
    const bool apart = i > from && (IsBlank(line[i - 1]) || line[i - 1] == ')');
    if (depth == 0 && afterOperand && (apart || afterNumber) && BeginsAnOperand(c) && wanted(i))
      return i;
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    afterOperand = EndsAnOperand(c);
  }
  return end;
}

bool IsWordAt(std::string_view line, size_t at, size_t end, std::string_view word) {
  if (end - at < word.size() || Upper(line.substr(at, word.size())) != Upper(word)) return false;
  return at + word.size() == end || !IsDefinedNameCharacter(line[at + word.size()]);
}

size_t KeywordAt(std::string_view line, size_t from, size_t end, std::string_view keyword) {
  // A keyword is no part of a number, whose only letter is its exponent's "E".
  return OperandAfterOperand(line, from, end, true,
                             [&](size_t at) { return IsWordAt(line, at, end, keyword); });
}

size_t TrailingAt(std::string_view line, size_t from, size_t end) {
  return OperandAfterOperand(line, from, end, false, [](size_t) { return true; });
}

// The first run of two or more points outside parentheses in [from, end), and its length.
std::pair<size_t, size_t> RunOfPoints(std::string_view line, size_t from, size_t end) {
  int depth = 0;
  for (size_t i = from; i < end; ++i) {
    depth += line[i] == '(' ? 1 : line[i] == ')' ? -1 : 0;
    if (depth != 0 || line[i] != kDecimalPoint) continue;
    size_t last = i;
    while (last + 1 < end && line[last + 1] == kDecimalPoint) ++last;
    if (last > i) return {i, last + 1 - i};
  }
  return {end, 0};
}

// The range's end and its step, after the points.
void SplitEnd(std::string_view line, size_t from, size_t end, TValueParts& parts) {
  const size_t step = KeywordAt(line, from, end, kStepKeyword);
  parts.to = TrimmedPart(line, from, step);
  if (step < end) {
    parts.stepAt = step;
    parts.step = TrimmedPart(line, step + kStepKeyword.size(), end);
  }
  const TTextPart& last = parts.step ? *parts.step : parts.to;
  if (const size_t trailing = TrailingAt(line, last.at, last.at + last.size);
      trailing < last.at + last.size) {
    parts.slip = TRangeSlip::Trailing;
    parts.slipAt = trailing;
  }
}

struct TLineAt {
  std::string_view line;
  size_t start = 0;  // its first byte in the text
  int number = 0;    // 1-based
};

// The first line that defines the name, in any case.
std::optional<TLineAt> LineDefining(std::string_view text, std::string_view name) {
  const std::string upper = Upper(name);
  int number = 1;
  for (size_t start = 0; start <= text.size(); ++number) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const TDefinitionLine split = SplitDefinitionLine(line);
    if (split.hasEquals && Upper(split.name) == upper) return TLineAt{line, start, number};
    start = end + 1;
  }
  return std::nullopt;
}

struct TRewrite {
  TTextPart part;
  std::string_view text;
};

// The line with each part replaced; the parts do not overlap.
std::string Rewritten(std::string_view line, std::vector<TRewrite> rewrites) {
  std::sort(rewrites.begin(), rewrites.end(),
            [](const TRewrite& a, const TRewrite& b) { return a.part.at > b.part.at; });
  std::string text(line);
  for (const TRewrite& rewrite : rewrites)
    text.replace(rewrite.part.at, rewrite.part.size, rewrite.text);
  return text;
}

}  // namespace

TTextPart TrimmedPart(std::string_view line, size_t from, size_t end) {
  while (from < end && IsBlank(line[from])) ++from;
  while (end > from && IsBlank(line[end - 1])) --end;
  return {from, end - from};
}

TValueParts SplitValue(std::string_view line, size_t start) {
  const TTextPart whole = TrimmedPart(line, start, line.size());
  const size_t wholeEnd = whole.at + whole.size;
  TValueParts parts;
  const size_t range = KeywordAt(line, whole.at, wholeEnd, kRangeKeyword);
  parts.value = TrimmedPart(line, whole.at, range);
  if (range == wholeEnd) return parts;
  parts.hasRange = true;
  parts.rangeAt = range;
  const size_t afterKeyword = range + kRangeKeyword.size();
  const auto [points, count] = RunOfPoints(line, afterKeyword, wholeEnd);
  parts.from = TrimmedPart(line, afterKeyword, points);
  parts.pointsAt = points;
  if (count != kRangePoints.size()) {
    parts.slip = count == 0 ? TRangeSlip::NoPoints : TRangeSlip::ThreePoints;
    parts.slipAt = points;
    return parts;
  }
  SplitEnd(line, points + count, wholeEnd, parts);
  return parts;
}

std::vector<TParameter> ReadParameters(std::string_view definitions) {
  TFormulaScope scope;
  return ReadDefinitions(definitions, scope).parameters;
}

std::optional<std::string> WithDefinitionValue(std::string_view definitions, std::string_view name,
                                               std::string_view valueText, double value) {
  const std::optional<TLineAt> found = LineDefining(definitions, name);
  if (!found) return std::nullopt;
  const TValueParts parts = SplitValue(found->line, SplitDefinitionLine(found->line).expressionAt);
  std::vector<TRewrite> rewrites{{parts.value, valueText}};
  const std::vector<TParameter> parameters = ReadParameters(definitions);
  const auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                      [&](const TParameter& p) { return p.line == found->number; });
  if (parameter != parameters.end()) {
    const std::string_view oldValue = parts.value.Of(found->line);
    if (std::min(parameter->from, value) != parameter->statedFrom)
      rewrites.push_back({parts.from, value < parameter->from ? valueText : oldValue});
    if (std::max(parameter->to, value) != parameter->statedTo)
      rewrites.push_back({parts.to, value > parameter->to ? valueText : oldValue});
  }
  std::string text(definitions);
  text.replace(found->start, found->line.size(), Rewritten(found->line, std::move(rewrites)));
  return text;
}

std::optional<std::string> WithParameterValue(std::string_view definitions, std::string_view name,
                                              double value) {
  return WithDefinitionValue(definitions, name, FormatReadingBack(value), value);
}
