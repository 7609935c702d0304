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
#include <vector>

#include "cli_fixture.h"

namespace {

class OcrTest : public CliTest {
 protected:
  // Sparse text (page segmentation 11) finds words all over a picture; a column of numbers
  // beside a bar reads better as one block (6).
  std::string Read(const std::string& picture, int32_t segmentation = 11) const {
    const std::string binary = PathOf("binary.png"), text = PathOf("text");
    const std::string command = "convert '" + picture + "' -colorspace Gray -threshold 30% '" +
                                binary + "' && OMP_THREAD_LIMIT=1 tesseract '" + binary + "' '" +
                                text + "' -l ces+eng --psm " + std::to_string(segmentation) +
                                " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(text + ".txt");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
};

// How many of the words are in the text, each counted once.
size_t WordsOf(const std::string& text, const std::set<std::string>& wanted) {
  std::set<std::string> found;
  std::istringstream words(text);
  for (std::string word; words >> word;)
    if (wanted.count(word)) found.insert(word);
  return found.size();
}

// A saddle from above the floor at 1000 x 700 with antialias 2, the floor plain white, and the
// options that add what is read off it.
std::vector<std::string> Saddle(std::vector<std::string> more) {
  std::vector<std::string> options{"--x",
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
                                   "#ffffff,#ffffff"};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

TEST_F(OcrTest, ReadsTheTitleTheTicksAndTheAxesNames) {
  const TCliResult drawn =
      Run(Saddle({"--axes", "box", "--title", "Plocha se stínem", "--xlabel", "Length", "--ylabel",
                  "Breadth", "--zlabel", "Height", "-o", PathOf("saddle.png")}));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const std::string text = Read(PathOf("saddle.png"));
  for (const char* expected : {"Plocha se stínem", "Length", "Breadth", "Height"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
  EXPECT_GE(WordsOf(text, {"-3", "-2", "-1", "0", "1", "2", "3"}), 3u) << text;
}

// The colour bar of a saddle coloured by z, whose values run from -2.25 to 2.25.
TEST_F(OcrTest, ReadsTheColourBarsTicks) {
  const TCliResult drawn = Run(Saddle({"--color-by", "z", "-o", PathOf("bar.png")}));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const std::string text = Read(PathOf("bar.png"), 6);
  EXPECT_GE(WordsOf(text, {"-2", "-1", "0", "1", "2"}), 3u) << text;
}

}  // namespace
