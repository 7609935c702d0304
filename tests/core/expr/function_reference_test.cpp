// The reference of the functions that the program's help shows: every function of the table,
// with its other names, its arguments and its domain.
#include "expr/function_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/functions.h"

namespace {

std::vector<std::string> Fields(const TFunctionReference& entry) {
  return {entry.call, entry.otherNames, entry.meaning, entry.domain};
}

// Every row says what its function gives, and its domain exactly where it has a check.
TEST(FunctionReference, EveryRowOfTheTableIsDescribed) {
  for (const TFunction& function : kFunctions) {
    EXPECT_NE(function.meaning, nullptr) << function.names;
    EXPECT_EQ(function.domain == nullptr, function.message == nullptr) << function.names;
  }
}

TEST(FunctionReference, DescribesEveryFunctionOfTheTable) {
  const std::vector<TFunctionReference> reference = FunctionReference();
  ASSERT_EQ(reference.size(), kFunctionCount);
  const auto row = [&](const char* call) {
    for (const TFunctionReference& entry : reference) {
      if (entry.call == call) return Fields(entry);
    }
    return std::vector<std::string>{};
  };
  EXPECT_EQ(row("ARCTAN(x)"),
            (std::vector<std::string>{"ARCTAN(x)", "ATAN, ARCTG", "arc tangent", "all x"}));
  EXPECT_EQ(row("ARCSIN(x)"),
            (std::vector<std::string>{"ARCSIN(x)", "ASIN", "arc sine",
                                      "-1 <= x <= 1: \"Nepřípustný argument arcsin\" "
                                      "(inadmissible argument of arcsin)"}));
  EXPECT_EQ(row("ATAN2(y,x)")[3], "all y and x");
  EXPECT_EQ(row("MOD(a,b)")[3], "|b| not below 10^-15: \"Dělení nulou\" (division by zero)");
  EXPECT_EQ(row("SQR(x)")[1], "");
}

}  // namespace
