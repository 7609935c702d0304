// The fast evaluator against the plain reference evaluator on compiled formulas and on programs
// made item by item: value (bit for bit), message and arithmetic fault must be the same, else
// the fast evaluator has walked the program wrongly.
//
// A formula that begins with the byte 0xFF is no formula: each byte after it is one item of a
// program, so that programs no compiler makes (operations short of operands, codes that stand
// for nothing, all items without an end marker) reach both evaluators.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "formula_fixture.h"
#include "formula_input.h"
#include "fuzz_check.h"
#include "reference_evaluator.h"

namespace {

constexpr char kProgramMarker = '\xFF';

// Every code a compiled program can hold, the end marker, and PI's code of the encoded text,
// which stands for nothing in a program.
constexpr size_t kCodeCount =
    1 + kVariableLetters.size() + kBinaryOperators.size() + 1 + kFunctionCount + 2;

constexpr std::array<uint8_t, kCodeCount> MakeItemCodes() {
  std::array<uint8_t, kCodeCount> codes{};
  size_t next = 0;
  codes[next++] = kCodeNumber;
  for (const char letter : kVariableLetters) codes[next++] = static_cast<uint8_t>(letter);
  for (const char op : kBinaryOperators) codes[next++] = static_cast<uint8_t>(op);
  codes[next++] = kCodeUnaryMinus;
  for (const TFunction& function : kFunctions) codes[next++] = function.code;
  codes[next++] = kCodeEnd;
  codes[next++] = kCodePi;
  return codes;
}

constexpr auto kItemCodes = MakeItemCodes();

// One item per byte: the byte picks the code, and what is left of it the value of a number item.
// The items after them, as far as the program of bytes before reached, become end markers again.
void WriteProgramOfBytes(std::string_view bytes, TPostfixProgram& program, size_t& length) {
  const size_t items = std::min(bytes.size(), program.size());
  for (size_t i = 0; i < items; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const double value = kInterestingValues[byte / kCodeCount % std::size(kInterestingValues)];
    program[i] = {kItemCodes[byte % kCodeCount], value};
  }
  std::fill(program.begin() + items, program.begin() + std::max(items, length),
            TPostfixItem{kCodeEnd, 0.0});
  length = items;
}

bool SameOutcome(const TOutcome& a, const TOutcome& b) {
  if (a.faulted || b.faulted) return a.faulted == b.faulted && a.fault == b.fault;
  return a.message == b.message && std::memcmp(&a.value, &b.value, sizeof(double)) == 0;
}

void PrintOutcome(const char* evaluator, const TOutcome& outcome) {
  uint64_t bits;
  std::memcpy(&bits, &outcome.value, sizeof bits);
  std::fprintf(stderr, "%s: value %.17g (0x%016llx), message \"%s\", fault %s\n", evaluator,
               outcome.value, static_cast<unsigned long long>(bits), outcome.message.c_str(),
               outcome.faulted ? FloatingPointFault::MessageOf(outcome.fault) : "none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TFormulaInput input = ReadFormulaInput(data, size);
  // The programs live from input to input, as the run keeps its own.
  static TPostfixProgram compiled, ofBytes;
  static size_t ofBytesLength = 0;
  const bool isProgram = !input.formula.empty() && input.formula[0] == kProgramMarker;
  const TPostfixProgram& program = isProgram ? ofBytes : compiled;
  std::string errorText;
  if (isProgram) {
    WriteProgramOfBytes(input.formula.substr(1), ofBytes, ofBytesLength);
  } else {
    try {
      CompileExpression(input.formula, errorText, compiled);
    } catch (const FloatingPointFault&) {
      return 0;  // a literal beyond the range of a double: no program
    }
  }
  if (errorText.empty()) errorText = input.startingError;
  const TOutcome fast = OutcomeOf(EvaluateProgram, program, errorText, input.variables);
  const TOutcome reference = OutcomeOf(ReferenceEvaluate, program, errorText, input.variables);
  if (!SameOutcome(fast, reference)) {
    PrintOutcome("EvaluateProgram", fast);
    PrintOutcome("ReferenceEvaluate", reference);
    FailFuzzCheck("the fast evaluator ends as the reference evaluator");
  }
  return 0;
}
