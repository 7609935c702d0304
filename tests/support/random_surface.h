// Random surface formulas as a user might type them, and random parameter grids: r, s and t,
// numbers, functions of one and two arguments and every operator, sub-expressions that recur within
// and across x, y and z, pieces that fail at some points (LN(r-1), 1/(s-2), SQRT(r-3), TAN, FA,
// powers, a huge EXP that overflows) and, now and then, operands side by side, which fail
// everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class TRandomSurface {
 public:
  explicit TRandomSurface(uint64_t seed) : random_(seed) {}

  // x, y and z, drawing on one pool of pieces so that they share some.
  std::array<std::string, 3> Formulas() {
    pieces_.clear();
    std::array<std::string, 3> formulas;
    for (std::string& formula : formulas) formula = Expression(0);
    if (Below(40) == 0) formulas[Below(3)] += kSideBySide[Below(std::size(kSideBySide))];
    return formulas;
  }

  std::string Expression(int depth) {
    const size_t choice = depth >= 4 ? Below(3) : Below(14);
    std::string text;
    switch (choice) {
      case 0:
        text = Variable();
        break;
      case 1:
        text = kNumbers[Below(std::size(kNumbers))];
        break;
      case 2:
        text = pieces_.empty() ? Variable() : pieces_[Below(pieces_.size())];
        break;
      case 3:
      case 4:
      case 5:
        text = std::string(Function()) + "(" + Expression(depth + 1) + ")";
        break;
      case 6:
        text = "-(" + Expression(depth + 1) + ")";
        break;
      case 7:
        text = Expression(depth + 1) + Operator() + Expression(depth + 1);
        break;
      case 8:
        text = Below(3) == 0 ? std::string(kFailingPieces[Below(std::size(kFailingPieces))])
                             : Variable();
        break;
      default:
        text = "(" + Expression(depth + 1) + Operator() + Expression(depth + 1) + ")";
    }
    if (depth > 0 && Below(3) == 0) pieces_.push_back(text);
    return text;
  }

  // A limit with two decimals in [low, high].
  std::string Limit(double low, double high) {
    const double value = std::uniform_real_distribution<double>(low, high)(random_);
    return std::to_string(static_cast<int64_t>(value * 100) / 100.0);
  }

  size_t Below(size_t bound) {
    return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
  }

 private:
  std::string Variable() {
    constexpr std::string_view kVariables[] = {"r", "s", "r", "s", "R", "S", "t", "k"};
    return std::string(kVariables[Below(std::size(kVariables))]);
  }
  // Mostly functions that take every argument.
  std::string_view Function() {
    if (Below(4) == 0) return kCheckedFunctions[Below(std::size(kCheckedFunctions))];
    return kFunctions[Below(std::size(kFunctions))];
  }
  std::string Operator() {
    constexpr std::string_view kOperators[] = {"+", "-", "*", "/", "^", "+", "*"};
    return std::string(kOperators[Below(std::size(kOperators))]);
  }

  static constexpr std::string_view kNumbers[] = {"0.5", "1",   "2", "3",    "PI",
                                                  "0.1", "1.5", "7", "1000", "2,25"};
  static constexpr std::string_view kFunctions[] = {"SIN", "COS",  "EXP",  "ARCTAN", "SQR",
                                                    "ABS", "TANH", "CBRT", "ROUND",  "SINH"};
  static constexpr std::string_view kCheckedFunctions[] = {
      "LN", "TAN", "SQRT", "ARCSIN", "ARCCOS", "FA", "ARCOSH", "ARTANH", "LOG10", "COT"};
  static constexpr std::string_view kFailingPieces[] = {
      "LN(r-1)",    "1/(s-2)",       "SQRT(r-3)",         "TAN(r*s)",      "FA(r)",
      "FA(ABS(s))", "EXP(r*300)",    "(r-2)^s",           "ARCSIN(s-0.5)", "ARCCOS(r/3)",
      "0^(s-1)",    "2^(r*600)",     "FA(r*10000000000)", "1/(r-s)",       "LN(s*r)",
      "SQRT(s)",    "TAN(r)*TAN(s)", "FA(s*s*40)",        "MOD(r,s-1)",    "ATAN2(s;r-2)",
      "POW(r-2,s)", "HYPOT(r,s)",    "MIN(r,s)*MAX(s;1)", "COSH(r*300)",   "ARTANH(s)",
      "COT(r)",     "LOG2(s-1)",     "(s-1)^(1/2)"};
  static constexpr std::string_view kSideBySide[] = {"2r", "r s", "(r)(s)", "PI 2"};

  std::vector<std::string> pieces_;
  std::mt19937_64 random_;
};
