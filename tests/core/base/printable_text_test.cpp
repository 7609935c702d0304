// Texts from outside the program reach a message escaped where a terminal could obey them or
// where they are not UTF-8, and stand as they are everywhere else.
#include "base/printable_text.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

// Each case gives a text, the form PrintableText must show it in and whether IsUtf8 accepts it,
// and one parameterized test checks both functions on it. The two answers are independent: control
// characters are escaped although they are valid UTF-8, while bytes that are not UTF-8 are escaped
// and also reported as invalid.
struct TPrintableCase {
  const char* name;
  // A std::string can carry a NUL inside, but only when built with an explicit length, as
  // ControlNul does.
  std::string text;
  std::string shown;
  bool utf8 = true;
};

class PrintableTextTest : public testing::TestWithParam<TPrintableCase> {};

TEST_P(PrintableTextTest, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ(PrintableText(GetParam().text), GetParam().shown);
  EXPECT_EQ(IsUtf8(GetParam().text), GetParam().utf8);
}

// The literals of ControlC1 are split because a hex escape takes in every hex digit that follows,
// so "\x9b2J" would swallow the 2. A backslash already in the text is not doubled, so the shown
// form cannot be turned back into the original without doubt.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTextTest,
    testing::Values(
        TPrintableCase{"Plain", "sin(r)*(4+2*cos(s))", "sin(r)*(4+2*cos(s))"},
        TPrintableCase{"OtherScripts",
                       "Nep\xc5\x99\xc3\xadpustn\xc3\xbd \xe2\x88\x9a \xf0\x9f\x99\x82",
                       "Nep\xc5\x99\xc3\xadpustn\xc3\xbd \xe2\x88\x9a \xf0\x9f\x99\x82"},
        TPrintableCase{"ControlShortEscapes", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        TPrintableCase{"ControlEscapeSequence", "\x1b[2J\x1b]0;title\x07",
                       "\\x1b[2J\\x1b]0;title\\x07"},
        TPrintableCase{"ControlNul", std::string("r\0s", 3), "r\\x00s"},
        TPrintableCase{"ControlDelete", "\x7f", "\\x7f"},
        TPrintableCase{"ControlC1",
                       "\xc2\x9b"
                       "2J \xc2\x85",
                       "\\xc2\\x9b"
                       "2J \\xc2\\x85"},
        TPrintableCase{"NoBreakSpaceIsNoControl", "\xc2\xa0", "\xc2\xa0"},
        TPrintableCase{"BackslashStands", "a\\x1b", "a\\x1b"},
        TPrintableCase{"LoneByte", "caf\xe9", "caf\\xe9", false},
        TPrintableCase{"CutCharacter", "\xe2\x88", "\\xe2\\x88", false},
        TPrintableCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf", false},
        TPrintableCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", false},
        TPrintableCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", false}),
    CaseName<TPrintableCase>);

}  // namespace
