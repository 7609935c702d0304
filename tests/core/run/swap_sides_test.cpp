// A surface whose sides are swapped is painted as with its two colours exchanged, while the floor
// keeps the tiles it had: the picture is that of the exchanged colours with the floor's colours
// given as they were, in every painting mode and with parameter lines.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "panel_text.h"
#include "recording_host.h"
#include "run/plotter.h"

namespace {

constexpr TRGB kRight{250, 220, 150};
constexpr TRGB kWrong{150, 190, 245};
constexpr TRGB kSecondRight{240, 150, 150};
constexpr TRGB kSecondWrong{90, 200, 120};

// The surface the case swaps: the first one, or the second of three.
enum class TSwapped { First, Second };

struct TSwapCase {
  const char* name;
  std::function<void(TScene&)> build;
  TSwapped swapped;
  TPaintMode mode;
  TGridLines lines;
};

// A failure names the case rather than dumping its bytes.
void PrintTo(const TSwapCase& c, std::ostream* os) {
  *os << c.name;
}

void DefaultTorus(TScene&) {}

// The textbook sphere, whose normals point inwards, enlarged to fill the default window.
void TextbookSphere(TScene& scene) {
  TPanelModel& panel = scene.Panel;
  SetText(panel.EditRovX, "5*cos(r)*cos(s)");
  SetText(panel.EditRovY, "5*sin(r)*cos(s)");
  SetText(panel.EditRovZ, "5*sin(s)");
  SetText(panel.EditSegm, "40");
  SetText(panel.EditBoundR1, "0");
  SetText(panel.EditBoundR2, "2*PI");
  SetText(panel.EditBoundS1, "-PI/2");
  SetText(panel.EditBoundS2, "PI/2");
}

// The torus cut by a tilted plane, and a small torus beside them.
void ThreeSurfaces(TScene& scene) {
  TSurfaceTexts plane;
  SetText(plane.EditRovX, "r");
  SetText(plane.EditRovY, "s");
  SetText(plane.EditRovZ, "0.3*r+0.2*s");
  SetText(plane.EditSegm, "12");
  SetText(plane.EditBoundR1, "-6");
  SetText(plane.EditBoundR2, "6");
  SetText(plane.EditBoundS1, "-6");
  SetText(plane.EditBoundS2, "6");
  plane.RightColor = kSecondRight;
  plane.WrongColor = kSecondWrong;
  TSurfaceTexts small;
  SetText(small.EditRovX, "sin(r)*(1+0.5*cos(s))-6");
  SetText(small.EditSegm, "30");
  scene.Panel.MoreSurfaces = {plane, small};
}

TScene SceneOfCase(const TSwapCase& c) {
  TScene scene;
  scene.RightColor = kRight;
  scene.WrongColor = kWrong;
  scene.Paint = c.mode;
  scene.GridLines = c.lines;
  c.build(scene);
  return scene;
}

// The surface's flag set.
TScene Swapped(const TSwapCase& c) {
  TScene scene = SceneOfCase(c);
  if (c.swapped == TSwapped::First) {
    scene.Panel.SurfaceSwapSides = true;
  } else {
    scene.Panel.MoreSurfaces[0].SwapSides = true;
  }
  return scene;
}

// The surface's colours exchanged instead, with the floor's colours as they were.
TScene Exchanged(const TSwapCase& c) {
  TScene scene = SceneOfCase(c);
  scene.FloorColors = std::array<TRGB, 2>{scene.RightColor, scene.WrongColor};
  if (c.swapped == TSwapped::First) {
    std::swap(scene.RightColor, scene.WrongColor);
  } else {
    TSurfaceTexts& second = scene.Panel.MoreSurfaces[0];
    std::swap(second.RightColor, second.WrongColor);
  }
  return scene;
}

std::vector<uint8_t> PictureOf(const TScene& scene) {
  TPlotter plotter;
  EXPECT_EQ(plotter.SetPaintMode(scene.Paint), std::nullopt);
  EXPECT_EQ(plotter.SetGridLines(scene.GridLines), std::nullopt);
  TRecordingHost host;
  plotter.Plocha(scene, host);
  EXPECT_TRUE(host.Errors().empty());
  const TCanvas& canvas = plotter.Picture();
  const uint8_t* bits = canvas.Bits();
  return {bits, bits + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
}

class SwapSidesTest : public testing::TestWithParam<TSwapCase> {};

TEST_P(SwapSidesTest, PaintsTheExchangedColoursOverTheSameFloor) {
  const TSwapCase& c = GetParam();
  const std::vector<uint8_t> swapped = PictureOf(Swapped(c));
  EXPECT_TRUE(swapped == PictureOf(Exchanged(c)));
  // The swap shows: the picture is not the one of the surface as it was.
  EXPECT_FALSE(swapped == PictureOf(SceneOfCase(c)));
}

constexpr TPaintMode kPainter{};
constexpr TPaintMode kExactSmooth{TDepthMode::Exact, TShading::Smooth};
constexpr TGridLines kNoLines{};
constexpr TGridLines kEveryFourth{4, std::nullopt};

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SwapSidesTest,
    testing::Values(
        TSwapCase{"TorusPainter", DefaultTorus, TSwapped::First, kPainter, kNoLines},
        TSwapCase{"TorusExactSmooth", DefaultTorus, TSwapped::First, kExactSmooth, kNoLines},
        TSwapCase{"TorusPainterLines", DefaultTorus, TSwapped::First, kPainter, kEveryFourth},
        TSwapCase{"SpherePainter", TextbookSphere, TSwapped::First, kPainter, kNoLines},
        TSwapCase{"SphereExactSmoothLines", TextbookSphere, TSwapped::First, kExactSmooth,
                  kEveryFourth},
        TSwapCase{"SecondSurfacePainterLines", ThreeSurfaces, TSwapped::Second, kPainter,
                  kEveryFourth},
        TSwapCase{"SecondSurfaceExactSmooth", ThreeSurfaces, TSwapped::Second, kExactSmooth,
                  kNoLines},
        TSwapCase{"FirstOfThreeExactSmoothLines", ThreeSurfaces, TSwapped::First, kExactSmooth,
                  kEveryFourth}),
    CaseName<TSwapCase>);

}  // namespace
