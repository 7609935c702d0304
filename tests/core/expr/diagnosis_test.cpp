// The English glosses of the formula engine's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "expr/diagnosis.h"
#include "formula_fixture.h"

namespace {

// Every message the engine gives has a gloss in plain ASCII, and no other text has one.
TEST(EnglishGloss, GlossesEveryMessageOfTheEngine) {
  for (const std::string_view message : FormulaMessages()) {
    const std::string_view gloss = EnglishGloss(message);
    EXPECT_FALSE(gloss.empty()) << message;
    EXPECT_TRUE(std::all_of(gloss.begin(), gloss.end(), [](char c) {
      return static_cast<unsigned char>(c) < 128;
    })) << message;
  }
  EXPECT_EQ(EnglishGloss("Floating point overflow"), "");
  EXPECT_EQ(EnglishGloss(""), "");
}

}  // namespace
