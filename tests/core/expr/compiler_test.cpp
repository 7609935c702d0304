// ScanToken and CompileExpression: programs item by item, errors and the limits of the program.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "expr/expression.h"
#include "expr/functions.h"
#include "expr/lexicon.h"
#include "repeated_text.h"

namespace {

TPostfixItem Number(double value) {
  return {kCodeNumber, value};
}
// The value is 0.0 because ExpectProgram compares the value of operators and variables too, not
// just their code.
TPostfixItem Item(uint8_t code) {
  return {code, 0.0};
}

// The items stand without end markers; ExpectProgram supplies those for the rest of the program.
struct ProgramCase {
  const char* formula;
  std::vector<TPostfixItem> items;
};

// Goes through the whole program, not just the expected items: each place after them must hold
// kCodeEnd with the value 0.0, so leftovers behind the formula are found.
void ExpectProgram(const TPostfixProgram& program, const std::vector<TPostfixItem>& items,
                   const char* formula) {
  for (size_t i = 0; i < program.size(); ++i) {
    const TPostfixItem expected = i < items.size() ? items[i] : TPostfixItem{kCodeEnd, 0.0};
    EXPECT_EQ(program[i].Code, expected.Code) << formula << " item " << i;
    // Comparing bits tells -0.0 from 0.0, which == would take as equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(program[i].Value), std::bit_cast<uint64_t>(expected.Value))
        << formula << " item " << i;
  }
}

TEST(CompileExpression, ProducesPostfixProgramsByPrecedence) {
  // Powers group from the left: 2^3^2 becomes 2 3 ^ 2 ^, that is 8^2 = 64 and not 2^9. A leading
  // minus comes after the power, so -2^2 is -(2^2). A comma serves as a decimal point in 2,5. "()"
  // gives no items and "*R" gives R and *, both without an error, so an empty error text does not
  // promise that a program has its operands.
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
    // The text starts filled to show that a successful compilation empties it, so a caller may use
    // one string again.
    std::string error = "stale";
    TPostfixProgram program;
    CompileExpression(c.formula, error, program);
    EXPECT_EQ(error, "") << c.formula;
    ExpectProgram(program, c.items, c.formula);
  }
}

TEST(CompileExpression, ReportsMalformedNumbersAndParentheses) {
  // ")R(" has as many closing as opening parentheses, so their order counts and not just their
  // number. The empty formula is an error although "()" is not, and "2R" shows that a product
  // needs its *.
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
  // The largest double is about 1.8e308, so 1 with 309 zeros is just beyond it, and 5000 zeros
  // make a literal far longer as well.
  for (size_t zeros : {309u, 5000u}) {
    const std::string formula = std::string("1").append(zeros, '0');
    std::string error;
    TPostfixProgram program;
    try {
      CompileExpression(formula, error, program);
      // Without this a compilation that returned normally would pass the test unnoticed.
      ADD_FAILURE() << "no fault for 1 and " << zeros << " zeros";
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), TFaultKind::Overflow);
    }
  }
}

// R+R+...+R with n operands: 2n - 1 items.
std::string SumOf(int operands) {
  return std::string("R") + Repeated("+R", operands - 1);
}

// Returns the error text and leaves the program with the caller, who can look at its items
// afterwards.
std::string CompileError(const std::string& formula, TPostfixProgram& program) {
  std::string error;
  CompileExpression(formula, error, program);
  return error;
}

TEST(CompileExpression, HoldsAsManyItemsAsAProgramAndNoMore) {
  // SumOf(size / 2) has size - 1 items for an even size only; with an odd one the sum would be two
  // short and the limits below would be missed.
  static_assert(kPostfixProgramSize % 2 == 0);
  const std::string sum = SumOf(kPostfixProgramSize / 2);  // one item fewer than the program
  TPostfixProgram program;
  EXPECT_EQ(CompileError("SQR(" + sum + ")", program), "");  // every item, no end marker
  EXPECT_EQ(program[kPostfixProgramSize - 2].Code, '+');
  EXPECT_EQ(program[kPostfixProgramSize - 1].Code, FunctionCode("SQR"));
  // The sum, SQR and the unary minus make one item more than fits.
  EXPECT_EQ(CompileError("-SQR(" + sum + ")", program), kBadExpression);
  // One operand more than the sum above makes size + 1 items.
  EXPECT_EQ(CompileError(SumOf(kPostfixProgramSize / 2 + 1), program), kBadExpression);
  EXPECT_EQ(CompileError(SumOf(5000), program), kBadExpression);
}

TEST(CompileExpression, HoldsAsManyOpenOperatorsAsItsStackAndNoMore) {
  // An open parenthesis takes a place on the operator stack until it is closed but makes no item,
  // so even at full depth the program is just R and an end marker.
  const int open = kMaxOpenOperators;
  TPostfixProgram program;
  EXPECT_EQ(CompileError(Repeated("(", open) + "R" + Repeated(")", open), program), "");
  EXPECT_EQ(program[0].Code, 'R');
  EXPECT_EQ(program[1].Code, kCodeEnd);
  EXPECT_EQ(CompileError(Repeated("(", open + 1) + "R" + Repeated(")", open + 1), program),
            kBadExpression);
  // Each level holds a function and its "(": half as many levels fill the stack, and a unary
  // minus is one entry too many.
  EXPECT_EQ(CompileError(Repeated("SIN(", open / 2) + "R" + Repeated(")", open / 2), program), "");
  // R is item 0 and the functions follow it, so the last of open / 2 SINs is item open / 2.
  EXPECT_EQ(program[open / 2].Code, FunctionCode("SIN"));
  // The functions and parentheses fill the stack exactly only while kMaxOpenOperators is even;
  // with an odd number the minus would still find a place.
  EXPECT_EQ(CompileError(Repeated("SIN(", open / 2) + "-R" + Repeated(")", open / 2), program),
            kBadExpression);
}

// Whatever a program held before, a compilation leaves it holding the formula's items and end
// markers after them, as a fresh program does.
TEST(CompileExpression, LeavesNothingOfWhatTheProgramHeldBefore) {
  const std::vector<TPostfixItem> shortItems = {Item('R'), Item('S'), Item('+')};
  const std::string longSum = SumOf(kPostfixProgramSize / 2);
  // The steps are plain function pointers, which lambdas without captures convert to, so the long
  // sum is handed in as an argument.
  const struct {
    const char* name;
    void (*before)(TPostfixProgram&, const std::string&);
  } cases[] = {
      {"a long formula",
       [](TPostfixProgram& p, const std::string& sum) { CompileError("SQR(" + sum + ")", p); }},
      {"a formula too long",
       [](TPostfixProgram& p, const std::string& sum) { CompileError(sum + "+R", p); }},
      {"a literal's fault half way",
       [](TPostfixProgram& p, const std::string& sum) {
         try {
           // The first 999 characters end in an R, so 500 operands are read before the literal
           // 10^400 throws. The exception is dropped because what counts is the half-filled
           // program it leaves.
           CompileError(sum.substr(0, 999) + "+1" + std::string(400, '0'), p);
         } catch (const FloatingPointFault&) {
         }
       }},
      {"items by hand",
       [](TPostfixProgram& p, const std::string&) {
         // Leaves no end marker anywhere, so clearing cannot rely on finding one.
         p.fill({kCodeNumber, 1.0});
       }},
      {"an end marker by hand with a value",
       [](TPostfixProgram& p, const std::string&) {
         // A clearing that stopped at the first end marker, or looked at codes alone, would leave
         // the 2.0 behind.
         p[700] = {kCodeEnd, 2.0};
       }},
  };
  for (const auto& c : cases) {
    TPostfixProgram program;
    c.before(program, longSum);
    ASSERT_EQ(CompileError("R+S", program), "") << c.name;
    ExpectProgram(program, shortItems, c.name);
    // A copy holds the same, and a second compilation leaves it as the first.
    const TPostfixProgram copy = program;
    ExpectProgram(copy, shortItems, c.name);
    ASSERT_EQ(CompileError("R+S", program), "") << c.name;
    ExpectProgram(program, shortItems, c.name);
  }
}

TEST(ScanToken, ReadsNumbersAndSingleCharacters) {
  uint8_t kind = 0;
  double number = -1;
  int length = 0;
  // Positions count from 1: "12.5" is at 1 to 4, * at 5, the function's single byte at 6, "(R)+"
  // at 7 to 10 and "1..2" at 11 to 14. So 0 and 15 both lie outside.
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
  // A malformed number is still a token: the scan succeeds, takes its four characters whole and
  // tells of it through the kind.
  EXPECT_EQ(kind, kCodeBadNumber);
  EXPECT_EQ(length, 4);
  EXPECT_FALSE(ScanToken(encoded, 15, kind, number, length));
  EXPECT_FALSE(ScanToken(encoded, 0, kind, number, length));
  EXPECT_FALSE(ScanToken("", 1, kind, number, length));
}

}  // namespace
