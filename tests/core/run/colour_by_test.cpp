// Colour by a value: a plane z = x coloured by z is a ramp along x; surfaces of the same value and
// map share one bar over all their values, others get their own, and more than are drawn are
// warned of; a formula's errors name it; the parameters sampled as formulas give the values of
// the coordinates they equal; and a run of a formula allocates nothing once its stores are had.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "allocation_counter.h"
#include "panel_text.h"
#include "recording_host.h"
#include "run/plotter.h"

namespace {

TColourBy By(const char* value, TColourMap map = TColourMap::Viridis,
             std::optional<TValueRange> range = std::nullopt) {
  TColourBy colourBy;
  colourBy.Value = value;
  colourBy.Map = map;
  colourBy.Range = range;
  return colourBy;
}

// The plane x = r, y = s, z = r over -5 .. 5, in gray.
TScene PlaneZEqualsX() {
  TScene scene;
  TPanelModel& panel = scene.Panel;
  SetText(panel.EditRovX, "r");
  SetText(panel.EditRovY, "s");
  SetText(panel.EditRovZ, "r");
  SetText(panel.EditSegm, "40");
  for (std::string* limit : {&panel.EditBoundR1, &panel.EditBoundS1}) SetText(*limit, "-5");
  for (std::string* limit : {&panel.EditBoundR2, &panel.EditBoundS2}) SetText(*limit, "5");
  panel.SurfaceColourBy = By("z", TColourMap::Gray);
  panel.SurfaceColourBy.BothSides = true;
  scene.ColourBars = false;
  return scene;
}

// A plane z = r + lift over 0 .. 1 in 4 segments: its quads' values are lift + 0.125 ..
// lift + 0.875.
TSurfaceTexts LiftedPlane(const char* z, TColourBy colourBy) {
  TSurfaceTexts plane;
  SetText(plane.EditRovX, "r");
  SetText(plane.EditRovY, "s");
  SetText(plane.EditRovZ, z);
  SetText(plane.EditSegm, "4");
  SetText(plane.EditBoundR1, "0");
  SetText(plane.EditBoundR2, "1");
  SetText(plane.EditBoundS1, "0");
  SetText(plane.EditBoundS2, "1");
  plane.ColourBy = std::move(colourBy);
  return plane;
}

// The scene of the first plane and the others after it.
TScene SceneOfPlanes(const std::vector<TSurfaceTexts>& planes) {
  TScene scene;
  TPanelModel& panel = scene.Panel;
  const TSurfaceTexts& first = planes[0];
  panel.EditRovX = first.EditRovX;
  panel.EditRovY = first.EditRovY;
  panel.EditRovZ = first.EditRovZ;
  panel.EditSegm = first.EditSegm;
  panel.EditBoundR1 = first.EditBoundR1;
  panel.EditBoundR2 = first.EditBoundR2;
  panel.EditBoundS1 = first.EditBoundS1;
  panel.EditBoundS2 = first.EditBoundS2;
  panel.SurfaceColourBy = first.ColourBy;
  panel.MoreSurfaces.assign(planes.begin() + 1, planes.end());
  return scene;
}

uint8_t Gray(const TCanvas& canvas, TScreenPoint pixel) {
  return canvas.GetPixel(pixel).G;
}

TEST(ColourBy, ZOnThePlaneZEqualsXIsARampAlongX) {
  TPlotter plotter;
  TRecordingHost host;
  const TScene scene = PlaneZEqualsX();
  plotter.Plocha(scene, host);
  ASSERT_TRUE(host.Errors().empty());
  const TCanvas& canvas = plotter.Picture();
  // The light falls alike on every quad of a plane: the brightness follows z alone.
  std::vector<uint8_t> along;
  for (double x = -4.8; x <= 4.8; x += 0.2) {
    const TVector3 point{x, 0.3, x};
    TScreenPoint pixel;
    plotter.Draw3D.Camera.ProjectToPixels(&point, 1, &pixel);
    ASSERT_TRUE(pixel.X >= 0 && pixel.X < canvas.Width() && pixel.Y >= 0 &&
                pixel.Y < canvas.Height());
    along.push_back(Gray(canvas, pixel));
  }
  for (size_t k = 1; k < along.size(); ++k) EXPECT_LE(along[k - 1], along[k]) << "point " << k;
  EXPECT_GE(along.back() - along.front(), 40);
  // Without the value the plane has its one colour.
  TScene plain = scene;
  plain.Panel.SurfaceColourBy = {};
  plotter.Plocha(plain, host);
  EXPECT_EQ(plotter.ColourBars().count, 0);
}

TEST(ColourBy, SurfacesOfOneValueAndMapShareABarOverAllTheirValues) {
  TPlotter plotter;
  TRecordingHost host;
  const TColourBy byZ = By("z");
  const TColourBy byZInMagma = By("z", TColourMap::Magma);
  auto scene =
      std::make_unique<TScene>(SceneOfPlanes({LiftedPlane("r", byZ), LiftedPlane("r+2", byZInMagma),
                                              LiftedPlane("r+1", byZ), LiftedPlane("r+5", {})}));
  plotter.Plocha(*scene, host);
  ASSERT_TRUE(host.Errors().empty());
  // The bars are the plotter's own: they read the same once the scene is gone.
  scene.reset();
  const TColourBars& bars = plotter.ColourBars();
  ASSERT_EQ(bars.count, 2);
  EXPECT_EQ(bars.bars[0].colourBy.Value, "z");
  EXPECT_EQ(bars.bars[0].colourBy.Map, TColourMap::Viridis);
  EXPECT_EQ(bars.bars[0].range, (TValueRange{0.125, 1.875}));
  EXPECT_EQ(bars.bars[1].colourBy.Map, TColourMap::Magma);
  EXPECT_EQ(bars.bars[1].range, (TValueRange{2.125, 2.875}));
  EXPECT_TRUE(host.warnings.empty());
}

TEST(ColourBy, AGivenRangeAndASingleValueSpanTheMap) {
  TPlotter plotter;
  TRecordingHost host;
  plotter.Plocha(SceneOfPlanes({LiftedPlane("r", By("z", TColourMap::Viridis, TValueRange{-1, 3})),
                                LiftedPlane("r", By("7"))}),
                 host);
  ASSERT_TRUE(host.Errors().empty());
  const TColourBars& bars = plotter.ColourBars();
  ASSERT_EQ(bars.count, 2);
  EXPECT_EQ(bars.bars[0].range, (TValueRange{-1, 3}));
  EXPECT_EQ(bars.bars[1].range, (TValueRange{6.5, 7.5}));
}

TEST(ColourBy, MoreBarsThanAreDrawnAreWarnedOf) {
  std::vector<TSurfaceTexts> planes;
  for (const TColourMap map : {TColourMap::Viridis, TColourMap::Plasma, TColourMap::Magma,
                               TColourMap::Gray, TColourMap::Coolwarm})
    planes.push_back(LiftedPlane("r", By("z", map)));
  TPlotter plotter;
  TRecordingHost host;
  TScene scene = SceneOfPlanes(planes);
  plotter.Plocha(scene, host);
  EXPECT_EQ(plotter.ColourBars().count, 5);
  EXPECT_EQ(host.warnings,
            std::vector<std::string>{"the surfaces are coloured by 5 different values or maps; "
                                     "only the first 4 colour bars are drawn"});
  // Without the bars there is nothing to warn of.
  scene.ColourBars = false;
  host.warnings.clear();
  plotter.Plocha(scene, host);
  EXPECT_TRUE(host.warnings.empty());
}

TEST(ColourBy, AFormulasErrorsNameIt) {
  TPlotter plotter;
  for (const char* formula : {"r+", "1/(r-r)"}) {
    TRecordingHost host;
    TScene scene = SceneOfPlanes({LiftedPlane("r", {}), LiftedPlane("r", By(formula))});
    plotter.Plocha(scene, host);
    ASSERT_EQ(host.details.size(), 1u) << formula;
    EXPECT_EQ(host.details[0].formula, "surface 2, colour value") << formula;
    EXPECT_EQ(host.details[0].surface, 2u);
    EXPECT_EQ(host.details[0].box, "");
  }
}

std::vector<uint8_t> PictureOf(TPlotter& plotter, const TScene& scene) {
  TRecordingHost host;
  plotter.Plocha(scene, host);
  EXPECT_TRUE(host.Errors().empty());
  const TCanvas& canvas = plotter.Picture();
  return {canvas.Bits(), canvas.Bits() + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
}

// On the plane x = r, y = s the parameters, sampled as formulas, are the coordinates, in every
// painting mode.
TEST(ColourBy, ParametersAsFormulasGiveTheCoordinatesTheyEqual) {
  for (const TPaintMode mode : {TPaintMode{}, TPaintMode{TDepthMode::Exact, TShading::Smooth}}) {
    TPlotter plotter;
    ASSERT_EQ(plotter.SetPaintMode(mode), std::nullopt);
    TScene scene = PlaneZEqualsX();
    scene.Paint = mode;
    const auto colouredBy = [&](const char* value) {
      scene.Panel.SurfaceColourBy.Value = value;
      return PictureOf(plotter, scene);
    };
    EXPECT_TRUE(colouredBy("r") == colouredBy("x"));
    EXPECT_TRUE(colouredBy("s") == colouredBy("y"));
    EXPECT_FALSE(colouredBy("s") == colouredBy("x"));
  }
}

// Only the side the normals point to takes the value's colours, unless both sides do.
TEST(ColourBy, TheOtherSideKeepsItsColourUnlessBothSidesAreColoured) {
  TPlotter plotter;
  TScene scene = PlaneZEqualsX();
  scene.Panel.SurfaceColourBy.BothSides = false;
  const std::vector<uint8_t> oneSide = PictureOf(plotter, scene);
  scene.Panel.SurfaceSwapSides = true;
  const std::vector<uint8_t> otherSide = PictureOf(plotter, scene);
  scene.Panel.SurfaceColourBy.BothSides = true;
  const std::vector<uint8_t> both = PictureOf(plotter, scene);
  scene.Panel.SurfaceSwapSides = false;
  EXPECT_TRUE(both == PictureOf(plotter, scene));
  // The plane shows one side: coloured by the value either with it or with both.
  EXPECT_TRUE(oneSide == both || otherSide == both);
  EXPECT_FALSE(oneSide == otherSide);
}

// The values, the colours and everything per quad take nothing new, nor do the bar's labels,
// whose glyphs the font keeps from the first run.
TEST(ColourBy, ASecondRunOfAFormulaAllocatesNothing) {
  TPlotter plotter;
  TQuietRunHost quiet;
  TScene scene = PlaneZEqualsX();
  scene.Panel.SurfaceColourBy.Value = "sin(r)*s";
  scene.ColourBars = true;
  plotter.Plocha(scene, quiet);
  ASSERT_EQ(quiet.error(), "");
  const long before = AllocationCount();
  plotter.Plocha(scene, quiet);
  EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
