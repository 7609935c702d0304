// ScanToken and CompileExpression: programs item by item, errors and the limits of the program.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"

namespace {

TPostfixItem Number(double value) {
  return {kCodeNumber, value};
}
TPostfixItem Item(uint8_t code) {
  return {code, 0.0};
}

struct ProgramCase {
  const char* formula;
  std::vector<TPostfixItem> items;
};

void ExpectProgram(const TPostfixProgram& program, const std::vector<TPostfixItem>& items,
                   const char* formula) {
  for (size_t i = 0; i < program.size(); ++i) {
    const TPostfixItem expected = i < items.size() ? items[i] : TPostfixItem{kCodeEnd, 0.0};
    EXPECT_EQ(program[i].Code, expected.Code) << formula << " item " << i;
    EXPECT_EQ(std::bit_cast<uint64_t>(program[i].Value), std::bit_cast<uint64_t>(expected.Value))
        << formula << " item " << i;
  }
}

TEST(CompileExpression, ProducesPostfixProgramsByPrecedence) {
  const ProgramCase cases[] = {
      {"sin(r)*(4+2*cos(s))",
       {Item('R'), Item(FunctionCode("SIN")), Number(4), Number(2), Item('S'),
        Item(FunctionCode("COS")), Item('*'), Item('+'), Item('*')}},
      {"2^3^2", {Number(2), Number(3), Item('^'), Number(2), Item('^')}},
      {"-2^2", {Number(2), Number(2), Item('^'), Item(kCodeUnaryMinus)}},
      {"-R*S", {Item('R'), Item('S'), Item('*'), Item(kCodeUnaryMinus)}},
      {"-R+S", {Item('R'), Item(kCodeUnaryMinus), Item('S'), Item('+')}},
      {"R-(-S)", {Item('R'), Item('S'), Item(kCodeUnaryMinus), Item('-')}},
      {"SIN(R)^2", {Item('R'), Item(FunctionCode("SIN")), Number(2), Item('^')}},
      {"1-2-3", {Number(1), Number(2), Item('-'), Number(3), Item('-')}},
      {"8/4/2", {Number(8), Number(4), Item('/'), Number(2), Item('/')}},
      {"1+2*3^2", {Number(1), Number(2), Number(3), Number(2), Item('^'), Item('*'), Item('+')}},
      {"SQRT(SQR(R))", {Item('R'), Item(FunctionCode("SQR")), Item(FunctionCode("SQRT"))}},
      {"PI", {Number(kPiDouble)}},
      {"2,5*0.1", {Number(2.5), Number(0.1), Item('*')}},
      {"()", {}},
      {"*R", {Item('R'), Item('*')}},
      {"T*K-N/X^Y+Z",
       {Item('T'), Item('K'), Item('*'), Item('N'), Item('X'), Item('Y'), Item('^'), Item('/'),
        Item('-'), Item('Z'), Item('+')}},
  };
  for (const auto& c : cases) {
    std::string error = "stale";
    TPostfixProgram program;
    CompileExpression(c.formula, error, program);
    EXPECT_EQ(error, "") << c.formula;
    ExpectProgram(program, c.items, c.formula);
  }
}

TEST(CompileExpression, ReportsMalformedNumbersAndParentheses) {
  const struct {
    const char* formula;
    std::string_view error;
  } cases[] = {
      {"1..2", kBadNumber},    {"1.2.3", kBadNumber},    {"R+1..2", kBadNumber},
      {")R(", kBadExpression}, {"())(", kBadExpression}, {"(R))+((R)", kBadExpression},
      {"", kBadExpression},    {"2R", kBadExpression},   {"X Y", kBadExpression},
  };
  for (const auto& c : cases) {
    std::string error;
    TPostfixProgram program;
    CompileExpression(c.formula, error, program);
    EXPECT_EQ(error, c.error) << c.formula;
  }
}

TEST(CompileExpression, ALiteralBeyondTheDoubleRangeIsTheOverflowFault) {
  for (size_t zeros : {309u, 5000u}) {
    const std::string formula = std::string("1").append(zeros, '0');
    std::string error;
    TPostfixProgram program;
    try {
      CompileExpression(formula, error, program);
      ADD_FAILURE() << "no fault for 1 and " << zeros << " zeros";
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), TFaultKind::Overflow);
    }
  }
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// R+R+...+R with n operands: 2n - 1 items.
std::string SumOf(int operands) {
  return std::string("R") + Repeat("+R", operands - 1);
}

std::string CompileError(const std::string& formula, TPostfixProgram& program) {
  std::string error;
  CompileExpression(formula, error, program);
  return error;
}

TEST(CompileExpression, Holds255ItemsAndNoMore) {
  TPostfixProgram program;
  EXPECT_EQ(CompileError(SumOf(128), program), "");  // 255 items
  EXPECT_EQ(program[254].Code, '+');
  EXPECT_EQ(program[255].Code, kCodeEnd);
  EXPECT_EQ(CompileError(std::string("SQR(") + SumOf(128) + ")", program), kBadExpression);  // 256
  EXPECT_EQ(CompileError(SumOf(129), program), kBadExpression);
  EXPECT_EQ(CompileError(SumOf(5000), program), kBadExpression);
}

TEST(CompileExpression, Holds255OperatorStackEntriesAndNoMore) {
  TPostfixProgram program;
  EXPECT_EQ(CompileError(Repeat("(", 255) + "R" + Repeat(")", 255), program), "");
  EXPECT_EQ(program[0].Code, 'R');
  EXPECT_EQ(program[1].Code, kCodeEnd);
  EXPECT_EQ(CompileError(Repeat("(", 256) + "R" + Repeat(")", 256), program), kBadExpression);
  // Each level holds a function and its "(": 127 levels and a unary minus are 255 entries.
  EXPECT_EQ(CompileError(Repeat("SIN(", 127) + "-R" + Repeat(")", 127), program), "");
  EXPECT_EQ(program[128].Code, FunctionCode("SIN"));
  EXPECT_EQ(CompileError(Repeat("SIN(", 128) + "R" + Repeat(")", 128), program), kBadExpression);
}

TEST(ScanToken, ReadsNumbersAndSingleCharacters) {
  uint8_t kind = 0;
  double number = -1;
  int length = 0;
  std::string encoded = "12.5*";
  encoded.append(1, static_cast<char>(FunctionCode("SIN"))).append("(R)+1..2");
  ASSERT_TRUE(ScanToken(encoded, 1, kind, number, length));
  EXPECT_EQ(kind, kCodeNumber);
  EXPECT_EQ(number, 12.5);
  EXPECT_EQ(length, 4);
  ASSERT_TRUE(ScanToken(encoded, 5, kind, number, length));
  EXPECT_EQ(kind, '*');
  ASSERT_TRUE(ScanToken(encoded, 6, kind, number, length));
  EXPECT_EQ(kind, FunctionCode("SIN"));
  ASSERT_TRUE(ScanToken(encoded, 11, kind, number, length));
  EXPECT_EQ(kind, kCodeBadNumber);
  EXPECT_EQ(length, 4);
  EXPECT_FALSE(ScanToken(encoded, 15, kind, number, length));
  EXPECT_FALSE(ScanToken(encoded, 0, kind, number, length));
  EXPECT_FALSE(ScanToken("", 1, kind, number, length));
}

}  // namespace
