// Scene files from strangers: each hostile file is refused at once with exit 2 and a message that
// names what is wrong, safe to print, and no picture is made; a text the program accepts is
// saved so that it reads back as it was.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "case_name.h"
#include "cli_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kExitUsageError = 2;
constexpr size_t kMiB = size_t{1} << 20;

std::string Repeated(std::string_view part, size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

struct THostileScene {
  const char* name;
  // Makes the scene at the path it is given, or returns another path to read instead.
  std::function<std::string(const std::string& path)> make;
  const char* words;  // in the message
};

std::function<std::string(const std::string&)> FileOf(std::string text) {
  return [text](const std::string& path) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
}

class HostileSceneTest : public CliTest, public testing::WithParamInterface<THostileScene> {};

TEST_P(HostileSceneTest, IsRefusedWithAMessageThatNamesTheFault) {
  const std::string scene = GetParam().make(PathOf("scene.toml"));
  const TCliResult result = Run({"--scene", scene, "-o", PathOf("picture.png")});
  EXPECT_EQ(result.exitCode, kExitUsageError) << result.err;
  EXPECT_THAT(result.err, HasSubstr(GetParam().words));
  EXPECT_THAT(result.err, Not(HasSubstr("\x1b")));
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("picture.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HostileSceneTest,
    testing::Values(
        THostileScene{"DeepKeyOfAMebibyte", FileOf(Repeated("a.", kMiB / 2 - 4).append("a = 1\n")),
                      "line 1: keys, tables or arrays nested more than 32 levels deep"},
        THostileScene{"DeepHeaderOfAMebibyte",
                      FileOf(Repeated("[", 1) + Repeated("a.", kMiB / 2 - 4) + Repeated("a]\n", 1)),
                      "line 1: keys, tables or arrays nested more than 32 levels deep"},
        THostileScene{"OverTheCap", FileOf(std::string(kMiB + 1, '#')),
                      "larger than 1048576 bytes"},
        THostileScene{"UncheckedHeader", FileOf("[ #\n"), "the file is no TOML that can be read"},
        THostileScene{"LetterAfterANumber", FileOf("a = 1\xc3\x8f\n"),
                      "line 1: Error while parsing decimal integer"},
        THostileScene{"EscapeInAKey", FileOf("\"\\u001b[2J\\u001b]0;title\\u0007\" = 1\n"),
                      "line 1: unknown key '\\x1b[2J\\x1b]0;title\\x07'"},
        THostileScene{"EscapeInAFileName",
                      [](const std::string& path) {
                        const std::string named = std::string(path).append("\x1b[2J.toml");
                        std::ofstream(named) << "segm = true\n";
                        return named;
                      },
                      "scene.toml\\x1b[2J.toml', line 1: key 'segm' must be a string"},
        THostileScene{"AngleThatIsNoNumber", FileOf("x = 'r'\nalfa-view = 'abc'\n"),
                      "line 2: key 'alfa-view': 'abc' is not a number"},
        THostileScene{"SegmentsThatAreNoWholeNumber", FileOf("segm = '2*PI'\n"),
                      "line 1: key 'segm': '2*PI' is not a whole number"},
        THostileScene{"Fifo",
                      [](const std::string& path) {
                        mkfifo(path.c_str(), 0600);
                        return path;
                      },
                      "not a regular file"},
        THostileScene{"Folder",
                      [](const std::string& path) {
                        std::filesystem::create_directory(path);
                        return path;
                      },
                      "Is a directory"},
        THostileScene{"EndlessDevice", [](const std::string&) { return std::string("/dev/zero"); },
                      "not a regular file"}),
    CaseName<THostileScene>);

// A formula with a line feed, as a scene may hold it, is saved so that it reads back byte for
// byte: saving the saved scene again gives the same file.
TEST_F(CliTest, ATextWithALineFeedIsSavedSoThatItReadsBack) {
  const std::string scene = PathOf("newline.toml");
  std::ofstream(scene) << "x = \"r\\n*s\"\ny = '''\ns'''\n";
  const TCliResult saved = Run({"--scene", scene, "--save-scene", PathOf("saved.toml")});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const std::string text = ReadWholeFile(PathOf("saved.toml"));
  EXPECT_THAT(text, HasSubstr("\nx = \"r\\n*s\" "));
  EXPECT_THAT(text, HasSubstr("\ny = 's' "));
  const TCliResult again =
      Run({"--scene", PathOf("saved.toml"), "--save-scene", PathOf("again.toml")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(PathOf("again.toml")), text);
}

// A NUL in a formula is shown escaped, and the message goes on after it.
TEST_F(CliTest, ANulInAFormulaDoesNotCutItsMessage) {
  const std::string scene = PathOf("nul.toml");
  std::ofstream(scene) << "x = \"r\\u0000s\"\n";
  const TCliResult result = Run({"--scene", scene});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("\"\\x00\" is not in the language"));
  EXPECT_EQ(result.err.find('\0'), std::string::npos);
}

}  // namespace
