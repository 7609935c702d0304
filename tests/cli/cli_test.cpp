// penumbrix-render from the outside: its options, messages, exit codes and picture files.
#include <gmock/gmock.h>

#include <QImage>
#include <filesystem>

#include "cli_fixture.h"

namespace {

using testing::HasSubstr;

constexpr int kExitRunError = 1;
constexpr int kExitUsageError = 2;

// The small grid keeps these runs quick; what they test does not depend on the grid.
const std::vector<std::string> kQuick = {"--segm", "10"};

std::vector<std::string> Quick(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kQuick.begin(), kQuick.end());
  return arguments;
}

QImage LoadAsRgb(const std::string& path) {
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
}

TEST_F(CliTest, HelpListsEveryOptionWithItsDefault) {
  const TCliResult result = Run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* text : {"--x ",         "--y ",          "--z ",
                           "--alfa-view",  "--beta-view",   "--dist",
                           "--alfa-light", "--beta-light",  "--segm",
                           "--x1",         "--x2",          "--y1",
                           "--r1",         "--r2",          "--s1",
                           "--s2",         "--right-color", "--wrong-color",
                           "-o",           "--version",     "[sin(r)*(4+2*cos(s))]",
                           "[6.28]",       "[200,200,255]", "[255,255,200]"}) {
    EXPECT_THAT(result.out, HasSubstr(text));
  }
}

TEST_F(CliTest, VersionNamesTheProgram) {
  const TCliResult result = Run({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "penumbrix-render " PENUMBRIX_VERSION "\n");
}

TEST_F(CliTest, WithoutAnOutputFileTheRunOnlyCountsTheQuads) {
  const TCliResult result =
      Run({"--segm", "4", "--r1", "0", "--r2", "1", "--s1", "0", "--s2", "1"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "25 quads\n");
  EXPECT_EQ(result.err, "");
}

struct UsageErrorCase {
  std::vector<std::string> arguments;
  const char* named;  // what the message must name
};

class UsageErrorTest : public CliTest, public testing::WithParamInterface<UsageErrorCase> {};

TEST_P(UsageErrorTest, ExitsWithTwoNamingTheOption) {
  const UsageErrorCase& c = GetParam();
  const TCliResult result = Run(c.arguments);
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_THAT(result.err, HasSubstr(c.named));
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    testing::Values(UsageErrorCase{{"--colour", "red"}, "'--colour'"},
                    UsageErrorCase{{"picture.png"}, "'picture.png'"},
                    UsageErrorCase{{"--segm"}, "'--segm': needs a value"},
                    UsageErrorCase{{"--x1", "-1", "--x2"}, "'--x2': needs a value"},
                    UsageErrorCase{{"--right-color", "#12345"}, "'--right-color'"},
                    UsageErrorCase{{"--right-color", "#12345g"}, "'--right-color'"},
                    UsageErrorCase{{"--wrong-color", "1,2"}, "'--wrong-color'"},
                    UsageErrorCase{{"--wrong-color=256,0,0"}, "'--wrong-color'"},
                    UsageErrorCase{{"--wrong-color", "1,2,3,4"}, "'--wrong-color'"},
                    UsageErrorCase{{"--wrong-color", "-1,2,3"}, "'--wrong-color'"},
                    UsageErrorCase{{"-o", "picture.jpg"}, "'-o'"},
                    UsageErrorCase{{"-o", "picture"}, "'-o'"},
                    UsageErrorCase{{"--output", "folder.png/picture"}, "'--output'"}));

TEST_F(CliTest, AnOutputFileThatCannotBeWrittenExitsWithTwo) {
  const TCliResult result = Run(Quick({"-o", PathOf("no-such-folder/picture.png")}));
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_THAT(result.err, HasSubstr("'-o'"));
  EXPECT_THAT(result.err, HasSubstr("no-such-folder/picture.png"));
}

struct RunErrorCase {
  std::vector<std::string> arguments;
  const char* message;
};

class RunErrorTest : public CliTest, public testing::WithParamInterface<RunErrorCase> {};

TEST_P(RunErrorTest, PrintsTheMessageExitsWithOneAndWritesNothing) {
  const RunErrorCase& c = GetParam();
  std::vector<std::string> arguments = Quick(c.arguments);
  arguments.insert(arguments.end(), {"-o", PathOf("picture.png")});
  const TCliResult result = Run(arguments);
  EXPECT_EQ(result.exitCode, kExitRunError);
  EXPECT_EQ(result.err, std::string("penumbrix-render: ") + c.message + "\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("picture.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunErrorTest,
    testing::Values(RunErrorCase{{"--z", "2*sin(s"}, "Chybny vyraz"},
                    RunErrorCase{{"--z", "sqrt(4-r)"}, "Záporný argument odmocniny"},
                    RunErrorCase{{"--x", "exp(1000)"}, "Floating point overflow"},
                    RunErrorCase{{"--x2", "-12"}, "Floating point division by zero"},
                    RunErrorCase{{"--x1", "1e400"}, "Floating point overflow"},
                    RunErrorCase{{"--segm", "0"},
                                 "The number of segments must be between 1 and 446"},
                    RunErrorCase{{"--r1", "3", "--r2", "3"}, "The limits of r are equal"}));

TEST_F(CliTest, AValueMayFollowItsOptionAfterAnEqualsSign) {
  ASSERT_EQ(Run(Quick({"--x1", "-14", "--z", "-2*sin(s)", "-o", PathOf("a.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"--x1=-14", "--z=-2*sin(s)", "--output", PathOf("b.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"-o", PathOf("c.png")})).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("a.png")), ReadWholeFile(PathOf("b.png")));
  EXPECT_NE(ReadWholeFile(PathOf("a.png")), ReadWholeFile(PathOf("c.png")));
}

TEST_F(CliTest, ColoursReadTheSameInBothNotations) {
  ASSERT_EQ(Run(Quick({"--right-color", "#FF8000", "-o", PathOf("hex.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"--right-color", "255,128,0", "-o", PathOf("rgb.png")})).exitCode, 0);
  ASSERT_EQ(Run(Quick({"-o", PathOf("default.png")})).exitCode, 0);
  EXPECT_EQ(ReadWholeFile(PathOf("hex.png")), ReadWholeFile(PathOf("rgb.png")));
  EXPECT_NE(ReadWholeFile(PathOf("hex.png")), ReadWholeFile(PathOf("default.png")));
}

TEST_F(CliTest, PngBmpAndPpmHoldTheSamePicture) {
  for (const char* name : {"p.png", "p.bmp", "p.ppm", "p.PNG"}) {
    const TCliResult result = Run(Quick({"-o", PathOf(name)}));
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
    EXPECT_EQ(result.out, "110 quads\n");
  }
  EXPECT_EQ(ReadWholeFile(PathOf("p.png")).substr(1, 3), "PNG");
  EXPECT_EQ(ReadWholeFile(PathOf("p.bmp")).substr(0, 2), "BM");
  const std::string ppm = ReadWholeFile(PathOf("p.ppm"));
  const std::string ppmHeader = "P6\n505 355\n255\n";
  EXPECT_EQ(ppm.substr(0, ppmHeader.size()), ppmHeader);
  EXPECT_EQ(ppm.size(), ppmHeader.size() + 505 * 355 * 3);
  EXPECT_EQ(ReadWholeFile(PathOf("p.png")), ReadWholeFile(PathOf("p.PNG")));

  const QImage png = LoadAsRgb(PathOf("p.png"));
  ASSERT_EQ(png.size(), QSize(505, 355));
  EXPECT_EQ(png, LoadAsRgb(PathOf("p.bmp")));
  EXPECT_EQ(png, LoadAsRgb(PathOf("p.ppm")));
}

// The canvas holds its bytes as blue, green, red; the file must hold the colours.
TEST_F(CliTest, ColoursArriveInTheFileAsRedGreenBlue) {
  for (const char* name : {"red.png", "red.bmp", "red.ppm"}) {
    ASSERT_EQ(
        Run(Quick({"--right-color", "255,0,0", "--wrong-color", "#ff0000", "-o", PathOf(name)}))
            .exitCode,
        0);
    const QImage image = LoadAsRgb(PathOf(name));
    int brightestRed = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        ASSERT_EQ(pixel.green(), 0) << name << " at " << x << "," << y;
        ASSERT_EQ(pixel.blue(), 0) << name << " at " << x << "," << y;
        brightestRed = std::max(brightestRed, pixel.red());
      }
    }
    EXPECT_GT(brightestRed, 200) << name;
  }
}

}  // namespace
