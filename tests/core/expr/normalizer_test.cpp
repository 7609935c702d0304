// NormalizeExpression: the encoded texts and the formulas it rejects.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

// A code of the encoded text as the one character it is.
std::string Code(uint8_t code) {
  // The cast keeps the byte even where char is signed and the code lies above 127. The parentheses
  // matter too: with braces the count 1 would become a character of its own in front of the code.
  return std::string(1, static_cast<char>(code));
}

// The pieces are strings, so plain literals and the results of Code can stand side by side in one
// list.
std::string Text(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// The encoded text is a std::string because the codes in it are looked up at run time.
struct EncodingCase {
  const char* formula;
  std::string encoded;
};

// A sign in front becomes the unary minus code, so "-2^2" gives that code followed by "2^2", while
// a leading plus disappears and a decimal comma turns into a point. Passing here does not mean a
// formula is well formed: "()", "*R" and "1..2" go through unchanged.
TEST(NormalizeExpression, EncodesFunctionsSignsAndPi) {
  const EncodingCase cases[] = {
      {"sin(r)*(4+2*cos(s))",
       Text({Code(FunctionCode("SIN")), "(R)*(4+2*", Code(FunctionCode("COS")), "(S))"})},
      {"x", "X"},
      {"sqrt(r)", Text({Code(FunctionCode("SQRT")), "(R)"})},
      {"SQR(R)", Text({Code(FunctionCode("SQR")), "(R)"})},
      {"2,5*R", "2.5*R"},
      {"+R", "R"},
      {"(+R)", "(R)"},
      {"-2^2", Text({Code(kCodeUnaryMinus), "2^2"})},
      {"(-R)", Text({"(", Code(kCodeUnaryMinus), "R)"})},
      {"R-(-S)", Text({"R-(", Code(kCodeUnaryMinus), "S)"})},
      {"S*R", "S*R"},
      {"S+N", "S+N"},
      {"PI", Code(kCodePi)},
      {"exp(ln(abs(tan(r))))",
       Text({Code(FunctionCode("EXP")), "(", Code(FunctionCode("LN")), "(",
             Code(FunctionCode("ABS")), "(", Code(FunctionCode("TAN")), "(R))))"})},
      {"arctan(arcsin(arccos(fa(r))))",
       Text({Code(FunctionCode("ARCTAN")), "(", Code(FunctionCode("ARCSIN")), "(",
             Code(FunctionCode("ARCCOS")), "(", Code(FunctionCode("FA")), "(R))))"})},
      {"T+K+N+X+Y+Z", "T+K+N+X+Y+Z"},
      {"1..2", "1..2"},
      {"()", "()"},
      {"*R", "*R"},
      {"(^2)", "(^2)"},
      {"R^(-1)", Text({"R^(", Code(kCodeUnaryMinus), "1)"})},
  };
  // EXPECT rather than ASSERT, so one wrong encoding does not hide the cases after it.
  for (const auto& c : cases) EXPECT_EQ(NormalizeExpression(c.formula), c.encoded) << c.formula;
}

// Multiplication is never implied, so "2R", "2PI" and "PIR" are refused, and so is a function name
// without its parenthesis, as in "SIN" or "LN2".
TEST(NormalizeExpression, RejectsWhatTheLanguageDoesNotAllow) {
  const char* rejected[] = {
      "",  // empty: nothing to evaluate
      "X Y",       "R\tS",     "R_S",     "1E",   "EE",   "A",     "C",        "F",     "L",
      "P",         "B",        "I",       "O",    "Q",    "D",     "G",        "H",     "J",
      "M",         "UV",       "W",       ".5",   "5.",   "R+",    "R*--S",    "--R",   "R+)",
      "(R",        "R)",       "XY",      "SINR", "SIN",  "2R",    "2PI",      "PI(2)", ")R(",
      "R(S)",      "2 5",      "SI N(R)", "1E 5", "2E+R", "SIN R", "SQRTR(R)", "PIR",   "RPI",
      "BS(R)",     "ISIN(R)",  "FA",      "LN2",
      "\xC3\x98R",              // a letter with a diacritic in UTF-8
      "\x80",      "R\xC8(S)",  // a code byte typed into the formula
      "R;S",       "[R]",      "R=S",
  };
  for (const char* formula : rejected)
    EXPECT_EQ(NormalizeExpression(formula), kBadExpression) << formula;
}

}  // namespace
