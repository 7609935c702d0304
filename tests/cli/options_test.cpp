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
// --set writes the value into its definition's text, after every --define wherever it stands;
// the rest of the text stays as given.
TEST(SetOption, WritesTheValueIntoItsDefinition) {
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{"--define", "a = 1 in 0 .. 3", "--set", "a=2"}, "a = 2 in 0 .. 3"},
      {{"--set", " a = 2 ", "--define", "a = 1 in 0 .. 3"}, "a = 2 in 0 .. 3"},
      {{"--define", "a=1 in 0..3", "--set", "a=2", "--set=A=PI/2"}, "a=PI/2 in 0..3"},
      {{"--define", "w = 4+2*cos(s)", "--set", "W=3"}, "w = 3"},
      {{"--define", "a = 1 in 0 .. 3 step PI/3", "--set", "a=-2"}, "a = -2 in -2 .. 3 step PI/3"},
      {{"--define", "n = 2", "--define", "a = 1 in 0 .. 9", "--set", "a=n*2"},
       "n = 2\na = n*2 in 0 .. 9"},
  };
  for (const auto& [arguments, definitions] : cases) {
    const TParsedOptions parsed = ParseRenderOptions(arguments);
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    EXPECT_EQ(parsed.Options->Panel.Definitions, definitions);
  }
}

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

// --swap-sides takes no value and swaps the surface being described: the first one, or the one
// the last --add-surface began.
TEST(SwapSidesOption, SwapsTheSurfaceBeingDescribed) {
  struct TCase {
    std::vector<std::string_view> arguments;
    std::vector<bool> swapped;  // of each surface, the first one first
  };
  const std::vector<TCase> cases = {
      {{}, {false}},
      {{"--swap-sides"}, {true}},
      {{"--add-surface", "--swap-sides"}, {false, true}},
      {{"--swap-sides", "--add-surface", "--add-surface", "--swap-sides", "--add-surface"},
       {true, false, true, false}},
      {{"--swap-sides", "--add-surface", "--hide", "--swap-sides", "--name", "plane"},
       {true, true}},
  };
  for (const TCase& c : cases) {
    const TParsedOptions parsed = ParseRenderOptions(c.arguments);
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    const TPanelModel& panel = parsed.Options->Panel;
    std::vector<bool> swapped{panel.SurfaceSwapSides};
    for (const TSurfaceTexts& surface : panel.MoreSurfaces) swapped.push_back(surface.SwapSides);
    EXPECT_EQ(swapped, c.swapped) << testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(ParseRenderOptions({"--swap-sides=yes"}).Error,
            "unknown option '--swap-sides=yes' (see --help)");
}

// The client size is WIDTHxHEIGHT within its limits, the factor of finer drawing 1 to 4; both
// default to the plain picture, and no pair whose finer canvas passes the side limit is taken.
TEST(SizeAndAntialiasOptions, TakeTheirRangesAndRefuseAnyOtherText) {
  const TRenderOptions defaults = *ParseRenderOptions({}).Options;
  EXPECT_EQ((std::vector<int32_t>{defaults.ClientWidth, defaults.ClientHeight, defaults.Antialias}),
            (std::vector<int32_t>{500, 350, 1}));
  struct Accepted {
    std::vector<std::string_view> arguments;
    int32_t width, height, antialias;
  };
  for (const Accepted& c :
       std::vector<Accepted>{{{"--size", "64x48"}, 64, 48, 1},
                             {{"--size=7680x4320", "--antialias", "2"}, 7680, 4320, 2},
                             {{"--size", "4091x4091", "--antialias=4"}, 4091, 4091, 4},
                             {{"--antialias", "3", "--size", "1000x700"}, 1000, 700, 3}}) {
    const TParsedOptions parsed = ParseRenderOptions(c.arguments);
    ASSERT_TRUE(parsed.Options) << parsed.Error;
    EXPECT_EQ((std::vector<int32_t>{parsed.Options->ClientWidth, parsed.Options->ClientHeight,
                                    parsed.Options->Antialias}),
              (std::vector<int32_t>{c.width, c.height, c.antialias}));
  }
  const std::string range = "64x48 to 7680x4320";
  for (const std::string_view text :
       {"abc", "", "500", "500x", "x350", "500x350x2", "500X350", "-5x10", "+500x350", " 64x48"}) {
    EXPECT_EQ(ParseRenderOptions({"--size", text}).Error,
              "option '--size': cannot read the size '" + std::string(text) +
                  "' (use WIDTHxHEIGHT, from " + range + ")");
  }
  for (const std::string_view text :
       {"10x10", "0x0", "99999x1", "63x48", "64x47", "7681x4320", "7680x4321", "1x99999999999"}) {
    EXPECT_EQ(ParseRenderOptions({"--size", text}).Error,
              "option '--size': the size '" + std::string(text) +
                  "' is out of range (use one from " + range + ")");
  }
  for (const std::string_view text : {"0", "5", "1.5", "", "two"}) {
    EXPECT_EQ(ParseRenderOptions({"--antialias", text}).Error,
              "option '--antialias': cannot read the factor '" + std::string(text) +
                  "' (use a whole number from 1 to 4)");
  }
  EXPECT_EQ(ParseRenderOptions({"--size", "7680x4320", "--antialias", "3"}).Error,
            "options '--size' and '--antialias': a picture of 7685 x 4325 pixels drawn 3 times "
            "finer would be 23055 x 12975, more than 16384 on a side (use a smaller size or "
            "factor)");
  EXPECT_THAT(ParseRenderOptions({"--size", "64x4092", "--antialias", "4"}).Error,
              HasSubstr("276 x 16388, more than 16384"));
}

}  // namespace
