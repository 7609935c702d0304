// NormalizeExpression: the encoded texts and the formulas it rejects.
#include <gtest/gtest.h>

#include <string>

#include "expr/expression.h"

namespace {

struct EncodingCase {
  const char* formula;
  std::string encoded;
};

TEST(NormalizeExpression, EncodesFunctionsSignsAndPi) {
  // String literals are split after a code byte so that no hex escape runs into the next digit.
  const EncodingCase cases[] = {
      {"sin(r)*(4+2*cos(s))", "\xC8(R)*(4+2*\xC9(S))"},
      {"x", "X"},
      {"sqrt(r)", "\xCF(R)"},
      {"SQR(R)", "\xCE(R)"},
      {"2,5*R", "2.5*R"},
      {"+R", "R"},
      {"(+R)", "(R)"},
      {"-2^2",
       "\xC7"
       "2^2"},
      {"(-R)", "(\xC7R)"},
      {"R-(-S)", "R-(\xC7S)"},
      {"S*R", "S*R"},
      {"S+N", "S+N"},
      {"PI", "P"},
      {"2PI", "2P"},
      {"PI(2)", "P(2)"},
      {"exp(ln(abs(tan(r))))", "\xCA(\xCB(\xD0(\xCD(R))))"},
      {"arctan(arcsin(arccos(fa(r))))", "\xCC(\xD1(\xD2(\xD3(R))))"},
      {"T+K+N+X+Y+Z", "T+K+N+X+Y+Z"},
      {"1..2", "1..2"},
      {")R(", ")R("},
      {"()", "()"},
      {"*R", "*R"},
      {"(^2)", "(^2)"},
      {"R^(-1)",
       "R^(\xC7"
       "1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeExpression(c.formula), c.encoded) << c.formula;
}

TEST(NormalizeExpression, RejectsWhatTheLanguageDoesNotAllow) {
  const char* rejected[] = {
      "",  // empty: nothing to evaluate
      "X + Y",     "R\tS",     "R_S", "1E5",  "E",     "A",       "C",  "F",   "L",  "P",    "B",
      "I",         "O",        "Q",   "D",    "G",     "H",       "J",  "M",   "U",  "V",    "W",
      ".5",        "5.",       "R+",  "R*-S", "R^-1",  "R+)",     "(R", "R)",  "XY", "SINR", "SIN",
      "SIN R",     "SQRTR(R)", "PIR", "RPI",  "BS(R)", "ISIN(R)", "FA", "LN2",
      "\xC3\x98R",              // a letter with a diacritic in UTF-8
      "\x80",      "R\xC8(S)",  // a code byte typed into the formula
      "R;S",       "[R]",      "R=S", "R\n",
  };
  for (const char* formula : rejected)
    EXPECT_EQ(NormalizeExpression(formula), kBadExpression) << formula;
}

}  // namespace
