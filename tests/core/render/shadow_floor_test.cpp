#include "render/shadow_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "base/fp_fault.h"
#include "base/types.h"
#include "base/x87.h"
#include "recording_host.h"
#include "render/draw3d.h"
#include "render/quads.h"
#include "threaded_bands.h"

namespace {

constexpr TRGB kRight{200, 200, 255};
constexpr TRGB kWrong{255, 255, 200};
constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kGrey{127, 127, 127};

// A shade map that covers every canvas of these tests: as many rows as the default picture's,
// and columns for a canvas wider than a stretch of the pass's column tables.
constexpr int32_t kMapColumns = 1100 + kShadeMapMargin;
constexpr int32_t kMapRows = 355 + kShadeMapMargin;

TRGB PixelOf(const TDraw3D& draw3d, int32_t x, int32_t y) {
  return draw3d.Canvas.GetPixel({x, y});
}

// A copy of the canvas, pixel by pixel.
struct TPicture {
  explicit TPicture(const TDraw3D& draw3d) : width(draw3d.Canvas.Width()) {
    for (int32_t y = 0; y < draw3d.Canvas.Height(); ++y)
      for (int32_t x = 0; x < width; ++x) pixels.push_back(PixelOf(draw3d, x, y));
  }
  TRGB at(int32_t x, int32_t y) const { return pixels[y * width + x]; }
  int32_t width;
  std::vector<TRGB> pixels;
};

// Sizes the canvas and maps the picture window onto it.
void UseCanvas(TDraw3D& draw3d, int32_t width, int32_t height, double xMin, double xMax,
               double yMin, double yMax) {
  draw3d.Canvas.SetSize(width, height);
  draw3d.Camera.SetWindow(xMin, xMax, yMin, yMax, width, height);
}

class ShadowFloorTest : public ::testing::Test {
 protected:
  ShadowFloorTest() : shadeMap(kMapColumns * kMapRows, 0) {}

  // Looking straight down from (0, 0, 19) onto the picture plane z = 0 with 4 pixels per unit,
  // column 40 at x = 0 and row 40 at y = 0: every pixel's picture point, and so its floor
  // point, is an exact quarter, (column / 4 - 10, 10 - row / 4).
  void LookDown(int32_t width, int32_t height) {
    UseCanvas(draw3d, width, height, -10, -10 + width / 4.0, 10 - height / 4.0, 10);
    TCamera& camera = draw3d.Camera;
    camera.ProjMode = TProjection::Central;
    camera.Eye = {0, 0, 19};
    camera.ViewDir = {0, 0, 1};
    camera.E1x = 1;
    camera.E2y = 1;
    light.Alfa = static_cast<double>(DegreesToRadians(40));
  }

  void Run(const std::vector<TSurfaceQuad>& quads = {}) {
    cornerPixels.resize(4 * quads.size());
    rowSpans.resize(quads.size());
    ShadowAndFloor(draw3d, quads.data(), static_cast<int32_t>(quads.size()), light, varT,
                   {shadeMap.data(), kMapColumns, kMapRows}, kRight, kWrong, host, *bands,
                   {cornerPixels.data(), rowSpans.data()});
  }

  // The canvas as the tiling left it, before the lighting and the shade.
  const TPicture& TilingAtFirstRepaint() {
    host.onRepaint = [this] {
      if (!tiling) tiling.emplace(draw3d);
    };
    Run();
    return *tiling;
  }

  uint8_t Shade(int32_t x, int32_t y) const { return shadeMap[y * kMapColumns + x]; }

  // The panel's default view on a small canvas, under which the picture-plane parameter
  // differs from point to point.
  void LookFromThePanelsView() {
    UseCanvas(draw3d, 128, 100, -12, 7, -7, 6.3);
    draw3d.Camera.SetView(10, 30, 25);
    light.Alfa = static_cast<double>(DegreesToRadians(40));
  }

  // Casts the quads' shadow forwards and backwards (backwards no quad takes a corner from the
  // one before it): the shade must be the same, and VarT must hold the parameter of the last
  // corner projected. Returns VarT after the forward pass.
  double ExpectTheSameShadowBackwards(std::vector<TSurfaceQuad> quads) {
    Run(quads);
    const std::vector<uint8_t> forward = shadeMap;
    const double forwardT = varT;
    std::reverse(quads.begin(), quads.end());
    host = TRecordingHost();
    Run(quads);
    EXPECT_EQ(forward, shadeMap);
    EXPECT_LT(*std::min_element(forward.begin() + 40 * kMapColumns, forward.end()), 255)
        << "a shadow";
    TVector3 image;
    double lastT = 0.0;
    EXPECT_TRUE(TryShadowPoint(draw3d.Camera, kLightPoint, quads.front().V[3], image, lastT));
    EXPECT_EQ(forwardT, lastT);
    return forwardT;
  }

  // The shade at the image of the floor-level shadow of the point (x, y, 0) of the light below.
  uint8_t ShadeUnder(double x, double y) const {
    const double toFloor = 34.0 / 30.0;
    const double toPicture = 19.0 / 23.0;
    return Shade(draw3d.Camera.WorldToCol(x * toFloor * toPicture),
                 draw3d.Camera.WorldToRow(y * toFloor * toPicture));
  }

  const TVector3 kLightPoint{0, 0, 30};
  TLight light{.Direction = {}, .Point = kLightPoint};  // its angle set by each view
  double varT = 0.0;  // what the pass leaves of the last projection
  TDraw3D draw3d;
  TRecordingHost host;
  std::vector<uint8_t> shadeMap;
  std::optional<TPicture> tiling;
  const TBandRunner* bands = &sequential;
  std::vector<TScreenPoint> cornerPixels;
  std::vector<TRowSpan> rowSpans;
  static inline const TSequentialBands sequential;
};

// The tile of pixel (j, i) under LookDown: a = trunc(|(R + 10) * 5|) and
// b = trunc(|(S + 10) * 5| - 1) with R = j / 4 - 10 and S = 10 - i / 4.
TRGB ExpectedTile(int32_t j, int32_t i) {
  const int32_t a = static_cast<int32_t>(std::fabs(1.25 * j));
  const int32_t b = static_cast<int32_t>(std::fabs(100 - 1.25 * i) - 1);
  return (a / 2) % 2 != 0 && (b / 2) % 2 == 0 ? kRight : kWrong;
}

TEST_F(ShadowFloorTest, FloorIsTiledInBlocksMirroredAtMinusTen) {
  LookDown(128, 100);
  const TPicture& picture = TilingAtFirstRepaint();
  for (int32_t i = 0; i < 100; ++i)
    for (int32_t j = 0; j < 128; ++j)
      ASSERT_EQ(picture.at(j, i), ExpectedTile(j, i)) << "pixel " << j << ", " << i;
  // Row 80 lies at S = -10 exactly: b = -1, whose half truncates to 0, an even number.
  EXPECT_EQ(picture.at(2, 80), kRight);
  EXPECT_EQ(picture.at(2, 79), kRight);
  EXPECT_EQ(picture.at(2, 77), kWrong);
}

// The pass writes the canvas and the working colour, and nothing a later sampling reads.
TEST_F(ShadowFloorTest, TheFloorLeavesTheGridAndTheParametersAsTheyWere) {
  LookDown(128, 100);
  draw3d.R = 1.5;
  draw3d.S = -2.5;
  draw3d.RMin = 2;
  draw3d.RMax = 6.75;
  draw3d.SMin = 0;
  draw3d.SMax = 6.28;
  Run();
  EXPECT_EQ((std::array{draw3d.R, draw3d.S, draw3d.RMin, draw3d.RMax, draw3d.SMin, draw3d.SMax}),
            (std::array{1.5, -2.5, 2.0, 6.75, 0.0, 6.28}));
}

TEST_F(ShadowFloorTest, AHorizontalPartOfTheZAxisShiftsTheFloor) {
  LookDown(128, 100);
  // The picture point (X, Y) now stands for the floor point (X - 0.25, Y): one pixel over.
  draw3d.Camera.E3x = 0.25;
  const TPicture& picture = TilingAtFirstRepaint();
  for (int32_t i = 0; i < 100; ++i)
    for (int32_t j = 1; j < 128; ++j)
      ASSERT_EQ(picture.at(j, i), ExpectedTile(j - 1, i)) << "pixel " << j << ", " << i;
}

TEST_F(ShadowFloorTest, EveryPixelHasTheTileOfItsDefinition) {
  // Views from all sides and heights, near and far, wide enough to show the horizon.
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> alfa(1, 359), beta(-89, 89), dist(3, 80), low(-120, 5),
      span(0.5, 240);
  for (int view = 0; view < 60; ++view) {
    tiling.reset();
    host = TRecordingHost();
    const double xMin = low(random), yMin = low(random);
    // Now and then a canvas wider than a stretch of the pass's column tables.
    const int32_t width = view % 10 == 0 ? 1100 : 101, height = view % 10 == 0 ? 9 : 71;
    UseCanvas(draw3d, width, height, xMin, xMin + span(random), yMin, yMin + span(random));
    draw3d.Camera.SetView(alfa(random), view % 7 == 0 ? 2 : beta(random), dist(random));
    const TPicture& picture = TilingAtFirstRepaint();
    for (int32_t i = 0; i < height; ++i) {
      for (int32_t j = 0; j < width; ++j) {
        double r, s;
        const TRGB expected = FloorPixelIsRight(draw3d.Camera, j, i, r, s) ? kRight : kWrong;
        ASSERT_EQ(picture.at(j, i), expected) << "view " << view << ", pixel " << j << ", " << i;
      }
    }
  }
}

// The gradient h = (sin theta * column + cos theta * row) / (W + H) + 0.5, theta the light's
// angle taken as degrees once more; at 0 it runs down the rows only. The wide canvas takes the
// pass's column tables in stretches.
TEST_F(ShadowFloorTest, WithoutShadowTheLitTilingSitsInABlackFrame) {
  struct Case {
    int32_t width, height;
    double lightAngle;
  };
  for (const Case& c : {Case{128, 100, 0}, Case{1100, 24, 0.7}}) {
    SCOPED_TRACE(c.width);
    tiling.reset();
    host = TRecordingHost();
    std::fill(shadeMap.begin(), shadeMap.end(), 0);
    const int32_t kW = c.width, kH = c.height;
    LookDown(kW, kH);
    light.Alfa = c.lightAngle;
    const long double theta = DegreesToRadians(c.lightAngle);
    const TPicture tiles = TilingAtFirstRepaint();
    for (int32_t i = 0; i < kH; ++i) {
      for (int32_t j = 0; j < kW; ++j) {
        const float h =
            std::clamp(static_cast<float>(
                           (ProcessorSin(theta) * j + ProcessorCos(theta) * i) / (kW + kH) + 0.5L),
                       0.0f, 1.0f);
        const TRGB tile = tiles.at(j, i);
        const bool border = i == 0 || j == 0 || i == kH - 1 || j == kW - 1;
        const TRGB lit{static_cast<uint8_t>(tile.R * double{h}),
                       static_cast<uint8_t>(tile.G * double{h}),
                       static_cast<uint8_t>(tile.B * double{h})};
        ASSERT_EQ(PixelOf(draw3d, j, i), border ? kBlack : lit) << "pixel " << j << ", " << i;
        if (!border) {
          ASSERT_EQ(Shade(j, i), 255) << "pixel " << j << ", " << i;
        }
      }
    }
    EXPECT_EQ(Shade(0, 5), 0);
    EXPECT_EQ(Shade(kW - 1, 5), 0);
    EXPECT_EQ(Shade(5, kH - 1), 0);
    EXPECT_EQ(Shade(kW, 5), 0) << "entries beyond the canvas are not written";
  }
}

// A camera under which the floor numerators are Q1 = Q2 = 0 and Q3 = 1 + column + row: the
// floor point is (Eye.x, Eye.y) except on the diagonal where Q3 = 10 and it is not finite.
class FloorFaultTest : public ShadowFloorTest {
 protected:
  void UseDiagonalCamera(TVector3 eye) {
    UseCanvas(draw3d, 30, 20, 0, 30, -20, 0);  // picture point (column, -row)
    TCamera& camera = draw3d.Camera;
    camera.ViewDir = {0, 1, 0};
    camera.E1x = 1;
    camera.E1y = 1;
    camera.E2y = 1;
    camera.Eye = eye;
  }
};

TEST_F(FloorFaultTest, PixelsWithoutAFiniteTileGetTheWrongColour) {
  struct Case {
    const char* what;
    TVector3 eye;
    std::function<bool(int32_t, int32_t)> isRight;
  };
  const Case cases[] = {
      {"Q3 equal to 10 on the diagonal", {-9.5, -10, 0}, [](int j, int i) { return i + j != 9; }},
      {"R far beyond 32-bit tiles", {1e12, -10, 0}, [](int, int) { return false; }},
      {"S far beyond 32-bit tiles", {-9.5, -1e12, 0}, [](int, int) { return false; }},
  };
  for (const Case& c : cases) {
    tiling.reset();
    host = TRecordingHost();
    UseDiagonalCamera(c.eye);
    const TPicture& picture = TilingAtFirstRepaint();
    for (int32_t i = 0; i < 20; ++i)
      for (int32_t j = 0; j < 30; ++j)
        ASSERT_EQ(picture.at(j, i), c.isRight(j, i) ? kRight : kWrong)
            << c.what << ": pixel " << j << ", " << i;
    EXPECT_EQ(host.Count(TRunEvent::Repaint), 3) << c.what << ": the pass went on";
  }
}

TEST_F(ShadowFloorTest, ProgressRunsFrom35To99ThenTheScreenFollowsEveryHundredColumns) {
  LookDown(505, 355);
  std::vector<std::vector<bool>> blackInRow0;  // columns 0, 1, 100, 101 at each repaint
  std::vector<TRGB> lastPixel;
  std::optional<TCanvas> lit;  // the tiling of the first repaint, lit
  host.onRepaint = [&] {
    blackInRow0.push_back({});
    for (int32_t x : {0, 1, 100, 101})
      blackInRow0.back().push_back(PixelOf(draw3d, x, 0) == kBlack);
    lastPixel.push_back(PixelOf(draw3d, 504, 354));
    if (!lit) LightFloor(lit.emplace(draw3d.Canvas), light.Alfa, TSequentialBands());
  };
  Run();

  std::vector<int> progress;
  size_t lastProgress = 0;
  for (size_t k = 0; k < host.events.size(); ++k) {
    if (host.events[k].kind != TRunEvent::Progress) continue;
    if (progress.empty() || progress.back() != host.events[k].value) {
      progress.push_back(host.events[k].value);
    }
    lastProgress = k;
  }
  std::vector<int> percentages;
  for (int p = 35; p <= 99; ++p) percentages.push_back(p);
  EXPECT_EQ(progress, percentages);
  EXPECT_EQ(host.Count(TRunEvent::Progress), 354 + 354 + 353 + 355) << "a row each";

  using C = TRunEvent;
  const std::vector<TRunEvent> rest(host.events.begin() + lastProgress + 1, host.events.end());
  const std::vector<TRunEvent> expected = {
      {C::Repaint},  {C::ShowProgress, 0}, {C::Repaint},  {C::Dispatch}, {C::Repaint},
      {C::Dispatch}, {C::Repaint},         {C::Dispatch}, {C::Repaint},  {C::Dispatch},
      {C::Repaint},  {C::Dispatch},        {C::Repaint},  {C::Dispatch}, {C::Repaint}};
  EXPECT_EQ(rest, expected);
  ASSERT_EQ(blackInRow0.size(), 8u);
  EXPECT_EQ(blackInRow0[0], (std::vector<bool>{false, false, false, false})) << "tiling";
  EXPECT_EQ(blackInRow0[1], (std::vector<bool>{true, false, false, false})) << "after column 0";
  EXPECT_EQ(blackInRow0[2], (std::vector<bool>{true, true, true, false})) << "after column 100";
  // The columns not yet shaded show lit at every repaint of the compositing; the working colour
  // is the last pixel's once lit, before it was shaded (after column 500).
  EXPECT_EQ(lastPixel[6], lit->GetPixel({504, 354})) << "lit before it is shaded";
  EXPECT_NE(lastPixel[6], lastPixel[0]) << "the lighting changes it";
  EXPECT_EQ(draw3d.WorkingColour(), lastPixel[6]);
  EXPECT_EQ(PixelOf(draw3d, 504, 354), kBlack);

  // A host that shows only the finished picture gets the same picture and working colour from
  // the pass that lights and shades block by block.
  const TPicture shown(draw3d);
  const TRGB shownColour = draw3d.WorkingColour();
  host = TRecordingHost();
  host.showsCanvas = false;
  Run();
  EXPECT_EQ(TPicture(draw3d).pixels, shown.pixels);
  EXPECT_EQ(draw3d.WorkingColour(), shownColour);
}

// The square -2..2 by -2..2 in the plane z = 0; its first triangle is the half above the
// diagonal x = y, the second the half below.
TSurfaceQuad SquareOnTheGround() {
  TSurfaceQuad quad;
  quad.V[0] = {-2, -2, 0};
  quad.V[1] = {-2, 2, 0};
  quad.V[2] = {2, 2, 0};
  quad.V[3] = {2, -2, 0};
  return quad;
}

TEST_F(ShadowFloorTest, AQuadDarkensTheShadeUnderItsShadow) {
  LookDown(128, 100);
  Run({SquareOnTheGround()});
  EXPECT_LT(ShadeUnder(-1, 1), 255);  // under the first triangle
  EXPECT_LT(ShadeUnder(1, -1), 255);  // under the second
  EXPECT_LT(ShadeUnder(0, 0), 255);
  EXPECT_EQ(ShadeUnder(3, 0), 255);
  EXPECT_EQ(ShadeUnder(0, -3), 255);
  // The silhouette's blue fades from 254 towards 76, the shade and the picture follow.
  EXPECT_GT(ShadeUnder(0, 1.5), ShadeUnder(0, -1.5)) << "darker towards the bottom rows";
  EXPECT_GE(ShadeUnder(0, -1.5), 76);
  // VarT keeps the picture-plane parameter of the last corner: -19 / (-4 - 19).
  EXPECT_EQ(varT, static_cast<double>(19.0L / 23.0L));
}

// One row of a grid: quad k spans s = k .. k + 1, its corners at heights that differ from corner
// to corner, so each image is a point of its own; neighbours share two corners bit for bit.
// With rows > 1, the rows of a grid: the first quad of a row shares its corner 1 with the
// corner 2 of the first quad of the row before, and so on along the rows.
std::vector<TSurfaceQuad> GridRow(int count, int rows = 1) {
  auto corner = [](int r, int s) {
    return TVector3{0.4 * r - 1.5, s - 1.5, 0.1 * r + 0.05 * s * s};
  };
  std::vector<TSurfaceQuad> quads;
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < count; ++k) {
      TSurfaceQuad quad;
      quad.V[0] = corner(r, k);
      quad.V[1] = corner(r, k + 1);
      quad.V[2] = corner(r + 1, k + 1);
      quad.V[3] = corner(r + 1, k);
      quads.push_back(quad);
    }
  }
  return quads;
}

TEST_F(ShadowFloorTest, SharedCornersCastTheSameShadowAndLeaveTheLastParameter) {
  LookFromThePanelsView();
  const double forwardT = ExpectTheSameShadowBackwards(GridRow(3));
  EXPECT_NE(forwardT, varT) << "the corners differ in their parameters";
}

TEST_F(ShadowFloorTest, CornersSharedWithTheRowBeforeCastTheSameShadow) {
  LookFromThePanelsView();
  std::vector<TSurfaceQuad> quads = GridRow(3, 4);
  // A corner 1 off by a rounding from the corner 2 of the quad a row before, and a corner at the
  // light's height (it cannot be projected) that the row after takes over.
  quads[7].V[1].y = std::nextafter(quads[7].V[1].y, 10.0);
  quads[4].V[2].z = kLightPoint.z;
  quads[7].V[1].z = kLightPoint.z;
  ExpectTheSameShadowBackwards(quads);
}

TEST_F(ShadowFloorTest, ACornerAtTheLightsHeightDropsTheTrianglesThatUseIt) {
  struct Case {
    int corner;
    bool firstDrawn;   // corners 0, 1, 2
    bool secondDrawn;  // corners 2, 3, 0
  };
  for (const Case& c :
       {Case{0, false, false}, Case{1, false, true}, Case{2, false, false}, Case{3, true, false}}) {
    host = TRecordingHost();
    std::fill(shadeMap.begin(), shadeMap.end(), 0);
    LookDown(128, 100);
    TSurfaceQuad quad = SquareOnTheGround();
    quad.V[c.corner].z = kLightPoint.z;
    Run({quad});
    EXPECT_EQ(ShadeUnder(-1.2, 1.2) < 255, c.firstDrawn) << "corner " << c.corner;
    EXPECT_EQ(ShadeUnder(1.2, -1.2) < 255, c.secondDrawn) << "corner " << c.corner;
    EXPECT_EQ(host.Count(TRunEvent::Repaint), 4) << "the pass went on";
  }
}

TEST(ShadowPoint, ProjectsThroughTheLightOntoTheFloorAndOnToThePicturePlane) {
  TCamera camera;
  camera.Eye = {0, 0, 20};
  camera.ViewDir = {0, 0, 1};
  // From (0, 0, 30) through (1, 2, 13) the floor z = -4 is met at parameter 2, at (2, 4, -4);
  // seen from the eye, the picture plane z = 0 at parameter 20 / 24.
  double varT = 0.0;
  const TVector3 image = ShadowPoint(camera, {0, 0, 30}, {1, 2, 13}, varT);
  const long double t = 20.0L / 24.0L;
  EXPECT_EQ(varT, static_cast<double>(t));
  EXPECT_EQ(image.x, static_cast<double>(2 * static_cast<long double>(varT)));
  EXPECT_EQ(image.y, static_cast<double>(4 * static_cast<long double>(varT)));
  EXPECT_EQ(image.z, static_cast<double>(-24 * static_cast<long double>(varT) + 20));
}

TEST(ShadowPoint, PointsThatCannotBeProjectedFaultOrAreReported) {
  struct Case {
    const char* what;
    TVector3 light, point, eye, viewDir;
    TFaultKind fault;
  };
  const Case cases[] = {
      {"at the light's height",
       {0, 0, 30},
       {1, 2, 30},
       {0, 0, 20},
       {0, 0, 1},
       TFaultKind::DivisionByZero},
      {"light and point on the floor",
       {0, 0, -4},
       {1, 2, -4},
       {0, 0, 20},
       {0, 0, 1},
       TFaultKind::InvalidOperation},
      // Parameter 2 to the floor point (10, 0, -4), which lies in the eye's plane x = 10.
      {"floor point in the eye's plane",
       {0, 0, 30},
       {5, 0, 13},
       {10, 0, 0},
       {1, 0, 0},
       TFaultKind::DivisionByZero},
  };
  for (const Case& c : cases) {
    TCamera camera;
    camera.Eye = c.eye;
    camera.ViewDir = c.viewDir;
    double varT = 0.0;
    try {
      ShadowPoint(camera, c.light, c.point, varT);
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), c.fault) << c.what;
    }
    TVector3 image{7, 8, 9};
    EXPECT_FALSE(TryShadowPoint(camera, c.light, c.point, image, varT)) << c.what;
    EXPECT_EQ(image.x, 7) << c.what << ": image untouched";
  }
}

TEST(ShadowBox, APixelThatRaisesAMaximumDoesNotLowerTheMinimum) {
  TCanvas canvas;
  canvas.SetSize(12, 8);
  TRecordingHost host;
  canvas.PutPixel({5, 4}, kGrey);
  TShadowBox box = FindShadowBox(canvas, host, TSequentialBands());
  EXPECT_EQ((std::vector<int32_t>{box.MinX, box.MaxX, box.MinY, box.MaxY}),
            (std::vector<int32_t>{12, 5, 8, 4}));
  canvas.PutPixel({3, 4}, kGrey);
  canvas.PutPixel({2, 6}, kGrey);
  box = FindShadowBox(canvas, host, TSequentialBands());
  EXPECT_EQ((std::vector<int32_t>{box.MinX, box.MaxX, box.MinY, box.MaxY}),
            (std::vector<int32_t>{2, 5, 4, 6}));
  // Only the blue byte decides what is white.
  canvas.Fill({0, 0, 255});
  box = FindShadowBox(canvas, host, TSequentialBands());
  EXPECT_EQ((std::vector<int32_t>{box.MinX, box.MaxX, box.MinY, box.MaxY}),
            (std::vector<int32_t>{12, 0, 8, 0}));
}

TEST(FadeShadow, ABoxOfSizeZeroIsFadedAsIfItsSizeWereOne) {
  TCanvas canvas;
  canvas.SetSize(12, 8);
  TRecordingHost host;
  // Row 2 from column 3 to 10 and then column 11 in row 3: every pixel raises the maximum
  // column, so the box is 12..11 by 2..3 and its size (11 - 12) + (3 - 2) is 0.
  for (int32_t x = 3; x <= 10; ++x) canvas.PutPixel({x, 2}, kGrey);
  canvas.PutPixel({11, 3}, kGrey);
  const TShadowBox box = FindShadowBox(canvas, host, TSequentialBands());
  ASSERT_EQ((box.MaxX - box.MinX) + (box.MaxY - box.MinY), 0);
  // At the light's angle 0 the fading runs down the rows: g = arctan(5 (row - 2.5)) / pi + 0.2.
  FadeShadow(canvas, box, 0, host, TSequentialBands());
  auto faded = [](long double rowOffset) {
    float g = static_cast<float>(std::atan(5 * rowOffset) / kPiExtended + 0.2L);
    g = std::max(0.0f, std::min(1.0f, g));
    return static_cast<uint8_t>((1 - static_cast<long double>(g)) * 2 * 127);
  };
  EXPECT_EQ(faded(-0.5L), 254);
  for (int32_t x = 3; x <= 10; ++x) EXPECT_EQ(canvas.GetPixel({x, 2}), (TRGB{127, 127, 254}));
  EXPECT_EQ(canvas.GetPixel({11, 3}), (TRGB{127, 127, faded(0.5L)}));
  EXPECT_EQ(canvas.GetPixel({2, 2}), kWhite);
  EXPECT_EQ(host.Count(TRunEvent::Progress), 7 + 7);
}

// VarT as the silhouette's projections in order leave it: each corner projected in turn, or
// taken with its VarT from the neighbour that is the same point (corner 0 from corner 1 of the
// quad before, corner 1 from corner 2 of the quad a row before in rows of up to 512 quads,
// corner 3 from corner 2 of the quad before); the last quad's corner 3 keeps the VarT left.
double VarTOfProjectionsInOrder(const TCamera& camera, TVector3 light,
                                const std::vector<TSurfaceQuad>& quads, double varT) {
  struct TCorner {
    TVector3 point;
    double varT;
  };
  const int32_t count = static_cast<int32_t>(quads.size());
  const int32_t rowLength = FirstRowLength(quads.data(), count);
  std::vector<std::array<TCorner, 4>> corners(count);
  const auto project = [&](const TVector3& point) {
    TVector3 image;
    TryShadowPoint(camera, light, point, image, varT);
    return TCorner{point, varT};
  };
  const auto takeOrProject = [&](const TVector3& point, const TCorner* neighbour) {
    return neighbour && SameCorner(point, neighbour->point) ? *neighbour : project(point);
  };
  for (int32_t q = 0; q < count; ++q) {
    const TVector3* v = quads[q].V;
    const std::array<TCorner, 4>* left = q > 0 ? &corners[q - 1] : nullptr;
    const bool above = rowLength <= 512 && q >= rowLength;
    corners[q][0] = takeOrProject(v[0], left ? &(*left)[1] : nullptr);
    corners[q][1] = takeOrProject(v[1], above ? &corners[q - rowLength][2] : nullptr);
    corners[q][2] = project(v[2]);
    corners[q][3] = takeOrProject(v[3], left ? &(*left)[2] : nullptr);
  }
  return count > 0 ? corners.back()[3].varT : varT;
}

// Everything the pass leaves behind, and everything it asks of the host.
struct TPassResult {
  std::vector<uint8_t> canvas;
  std::vector<uint8_t> shadeMap;
  double varT;
  TRGB workingColour;
  std::vector<TRunEvent> events;
  bool operator==(const TPassResult&) const = default;
};

// A grid of a random wavy surface whose neighbours share their corners as the sampling leaves
// them, with some corners at the light's height (their shadow cannot be projected), some off
// by a rounding from their neighbour, and the grid's last corners among them now and then.
std::vector<TSurfaceQuad> RandomGrid(std::mt19937& random, double lightHeight) {
  std::uniform_int_distribution<int> rows(1, 30), columns(1, 40), chance(0, 15);
  std::uniform_real_distribution<double> wave(0.1, 2.5);
  const int32_t rowCount = rows(random), columnCount = columns(random);
  const double a = wave(random), b = wave(random), c = wave(random);
  std::vector<std::vector<TVector3>> point(rowCount + 1, std::vector<TVector3>(columnCount + 1));
  for (int32_t r = 0; r <= rowCount; ++r) {
    for (int32_t k = 0; k <= columnCount; ++k) {
      const double u = -4 + 8.0 * r / rowCount, v = -5 + 10.0 * k / columnCount;
      point[r][k] = {u, v, c * std::sin(a * u) * std::cos(b * v)};
      if (chance(random) == 0) point[r][k].z = lightHeight;
    }
  }
  std::vector<TSurfaceQuad> quads;
  for (int32_t r = 0; r < rowCount; ++r) {
    for (int32_t k = 0; k < columnCount; ++k) {
      TSurfaceQuad quad;
      quad.V[0] = point[r][k];
      quad.V[1] = point[r][k + 1];
      quad.V[2] = point[r + 1][k + 1];
      quad.V[3] = point[r + 1][k];
      if (chance(random) == 0) quad.V[chance(random) % 4].x += 1e-12;
      quads.push_back(quad);
    }
  }
  if (chance(random) < 4) quads.back().V[3].z = quads.back().V[2].z = lightHeight;
  return quads;
}

// The whole pass on random grids under random views and lights, on one thread and on several
// at once: everything it leaves and every call to the host are the same, and VarT is what the
// projections in order leave.
TEST(ShadowAndFloorBands, EveryThreadCountGivesTheSamePassAsOneThread) {
  std::mt19937 random(8086);
  std::uniform_real_distribution<double> alfa(0, 360), beta(-80, 85), dist(12, 40);
  std::uniform_real_distribution<double> lightAngle(0.2, 1.4);
  const TThreadedBands two(2), three(3), eight(8);
  for (int trial = 0; trial < 40; ++trial) {
    // Radians, as the run leaves the light's angles.
    const double lightAlfa = 4 * lightAngle(random), lightBeta = lightAngle(random);
    const TVector3 lightPoint{30 * std::cos(lightBeta) * std::cos(lightAlfa),
                              30 * std::cos(lightBeta) * std::sin(lightAlfa),
                              30 * std::sin(lightBeta)};
    const std::vector<TSurfaceQuad> quads = RandomGrid(random, lightPoint.z);
    const double viewAlfa = alfa(random), viewBeta = beta(random), viewDist = dist(random);
    const auto run = [&](const TBandRunner& bands) {
      TDraw3D draw3d;
      UseCanvas(draw3d, 128 + trial % 5, 96 + trial % 3, -12, 7, -7, 6.3);
      draw3d.Camera.SetView(viewAlfa, viewBeta, viewDist);
      const TLight light{.Alfa = lightAlfa, .Direction = {}, .Point = lightPoint};
      double varT = 0.25;
      std::vector<uint8_t> shadeMap(kMapColumns * kMapRows, 0);
      std::vector<TScreenPoint> pixels(4 * quads.size());
      std::vector<TRowSpan> spans(quads.size());
      TRecordingHost host;
      ShadowAndFloor(draw3d, quads.data(), static_cast<int32_t>(quads.size()), light, varT,
                     {shadeMap.data(), kMapColumns, kMapRows}, kRight, kWrong, host, bands,
                     {pixels.data(), spans.data()});
      const TCanvas& canvas = draw3d.Canvas;
      TPassResult result{
          {canvas.Bits(), canvas.Bits() + static_cast<size_t>(canvas.Stride()) * canvas.Height()},
          shadeMap,
          varT,
          draw3d.WorkingColour(),
          host.events};
      EXPECT_EQ(varT, VarTOfProjectionsInOrder(draw3d.Camera, lightPoint, quads, 0.25))
          << "trial " << trial;
      return result;
    };
    const TPassResult one = run(TSequentialBands());
    ASSERT_LT(*std::min_element(one.shadeMap.begin() + kMapColumns, one.shadeMap.end()), 255)
        << "trial " << trial << ": a shadow";
    for (const TBandRunner* bands : std::array<const TBandRunner*, 3>{&two, &three, &eight}) {
      ASSERT_TRUE(run(*bands) == one)
          << "trial " << trial << ", " << bands->ThreadCount() << " threads";
    }
  }
}

// The box of the non-white pixels against the rule applied pixel by pixel in scan order, on
// random scatterings of pixels, and on one thread and several.
TEST(ShadowBox, RowsSharedOutGiveTheBoxOfTheRulePixelByPixel) {
  std::mt19937 random(1999);
  std::uniform_int_distribution<int32_t> width(1, 60), height(1, 40), density(0, 60);
  const TSequentialBands one;
  const TThreadedBands three(3);
  for (int trial = 0; trial < 400; ++trial) {
    TCanvas canvas;
    canvas.SetSize(width(random), height(random));
    const int32_t w = canvas.Width(), h = canvas.Height();
    const int32_t percent = density(random) / (trial % 3 + 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (static_cast<int32_t>(random() % 100) < percent) canvas.PutPixel({x, y}, kGrey);
    TShadowBox expected{w, 0, h, 0};
    for (int32_t i = 1; i <= h - 1; ++i) {
      for (int32_t j = 1; j <= w - 1; ++j) {
        if (canvas.GetPixel({j, i}).B == 255) continue;
        if (j > expected.MaxX) {
          expected.MaxX = j;
        } else if (j < expected.MinX) {
          expected.MinX = j;
        }
        if (i > expected.MaxY) {
          expected.MaxY = i;
        } else if (i < expected.MinY) {
          expected.MinY = i;
        }
      }
    }
    TRecordingHost host;
    for (const TBandRunner* bands : std::array<const TBandRunner*, 2>{&one, &three}) {
      const TShadowBox box = FindShadowBox(canvas, host, *bands);
      ASSERT_EQ((std::vector<int32_t>{box.MinX, box.MaxX, box.MinY, box.MaxY}),
                (std::vector<int32_t>{expected.MinX, expected.MaxX, expected.MinY, expected.MaxY}))
          << "trial " << trial;
    }
  }
}

// The pixel-sized steps of a picture of another size: the default's at the default size, and
// enlarged (rounded) by the ratio of the sizes otherwise.
TEST(PixelScale, TheDefaultsStepsEnlargedByTheRatioOfTheSizes) {
  struct Case {
    TPixelScale scale;
    int32_t repaintColumns, blurRadius;
  };
  for (const Case& c :
       {Case{{500, 500}, 100, 1}, Case{{1, 1}, 100, 1}, Case{{64, 500}, 13, 1},
        Case{{999, 500}, 200, 2}, Case{{1000, 500}, 200, 3}, Case{{2000, 500}, 400, 6},
        Case{{16379, 500}, 3276, 49}, Case{{1000000, 500}, 200000, kMaxBlurRadius}}) {
    SCOPED_TRACE(c.scale.Pixels);
    EXPECT_EQ(ScaledPixels(c.scale, 100), c.repaintColumns);
    EXPECT_EQ(BlurRadius(c.scale), c.blurRadius);
  }
}

// The blur of random silhouettes against the mean over the square taken pixel by pixel, for the
// default's reach and wider ones, on one thread and several: every entry at least the reach
// from the canvas's edges is the rounded mean of the blue bytes, every other one is left alone.
TEST(BlurShadow, EachInnerEntryIsTheRoundedMeanOverItsSquare) {
  std::mt19937 random(77);
  std::uniform_int_distribution<int32_t> width(1, 700), height(1, 60), byte(0, 255);
  const TSequentialBands one;
  const TThreadedBands three(3);
  for (int trial = 0; trial < 24; ++trial) {
    const int32_t radius = std::array<int32_t, 4>{1, 2, 3, 9}[trial % 4];
    TCanvas canvas;
    canvas.SetSize(width(random), height(random));
    const int32_t w = canvas.Width(), h = canvas.Height();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (byte(random) < 96)
          canvas.PutPixel({x, y}, {127, 127, static_cast<uint8_t>(byte(random))});
    const struct { int32_t columns, rows; } size{w + kShadeMapMargin, h + kShadeMapMargin};
    for (const TBandRunner* bands : std::array<const TBandRunner*, 2>{&one, &three}) {
      std::vector<uint8_t> entries(static_cast<size_t>(size.columns) * size.rows, 77);
      TRecordingHost host;
      BlurShadow(canvas, {entries.data(), size.columns, size.rows}, radius, host, *bands);
      for (int32_t x = 0; x < size.columns; ++x) {
        for (int32_t y = 0; y < size.rows; ++y) {
          const bool inner = x >= radius && x < w - radius && y >= radius && y < h - radius;
          int32_t expected = 77;
          if (inner) {
            int32_t sum = 0;
            for (int32_t dy = -radius; dy <= radius; ++dy)
              for (int32_t dx = -radius; dx <= radius; ++dx)
                sum += canvas.GetPixel({x + dx, y + dy}).B;
            const int32_t count = (2 * radius + 1) * (2 * radius + 1);
            expected = (2 * sum + count) / (2 * count);
          }
          ASSERT_EQ(entries[static_cast<size_t>(y) * size.columns + x], expected)
              << "trial " << trial << ", radius " << radius << ", entry " << x << ", " << y << ", "
              << bands->ThreadCount() << " threads";
        }
      }
      EXPECT_EQ(host.Count(TRunEvent::Progress), std::max(h - 2, 0)) << "a row each";
    }
  }
}

// The fading across a canvas wider than a stretch of its column tables, at a light angle under
// which it runs along the columns too: each non-white pixel by g = arctan(5 (sin theta (column -
// cx) + cos theta (row - cy)) / size) / pi + 0.2 of the box's centre and size.
TEST(FadeShadow, AcrossAWideCanvasEachPixelIsFadedByItsPlace) {
  TCanvas canvas;
  canvas.SetSize(1100, 6);
  for (int32_t x = 2; x < 1098; x += 3) canvas.PutPixel({x, 1 + x % 4}, kGrey);
  TRecordingHost host;
  const TShadowBox box = FindShadowBox(canvas, host, TSequentialBands());
  ASSERT_EQ((std::vector<int32_t>{box.MinX, box.MaxX, box.MinY, box.MaxY}),
            (std::vector<int32_t>{2, 1097, 1, 4}));
  const TCanvas before = canvas;
  const double lightAngle = 0.5;
  FadeShadow(canvas, box, lightAngle, host, TThreadedBands(3));
  const long double theta = DegreesToRadians(lightAngle);
  const long double cx = (box.MaxX + box.MinX) * 0.5, cy = (box.MaxY + box.MinY) * 0.5;
  const int32_t size = (box.MaxX - box.MinX) + (box.MaxY - box.MinY);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 1100; ++x) {
      TRGB expected = before.GetPixel({x, y});
      if (expected.B != 255) {
        const long double sum = ProcessorSin(theta) * (x - cx) + ProcessorCos(theta) * (y - cy);
        const float g = std::clamp(
            static_cast<float>(ProcessorArcTan(5 * sum / size) * (1.0L / kPiExtended) + 0.2L), 0.0f,
            1.0f);
        expected.B = static_cast<uint8_t>(
            TruncNonNegative((1 - static_cast<long double>(g)) * 2 * expected.B));
      }
      ASSERT_EQ(canvas.GetPixel({x, y}), expected) << "pixel " << x << ", " << y;
    }
  }
}

}  // namespace

namespace {

// A canvas of random bytes, its silhouette pixels (blue below 255) about `percent` of all.
TCanvas RandomCanvas(std::mt19937& random, int32_t w, int32_t h, int32_t percent) {
  std::uniform_int_distribution<int32_t> byte(0, 255), chance(0, 99);
  TCanvas canvas;
  canvas.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const auto other = [&] { return static_cast<uint8_t>(byte(random)); };
      const uint8_t blue =
          chance(random) < percent ? static_cast<uint8_t>(byte(random) % 255) : 255;
      canvas.PutPixel({x, y}, {other(), other(), blue});
    }
  }
  return canvas;
}

std::vector<uint8_t> BytesOf(const TCanvas& canvas) {
  return {canvas.Bits(), canvas.Bits() + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
}

// Every product of a shade and a byte: column x has the shade x, and the bytes of each column
// run through all values down its rows.
void UseEveryShadeAndByte(TCanvas& canvas, std::vector<uint8_t>& entries, int32_t mapColumns) {
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    for (int32_t x = 0; x < canvas.Width(); ++x) {
      const auto byte = [&](int k) { return static_cast<uint8_t>(3 * y + k + x); };
      canvas.PutPixel({x, y}, {byte(2), byte(1), byte(0)});
      entries[static_cast<size_t>(y) * mapColumns + x] = static_cast<uint8_t>(x);
    }
  }
}

// What a per-pixel step works on, the canvas and the shade map, and the colour the compositing
// returns.
struct TStepInput {
  TCanvas canvas;
  std::vector<uint8_t> entries;
  int32_t mapColumns, mapRows;
  std::optional<TRGB> lastColour;
  TShadeMap Map() { return {entries.data(), mapColumns, mapRows}; }
  bool operator==(const TStepInput& other) const {
    return BytesOf(canvas) == BytesOf(other.canvas) && entries == other.entries &&
           lastColour == other.lastColour;
  }
};

// Each per-pixel step on its wide road against its plain twin, on random canvases from one pixel
// to wider than a stretch of the column tables, under random light angles (some on the extended
// road's side of a float boundary), shades and reaches of the blur, on one thread and on
// several: the same canvas, shade map and last colour. The compositing also meets every product
// of a shade and a byte.
TEST(PixelRoads, TheWideRoadGivesThePlainRoadsBytes) {
  std::mt19937 random(2718);
  std::uniform_int_distribution<int32_t> width(1, 1100), height(1, 40), percent(0, 100),
      repaint(1, 300), byte(0, 255), reach(0, 4);
  std::uniform_real_distribution<double> angle(-7, 7);
  const TSequentialBands one;
  const TThreadedBands three(3);
  TRecordingHost host;
  struct Step {
    const char* name;
    std::function<void(TStepInput&, TPixelRoad, const TBandRunner&)> run;
  };
  double lightAngle = 0;
  int32_t repaintColumns = 1, wideRepaintColumns = 1, radius = 1;
  const Step steps[] = {
      {"fading",
       [&](TStepInput& in, TPixelRoad road, const TBandRunner& bands) {
         FadeShadow(in.canvas, FindShadowBox(in.canvas, host, bands), lightAngle, host, bands,
                    road);
       }},
      {"blur",
       [&](TStepInput& in, TPixelRoad road, const TBandRunner& bands) {
         BlurShadow(in.canvas, in.Map(), radius, host, bands, road);
       }},
      {"lighting",
       [&](TStepInput& in, TPixelRoad road, const TBandRunner& bands) {
         LightFloor(in.canvas, lightAngle, bands, road);
       }},
      {"compositing",
       [&](TStepInput& in, TPixelRoad road, const TBandRunner& bands) {
         in.lastColour = CompositeShade(in.canvas, in.Map(), repaintColumns, host, bands, road);
       }},
      // The pass lights each block just before it shades it; its twin lights all, then shades
      // in blocks of its own width, so that the blocks are seen to change nothing.
      {"lighting and compositing",
       [&](TStepInput& in, TPixelRoad road, const TBandRunner& bands) {
         if (road == TPixelRoad::Wide) {
           in.lastColour =
               LightAndShadeFloor(in.canvas, in.Map(), lightAngle, wideRepaintColumns, host, bands);
         } else {
           LightFloor(in.canvas, lightAngle, bands, road);
           in.lastColour = CompositeShade(in.canvas, in.Map(), repaintColumns, host, bands, road);
         }
       }},
  };
  for (int trial = 0; trial < 60; ++trial) {
    // Trial 0 meets every product; under trial 1's angle the factors of a few pixels of both the
    // fading and the lighting lie next to a float boundary; trial 2 blurs with the widest reach.
    const bool everyProduct = trial == 0, nearBoundaries = trial == 1, widestReach = trial == 2;
    int32_t w = trial % 6 == 3 ? width(random) % 9 + 1 : width(random), h = height(random);
    if (everyProduct) w = 256, h = 86;
    if (nearBoundaries) w = 1100, h = 24;
    if (widestReach) w = 600, h = 260;
    TStepInput input{RandomCanvas(random, w, h, nearBoundaries ? 100 : percent(random)),
                     {},
                     w + kShadeMapMargin,
                     h + kShadeMapMargin,
                     std::nullopt};
    input.entries.resize(static_cast<size_t>(input.mapColumns) * input.mapRows);
    for (uint8_t& entry : input.entries) entry = static_cast<uint8_t>(byte(random));
    if (everyProduct) UseEveryShadeAndByte(input.canvas, input.entries, input.mapColumns);
    lightAngle = nearBoundaries ? -7 : angle(random);
    repaintColumns = repaint(random);
    wideRepaintColumns = trial % 3 == 2 ? kShadeInOneBlock : repaintColumns;
    radius = widestReach ? kMaxBlurRadius : std::array<int32_t, 5>{1, 2, 3, 5, 11}[reach(random)];
    for (const Step& step : steps) {
      TStepInput plain = input;
      step.run(plain, TPixelRoad::Plain, one);
      for (const TBandRunner* bands : std::array<const TBandRunner*, 2>{&one, &three}) {
        TStepInput wide = input;
        step.run(wide, TPixelRoad::Wide, *bands);
        ASSERT_TRUE(wide == plain)
            << step.name << ", trial " << trial << ", " << w << " x " << h << ", radius " << radius
            << ", " << bands->ThreadCount() << " threads";
      }
    }
  }
}

}  // namespace
