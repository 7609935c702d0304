// Conversions between the control panel's texts and numbers. None of them depends on the
// user's locale: "." is always the decimal point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/fp_fault.h"

// "number": leading blanks, an optional sign, decimal digits with "." as the decimal point and an
// optional exponent with "E" or "e", converted in extended precision. A malformed text is not
// reported: the value of its longest well-formed beginning is taken, 0 when there is none (so an
// empty text gives 0). Values beyond the range of a double raise the overflow fault when stored.
long double TextToExtended(std::string_view text);
double TextToNumber(std::string_view text);
// Whether the whole text is a number as above, blanks after it allowed: nothing of it is left
// unread.
bool IsNumberText(std::string_view text);

// "limit": converted like a number, then rounded to 40 significant bits (halves away from
// zero). A rounded magnitude below 2^-128 gives 0; 2^127 or more raises the overflow fault.
double RoundToLimit(long double value);
double TextToLimit(std::string_view text);
// The limit at or below (at or above) the value, with the range rules of RoundToLimit: for
// choosing a window whose limits, read back, hold everything the value was to hold.
double RoundLimitDown(long double value);
double RoundLimitUp(long double value);

// "whole number": a signed 32-bit integer (leading blanks and an optional sign). A malformed
// text gives the value of its well-formed beginning, 0 when there is none; a value outside the
// 32-bit range gives 0.
int32_t TextToWholeNumber(std::string_view text);
// Whether the whole text is a whole number as above (of any size), blanks after it allowed.
bool IsWholeNumberText(std::string_view text);

// The shortest text that reads back as the value, "-8.5" or "1e-05"; 0 for either zero.
std::string FormatShortest(double value);
// The same where TextToNumber is to read it back: the fewest digits from the shortest on that
// give the value through its reading in extended precision. A finite value always has one.
std::string FormatReadingBack(double value);

// The double nearest to the value rounded to that many decimals (a negative count rounds to tens,
// hundreds, ...): the power of ten is exact up to 22 either way, and the quotient or product of a
// whole number by it is then the double nearest to the decimal, which FormatShortest spells.
double RoundToDecimals(double value, int decimals);

// Fixed-point text with exactly two decimals and a minimum width of 4, as "6.30" or "-4.30".
std::string FormatFixed2(double value);
