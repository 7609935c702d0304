// The vocabulary of the formula language, shared by the normaliser, the compiler and the
// evaluator: the characters of numbers, the variable letters, PI and the one-byte codes of an
// encoded text and a compiled program (the functions and their codes are in expr/functions.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/x87.h"

// --- Numbers. ---

// A number is a run of digits and decimal points; a comma typed in a formula is read as the
// point (but see kArgumentSeparator), and a run with two points is a malformed number.
inline constexpr char kDecimalPoint = '.';
inline constexpr char kDecimalComma = ',';

// Inside the parentheses of a function of two arguments, a comma at the call's own depth
// separates the arguments, as ";" does; the encoded text holds ";" for either.
inline constexpr char kArgumentSeparator = ';';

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
// formula: one byte for the leading minus and for each function, the number items, PI and the
// end marker.
enum : uint8_t {
  kCodeNumber = '$',         // a program item whose value is a number
  kCodeBadNumber = '#',      // the token of a number with two decimal points
  kCodeEnd = '%',            // the end marker of a program
  kCodePi = 'P',             // PI in an encoded text
  kCodeE = 'e',              // Euler's number in an encoded text
  kCodeExponentPlus = 197,   // a plus right after "^", which takes the one operand after it
  kCodeExponentMinus = 198,  // a minus right after "^"; compiled as the unary minus
  kCodeUnaryMinus = 199,     // the functions' codes lie above it (expr/functions.h)
};

// The letter of an exponent in a number, "1.5E-3", and the name of Euler's number.
inline constexpr char kExponentLetter = 'E';
inline constexpr std::string_view kEName = "E";
inline constexpr double kEDouble = 2.718281828459045;
static_assert(kEDouble == static_cast<double>(2.718281828459045235360287471352662498L));

constexpr bool IsSign(char c) {
  return c == '+' || c == '-';
}

// --- Names. ---

// The variables, in the order of the fields of TFormulaVariables; each stands for itself in an
// encoded text and in a program.
inline constexpr std::string_view kVariableLetters = "RSTKNXYZ";

constexpr bool IsVariableLetter(char c) {
  return kVariableLetters.find(c) != std::string_view::npos;
}

// U and V, as many books write the parameters, read as R and S.
inline constexpr std::string_view kParameterAliases = "UV";

// The variable an alias stands for; 0 for any other character.
constexpr char AliasedParameter(char c) {
  const size_t alias = kParameterAliases.find(c);
  return alias == std::string_view::npos ? '\0' : kVariableLetters[alias];
}

// Space between the parts of a formula: ignored, except inside a number or a name.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// PI, and the double that a PI item holds: pi rounded to a double.
inline constexpr std::string_view kPiName = "PI";
inline constexpr double kPiDouble = 3.141592653589793;
static_assert(kPiDouble == static_cast<double>(kPiExtended));
