// A picture larger than the memory the renderer may have is refused with a message before the
// run, as a shell's `ulimit -v` would have it killed otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "address_sanitizer.h"
#include "cli_fixture.h"
#include "run/picture_defaults.h"

namespace {

// 600000 KiB, as `ulimit -v 600000` gives: room for the default picture, not for the largest.
constexpr rlim_t kAddressSpace = rlim_t{600000} * 1024;

// Two threads, so that what the pool's threads hold does not depend on the machine's cores.
class MemoryLimitTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (IsAddressSanitized()) GTEST_SKIP() << "the sanitizer holds address space of its own";
  }
  TCliResult RunLimited(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--threads", "2"});
    return RunRenderer(arguments, folder, {}, kAddressSpace);
  }
};

TEST_F(MemoryLimitTest, TheLargestPictureIsRefusedAndNothingIsWritten) {
  // Within the documented limits: a canvas of 16384 x 16384 pixels.
  std::ofstream(PathOf("large.toml")) << "width = 4091\nheight = 4091\nantialias = 4\n";
  const TCliResult result = RunLimited({"--scene", PathOf("large.toml"), "-o", PathOf("p.png")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "penumbrix-render: not enough memory for a picture of 16384 x 16384 pixels (about 1.1 "
            "GiB)\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("p.png")));
}

TEST_F(MemoryLimitTest, TheDefaultPictureIsDrawnUnderTheSameLimit) {
  const TCliResult result = RunLimited({"-o", PathOf("p.png")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(LoadAsRgb(PathOf("p.png")).width(), kCanvasWidth);
}

// Sixteen surfaces at their finest grid would need the stores of 3196944 quads.
TEST_F(MemoryLimitTest, SurfacesWhoseQuadsDoNotFitAreRefusedWithTheTotal) {
  std::vector<std::string> arguments{"--segm", "447"};
  for (int k = 1; k < 16; ++k)
    arguments.insert(arguments.end(), {"--add-surface", "--segm", "447"});
  arguments.insert(arguments.end(), {"-o", PathOf("p.png")});
  const TCliResult result = RunLimited(arguments);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.starts_with(
      "penumbrix-render: not enough memory for the 3196944 quads of the surfaces (about "))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(PathOf("p.png")));
}

}  // namespace
