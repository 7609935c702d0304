// --scene: a scene file stands where it is given among the options, a bad one is refused with
// its line and key, the command line of a scene draws the same picture, and every scene of the
// gallery draws, framed as Fit frames it.
#include <gmock/gmock.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>

#include "cli_fixture.h"
#include "render_options.h"
#include "run/scene.h"

namespace {

constexpr int kExitUsageError = 2;

class SceneOptionTest : public CliTest {
 protected:
  std::string WriteScene(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    std::ofstream(path) << text;
    return path;
  }

  // The scene saved and drawn from its file into file.png, and its command line run by the
  // shell, which draws the same bytes.
  void ExpectTheCommandLineDrawsTheScene(const TScene& scene) const {
    const std::string path = PathOf("scene.toml");
    ASSERT_EQ(SaveScene(path, scene), std::nullopt);
    const TCliResult fromFile = Run({"--scene", path, "-o", PathOf("file.png")});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const std::string program = std::filesystem::path(PENUMBRIX_RENDER).parent_path().string();
    const std::string command = "PATH='" + program + "':\"$PATH\" " + SceneToCommandLine(scene) +
                                " -o '" + PathOf("command.png") + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadWholeFile(PathOf("command.png")), ReadWholeFile(PathOf("file.png"))) << command;
  }
};

// Every value of the scene replaces what came before it, also where the file leaves a key out
// and so gives its default; what comes after it replaces the scene's values.
TEST_F(SceneOptionTest, OverridesTheOptionsBeforeItAndYieldsToThoseAfterIt) {
  const std::string scene =
      WriteScene("s.toml", "x = 'r'\nsegm = '7'\nright-color = [1, 2, 3]\nantialias = 3\n");
  const TParsedOptions parsed =
      ParseRenderOptions({"--segm", "9", "--z", "r*s", "--wrong-color", "9,9,9", "--scene", scene,
                          "--y", "s", "--right-color", "4,5,6"});
  ASSERT_TRUE(parsed.Options) << parsed.Error;
  const TRenderOptions& options = *parsed.Options;
  EXPECT_EQ(options.Panel.EditRovX, "r");
  EXPECT_EQ(options.Panel.EditRovY, "s");
  EXPECT_EQ(options.Panel.EditRovZ, TPanelModel().EditRovZ);
  EXPECT_EQ(options.Panel.EditSegm, "7");
  EXPECT_TRUE(options.RightColor == (TRGB{4, 5, 6}));
  EXPECT_TRUE(options.WrongColor == kDefaultWrongColor);
  EXPECT_EQ(options.Antialias, 3);
  EXPECT_EQ(options.ScenePath, scene);
}

// --fit chooses the limits: one given after the scene is refused, one the scene replaced is not.
TEST_F(SceneOptionTest, FitRefusesOnlyTheLimitsGivenAfterTheScene) {
  const std::string scene = WriteScene("s.toml", "x1 = '-3'\n");
  EXPECT_TRUE(ParseRenderOptions({"--x1", "3", "--scene", scene, "--fit"}).Options);
  EXPECT_EQ(ParseRenderOptions({"--scene", scene, "--x1", "3", "--fit"}).Error,
            "option '--x1': cannot be given with --fit, which chooses it");
}

// A --set after the scene sets its parameter; one before it is replaced with the rest.
TEST_F(SceneOptionTest, SetsAParameterOfTheSceneGivenBeforeIt) {
  const std::string scene = WriteScene("s.toml", "definitions = ['a = 1 in 0 .. 3 step PI/3']\n");
  const TParsedOptions after = ParseRenderOptions({"--scene", scene, "--set", "a=2"});
  ASSERT_TRUE(after.Options) << after.Error;
  EXPECT_EQ(after.Options->Panel.Definitions, "a = 2 in 0 .. 3 step PI/3");
  const TParsedOptions before = ParseRenderOptions({"--set", "b=2", "--scene", scene});
  ASSERT_TRUE(before.Options) << before.Error;
  EXPECT_EQ(before.Options->Panel.Definitions, "a = 1 in 0 .. 3 step PI/3");
}

TEST_F(SceneOptionTest, ABadSceneExitsWithTwoNamingTheFileKeyAndLine) {
  const std::string scene = WriteScene("bad.toml", "x = 'r'\n\nwidth = 10\n");
  const TCliResult result = Run({"--scene", scene, "-o", PathOf("p.png")});
  EXPECT_EQ(result.exitCode, kExitUsageError);
  EXPECT_EQ(result.err, "penumbrix-render: option '--scene': scene '" + scene +
                            "', line 3: key 'width' must be a whole number from 64 to 7680\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("p.png")));
  const TCliResult missing = Run({"--scene", PathOf("none.toml")});
  EXPECT_EQ(missing.exitCode, kExitUsageError);
  EXPECT_EQ(missing.err, "penumbrix-render: option '--scene': cannot read the scene '" +
                             PathOf("none.toml") + "': No such file or directory\n");
}

// The shell runs the line the GUI copies, and the picture is the scene's.
TEST_F(SceneOptionTest, TheSceneCommandLineDrawsTheScenesPicture) {
  TScene scene;
  scene.Panel.EditRovX = "w*cos(r)";
  scene.Panel.EditRovY = "w*sin(r)";
  scene.Panel.EditRovZ = "s*sin(r/2)";
  scene.Panel.Definitions = "w = 4+s*cos(r/2)\nhalf = 1.5";
  scene.Panel.EditBoundR1 = "0";
  scene.Panel.EditBoundR2 = "6.28";
  scene.Panel.EditBoundS1 = "-half";
  scene.Panel.EditBoundS2 = "half";
  scene.Panel.EditSegm = "30";
  scene.Panel.EditX1 = "-9";
  scene.Panel.EditAlfaLight = "-60";
  scene.RightColor = {224, 80, 80};
  scene.GridLines = {3, TRGB{20, 40, 60}};
  scene.Annotations = {TAxesKind::Box, {"délka", "y's", "z"}, "Möbiova \"páska\"", ""};
  ExpectTheCommandLineDrawsTheScene(scene);
  ASSERT_EQ(Run({"-o", PathOf("default.png")}).exitCode, 0);
  EXPECT_NE(ReadWholeFile(PathOf("default.png")), ReadWholeFile(PathOf("file.png")));
}

// The same for surfaces coloured by values, with their bars: the line the GUI copies draws the
// scene's picture byte for byte.
TEST_F(SceneOptionTest, TheCommandLineOfSurfacesColouredByValuesDrawsTheScenesPicture) {
  TScene scene;
  scene.Panel.SurfaceColourBy.Value = "cos(r)*s";
  scene.Panel.SurfaceColourBy.Map = TColourMap::Coolwarm;
  scene.Panel.SurfaceColourBy.Range = TValueRange{-2, 2};
  scene.Panel.SurfaceColourBy.BothSides = true;
  TSurfaceTexts plane;
  plane.EditRovX = "r";
  plane.EditRovY = "s";
  plane.EditRovZ = "0.2*r";
  plane.EditBoundR1 = "-9";
  plane.EditBoundR2 = "3";
  plane.EditBoundS1 = "-6";
  plane.EditBoundS2 = "6";
  plane.SwapSides = true;
  plane.ColourBy.Value = "z";
  plane.ColourBy.Map = TColourMap::Magma;
  scene.Panel.MoreSurfaces = {plane};
  scene.Antialias = 2;
  ExpectTheCommandLineDrawsTheScene(scene);
  scene.ColourBars = false;
  const std::string path = PathOf("scene.toml");
  ASSERT_EQ(SaveScene(path, scene), std::nullopt);
  ASSERT_EQ(Run({"--scene", path, "-o", PathOf("no-bars.png")}).exitCode, 0);
  EXPECT_NE(ReadWholeFile(PathOf("no-bars.png")), ReadWholeFile(PathOf("file.png")));
}

std::vector<std::filesystem::path> GalleryScenes() {
  std::vector<std::filesystem::path> scenes;
  for (const auto& entry : std::filesystem::directory_iterator(PENUMBRIX_SCENES)) {
    if (entry.path().extension() == ".toml") scenes.push_back(entry.path());
  }
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

size_t ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

// Each scene of the gallery draws without an error and keeps the limits Fit gives it, so that
// the surface fills its picture. After a change that moves Fit's limits, fit the
// scenes anew: penumbrix-render --scene FILE --fit prints them.
TEST_F(SceneOptionTest, EveryGallerySceneDrawsFramedAsFitFramesIt) {
  const std::vector<std::filesystem::path> scenes = GalleryScenes();
  ASSERT_FALSE(scenes.empty()) << PENUMBRIX_SCENES;
  for (const std::filesystem::path& file : scenes) {
    SCOPED_TRACE(file.string());
    const TSceneResult scene = LoadScene(file.string());
    ASSERT_TRUE(scene.Scene) << scene.Error;
    const TCliResult drawn = Run({"--scene", file.string(), "-o", PathOf("scene.png")});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    EXPECT_GT(ColourCount(LoadAsRgb(PathOf("scene.png"))), 100u);
    const TCliResult fitted = Run({"--scene", file.string(), "--fit"});
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    EXPECT_EQ(fitted.out, WindowLimitOptions(scene.Scene->Panel) + "\n" + drawn.out);
  }
}

}  // namespace
