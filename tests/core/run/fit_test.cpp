#include "run/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "case_name.h"
#include "render/axes.h"
#include "render/colour_bar.h"
#include "render/shadow_floor.h"
#include "run/picture_size.h"
#include "run/plotter.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

// A share of the window's extent that no limit read back from its text may miss by.
constexpr double kTolerance = 1e-9;
// EditY2 shows the top limit in hundredths.
constexpr double kTopStep = 0.01;
// The picture's edges may lie this many of its pixels from where the exact window puts them.
constexpr double kPixelSlack = 1.01;

struct TPicturePoint {
  double u, v;
};

struct TWindowLimits {
  double x1, x2, y1, y2;
};

// The window the run reads from the panel.
TWindowLimits WindowOf(const TPanelModel& panel) {
  return {TextToLimit(panel.EditX1), TextToLimit(panel.EditX2), TextToLimit(panel.EditY1),
          TextToLimit(panel.EditY2)};
}

// The significant digits of a limit's text: "-12.340" has 4, "1e-05" and "100" have 1.
int SignificantDigits(const std::string& text) {
  const std::string mantissa = text.substr(0, text.find_first_of("eE"));
  std::string digits;
  for (const char c : mantissa) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

// Points of the picture in pixels of a picture of the given size under the window: the column
// from the left edge, the row from the bottom edge.
struct TPixelBox {
  double left, right, bottom, top;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

TPixelBox PixelBoxOf(const std::vector<TPicturePoint>& points, const TWindowLimits& w,
                     int32_t pictureWidth, int32_t pictureHeight) {
  TPixelBox box{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
  for (const TPicturePoint& p : points) {
    const double column = (p.u - w.x1) / (w.x2 - w.x1) * pictureWidth;
    const double row = (p.v - w.y1) / (w.y2 - w.y1) * pictureHeight;
    box = {std::min(box.left, column), std::max(box.right, column), std::min(box.bottom, row),
           std::max(box.top, row)};
  }
  return box;
}

class FitTest : public RunTest {
 protected:
  bool Fit(int32_t clientWidth = kClientWidth, int32_t clientHeight = kClientHeight) {
    return FitPictureWindow(*plotter, panel, clientWidth, clientHeight, host);
  }

  // Every stored corner, or every shadow of one, as the raising projections put them in the
  // picture, under the camera and light the fit sampled with.
  std::vector<TPicturePoint> PicturePoints(bool shadows) const {
    const TCamera& camera = plotter->Draw3D.Camera;
    std::vector<TPicturePoint> points;
    for (int32_t q = 0; q < plotter->QuadCount; ++q) {
      for (const TVector3& corner : plotter->Quads[q].V) {
        double varT = 0.0;
        try {
          const TVector3 point =
              shadows ? ShadowPoint(camera, plotter->Light().Point, corner, varT) : corner;
          TPicturePoint picture;
          camera.ProjectPoint(camera.CentralProject(point), picture.u, picture.v);
          points.push_back(picture);
        } catch (const FloatingPointFault&) {
        }
      }
    }
    return points;
  }

  void SetView(const char* alfaView, const char* alfaLight) {
    SetText(panel.EditAlfaView, alfaView);
    SetText(panel.EditAlfaLight, alfaLight);
  }
};

struct FitCase {
  const char* name;
  const char *x, *y, *z;
  const char *r1, *r2, *s1, *s2;
  const char *alfaView, *alfaLight;
  int32_t clientWidth = kClientWidth, clientHeight = kClientHeight;
  const char *betaView = "30", *dist = "25";
  int mostDigits = 5;  // the significant digits each limit may have
};

// A case prints as its name, in the list of tests and in a failure's message.
std::ostream& operator<<(std::ostream& out, const FitCase& c) {
  return out << c.name;
}

// The fitted window in pixels of the picture: where the surface lies, and the surface with its
// shadow.
class FitCaseTest : public FitTest, public testing::WithParamInterface<FitCase> {
 protected:
  void SetUp() override {
    const FitCase& c = GetParam();
    SetText(panel.EditRovX, c.x);
    SetText(panel.EditRovY, c.y);
    SetText(panel.EditRovZ, c.z);
    SetGrid("40", c.r1, c.r2, c.s1, c.s2);
    SetView(c.alfaView, c.alfaLight);
    SetText(panel.EditBetaView, c.betaView);
    SetText(panel.EditD, c.dist);
    ASSERT_TRUE(Fit(c.clientWidth, c.clientHeight)) << host.Errors()[0];
    window = WindowOf(panel);
    width = c.clientWidth + kCanvasMargin;
    height = c.clientHeight + kCanvasMargin;
    const std::vector<TPicturePoint> surfacePoints = PicturePoints(false);
    std::vector<TPicturePoint> wholePoints = PicturePoints(true);
    ASSERT_FALSE(surfacePoints.empty());
    wholePoints.insert(wholePoints.end(), surfacePoints.begin(), surfacePoints.end());
    surface = PixelBoxOf(surfacePoints, window, width, height);
    whole = PixelBoxOf(wholePoints, window, width, height);
  }

  // The share of the picture the surface spans along its tighter axis.
  double SurfaceShare() const {
    return std::max(surface.Width() / width, surface.Height() / height);
  }
  // A pixel of the rounding of limits to short texts and a step of the top limit, in pixels.
  double Slack() const { return kPixelSlack + kTopStep / (window.y2 - window.y1) * height; }
  bool ShadowIsCutOff() const {
    return whole.left < kFitMargin * width - kPixelSlack ||
           whole.right > (1 - kFitMargin) * width + kPixelSlack ||
           whole.bottom < kFitMargin * height - kPixelSlack ||
           whole.top > (1 - kFitMargin) * height + kPixelSlack;
  }

  TWindowLimits window{};
  int32_t width = 0, height = 0;
  TPixelBox surface{}, whole{};
};

TEST_P(FitCaseTest, TheSurfaceLiesInsideTheMargin) {
  EXPECT_GE(surface.left, kFitMargin * width - kPixelSlack);
  EXPECT_LE(surface.right, (1 - kFitMargin) * width + kPixelSlack);
  EXPECT_GE(surface.bottom, kFitMargin * height - kPixelSlack);
  EXPECT_LE(surface.top, (1 - kFitMargin) * height + kPixelSlack);
  // The top limit follows from the texts of the other three as the top-limit rule reads them.
  const auto number = [this](const std::string& text) {
    return static_cast<long double>(TextToNumber(text));
  };
  EXPECT_EQ(panel.EditY2,
            FormatFixed2(StoreDouble(static_cast<long double>(GetParam().clientHeight) *
                                         (number(panel.EditX2) - number(panel.EditX1)) /
                                         GetParam().clientWidth +
                                     number(panel.EditY1))));
}

// The shadow is cut off only where showing more of it would leave the surface spanning less than
// two thirds of the picture; otherwise surface and shadow take the window with the margin. Each
// holds up to a pixel and a step of the top limit, by which the window may be larger.
TEST_P(FitCaseTest, TheSurfaceSpansTwoThirdsAndTheShadowWhatRoomIsLeft) {
  const double slack = Slack() / std::min(width, height);
  EXPECT_GE(SurfaceShare(), kLeastSurfaceShare - slack);
  if (ShadowIsCutOff()) {
    EXPECT_NEAR(SurfaceShare(), kLeastSurfaceShare, slack);
  } else {
    const double horizontal = std::min(whole.left, width - whole.right) / width;
    const double vertical = std::min(whole.bottom, height - whole.top) / height;
    EXPECT_NEAR(std::min(horizontal, vertical), kFitMargin, slack);
  }
}

// Along each axis the part of surface and shadow in the picture is centred, except where it is
// moved to keep the surface inside the margin.
TEST_P(FitCaseTest, WhatIsShownIsCentredUnlessTheSurfaceWouldBeCut) {
  const auto centredOrPinned = [this](double low, double high, double surfaceLow,
                                      double surfaceHigh, double extent) {
    const double freeBelow = std::max(low, 0.0), freeAbove = std::max(extent - high, 0.0);
    const double margin = kFitMargin * extent;
    return std::fabs(freeBelow - freeAbove) <= 2 * Slack() ||
           std::fabs(surfaceLow - margin) <= Slack() ||
           std::fabs(extent - surfaceHigh - margin) <= Slack();
  };
  EXPECT_TRUE(centredOrPinned(whole.left, whole.right, surface.left, surface.right, width));
  EXPECT_TRUE(centredOrPinned(whole.bottom, whole.top, surface.bottom, surface.top, height));
}

TEST_P(FitCaseTest, TheLimitsAreShort) {
  for (const std::string* text : {&panel.EditX1, &panel.EditX2, &panel.EditY1}) {
    EXPECT_LE(SignificantDigits(*text), GetParam().mostDigits) << *text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, FitCaseTest,
    testing::Values(
        FitCase{"DefaultTorus", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)", "2",
                "6.75", "0", "6.28", "10", "40"},
        FitCase{"Sphere", "3*cos(r)*cos(s)", "3*sin(r)*cos(s)", "3*sin(s)", "-3.14", "3.14",
                "-1.57", "1.57", "10", "40"},
        FitCase{"OffCentreSphere", "6+2*cos(r)*cos(s)", "-4+2*sin(r)*cos(s)", "3+2*sin(s)", "-3.14",
                "3.14", "-1.57", "1.57", "10", "40"},
        FitCase{"Saddle", "3*r", "3*s", "r*r-s*s", "-1", "1", "-1", "1", "30", "40"},
        FitCase{"MonkeySaddle", "3*r*cos(s)", "3*r*sin(s)", "2*r^3*cos(3*s)", "0", "1.2", "0",
                "6.2832", "30", "40", kClientWidth, kClientHeight, "35"},
        // Seen steeply from behind, its long shadow falls far across the floor.
        FitCase{"HelicoidWithALongShadow", "s*cos(r)", "s*sin(r)", "r/2", "0", "4*PI", "-3", "3",
                "150", "40", kClientWidth, kClientHeight, "52.5"},
        FitCase{"WideStrip", "r", "0.5*s", "0", "-9", "9", "-1", "1", "80", "40"},
        FitCase{"TallColumn", "0.3*cos(r)", "0.3*sin(r)", "s", "0", "6.28", "-4", "8", "10", "40"},
        // High above the floor, the shadow falls far from the sphere.
        FitCase{"HighSphere", "cos(r)*cos(s)", "sin(r)*cos(s)", "8+sin(s)", "-3.14", "3.14",
                "-1.57", "1.57", "10", "40"},
        // Far from the origin and the eye, the window is narrow against its distance from 0.
        FitCase{"SphereFarAway", "2000+3*cos(r)*cos(s)", "3*sin(r)*cos(s)", "3*sin(s)", "-3.14",
                "3.14", "-1.57", "1.57", "10", "40", kClientWidth, kClientHeight, "30", "20000", 6},
        FitCase{"SquareViewWindow", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)", "2",
                "6.75", "0", "6.28", "10", "40", 400, 400},
        FitCase{"LargestPicture", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "2*sin(s)", "2",
                "6.75", "0", "6.28", "10", "40", kMaxClientWidth, kMaxClientHeight}),
    CaseName<FitCase>);

// On the floor, where its shadow is itself, a box a few hundredths high: the top limit's steps
// are large against it, but it is held with its margins all the same.
TEST_F(FitTest, ASmallDiscOnTheFloorStaysInsideTheMargin) {
  SetText(panel.EditRovX, "0.03*r*cos(s)");
  SetText(panel.EditRovY, "0.03*r*sin(s)");
  SetText(panel.EditRovZ, "-4");
  SetGrid("40", "0", "1", "0", "6.28");
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  const TWindowLimits w = WindowOf(panel);
  for (const TPicturePoint& p : PicturePoints(false)) {
    EXPECT_GE(p.u - w.x1, (kFitMargin - kTolerance) * (w.x2 - w.x1));
    EXPECT_GE(w.x2 - p.u, (kFitMargin - kTolerance) * (w.x2 - w.x1));
    EXPECT_GE(p.v - w.y1, (kFitMargin - kTolerance) * (w.y2 - w.y1));
    EXPECT_GE(w.y2 - p.v, (kFitMargin - kTolerance) * (w.y2 - w.y1));
  }
}

// Every visible surface is framed whole; a hidden one is left out as the picture leaves it out.
TEST_F(FitTest, FramesEveryVisibleSurface) {
  SetText(panel.EditSegm, "20");
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  const TPanelModel alone = panel;
  TSurfaceTexts sphere;
  sphere.EditRovX = "cos(r)*cos(s)";
  sphere.EditRovY = "14+sin(r)*cos(s)";
  sphere.EditRovZ = "3+sin(s)";
  sphere.EditSegm = "20";
  sphere.EditBoundR1 = "-3.14";
  sphere.EditBoundR2 = "3.14";
  sphere.EditBoundS1 = "-1.57";
  sphere.EditBoundS2 = "1.57";
  sphere.Visible = false;
  panel.MoreSurfaces = {sphere};
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  for (auto field : {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1}) {
    EXPECT_EQ(panel.*field, alone.*field);
  }

  panel.MoreSurfaces[0].Visible = true;
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  EXPECT_NE(panel.EditX1, alone.EditX1);
  const TWindowLimits w = WindowOf(panel);
  for (const TPicturePoint& p : PicturePoints(false)) {
    EXPECT_TRUE(p.u > w.x1 && p.u < w.x2 && p.v > w.y1 && p.v < w.y2) << p.u << ", " << p.v;
  }
}

// Seen along the x axis, with the light in the plane of that axis, the sphere and its shadow
// are mirror images across the vertical through the origin.
TEST_F(FitTest, ASphereAtTheOriginGetsSymmetricLimits) {
  SetText(panel.EditRovX, "3*cos(r)*cos(s)");
  SetText(panel.EditRovY, "3*sin(r)*cos(s)");
  SetText(panel.EditRovZ, "3*sin(s)");
  SetGrid("40", "-3.14", "3.14", "-1.57", "1.57");
  SetView("0", "0");
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  const TWindowLimits window = WindowOf(panel);
  EXPECT_LT(window.x1, -3);
  EXPECT_NEAR(window.x1, -window.x2, kTolerance * (window.x2 - window.x1));
}

TEST_F(FitTest, TheNextRunDrawsWhatItWouldHaveDrawn) {
  // T is what the last shadow pass left: the fit must not move it.
  SetText(panel.EditRovZ, "2*sin(s)+T/100");
  SetText(panel.EditSegm, "30");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  TPlotter withoutFit;
  withoutFit.Plocha(SceneOf(panel, withoutFit), host);
  ASSERT_TRUE(host.Errors().empty());
  const std::vector<uint8_t> canvasBefore(
      plotter->Draw3D.Canvas.Bits(),
      plotter->Draw3D.Canvas.Bits() + plotter->Draw3D.Canvas.Stride() * kCanvasHeight);
  const double varTBefore = plotter->CarryOver().T;
  ASSERT_NE(varTBefore, 0.0);
  host.events.clear();

  TPanelModel before = panel;
  ASSERT_TRUE(Fit());
  EXPECT_TRUE(host.events.empty()) << "no gauge, no view window, no repaint";
  EXPECT_EQ(plotter->CarryOver().T, varTBefore);
  EXPECT_TRUE(std::equal(canvasBefore.begin(), canvasBefore.end(), plotter->Draw3D.Canvas.Bits()));
  EXPECT_NE(panel.EditX1, before.EditX1);
  // Only the window's limits change.
  for (auto field :
       {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1, &TPanelModel::EditY2}) {
    before.*field = panel.*field;
  }
  for (const TEditBoxInfo& box : kEditBoxes) EXPECT_EQ(panel.*box.field, before.*box.field);

  plotter->Plocha(SceneOf(panel, *plotter), host);
  withoutFit.Plocha(SceneOf(panel, withoutFit), host);
  ASSERT_TRUE(host.Errors().empty());
  EXPECT_TRUE(std::equal(
      withoutFit.Draw3D.Canvas.Bits(),
      withoutFit.Draw3D.Canvas.Bits() + withoutFit.Draw3D.Canvas.Stride() * kCanvasHeight,
      plotter->Draw3D.Canvas.Bits()));
  EXPECT_EQ(plotter->CarryOver().T, withoutFit.CarryOver().T);
}

// An empty picture window, which a run refuses, is what Fit is for.
TEST_F(FitTest, AnEmptyWindowIsFitted) {
  SetText(panel.EditX2, panel.EditX1);
  SetText(panel.EditSegm, "20");
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  plotter->Plocha(SceneOf(panel, *plotter), host);
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_FALSE(CanvasIsWhite());
}

// From the origin every point is seen at the centre of the picture.
TEST_F(FitTest, ASurfaceWithoutExtentGetsTheSmallestWindow) {
  SetText(panel.EditD, "0");
  SetText(panel.EditSegm, "10");
  ASSERT_TRUE(Fit()) << host.Errors()[0];
  const TWindowLimits window = WindowOf(panel);
  EXPECT_NEAR(window.y2 - window.y1, 2 * kTopStep, kTolerance);
  EXPECT_NEAR(window.y1 + window.y2, 0.0, kTolerance);
  EXPECT_NEAR(window.x1 + window.x2, 0.0, kTolerance);
  plotter->Plocha(SceneOf(panel, *plotter), host);
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(FitTest, AWindowBeyondTheRangeOfLimitsOverflows) {
  try {
    FitWindowToBox(*plotter, {-1e39, 1e39, 0, 1}, panel, kClientWidth, kClientHeight);
    ADD_FAILURE() << "no fault";
  } catch (const FloatingPointFault& fault) {
    EXPECT_EQ(fault.kind(), TFaultKind::Overflow);
  }
}

struct FitErrorCase {
  const char* name;
  std::string TPanelModel::*field;
  const char* text;
};

class FitErrorTest : public FitTest, public testing::WithParamInterface<FitErrorCase> {};

// The errors are the run's, shown once; the panel and the canvas stay as they were.
TEST_P(FitErrorTest, ShowsTheRunsErrorAndChangesNothing) {
  SetText(panel.*GetParam().field, GetParam().text);
  TPlotter reference;
  TRecordingHost referenceHost;
  reference.Plocha(SceneOf(panel, reference), referenceHost);
  ASSERT_EQ(referenceHost.Errors().size(), 1u);

  const TPanelModel before = panel;
  EXPECT_FALSE(Fit());
  EXPECT_EQ(host.events, referenceHost.Only(TRunEvent::Error));
  for (const TEditBoxInfo& box : kEditBoxes) EXPECT_EQ(panel.*box.field, before.*box.field);
  EXPECT_TRUE(CanvasIsWhite());
  EXPECT_FALSE(plotter->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitErrorTest,
    testing::Values(FitErrorCase{"UnclosedParenthesis", &TPanelModel::EditRovZ, "2*sin(s"},
                    FitErrorCase{"NegativeSquareRoot", &TPanelModel::EditRovZ, "sqrt(4-r)"},
                    FitErrorCase{"OverflowInAFormula", &TPanelModel::EditRovX, "exp(1000)"},
                    FitErrorCase{"NoSegments", &TPanelModel::EditSegm, "0"}),
    CaseName<FitErrorCase>);

struct FitRoomCase {
  const char* name;
  TFitRoom room;
  int32_t antialias = 1;
};
std::ostream& operator<<(std::ostream& out, const FitRoomCase& c) {
  return out << c.name;
}

class FitRoomTest : public FitTest, public testing::WithParamInterface<FitRoomCase> {};

// The surface and the axes' lines lie inside the inner window with its margins, left of the
// colour bars and clear of the room of the axes' text and the title; together they still span
// two thirds of the inner window along its tighter axis.
TEST_P(FitRoomTest, TheSurfaceAndTheAxesKeepOutOfTheRoom) {
  const FitRoomCase& c = GetParam();
  const TPictureSize size{kClientWidth, kClientHeight, c.antialias};
  ASSERT_EQ(plotter->SetPictureSize(size), std::nullopt);
  ASSERT_TRUE(FitPictureWindow(*plotter, panel, kClientWidth, kClientHeight, host, c.room))
      << host.Errors()[0];
  const TFitShares shares = FitSharesOf(c.room, size);
  std::vector<TPicturePoint> points = PicturePoints(false);
  const std::optional<TBounds> bounds = BoundsOf(plotter->Quads.data(), plotter->QuadCount);
  ASSERT_TRUE(bounds);
  const TCamera& camera = plotter->Draw3D.Camera;
  for (const TVector3& point : AxesReach(*NiceBox(*bounds), c.room.axes)) {
    TPicturePoint picture;
    ASSERT_TRUE(camera.TryProjectToPicture(point, picture.u, picture.v));
    points.push_back(picture);
  }
  const TWindowLimits window = WindowOf(panel);
  const double width = kClientWidth + kCanvasMargin, height = kClientHeight + kCanvasMargin;
  const double innerWidth = (1 - shares.left - shares.right) * width;
  const double innerHeight = (1 - shares.bottom - shares.top) * height;
  const TPixelBox box = PixelBoxOf(points, window, width, height);
  EXPECT_GE(box.left, shares.left * width + kFitMargin * innerWidth - kPixelSlack);
  EXPECT_LE(box.right, (1 - shares.right) * width - kFitMargin * innerWidth + kPixelSlack);
  EXPECT_GE(box.bottom, shares.bottom * height + kFitMargin * innerHeight - kPixelSlack);
  EXPECT_LE(box.top, (1 - shares.top) * height - kFitMargin * innerHeight + kPixelSlack);
  if (c.room.colourBars > 0) {
    const double barsLeft =
        LeftOfColourBars(size.CanvasWidth(), PixelScaleOf(size), c.room.colourBars) / c.antialias;
    EXPECT_LT(box.right, barsLeft);
  }
  EXPECT_GE(std::max(box.Width() / innerWidth, box.Height() / innerHeight),
            kLeastSurfaceShare * (1 - 2 * kFitMargin) - kPixelSlack / innerHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, FitRoomTest,
    testing::Values(FitRoomCase{"OneColourBar", {.colourBars = 1}},
                    FitRoomCase{"FourColourBarsFiner", {.colourBars = 4}, 2},
                    FitRoomCase{"Box", {.axes = TAxesKind::Box}},
                    FitRoomCase{"Cross", {.axes = TAxesKind::Cross}},
                    FitRoomCase{"BoxBarsAndTitle",
                                {.colourBars = 2, .axes = TAxesKind::Box, .title = true}}),
    CaseName<FitRoomCase>);

// The bars are those the picture draws: one for surfaces of the same value and map, none for a
// hidden surface, at most those drawn, and none where the scene leaves them out.
TEST(FitRoom, CountsTheBarsThePictureDraws) {
  TScene scene;
  scene.Annotations.title = "a title";
  scene.Panel.SurfaceColourBy.Value = "z";
  TSurfaceTexts same, hidden;
  same.ColourBy.Value = "z";
  hidden.ColourBy.Value = "x";
  hidden.Visible = false;
  scene.Panel.MoreSurfaces = {same, hidden};
  EXPECT_EQ(FitRoomOf(scene).colourBars, 1);
  EXPECT_TRUE(FitRoomOf(scene).title);
  for (const TColourMap map : {TColourMap::Magma, TColourMap::Gray, TColourMap::Plasma,
                               TColourMap::Inferno, TColourMap::Cividis}) {
    TSurfaceTexts other;
    other.ColourBy.Value = "z";
    other.ColourBy.Map = map;
    scene.Panel.MoreSurfaces.push_back(other);
  }
  EXPECT_EQ(FitRoomOf(scene).colourBars, kMaxDrawnColourBars);
  scene.ColourBars = false;
  EXPECT_EQ(FitRoomOf(scene).colourBars, 0);
}

}  // namespace
