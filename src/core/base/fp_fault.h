// The one exception type for arithmetic faults. Division by zero, invalid operations and
// overflow end the handler in which they occur (the rendering run, or the top-limit rule of the
// control panel); the caller at the top shows the message to the user.
#pragma once

#include <stdexcept>
#include <string>

enum class TFaultKind { DivisionByZero, InvalidOperation, Overflow };

class FloatingPointFault : public std::runtime_error {
 public:
  explicit FloatingPointFault(TFaultKind kind) : std::runtime_error(MessageOf(kind)), kind_(kind) {}

  TFaultKind kind() const { return kind_; }

  // The text the user sees for each fault.
  static const char* MessageOf(TFaultKind kind) {
    switch (kind) {
      case TFaultKind::DivisionByZero:
        return "Floating point division by zero";
      case TFaultKind::InvalidOperation:
        return "Invalid floating point operation";
      case TFaultKind::Overflow:
        break;
    }
    return "Floating point overflow";
  }

 private:
  TFaultKind kind_;
};

[[noreturn]] inline void RaiseDivisionByZero() {
  throw FloatingPointFault(TFaultKind::DivisionByZero);
}
[[noreturn]] inline void RaiseInvalidOperation() {
  throw FloatingPointFault(TFaultKind::InvalidOperation);
}
[[noreturn]] inline void RaiseOverflow() {
  throw FloatingPointFault(TFaultKind::Overflow);
}
