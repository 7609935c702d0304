// The one table of the language's functions: a row declares a function's names, its code, how
// many arguments it takes, its operation and the message of its domain check. The normaliser,
// the compiler, the evaluator's dispatch, the hoisting, the diagnosis and the tests' reference
// evaluator all read it; adding a function is one row here and its operation in operations.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expr/lexicon.h"
#include "expr/operations.h"

struct TFunction {
  uint8_t code = 0;
  // The name the lists show first, then its other spellings, each after a space; upper case, as
  // the normaliser reads a formula.
  std::string_view names;
  uint8_t arity = 1;
  operations::TChecked (*unary)(double) = nullptr;           // for one argument
  operations::TChecked (*binary)(double, double) = nullptr;  // for two, the first on the left
  // The operation is an x87 instruction that loads its argument itself: the evaluator gives it
  // the argument from where it was just read.
  bool readsMemory = false;
  const TDomainMessage* message = nullptr;  // of the domain check, or none
  // For the reference of the language: the arguments as it names them, what the function gives,
  // and the arguments its domain check lets through (none without a check).
  const char* arguments = "x";
  const char* meaning = nullptr;
  const char* domain = nullptr;
};

// The row of an operation that has no domain check.
template <double (*operation)(double)>
operations::TChecked Unchecked(double x) {
  return operations::Passed(operation(x));
}

// The functions, in the order in which the lists of names show them. A code stands for the
// function in an encoded text and in a program; the first twelve keep the codes programs have
// always had.
inline constexpr TFunction kFunctions[] = {
    {.code = 208,
     .names = "ABS",
     .unary = Unchecked<operations::AbsoluteValue>,
     .meaning = "absolute value"},
    {.code = 200,
     .names = "SIN",
     .unary = Unchecked<operations::Sine>,
     .readsMemory = true,
     .meaning = "sine, x in radians; 0 when |x| is 2^63 or more"},
    {.code = 206, .names = "SQR", .unary = Unchecked<operations::Square>, .meaning = "x * x"},
    {.code = 207,
     .names = "SQRT",
     .unary = operations::SquareRoot,
     .message = &kNegativeRootArgument,
     .meaning = "square root",
     .domain = "x not negative"},
    {.code = 201,
     .names = "COS",
     .unary = Unchecked<operations::Cosine>,
     .readsMemory = true,
     .meaning = "cosine; 0 when |x| is 2^63 or more"},
    {.code = 204,
     .names = "ARCTAN ATAN ARCTG",
     .unary = Unchecked<operations::Arctangent>,
     .meaning = "arc tangent"},
    {.code = 209,
     .names = "ARCSIN ASIN",
     .unary = operations::Arcsine,
     .message = &kBadArcsinArgument,
     .meaning = "arc sine",
     .domain = "-1 <= x <= 1"},
    {.code = 210,
     .names = "ARCCOS ACOS",
     .unary = operations::Arccosine,
     .message = &kBadArccosArgument,
     .meaning = "arc cosine",
     .domain = "-1 <= x <= 1"},
    {.code = 202, .names = "EXP", .unary = Unchecked<operations::Exponential>, .meaning = "e^x"},
    {.code = 203,
     .names = "LN LOG",
     .unary = operations::Logarithm,
     .message = &kBadLogArgument,
     .meaning = "natural logarithm",
     .domain = "x above 10^-15"},
    {.code = 205,
     .names = "TAN TG",
     .unary = operations::Tangent,
     .message = &kUndefinedTangent,
     .meaning = "SIN(x) / COS(x)",
     .domain = "|COS(x)| above 10^-15"},
    {.code = 211,
     .names = "FA",
     .unary = operations::FactorialOf,
     .message = &kBadFactorialArgument,
     .meaning = "factorial x!",
     .domain = "x a whole number, not negative"},
    {.code = 212,
     .names = "COT COTG",
     .unary = operations::Cotangent,
     .message = &kDivisionByZeroMessage,
     .meaning = "COS(x) / SIN(x)",
     .domain = "|SIN(x)| above 10^-15"},
    {.code = 213,
     .names = "SINH",
     .unary = Unchecked<operations::HyperbolicSine>,
     .meaning = "hyperbolic sine"},
    {.code = 214,
     .names = "COSH",
     .unary = Unchecked<operations::HyperbolicCosine>,
     .meaning = "hyperbolic cosine"},
    {.code = 215,
     .names = "TANH",
     .unary = Unchecked<operations::HyperbolicTangent>,
     .meaning = "hyperbolic tangent"},
    {.code = 216,
     .names = "ARSINH ASINH",
     .unary = Unchecked<operations::AreaSine>,
     .meaning = "inverse hyperbolic sine"},
    {.code = 217,
     .names = "ARCOSH ACOSH",
     .unary = operations::AreaCosine,
     .message = &kBadArcoshArgument,
     .meaning = "inverse hyperbolic cosine",
     .domain = "x >= 1"},
    {.code = 218,
     .names = "ARTANH ATANH",
     .unary = operations::AreaTangent,
     .message = &kBadArtanhArgument,
     .meaning = "inverse hyperbolic tangent",
     .domain = "-1 < x < 1"},
    {.code = 219,
     .names = "LOG10",
     .unary = operations::DecimalLogarithm,
     .message = &kBadLogArgument,
     .meaning = "logarithm to the base 10",
     .domain = "x above 10^-15"},
    {.code = 220,
     .names = "LOG2",
     .unary = operations::BinaryLogarithm,
     .message = &kBadLogArgument,
     .meaning = "logarithm to the base 2",
     .domain = "x above 10^-15"},
    {.code = 221,
     .names = "CBRT",
     .unary = Unchecked<operations::CubeRoot>,
     .meaning = "real cube root, negative for a negative x"},
    {.code = 222,
     .names = "FLOOR",
     .unary = Unchecked<operations::Floor>,
     .meaning = "the whole number at or below x"},
    {.code = 223,
     .names = "CEIL",
     .unary = Unchecked<operations::Ceiling>,
     .meaning = "the whole number at or above x"},
    {.code = 224,
     .names = "ROUND",
     .unary = Unchecked<operations::Round>,
     .meaning = "the nearest whole number, halves away from zero"},
    {.code = 225,
     .names = "SIGN SGN",
     .unary = Unchecked<operations::Sign>,
     .meaning = "-1, 0 or 1 by the sign of x"},
    {.code = 226,
     .names = "ATAN2",
     .arity = 2,
     .binary = operations::Arctangent2,
     .arguments = "y,x",
     .meaning = "the angle of the point (x, y), from -PI to PI; 0 at (0, 0)"},
    {.code = 227,
     .names = "MIN",
     .arity = 2,
     .binary = operations::Minimum,
     .arguments = "a,b",
     .meaning = "the smaller of a and b"},
    {.code = 228,
     .names = "MAX",
     .arity = 2,
     .binary = operations::Maximum,
     .arguments = "a,b",
     .meaning = "the larger of a and b"},
    {.code = 229,
     .names = "MOD",
     .arity = 2,
     .binary = operations::Remainder,
     .message = &kDivisionByZeroMessage,
     .arguments = "a,b",
     .meaning = "the remainder a - n*b for the whole n towards zero, with the sign of a",
     .domain = "|b| not below 10^-15"},
    {.code = 230,
     .names = "HYPOT",
     .arity = 2,
     .binary = operations::Hypotenuse,
     .arguments = "a,b",
     .meaning = "the square root of a^2 + b^2, without an overflow on the way"},
    {.code = 231,
     .names = "POW",
     .arity = 2,
     .binary = operations::Power,
     .message = &kBadPowerBase,
     .arguments = "a,b",
     .meaning = "a^b, by the rules of ^",
     .domain = "a not negative where b is not whole; a not 0 where b is negative and not whole"},
};

inline constexpr size_t kFunctionCount = std::size(kFunctions);

// The row of each code, or kFunctionCount for a code that is no function's.
constexpr std::array<uint8_t, 256> MakeFunctionOfCode() {
  std::array<uint8_t, 256> rows{};
  rows.fill(static_cast<uint8_t>(kFunctionCount));
  for (size_t row = 0; row < kFunctionCount; ++row) rows[kFunctions[row].code] = row;
  return rows;
}

inline constexpr std::array<uint8_t, 256> kFunctionRowOfCode = MakeFunctionOfCode();

// Every code is a function's own, above every character of a formula and the unary minus.
constexpr bool FunctionCodesAreDistinct() {
  std::array<bool, 256> taken{};
  for (const TFunction& function : kFunctions) {
    if (function.code <= kCodeUnaryMinus || taken[function.code]) return false;
    taken[function.code] = true;
  }
  return true;
}
static_assert(FunctionCodesAreDistinct());

constexpr bool IsFunctionCode(uint8_t code) {
  return kFunctionRowOfCode[code] < kFunctionCount;
}

// The row of a function's code; only for a code that IsFunctionCode accepts.
constexpr const TFunction& FunctionOfCode(uint8_t code) {
  return kFunctions[kFunctionRowOfCode[code]];
}

// Calls visit(name) for each name of a function, the first one first.
template <typename Visit>
constexpr void ForEachName(const TFunction& function, Visit visit) {
  std::string_view rest = function.names;
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    visit(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
}

// The code of a function's name or of one of its other spellings, in upper case; 0 for any
// other text.
constexpr uint8_t FunctionCode(std::string_view upperName) {
  for (const TFunction& function : kFunctions) {
    bool named = false;
    ForEachName(function, [&](std::string_view name) { named = named || name == upperName; });
    if (named) return function.code;
  }
  return 0;
}

// How many values an item takes from the stack: two for a binary operator or a function of two
// arguments, one for the unary minus and the other functions, none for a number or a variable
// (or a code no program holds).
constexpr int OperandCount(uint8_t code) {
  if (IsBinaryOperator(static_cast<char>(code))) return 2;
  if (code == kCodeUnaryMinus) return 1;
  return IsFunctionCode(code) ? FunctionOfCode(code).arity : 0;
}

// --- The letters of names. ---

// The letters that occur in the names of variables, PI and the functions, and those that begin
// one: a name is read as the longest run of name letters, and a run that begins with another
// letter is no name.
struct TNameLetters {
  std::array<bool, 256> inName{};
  std::array<bool, 256> startsName{};

  // The digits that end a name (LOG10) are read after its letters, never as name letters: "R2"
  // stays R beside 2.
  constexpr void Add(std::string_view name) {
    startsName[static_cast<uint8_t>(name[0])] = true;
    for (const char c : name)
      if (!IsDigit(c)) inName[static_cast<uint8_t>(c)] = true;
  }
};

constexpr TNameLetters MakeNameLetters() {
  TNameLetters letters;
  for (const char variable : kVariableLetters) letters.Add(std::string_view(&variable, 1));
  for (const char alias : kParameterAliases) letters.Add(std::string_view(&alias, 1));
  letters.Add(kPiName);
  for (const TFunction& function : kFunctions)
    ForEachName(function, [&](std::string_view name) { letters.Add(name); });
  return letters;
}

inline constexpr TNameLetters kNameLetters = MakeNameLetters();

constexpr bool IsNameLetter(char c) {
  return kNameLetters.inName[static_cast<uint8_t>(c)];
}
constexpr bool StartsAName(char c) {
  return kNameLetters.startsName[static_cast<uint8_t>(c)];
}
