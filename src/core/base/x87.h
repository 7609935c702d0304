// Every rule of the x87 extended-precision unit that the pictures depend on, in one place: the
// processor's sine, cosine and arctangent, the rounding and truncating integer stores, the store
// of an extended value as a double, the "certain float" test and the checked division.
//
// The program computes in 80-bit extended precision and rounds where a value is stored. The
// processor's results are the definition of the pictures, so where the library would compute
// a function differently in the last bits, the instruction itself is used.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/fp_fault.h"

// pi and 1/180 as extended values; an angle in degrees becomes radians as angle * pi * (1/180).
inline constexpr long double kPiExtended = 3.14159265358979323846264338327950288L;
inline constexpr long double kOneOver180 = 1.0L / 180.0L;

inline long double DegreesToRadians(long double degrees) {
  return degrees * kPiExtended * kOneOver180;
}

// --- The processor's transcendental functions. ---

// fsin and fcos accept |x| < 2^63 only; the program defines larger arguments to give 0. They
// are also several times faster than sinl/cosl, which reduce the argument differently in the
// last bits.
inline constexpr long double kProcessorTrigLimit = 0x1p63L;

inline long double ProcessorSin(long double x) {
  if (std::fabs(x) >= kProcessorTrigLimit) return 0.0L;
  long double result;
  asm("fsin" : "=t"(result) : "0"(x));
  return result;
}

inline long double ProcessorCos(long double x) {
  if (std::fabs(x) >= kProcessorTrigLimit) return 0.0L;
  long double result;
  asm("fcos" : "=t"(result) : "0"(x));
  return result;
}

// The arctangent of the 80-bit value: fpatan of x over 1.
inline long double ProcessorArcTan(long double x) {
  long double result;
  asm("fld1\n\tfpatan" : "=t"(result) : "0"(x));
  return result;
}

// --- Integer stores. ---

// The integer store rounds in the processor's rounding mode, which the program leaves at its
// default, to nearest with ties to even. One instruction: the drawing code converts every
// projected corner this way, and the library's nearbyintl costs about eight times as much.
inline int64_t X87RoundToInt64(long double value) {
  int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// The values that round, ties to even, into the signed 32-bit range: -2147483648.5 still goes
// to -2^31 (its even neighbour), 2147483647.5 goes to 2^31, which does not fit. Truncation
// admits the open interval (-2^31 - 1, 2^31). Both sets of limits are exact doubles.
inline constexpr double kRoundInt32Low = -2147483648.5;
inline constexpr double kRoundInt32High = 2147483647.5;  // excluded
inline constexpr double kTruncInt32Low = -2147483649.0;  // excluded
inline constexpr double kTruncInt32High = 2147483648.0;  // excluded

// Whether RoundToInt32 can convert the value; a NaN fits nowhere.
inline bool FitsInt32WhenRounded(long double value) {
  return value >= kRoundInt32Low && value < kRoundInt32High;
}

// To the nearest signed 32-bit integer, ties to even; a value that does not fit, or is not
// finite, raises the invalid-operation fault.
inline int32_t RoundToInt32(long double value) {
  if (!FitsInt32WhenRounded(value)) RaiseInvalidOperation();
  return static_cast<int32_t>(X87RoundToInt64(value));
}

// Towards zero, for a value from 0 up to 2^62: rounding to nearest and stepping back by one
// where that went past the value avoids switching the control word.
inline int64_t TruncNonNegative(long double value) {
  const int64_t nearest = X87RoundToInt64(value);
  return static_cast<long double>(nearest) > value ? nearest - 1 : nearest;
}

// Towards zero; the invalid-operation fault when the value does not fit or is not finite.
inline int32_t TruncToInt32(long double value) {
  if (!(value > kTruncInt32Low && value < kTruncInt32High)) RaiseInvalidOperation();
  int64_t result = X87RoundToInt64(value);
  if (value >= 0 ? static_cast<long double>(result) > value
                 : static_cast<long double>(result) < value)
    result += value >= 0 ? -1 : 1;
  return static_cast<int32_t>(result);
}

// --- Storing an extended value as a double. ---

// The smallest magnitude that rounds to infinity as a double: half a unit in the last place
// above the largest double (the tie goes to the even significand, which is 2^1024).
inline constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p1023L;

// The one rule for a store: the double the value rounds to, or nothing when that would be
// infinite or the value is not a number. No status flag is raised.
inline std::optional<double> TryStoreDouble(long double value) {
  if (!(std::fabs(value) < kDoubleOverflow)) [[unlikely]]
    return std::nullopt;
  return static_cast<double>(value);
}

// The same store into a variable, which a failed store leaves unchanged.
inline bool TryStoreDouble(long double value, double& stored) {
  const std::optional<double> result = TryStoreDouble(value);
  if (result) stored = *result;
  return result.has_value();
}

// The fault of a store that failed: the overflow for a value that rounds to infinity, the
// invalid operation for a NaN (only an invalid operation makes one). Out of line, so that the
// inline store below stays a compare and a conversion.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseStoreFault(long double value);

// The same store where a failure is the processor's fault. Inline: the evaluator and the
// vector helpers store every intermediate result through it.
inline double StoreDouble(long double value) {
  if (!(std::fabs(value) < kDoubleOverflow)) [[unlikely]]
    RaiseStoreFault(value);
  return static_cast<double>(value);
}

// --- Rounding to single precision from a double computed close to the extended value. ---

// A double computed in fewer steps than the extended expression it stands for is within this
// distance of it: the callers' expressions stay far inside (a few units of 1e-16).
inline constexpr double kSinglePrecisionSlack = 1e-13;

// The float that every value within the slack of `value` rounds to, or nothing when two of them
// round to different floats (the caller then computes the extended expression itself).
inline std::optional<float> CertainFloat(double value) {
  const float low = static_cast<float>(value - kSinglePrecisionSlack);
  if (low != static_cast<float>(value + kSinglePrecisionSlack)) return std::nullopt;
  return low;
}

// --- Division. ---

// Division in extended precision with the processor's fault rules made explicit: a zero divisor
// is a division by zero, and 0/0 (or a NaN over zero) is an invalid operation.
inline long double CheckedDivide(long double dividend, long double divisor) {
  if (divisor == 0.0L) [[unlikely]] {
    if (dividend == 0.0L || std::isnan(dividend)) RaiseInvalidOperation();
    RaiseDivisionByZero();
  }
  return dividend / divisor;
}

// --- The control words, which the run's worker threads take over from the main thread. ---

// The x87 control word (precision and rounding of the extended unit) and the SSE MXCSR
// (rounding of double and float arithmetic).
struct TFloatingPointControl {
  uint16_t x87 = 0;
  uint32_t sse = 0;
};

inline TFloatingPointControl CurrentFloatingPointControl() {
  TFloatingPointControl control;
  asm volatile("fnstcw %0" : "=m"(control.x87));
  asm volatile("stmxcsr %0" : "=m"(control.sse));
  return control;
}

// Loads the control words where they differ from the thread's own (a load costs some cycles).
inline void ApplyFloatingPointControl(const TFloatingPointControl& control) {
  const TFloatingPointControl current = CurrentFloatingPointControl();
  if (current.x87 != control.x87) asm volatile("fldcw %0" : : "m"(control.x87));
  if (current.sse != control.sse) asm volatile("ldmxcsr %0" : : "m"(control.sse));
}
