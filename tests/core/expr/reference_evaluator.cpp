/*
 * Runs a compiled postfix program item by item over a stack of doubles. Numbers and variables are
 * pushed; any other item takes its operands off the stack, passes through Unary or Binary to the
 * shared operations and pushes its result. The first failed check ends the run with its message
 * and the value 0. The rule of the power only changes how '^' is worked out, and the error text is
 * both input and output.
 */
#include "reference_evaluator.h"

#include <array>
#include <vector>

#include "expr/functions.h"
#include "expr/lexicon.h"
#include "expr/operations.h"

namespace {

using namespace operations;

// The field a variable item reads, or none for any other code.
const double* VariableField(uint8_t code, const TFormulaVariables& variables) {
  // A letter's position in kVariableLetters picks the field, so the order here must follow that
  // string. The assertion below compares only the lengths and would not notice two fields swapped.
  const std::array<const double*, 8> fields = {variables.R, variables.S, variables.T, variables.K,
                                               variables.N, variables.X, variables.Y, variables.Z};
  static_assert(kVariableLetters.size() == fields.size());
  const size_t index = kVariableLetters.find(static_cast<char>(code));
  return index == kVariableLetters.npos ? nullptr : fields[index];
}

// The power as it was while bases at most 10^-15 had no fractional power.
TChecked PowerRefusingSmallBases(double base, double exponent) {
  // The whole exponent is tried first, so -2 to the power 2 never meets the check of the base,
  // while -2 to the power 0.5 is refused.
  int32_t whole = 0;
  if (IsWholeInt32(exponent, whole)) return Passed(WholePower(whole, base));
  if (WasRefusedBase(base)) return Failed(kBadPowerBase);
  return Passed(RealPower(base, exponent));
}

TChecked Binary(uint8_t code, double left, double right, TPowerRule powerRule) {
  switch (code) {
    case '+':
      return Passed(Sum(left, right));
    case '-':
      return Passed(Difference(left, right));
    case '*':
      return Passed(Product(left, right));
    case '/':
      return Quotient(left, right);
    case '^':
      return powerRule == TPowerRule::Current ? Power(left, right)
                                              : PowerRefusingSmallBases(left, right);
    default:
      return FunctionOfCode(code).binary(left, right);
  }
}

TChecked Unary(uint8_t code, double x) {
  if (code == kCodeUnaryMinus) return Passed(Negation(x));
  return FunctionOfCode(code).unary(x);
}

// The stack must not be empty; the evaluator compares its size with the operand count before it
// pops.
double Pop(std::vector<double>& stack) {
  const double value = stack.back();
  stack.pop_back();
  return value;
}

}  // namespace

// Zero and negative bases count as refused as well, but a NaN does not, since it compares false.
bool WasRefusedBase(double base) {
  return static_cast<long double>(base) <= kTiny;
}

double ReferenceEvaluate(const TPostfixProgram& program, std::string& errorText,
                         const TFormulaVariables& variables) {
  return ReferenceEvaluateByPowerRule(program, errorText, variables, TPowerRule::Current);
}

double ReferenceEvaluateByPowerRule(const TPostfixProgram& program, std::string& errorText,
                                    const TFormulaVariables& variables, TPowerRule powerRule) {
  // This must come before the text is cleared, or the compilation error would be lost. Any other
  // text left from an earlier call is dropped.
  if (errorText == kBadExpression || errorText == kBadNumber) return 0.0;
  errorText.clear();
  const auto fail = [&errorText](std::string_view message) {
    errorText = message;
    return 0.0;
  };
  std::vector<double> stack;
  for (const TPostfixItem& item : program) {
    if (item.Code == kCodeEnd) break;
    if (item.Code == kCodeNumber) {
      stack.push_back(item.Value);
      continue;
    }
    if (const double* field = VariableField(item.Code, variables)) {
      stack.push_back(*field);
      continue;
    }
    const int operands = OperandCount(item.Code);
    // No operands means a code that is no operation. Too few values, as for '*' with only R on the
    // stack, would otherwise pop from an empty stack.
    if (operands == 0 || stack.size() < static_cast<size_t>(operands))
      return fail(kBadExpressionEval);
    TChecked result;
    if (operands == 2) {
      // The right operand was pushed last and so comes off first: for 5-3 this takes 3 and leaves
      // 5 as the left one. Popping both within one call would leave their order to the compiler.
      const double right = Pop(stack);
      result = Binary(item.Code, Pop(stack), right, powerRule);
    } else {
      result = Unary(item.Code, Pop(stack));
    }
    if (result.failure) return fail(result.failure->text);
    stack.push_back(result.value);
  }
  // A sound program leaves exactly one value. With 1 and 2 left over the error is set, yet the top
  // value 2 is still returned; an empty program gives the error and 0.
  if (stack.size() != 1) errorText = kBadExpressionEval;
  return stack.empty() ? 0.0 : stack.back();
}
