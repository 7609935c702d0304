// The scene files of penumbrix-render: --scene reads only a regular file of a scene's size,
// and --save-scene writes the scene the options describe, with or without a picture.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "cli_fixture.h"
#include "render_options.h"
#include "run/scene.h"

namespace {

using testing::HasSubstr;

constexpr int kExitUsageError = 2;

struct TUnreadableCase {
  const char* name;
  // Prepares the folder and returns the name given to --scene.
  std::function<std::string(const std::filesystem::path& folder)> prepare;
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const TUnreadableCase& c) {
  return out << c.name;
}

class UnreadableSceneTest : public CliTest, public testing::WithParamInterface<TUnreadableCase> {};

TEST_P(UnreadableSceneTest, ExitsWithTwoAtOnceAndDrawsNothing) {
  const std::string path = GetParam().prepare(folder);
  // A reader that waited for a FIFO's writer would hold the run; the alarm ends the test.
  alarm(20);
  const TCliResult result = Run({"--scene", path, "-o", PathOf("p.png")});
  alarm(0);
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_EQ(result.err, "penumbrix-render: option '--scene': cannot read the scene '" + path +
                            "': " + GetParam().reason + "\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("p.png")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSceneTest,
                         testing::Values(TUnreadableCase{"Fifo",
                                                         [](const std::filesystem::path& folder) {
                                                           mkfifo((folder / "s.toml").c_str(),
                                                                  0600);
                                                           return (folder / "s.toml").string();
                                                         },
                                                         "not a regular file (a FIFO)"},
                                         TUnreadableCase{"Folder",
                                                         [](const std::filesystem::path& folder) {
                                                           std::filesystem::create_directory(
                                                               folder / "s.toml");
                                                           return (folder / "s.toml").string();
                                                         },
                                                         "Is a directory"},
                                         TUnreadableCase{"DeviceThatNeverEnds",
                                                         [](const std::filesystem::path&) {
                                                           return std::string("/dev/zero");
                                                         },
                                                         "not a regular file (a character device)"},
                                         TUnreadableCase{"LargerThanAScene",
                                                         [](const std::filesystem::path& folder) {
                                                           std::ofstream(folder / "s.toml")
                                                               << std::string((1 << 20) + 1, '#');
                                                           return (folder / "s.toml").string();
                                                         },
                                                         "larger than 1048576 bytes"}),
                         CaseName<TUnreadableCase>);

class SaveSceneTest : public CliTest {
 protected:
  // The scene of the file, which must read.
  TScene Saved(const std::string& name) const {
    const TSceneResult loaded = LoadScene(PathOf(name));
    EXPECT_TRUE(loaded.Scene) << loaded.Error;
    return loaded.Scene.value_or(TScene{});
  }
};

// Without -o nothing is drawn and nothing printed; the top limit is the one the size gives, as
// the panel's box would show it.
TEST_F(SaveSceneTest, WithoutAPictureOnlyTheSceneIsWritten) {
  const TCliResult result = Run({"--size", "500x500", "--segm", "7", "--right-color", "1,2,3",
                                 "--antialias", "2", "--save-scene", PathOf("s.toml")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  TScene expected;
  expected.Panel.EditSegm = "7";
  expected.Panel.EditY2 = "12.00";
  expected.RightColor = {1, 2, 3};
  expected.ClientWidth = expected.ClientHeight = 500;
  expected.Antialias = 2;
  EXPECT_TRUE(Saved("s.toml") == expected) << ReadWholeFile(PathOf("s.toml"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"s.toml", "stderr.txt", "stdout.txt"}));
}

TEST_F(SaveSceneTest, WithAPictureBothAreWrittenAndTheSceneDrawsThePicture) {
  const TCliResult result = Run(
      {"--segm", "10", "--x", "r*cos(s)", "-o", PathOf("p.png"), "--save-scene", PathOf("s.toml")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "100 quads sampled\n");
  const TCliResult again = Run({"--scene", PathOf("s.toml"), "-o", PathOf("again.png")});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(PathOf("again.png")), ReadWholeFile(PathOf("p.png")));
}

// The scene's values where no option after it replaces them, and the options' values where
// they do.
TEST_F(SaveSceneTest, ASceneAndTheOptionsAfterItAreSavedTogether) {
  std::ofstream(PathOf("in.toml")) << "x = 'r'\nsegm = '7'\nright-color = [1, 2, 3]\n"
                                      "width = 600\nantialias = 2\n";
  const TCliResult result = Run({"--scene", PathOf("in.toml"), "--segm", "9", "--wrong-color",
                                 "9,9,9", "--save-scene", PathOf("out.toml")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  TScene expected;
  expected.Panel.EditRovX = "r";
  expected.Panel.EditSegm = "9";
  expected.Panel.EditY2 = Saved("out.toml").Panel.EditY2;
  expected.RightColor = {1, 2, 3};
  expected.WrongColor = {9, 9, 9};
  expected.ClientWidth = 600;
  expected.Antialias = 2;
  EXPECT_TRUE(Saved("out.toml") == expected) << ReadWholeFile(PathOf("out.toml"));
  // The wider view gives a lower top limit than the default's.
  EXPECT_LT(std::stod(expected.Panel.EditY2), std::stod(TPanelModel().EditY2));
}

// Fit's limits, printed as options, are the limits of the saved scene.
TEST_F(SaveSceneTest, WithFitTheSceneHoldsTheFittedLimits) {
  const TCliResult result = Run({"--segm", "10", "--fit", "--save-scene", PathOf("s.toml")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const TPanelModel& panel = Saved("s.toml").Panel;
  EXPECT_EQ(result.out, WindowLimitOptions(panel) + "\n");
  EXPECT_NE(panel.EditX1, TPanelModel().EditX1);
}

TEST_F(SaveSceneTest, AFileThatCannotBeWrittenExitsWithTwo) {
  const std::string path = PathOf("no/such/s.toml");
  const TCliResult result = Run({"--save-scene", path});
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_EQ(result.err, "penumbrix-render: option '--save-scene': cannot write '" + path +
                            "': No such file or directory\n");
  EXPECT_EQ(result.out, "");
  const TCliResult empty = Run({"--save-scene", ""});
  EXPECT_EQ(empty.exitCode, kExitUsageError);
  EXPECT_EQ(empty.err, "penumbrix-render: option '--save-scene': needs a value\n");
}

// Saving a scene over the one it was read from is refused before anything is written.
TEST_F(SaveSceneTest, TheSceneBeingReadIsNotSavedOver) {
  std::ofstream(PathOf("s.toml")) << "segm = '7'\n";
  const TCliResult result =
      Run({"--scene", PathOf("s.toml"), "--segm", "8", "--save-scene", PathOf("s.toml")});
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_EQ(result.err, "penumbrix-render: option '--save-scene': '" + PathOf("s.toml") +
                            "' is the scene that '--scene' reads\n");
  EXPECT_EQ(ReadWholeFile(PathOf("s.toml")), "segm = '7'\n");
}

}  // namespace
