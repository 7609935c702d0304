// EvaluateProgram: the interpreter that runs a compiled formula on a value stack. What each item
// computes lives in expr/operations.h; here is only how the items are dispatched and where the
// values are kept on the way.
#include <array>
#include <cstddef>
#include <cstdint>

#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/operations.h"

namespace {

using namespace operations;

// One entry point of the interpreter for each code a compiled program can hold: the fixed ones,
// then one for each row of the table of functions.
enum class TOperation : uint8_t {
  BadCode,
  EndOfProgram,
  Constant,
  VariableR,  // the variables in the order of kVariableLetters
  VariableS,
  VariableT,
  VariableK,
  VariableN,
  VariableX,
  VariableY,
  VariableZ,
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  UnaryMinus,
  FirstFunction,  // the function of row 0; row i has FirstFunction + i
};
constexpr size_t kFixedOperationCount = static_cast<size_t>(TOperation::FirstFunction);

// The evaluator has an entry point for each of this many rows of the table.
constexpr size_t kMaxFunctionRows = 48;
static_assert(kFunctionCount <= kMaxFunctionRows, "add entry points below");
static_assert(kFixedOperationCount + kMaxFunctionRows <= 256);

// The row of an entry point; beyond the table, a row that takes no arguments, which no code
// reaches.
constexpr TFunction kNoFunction{.code = 0, .names = "", .arity = 0};
constexpr const TFunction& FunctionRow(size_t row) {
  return row < kFunctionCount ? kFunctions[row] : kNoFunction;
}

// The letter of a variable's operation.
constexpr uint8_t CodeOf(TOperation variable) {
  return static_cast<uint8_t>(
      kVariableLetters[static_cast<size_t>(variable) - static_cast<size_t>(TOperation::VariableR)]);
}
static_assert(CodeOf(TOperation::VariableZ) == kVariableLetters.back());

constexpr std::array<TOperation, 256> MakeOperationOfCode() {
  std::array<TOperation, 256> table{};  // BadCode
  table[kCodeEnd] = TOperation::EndOfProgram;
  table[kCodeNumber] = TOperation::Constant;
  for (auto variable = static_cast<size_t>(TOperation::VariableR);
       variable <= static_cast<size_t>(TOperation::VariableZ); ++variable)
    table[CodeOf(static_cast<TOperation>(variable))] = static_cast<TOperation>(variable);
  table['+'] = TOperation::Add;
  table['-'] = TOperation::Subtract;
  table['*'] = TOperation::Multiply;
  table['/'] = TOperation::Divide;
  table['^'] = TOperation::Power;
  table[kCodeUnaryMinus] = TOperation::UnaryMinus;
  for (size_t row = 0; row < kFunctionCount; ++row)
    table[kFunctions[row].code] = static_cast<TOperation>(kFixedOperationCount + row);
  return table;
}

constexpr auto kOperationOfCode = MakeOperationOfCode();

// Where the top value was read from when the item before `item` pushed it from memory (R, S
// or a constant): the x87 unit then loads it from there instead of waiting for it to pass from
// an SSE register through memory. Only ever asked for an item that has a value below it, so
// item[-1] exists.
inline const double* PushedFrom(const TPostfixItem* item, const TFormulaVariables& variables) {
  const TPostfixItem& previous = item[-1];
  if (previous.Code == CodeOf(TOperation::VariableR)) return variables.R;
  if (previous.Code == CodeOf(TOperation::VariableS)) return variables.S;
  if (previous.Code == kCodeNumber) return &previous.Value;
  return nullptr;
}

// A run of at most this many items keeps its values on a small stack; a longer one, in an
// instance of the interpreter of its own, on a stack for the longest program, so that the frame
// of a short formula's evaluation stays small.
constexpr size_t kShortRunItems = 256;

}  // namespace

// The steps of the interpreter, in terms of its state: `item` (the item being run), `top` and
// `second` (the two top values), `stack` and `end` (the values below them), `push`, `pop` and
// `fail`. Every step ends by jumping to the next item's label.
#define PENUMBRIX_NEXT_ITEM() goto* kLabelOfCode[(++item)->Code]
#define PENUMBRIX_NEEDS(operands) \
  if (end < stack + (operands)) return fail(kBadExpressionEval)
#define PENUMBRIX_SET_TOP_OR_FAIL(result) \
  do {                                    \
    const TChecked checked = (result);    \
    if (checked.failure) [[unlikely]]     \
      return fail(checked.failure->text); \
    top = checked.value;                  \
  } while (false)

// The shapes of the operations: on the two top values or on the top one, with or without a
// domain check.
#define PENUMBRIX_BINARY(operation) \
  PENUMBRIX_NEEDS(2);               \
  top = operation(pop(), top);      \
  PENUMBRIX_NEXT_ITEM()
#define PENUMBRIX_CHECKED_BINARY(operation)         \
  PENUMBRIX_NEEDS(2);                               \
  PENUMBRIX_SET_TOP_OR_FAIL(operation(pop(), top)); \
  PENUMBRIX_NEXT_ITEM()
#define PENUMBRIX_UNARY(operation) \
  PENUMBRIX_NEEDS(1);              \
  top = operation(top);            \
  PENUMBRIX_NEXT_ITEM()
// The entry point of a row of the table of functions, by the row's shape: two arguments, one
// given to an x87 operation from memory where it was just read, or one. The row is a constant,
// so its operation is called directly and inlined, and an unchecked one's test of a failure
// folds away.
#define PENUMBRIX_FUNCTION(row)                                 \
  function_##row : {                                            \
    constexpr const TFunction& kRow = FunctionRow(row);         \
    if constexpr (kRow.arity == 2) {                            \
      PENUMBRIX_NEEDS(2);                                       \
      PENUMBRIX_SET_TOP_OR_FAIL(kRow.binary(pop(), top));       \
    } else if constexpr (kRow.arity == 1 && kRow.readsMemory) { \
      PENUMBRIX_NEEDS(1);                                       \
      if (const double* source = PushedFrom(item, variables)) { \
        PENUMBRIX_SET_TOP_OR_FAIL(kRow.unary(*source));         \
      } else {                                                  \
        PENUMBRIX_SET_TOP_OR_FAIL(kRow.unary(top));             \
      }                                                         \
    } else if constexpr (kRow.arity == 1) {                     \
      PENUMBRIX_NEEDS(1);                                       \
      PENUMBRIX_SET_TOP_OR_FAIL(kRow.unary(top));               \
    } else {                                                    \
      goto bad_code;                                            \
    }                                                           \
    PENUMBRIX_NEXT_ITEM();                                      \
  }
#define PENUMBRIX_FUNCTION_ADDRESS(row) &&function_##row,
// Applies a macro to every entry point of kMaxFunctionRows. (clang-format wraps the list anew on
// every run, so it is left as it is.)
// clang-format off
#define PENUMBRIX_FOR_EVERY_ROW(M)                                                               \
  M(0)                                                                                           \
  M(1)                                                                                           \
  M(2)                                                                                           \
  M(3) M(4) M(5) M(6) M(7) M(8) M(9) M(10) M(11) M(12) M(13) M(14) M(15) M(16) M(17) M(18) M(19) \
      M(20) M(21) M(22) M(23) M(24) M(25) M(26) M(27) M(28) M(29) M(30) M(31) M(32) M(33) M(34)  \
          M(35) M(36) M(37) M(38) M(39) M(40) M(41) M(42) M(43) M(44) M(45) M(46) M(47)
// clang-format on
// A number or R or S followed at once by "+", "-" or "*" is combined with the top value without
// being pushed and taken off again: the same result, one step fewer. (The item after a push
// exists: the end marker comes later.)
#define PENUMBRIX_COMBINE_WITH_TOP(code, operation) \
  if (following == (code)) {                        \
    top = operation(top, pushed);                   \
    ++item;                                         \
    PENUMBRIX_NEXT_ITEM();                          \
  }
#define PENUMBRIX_PUSH_OR_COMBINE(value)          \
  do {                                            \
    const double pushed = (value);                \
    if (end > stack) {                            \
      const uint8_t following = item[1].Code;     \
      PENUMBRIX_COMBINE_WITH_TOP('+', Sum)        \
      PENUMBRIX_COMBINE_WITH_TOP('-', Difference) \
      PENUMBRIX_COMBINE_WITH_TOP('*', Product)    \
    }                                             \
    push(pushed);                                 \
    PENUMBRIX_NEXT_ITEM();                        \
  } while (false)
#define PENUMBRIX_PUSH(value) \
  push(value);                \
  PENUMBRIX_NEXT_ITEM()

// Cross-jumping is off so that GCC keeps an indirect jump at the end of every operation
// instead of merging them into one (Clang keeps them anyway).
#if defined(__GNUC__) && !defined(__clang__)
#define PENUMBRIX_KEEP_EVERY_JUMP [[gnu::optimize("no-crossjumping", "no-gcse")]]
#else
#define PENUMBRIX_KEEP_EVERY_JUMP
#endif

namespace {

// The interpreter on a run of at most kStackValues items before its end marker.
template <size_t kStackValues>
PENUMBRIX_KEEP_EVERY_JUMP double RunItems(const TPostfixItem* items, std::string& errorText,
                                          const TFormulaVariables& variables) {
  errorText.clear();
  const TPostfixItem* item = items;
  const auto fail = [&errorText](std::string_view message) {
    errorText = message;
    return 0.0;
  };

  // The two top values live in registers, so that an operation on values just pushed never
  // waits for memory; the others are in stack[2] up to just below `end` (a push stores the old
  // second value at `end`, so stack[0] and stack[1] only ever take empty ones); there are
  // end - stack values in all. At most one value per item, and at most kStackValues items: the
  // stack never overflows. Every operation first checks that it has its operands, so nothing is
  // read below the bottom.
  double stack[kStackValues];
  double* end = stack;
  double second = 0.0;
  double top = 0.0;
  const auto push = [&](double value) {
    *end++ = second;
    second = top;
    top = value;
  };
  // Takes the second value for a binary operation; the one below it becomes the second.
  const auto pop = [&] {
    const double taken = second;
    second = *--end;
    return taken;
  };

  // Threaded dispatch (the labels-as-values extension of GCC and Clang): every operation jumps
  // straight to the next one, which the processor predicts far better than one shared switch.
  // The order of the labels is the order of TOperation.
  static const void* const kLabels[] = {
      &&bad_code,   &&end_of_program, &&constant,
      &&variable_r, &&variable_s,     &&variable_t,
      &&variable_k, &&variable_n,     &&variable_x,
      &&variable_y, &&variable_z,     &&add,
      &&subtract,   &&multiply,       &&divide,
      &&power,      &&unary_minus,    PENUMBRIX_FOR_EVERY_ROW(PENUMBRIX_FUNCTION_ADDRESS)};
  static_assert(std::size(kLabels) == kFixedOperationCount + kMaxFunctionRows);
  // Indexed by the code itself, to spare every step one lookup.
  static const std::array<const void*, 256> kLabelOfCode = [] {
    std::array<const void*, 256> labels{};
    for (size_t code = 0; code < labels.size(); ++code)
      labels[code] = kLabels[static_cast<int>(kOperationOfCode[code])];
    return labels;
  }();

  goto* kLabelOfCode[item->Code];
constant:
  PENUMBRIX_PUSH_OR_COMBINE(item->Value);
variable_r:
  PENUMBRIX_PUSH_OR_COMBINE(*variables.R);
variable_s:
  PENUMBRIX_PUSH_OR_COMBINE(*variables.S);
variable_t:
  PENUMBRIX_PUSH(*variables.T);
variable_k:
  PENUMBRIX_PUSH(*variables.K);
variable_n:
  PENUMBRIX_PUSH(*variables.N);
variable_x:
  PENUMBRIX_PUSH(*variables.X);
variable_y:
  PENUMBRIX_PUSH(*variables.Y);
variable_z:
  PENUMBRIX_PUSH(*variables.Z);
add:
  PENUMBRIX_BINARY(Sum);
subtract:
  PENUMBRIX_BINARY(Difference);
multiply:
  PENUMBRIX_BINARY(Product);
divide:
  PENUMBRIX_CHECKED_BINARY(Quotient);
power:
  PENUMBRIX_CHECKED_BINARY(Power);
unary_minus:
  PENUMBRIX_UNARY(Negation);
  PENUMBRIX_FOR_EVERY_ROW(PENUMBRIX_FUNCTION)
bad_code:  // no compiled program holds any other code
  return fail(kBadExpressionEval);
end_of_program:
  if (end != stack + 1) errorText = kBadExpressionEval;
  return end > stack ? top : 0.0;
}

}  // namespace

double EvaluateProgram(const TPostfixProgram& program, std::string& errorText,
                       const TFormulaVariables& variables) {
  if (errorText == kBadExpression || errorText == kBadNumber) return 0.0;
  // The walk ends at the first end marker: where the item after the first kShortRunItems is one,
  // it runs no more than they, and otherwise at most every item of the program.
  if (program[kShortRunItems].Code == kCodeEnd) [[likely]]
    return RunItems<kShortRunItems>(program.data(), errorText, variables);
  return RunItems<kPostfixProgramSize>(program.data(), errorText, variables);
}

double EvaluateItems(const TPostfixItem* items, int32_t length, std::string& errorText,
                     const TFormulaVariables& variables) {
  if (static_cast<size_t>(length) <= kShortRunItems) [[likely]]
    return RunItems<kShortRunItems>(items, errorText, variables);
  return RunItems<kPostfixProgramSize>(items, errorText, variables);
}

#undef PENUMBRIX_PUSH
#undef PENUMBRIX_PUSH_OR_COMBINE
#undef PENUMBRIX_COMBINE_WITH_TOP
#undef PENUMBRIX_FOR_EVERY_ROW
#undef PENUMBRIX_FUNCTION_ADDRESS
#undef PENUMBRIX_FUNCTION
#undef PENUMBRIX_UNARY
#undef PENUMBRIX_CHECKED_BINARY
#undef PENUMBRIX_BINARY
#undef PENUMBRIX_SET_TOP_OR_FAIL
#undef PENUMBRIX_NEEDS
#undef PENUMBRIX_NEXT_ITEM

#undef PENUMBRIX_KEEP_EVERY_JUMP
