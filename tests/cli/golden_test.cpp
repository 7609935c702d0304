// The pictures of a few scenes, compared pixel for pixel with the ones kept in tests/data.
// When a change is meant to alter the pictures, make them anew with
//   ninja -C <build folder> regenerate-goldens
// look at them, and commit them with the change.
#include <cstdlib>
#include <filesystem>

#include "cli_fixture.h"

namespace {

struct GoldenScene {
  const char* name;
  std::vector<std::string> arguments;
  const char* quads;
};

std::ostream& operator<<(std::ostream& out, const GoldenScene& scene) {
  return out << scene.name;
}

bool Regenerating() {
  return std::getenv("PENUMBRIX_REGENERATE_GOLDENS") != nullptr;
}

class GoldenTest : public CliTest, public testing::WithParamInterface<GoldenScene> {};

TEST_P(GoldenTest, MatchesTheKeptPicture) {
  const GoldenScene& scene = GetParam();
  const std::string rendered = PathOf(std::string(scene.name) + ".png");
  std::vector<std::string> arguments = scene.arguments;
  arguments.insert(arguments.end(), {"-o", rendered});
  const TCliResult result = Run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(scene.quads) + " quads sampled\n");
  const std::filesystem::path golden =
      std::filesystem::path(PENUMBRIX_TEST_DATA) / (std::string("golden-") + scene.name + ".png");
  if (Regenerating()) {
    std::filesystem::copy_file(rendered, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing";
  const QImage kept = LoadAsRgb(golden.string());
  ASSERT_FALSE(kept.isNull()) << golden << " cannot be read";
  EXPECT_TRUE(LoadAsRgb(rendered) == kept) << scene.name << ": the picture differs from " << golden;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, GoldenTest,
    testing::Values(
        // The torus of the panel's defaults.
        GoldenScene{"default", {}, "10000"},
        GoldenScene{"sphere",
                    {"--x", "4*cos(r)*cos(s)", "--y", "4*sin(r)*cos(s)", "--z", "4*sin(s)", "--r1",
                     "0", "--r2", "6.28", "--s1", "-1.57", "--s2", "1.57", "--segm", "60"},
                    "3600"},
        GoldenScene{"saddle",
                    {"--x",         "r",  "--y",    "s",  "--z",         "(sqr(r)-sqr(s))/5",
                     "--r1",        "-4", "--r2",   "4",  "--s1",        "-4",
                     "--s2",        "4",  "--segm", "40", "--alfa-view", "35",
                     "--beta-view", "25"},
                    "1600"},
        // A one-sided surface shows both colours; here with colours of its own.
        GoldenScene{"moebius",
                    {"--x",           "(4+s*cos(r/2))*cos(r)",
                     "--y",           "(4+s*cos(r/2))*sin(r)",
                     "--z",           "s*sin(r/2)",
                     "--r1",          "0",
                     "--r2",          "6.28",
                     "--s1",          "-1.5",
                     "--s2",          "1.5",
                     "--segm",        "80",
                     "--right-color", "#e05050",
                     "--wrong-color", "80,170,255"},
                    "6400"}),
    [](const testing::TestParamInfo<GoldenScene>& info) { return std::string(info.param.name); });

}  // namespace
