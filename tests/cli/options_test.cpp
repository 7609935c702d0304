// The options as penumbrix-render reads them, in-process.
#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render_options.h"

namespace {

using testing::HasSubstr;

// A file name is bytes: not every name is UTF-8, and none may be converted on its way to the file.
TEST(OutputOption, KeepsTheFileNameByteForByte) {
  struct Accepted {
    std::vector<std::string_view> arguments;
    std::string_view path;
    TPictureFormat format;
  };
  const std::vector<Accepted> cases = {
      {{"-o", "\xe9.png"}, "\xe9.png", TPictureFormat::Png},
      {{"--output=\xe9\xff.BMP"}, "\xe9\xff.BMP", TPictureFormat::Bmp},
      {{"--output", "caf\xc3\xa9/\x80\xfe.ppm"}, "caf\xc3\xa9/\x80\xfe.ppm", TPictureFormat::Ppm},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(std::string(c.path));
    const TParsedOptions parsed = ParseRenderOptions(c.arguments);
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    EXPECT_EQ(parsed.Options->OutputPath, c.path);
    EXPECT_EQ(parsed.Options->OutputFormat, c.format);
  }
}

TEST(OutputOption, NamesARefusedFileByItsOwnBytes) {
  for (const std::string_view name : {"picture.\xe9png", "\xe9.png\xff", "\xe9.png/picture"}) {
    const TParsedOptions parsed = ParseRenderOptions({"-o", name});
    EXPECT_FALSE(parsed.Options) << name;
    std::string quoted(1, '\'');
    quoted.append(name).push_back('\'');
    EXPECT_THAT(parsed.Error, HasSubstr(quoted));
  }
}

// Without the option the pool has one thread per core; a count is a plain number from 1 to the
// limit, and anything else names the option and the text it could not read.
TEST(ThreadsOption, TakesAWholeNumberFromOneToTheLimit) {
  EXPECT_EQ(ParseRenderOptions({}).Options->ThreadCount, 0);
  const std::vector<std::pair<std::vector<std::string_view>, int32_t>> accepted = {
      {{"--threads", "1"}, 1}, {{"--threads=3"}, 3}, {{"--threads", "1024"}, kMaxThreadCount}};
  for (const auto& [arguments, count] : accepted) {
    const TParsedOptions parsed = ParseRenderOptions(arguments);
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    EXPECT_EQ(parsed.Options->ThreadCount, count);
  }
  for (const std::string_view text :
       {"0", "1025", "-1", "+2", " 2", "2 ", "2x", "", "4294967297"}) {
    const TParsedOptions parsed = ParseRenderOptions({"--threads", text});
    EXPECT_FALSE(parsed.Options) << text;
    EXPECT_EQ(parsed.Error, "option '--threads': cannot read the thread count '" +
                                std::string(text) + "' (use a whole number from 1 to 1024)");
  }
}

// The help is made from the table; every option it lists must be one the reading takes, with a
// value exactly when the help shows one.
TEST(OptionTable, EveryListedOptionIsReadAsListed) {
  for (const TOptionInfo& option : RenderOptionTable()) {
    for (const std::string_view name : {option.shortName, option.longName}) {
      if (name.empty()) continue;
      SCOPED_TRACE(std::string(name));
      const TParsedOptions alone = ParseRenderOptions({name});
      if (option.valueName.empty()) {
        EXPECT_TRUE(alone.Options) << alone.Error;
      } else {
        EXPECT_EQ(alone.Error, "option '" + std::string(name) + "': needs a value");
      }
    }
  }
}

}  // namespace
