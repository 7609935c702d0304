// The table of functions: the codes programs have always had, and every name of a row read as
// that row's function in every case of its letters.
#include "expr/functions.h"

#include <gtest/gtest.h>

#include <string>

#include "expr/expression.h"

namespace {

TEST(FunctionTable, KeepsTheCodesProgramsHaveAlwaysHad) {
  const char* namesFrom200[] = {"SIN", "COS",  "EXP", "LN",     "ARCTAN", "TAN",
                                "SQR", "SQRT", "ABS", "ARCSIN", "ARCCOS", "FA"};
  for (size_t i = 0; i < std::size(namesFrom200); ++i)
    EXPECT_EQ(FunctionCode(namesFrom200[i]), 200 + i) << namesFrom200[i];
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The encoded text of a call of the function with the arguments it takes.
std::string EncodedCall(const TFunction& function) {
  return std::string(1, static_cast<char>(function.code)) + (function.arity == 2 ? "(R;S)" : "(R)");
}

TEST(FunctionTable, ReadsEveryNameAsItsFunction) {
  for (const TFunction& function : kFunctions) {
    EXPECT_EQ(function.arity == 2, function.binary != nullptr) << function.names;
    EXPECT_EQ(function.arity == 1, function.unary != nullptr) << function.names;
    ForEachName(function, [&](std::string_view name) {
      const std::string arguments = function.arity == 2 ? "(r,s)" : "(r)";
      for (const std::string& typed : {std::string(name), Lower(name)})
        EXPECT_EQ(NormalizeExpression(typed + arguments), EncodedCall(function)) << typed;
    });
  }
}

}  // namespace
