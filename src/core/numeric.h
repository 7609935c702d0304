// Conversions between the control panel's texts and numbers, and the integer conversions of the
// drawing code. None of them depends on the user's locale: "." is always the decimal point.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fp_fault.h"

// "number": leading blanks, an optional sign, decimal digits with "." as the decimal point and an
// optional exponent with "E" or "e", converted in extended precision. A malformed text is not
// reported: the value of its longest well-formed beginning is taken, 0 when there is none (so an
// empty text gives 0). Values beyond the range of a double raise the overflow fault when stored.
long double TextToExtended(std::string_view text);
double TextToNumber(std::string_view text);

// "limit": converted like a number, then rounded to 40 significant bits (halves away from
// zero). A rounded magnitude below 2^-128 gives 0; 2^127 or more raises the overflow fault.
double RoundToLimit(long double value);
double TextToLimit(std::string_view text);

// "whole number": a signed 32-bit integer (leading blanks and an optional sign). A malformed
// text gives the value of its well-formed beginning, 0 when there is none; a value outside the
// 32-bit range gives 0.
int32_t TextToWholeNumber(std::string_view text);

// Fixed-point text with exactly two decimals and a minimum width of 4, as "6.30" or "-4.30".
std::string FormatFixed2(double value);

// Whether RoundToInt32 can convert the value. Ties go to even, so -2147483648.5 still fits and
// 2147483647.5 does not; a NaN fits nowhere.
inline bool FitsInt32WhenRounded(long double value) {
  return value >= -2147483648.5L && value < 2147483647.5L;
}
inline bool FitsInt32WhenRounded(double value) {  // both limits are doubles
  return value >= -2147483648.5 && value < 2147483647.5;
}

// The x87 integer store rounds in the processor's rounding mode, which the program leaves at
// its default, to nearest with ties to even. It is inline and a single instruction because the
// drawing code converts every projected corner this way; the library's nearbyintl costs about
// eight times as much.
inline int64_t X87RoundToInt64(long double value) {
  int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// To the nearest signed 32-bit integer, an exact half going to the even neighbour; a value that
// does not fit, or is not finite, raises the invalid-operation fault.
inline int32_t RoundToInt32(long double value) {
  if (!FitsInt32WhenRounded(value)) RaiseInvalidOperation();
  return static_cast<int32_t>(X87RoundToInt64(value));
}

// Towards zero; the same fault as RoundToInt32 when the value does not fit. Rounding to nearest
// and stepping back by one where that went past the value avoids switching the rounding mode.
inline int32_t TruncToInt32(long double value) {
  if (!(value > -2147483649.0L && value < 2147483648.0L)) RaiseInvalidOperation();
  int64_t result = X87RoundToInt64(value);
  if (value >= 0 ? static_cast<long double>(result) > value
                 : static_cast<long double>(result) < value)
    result += value >= 0 ? -1 : 1;
  return static_cast<int32_t>(result);
}

// A value beyond the largest double, stored as a double: the largest double when it rounds
// down to it, otherwise the overflow fault (the invalid operation for a NaN).
double StoreBeyondLargestDouble(long double value);

// A value of extended precision stored as a double; a finite value beyond the range of a double
// raises the overflow fault instead of becoming infinite. Inline, and tested in extended
// precision before the rounding: the evaluator stores every intermediate result through it.
inline double StoreDouble(long double value) {
  if (!(std::fabs(value) <= static_cast<long double>(std::numeric_limits<double>::max())))
      [[unlikely]]
    return StoreBeyondLargestDouble(value);
  return static_cast<double>(value);
}
