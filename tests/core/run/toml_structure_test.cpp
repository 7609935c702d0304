// The reading of a TOML text's nesting: deep keys, headers and arrays are refused at their line,
// and nothing inside strings, comments or quoted keys counts, so that no real scene is refused.
#include "run/toml_structure.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

std::string Repeated(std::string_view part, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

// A dotted key of `parts` parts.
std::string DottedKey(size_t parts) {
  return Repeated("a.", parts - 1) + "a";
}

constexpr size_t kMiB = size_t{1} << 20;

struct TNestingCase {
  const char* name;
  std::string text;
  std::optional<size_t> tooDeepLine;
};

class TomlNestingTest : public testing::TestWithParam<TNestingCase> {};

TEST_P(TomlNestingTest, RefusesOnlyStructureDeeperThanTheLimit) {
  EXPECT_EQ(ReadTomlStructure(GetParam().text).tooDeepLine, GetParam().tooDeepLine);
}

const std::string kDecimals = "x = '" + Repeated("1.5*", 2000) + "2.5'\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, TomlNestingTest,
    testing::Values(
        // Real scenes and everything that only looks deep.
        TNestingCase{"DecimalsInAFormula", kDecimals, std::nullopt},
        TNestingCase{"ParenthesesInAFormula",
                     "z = \"" + Repeated("(", 500) + "r" + Repeated(")", 500) + "\"\n",
                     std::nullopt},
        TNestingCase{"DotsInAQuotedKey",
                     "\"" + DottedKey(100) + "\" = 1\n'" + DottedKey(100) + "'.b = 2\n",
                     std::nullopt},
        TNestingCase{"BracketsInAComment", "# " + Repeated("[{.", 100) + "\nx = 'r' # [[[[\n",
                     std::nullopt},
        TNestingCase{"BracketsInMultiLineStrings",
                     "x = '''\n" + Repeated("[a.b]\n", 50) + "'''\ny = \"\"\"\\\"\"\"" +
                         Repeated("[", 50) + "\"\"\"\"\"\n",
                     std::nullopt},
        TNestingCase{"EscapedQuoteInABasicString", "x = \"\\\"[[[[\" \n", std::nullopt},
        TNestingCase{"BackslashEndsALiteralString", "x = 'a\\'\ny = 'b'\n", std::nullopt},
        TNestingCase{"ManyFloatsInAnArray", "a = [" + Repeated("1.5, ", 100) + "2.5]\n",
                     std::nullopt},
        TNestingCase{"KeysAtTheLimit",
                     DottedKey(kMaxTomlNesting) + " = 1\n[" + DottedKey(31) + "]\nb = 1\n",
                     std::nullopt},
        TNestingCase{"ArraysAtTheLimit",
                     "a = " + Repeated("[", 31) + "1" + Repeated("]", 31) +
                         "\nb = " + Repeated("[", 32) + Repeated("]", 32) + "\n",
                     std::nullopt},
        TNestingCase{"ArraysBeyondTheLimit",
                     "a = " + Repeated("[", 32) + "1" + Repeated("]", 32) + "\n", 1},
        TNestingCase{"SpacesAroundDots", "a . b\t. c = 1\n", std::nullopt},
        // Too deep, at the line where the limit is passed.
        TNestingCase{"DeepKey", "x = 'r'\n" + DottedKey(kMaxTomlNesting + 1) + " = 1\n", 2},
        TNestingCase{"DeepHeader", "\n\n[" + DottedKey(kMaxTomlNesting + 1) + "]\n", 3},
        TNestingCase{"DeepArrayOfTables", "[[" + DottedKey(kMaxTomlNesting) + "]]\n", 1},
        TNestingCase{"KeyUnderADeepHeader", "[" + DottedKey(20) + "]\n" + DottedKey(13) + " = 1\n",
                     2},
        TNestingCase{"DeepArrays",
                     "a = [\n" + Repeated("[", kMaxTomlNesting) + Repeated("]", 32) + "]\n", 2},
        TNestingCase{
            "DeepInlineTables",
            "a = " + Repeated("{" + DottedKey(4) + " = ", 8) + "1" + Repeated("}", 8) + "\n", 1},
        TNestingCase{"DeepKeyAfterADateAndTime",
                     "d = 1979-05-27 07:32:00\n" + DottedKey(kMaxTomlNesting + 1) + " = 1\n", 2},
        TNestingCase{"DeepKeyAfterStringsWithQuotes",
                     "x = \"\"\"a\"\"b\"\"\"\"\ny = '''it's'''\n" + DottedKey(40) + " = 1\n", 3},
        // The largest file a scene may be, in one key or one header.
        TNestingCase{"DeepKeyOfAMebibyte", DottedKey(kMiB / 2 - 2) + " = 1\n", 1},
        TNestingCase{"DeepHeaderOfAMebibyte", "[" + DottedKey(kMiB / 2 - 2) + "]\n", 1}),
    CaseName<TNestingCase>);

// A value outside quotes as long as the TOML library can look ahead is refused; numbers of any
// size a scene could hold are not.
TEST(TomlValueLength, RefusesAValueOutsideQuotesLongerThanTheLimit) {
  const std::string underscores = Repeated("_", 120);
  EXPECT_EQ(
      ReadTomlStructure("x = 'r'\nd = 1979-05-27" + underscores + " 07:32:00\n").tooLongValueLine,
      2);
  EXPECT_EQ(
      ReadTomlStructure("a = [" + Repeated("9", kMaxTomlBareValue + 1) + "]\n").tooLongValueLine,
      1);
  const TTomlStructure fine =
      ReadTomlStructure("w = " + Repeated("9", kMaxTomlBareValue) +
                        "\nd = 1979-05-27 07:32:00.999999+01:00\nb = true\n");
  EXPECT_EQ(fine.tooLongValueLine, std::nullopt);
  EXPECT_EQ(fine.keys.size(), 3u);
}

// A fault the TOML library reports after a key is about the last key written before it.
TEST(TomlKeyPlaces, FindTheKeyWrittenBeforeAPlace) {
  const TTomlStructure structure =
      ReadTomlStructure("segm = '1'\n  \"segm\" = '2'\n[t.u]\nv = { w = 1, 'q.r' = 2 }\n");
  ASSERT_EQ(structure.keys.size(), 6u);
  EXPECT_EQ(KeyWrittenAt(structure, 1, 1), "segm");
  EXPECT_EQ(KeyWrittenAt(structure, 2, 2), "segm");
  EXPECT_EQ(KeyWrittenAt(structure, 2, 12), "\"segm\"");
  EXPECT_EQ(KeyWrittenAt(structure, 3, 1), "t.u");  // a header's place is its bracket
  EXPECT_EQ(KeyWrittenAt(structure, 4, 20), "'q.r'");
  EXPECT_EQ(KeyWrittenAt(ReadTomlStructure("\n\nx = 1"), 1, 5), std::nullopt);
}

}  // namespace
