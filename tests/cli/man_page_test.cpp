// The manual page of penumbrix-render as roff source: its escapes, its sections and that it
// lists what --help lists. tests/cli/CMakeLists.txt also has groff read the built page.
#include <gmock/gmock.h>

#include <set>
#include <sstream>
#include <string>

#include "man_page.h"
#include "render_options.h"

namespace {

using testing::HasSubstr;

const TManPageFacts kFacts{"9.8.7", "/opt/scenes"};

TEST(RoffEscaped, PrintsEveryCharacterLiterally) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"--x1 -12", "\\-\\-x1 \\-12"},
      {"a\\b", "a\\eb"},
      {"'(4+s)' `x`", "\\(aq(4+s)\\(aq \\(gax\\(ga"},
      {"s^2~r", "s\\(ha2\\(tir"},
      // A line of text that starts with a dot would be read as a request.
      {".toml and .png", "\\&.toml and .png"},
      {"one\n.two\n'three", "one\n\\&.two\n\\(aqthree"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RoffEscaped(c.text), c.escaped) << c.text;
}

// Text that is not escaped shows as a line beginning with a dot or a quote that is no request
// of the page's own.
TEST(ManPage, EveryControlLineIsARequestOfThePage) {
  const std::set<std::string> requests = {"TH", "SH", "TP", "PP", "RS", "RE",
                                          "EX", "EE", "B",  "nh", "ad"};
  std::istringstream lines(RenderManPage(kFacts));
  for (std::string line; std::getline(lines, line);) {
    ASSERT_FALSE(line.starts_with("'")) << line;
    if (!line.starts_with(".")) continue;
    const std::string request = line.substr(1, line.find(' ') - 1);
    EXPECT_TRUE(requests.contains(request)) << line;
  }
}

TEST(ManPage, HasTheSectionsInOrderWithTheVersionAndTheSceneFolder) {
  const std::string page = RenderManPage(kFacts);
  EXPECT_TRUE(page.starts_with(".TH PENUMBRIX-RENDER 1 \"\" \"Penumbrix 9.8.7\""));
  size_t previous = 0;
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "FILES"}) {
    const size_t at = page.find("\n.SH " + std::string(section) + "\n");
    ASSERT_NE(at, page.npos) << section;
    EXPECT_GT(at, previous) << section;
    previous = at;
  }
  EXPECT_THAT(page.substr(previous), HasSubstr("\\fI/opt/scenes/\\fR"));
}

// The paragraph of the option whose long name is given, from its tag to the next request.
std::string OptionParagraph(const std::string& page, std::string_view longName) {
  const std::string tag = "\\fB" + RoffEscaped(longName) + "\\fR";
  size_t at = page.find(".TP\n");
  for (; at != page.npos; at = page.find(".TP\n", at + 1)) {
    const size_t lineEnd = page.find('\n', at + 4);
    if (page.substr(at + 4, lineEnd - at - 4).find(tag) != std::string::npos) break;
  }
  if (at == page.npos) return {};
  const size_t end = page.find("\n.", at + 4);
  return page.substr(at, end - at);
}

TEST(ManPage, ListsEveryOptionWithItsValueMeaningAndDefault) {
  const std::string page = RenderManPage(kFacts);
  for (const TOptionInfo& option : RenderOptionTable()) {
    SCOPED_TRACE(std::string(option.longName));
    const std::string paragraph = OptionParagraph(page, option.longName);
    ASSERT_FALSE(paragraph.empty());
    if (!option.shortName.empty()) {
      EXPECT_THAT(paragraph, HasSubstr(RoffEscaped(option.shortName)));
    }
    if (!option.valueName.empty()) {
      EXPECT_THAT(paragraph, HasSubstr("\\fI" + std::string(option.valueName) + "\\fR\n"));
    }
    EXPECT_THAT(paragraph, HasSubstr(RoffEscaped(option.meaning)));
    if (!option.defaultText.empty()) {
      EXPECT_THAT(paragraph, HasSubstr('[' + RoffEscaped(option.defaultText) + "]"));
    }
  }
}

TEST(ManPage, ListsEveryExitStatus) {
  const std::string page = RenderManPage(kFacts);
  for (const TExitStatusInfo& status : kExitStatuses) {
    EXPECT_THAT(page, HasSubstr(".TP\n.B " + std::to_string(status.code) + "\n" +
                                RoffEscaped(status.meaning) + "\n"));
  }
}

}  // namespace
