// The vocabulary of the formula language, shared by the normaliser, the compiler and the
// evaluator: the characters of numbers, the variable letters, PI, the function names and the
// one-byte codes that stand for them in an encoded text and in a compiled program.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/x87.h"

// --- Numbers. ---

// A number is a run of digits and decimal points; a comma typed in a formula is read as the
// point, and a run with two points is a malformed number.
inline constexpr char kDecimalPoint = '.';
inline constexpr char kDecimalComma = ',';

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsDigitOrPoint(char c) {
  return IsDigit(c) || c == kDecimalPoint;
}

// --- Operators and codes. ---

inline constexpr std::string_view kBinaryOperators = "+-*/^";

constexpr bool IsBinaryOperator(char c) {
  return kBinaryOperators.find(c) != std::string_view::npos;
}

// The codes of an encoded text and of a compiled program that are not a character of the
// formula: one byte for the leading minus and for each function name, the number items, PI and
// the end marker.
enum : uint8_t {
  kCodeNumber = '$',     // a program item whose value is a number
  kCodeBadNumber = '#',  // the token of a number with two decimal points
  kCodeEnd = '%',        // the end marker of a program
  kCodePi = 'P',         // PI in an encoded text
  kCodeUnaryMinus = 199,
  kCodeSin = 200,
  kCodeCos = 201,
  kCodeExp = 202,
  kCodeLn = 203,
  kCodeArctan = 204,
  kCodeTan = 205,
  kCodeSqr = 206,
  kCodeSqrt = 207,
  kCodeAbs = 208,
  kCodeArcsin = 209,
  kCodeArccos = 210,
  kCodeFactorial = 211,
};

constexpr bool IsFunctionCode(uint8_t code) {
  return code >= kCodeSin && code <= kCodeFactorial;
}

// --- Names. ---

// The variables, in the order of the fields of TFormulaVariables; each stands for itself in an
// encoded text and in a program.
inline constexpr std::string_view kVariableLetters = "RSTKNXYZ";

constexpr bool IsVariableLetter(char c) {
  return kVariableLetters.find(c) != std::string_view::npos;
}

// PI, and the double that a PI item holds: pi rounded to a double.
inline constexpr std::string_view kPiName = "PI";
inline constexpr double kPiDouble = 3.141592653589793;
static_assert(kPiDouble == static_cast<double>(kPiExtended));

struct TFunctionName {
  std::string_view name;
  uint8_t code;
};

// The function names of the language and the code of each.
inline constexpr TFunctionName kFunctionNames[] = {
    {"ABS", kCodeAbs}, {"SIN", kCodeSin},       {"SQR", kCodeSqr},       {"SQRT", kCodeSqrt},
    {"COS", kCodeCos}, {"ARCTAN", kCodeArctan}, {"ARCSIN", kCodeArcsin}, {"ARCCOS", kCodeArccos},
    {"EXP", kCodeExp}, {"LN", kCodeLn},         {"TAN", kCodeTan},       {"FA", kCodeFactorial},
};

// The letters that occur in the names above, and those that begin one: a name is read as the
// longest run of name letters, and a run that begins with another letter is no name.
struct TNameLetters {
  std::array<bool, 256> inName{};
  std::array<bool, 256> startsName{};

  constexpr void Add(std::string_view name) {
    startsName[static_cast<uint8_t>(name[0])] = true;
    for (const char c : name) inName[static_cast<uint8_t>(c)] = true;
  }
};

constexpr TNameLetters MakeNameLetters() {
  TNameLetters letters;
  for (const char variable : kVariableLetters) letters.Add(std::string_view(&variable, 1));
  letters.Add(kPiName);
  for (const TFunctionName& function : kFunctionNames) letters.Add(function.name);
  return letters;
}

inline constexpr TNameLetters kNameLetters = MakeNameLetters();

constexpr bool IsNameLetter(char c) {
  return kNameLetters.inName[static_cast<uint8_t>(c)];
}
constexpr bool StartsAName(char c) {
  return kNameLetters.startsName[static_cast<uint8_t>(c)];
}
