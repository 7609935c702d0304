// Tesseract reads the title, the numbers and the axes' names off a picture: a reader that knows
// nothing of how the text was drawn. The picture is thresholded first (ImageMagick) so that the
// grey floor and the text's white halo do not read as strokes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "cli_fixture.h"

namespace {

class OcrTest : public CliTest {
 protected:
  std::string Read(const std::string& picture) const {
    const std::string binary = PathOf("binary.png"), text = PathOf("text");
    const std::string command = "convert '" + picture + "' -colorspace Gray -threshold 30% '" +
                                binary + "' && OMP_THREAD_LIMIT=1 tesseract '" + binary + "' '" +
                                text + "' -l ces+eng --psm 11 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(text + ".txt");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

TEST_F(OcrTest, ReadsTheTitleTheTicksAndTheAxesNames) {
  const TCliResult drawn = Run({"--x",
                                "r",
                                "--y",
                                "s",
                                "--z",
                                "r*s/4",
                                "--r1",
                                "-3",
                                "--r2",
                                "3",
                                "--s1",
                                "-3",
                                "--s2",
                                "3",
                                "--segm",
                                "40",
                                "--axes",
                                "box",
                                "--title",
                                "Plocha se stínem",
                                "--xlabel",
                                "Length",
                                "--ylabel",
                                "Breadth",
                                "--zlabel",
                                "Height",
                                "--size",
                                "1000x700",
                                "--antialias",
                                "2",
                                "--x1",
                                "-11",
                                "--x2",
                                "11",
                                "--y1",
                                "-9",
                                "--floor-colors",
                                "#ffffff,#ffffff",
                                "-o",
                                PathOf("saddle.png")});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const std::string text = Read(PathOf("saddle.png"));
  for (const char* expected : {"Plocha se stínem", "Length", "Breadth", "Height"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
  std::set<std::string> ticks;
  std::istringstream words(text);
  for (std::string word; words >> word;)
    if (std::set<std::string>{"-3", "-2", "-1", "0", "1", "2", "3"}.count(word)) ticks.insert(word);
  EXPECT_GE(ticks.size(), 3u) << text;
}

}  // namespace
