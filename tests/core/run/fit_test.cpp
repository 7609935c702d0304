#include "run/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "case_name.h"
#include "render/shadow_floor.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

// A share of the window's extent that no limit read back from its text may miss by.
constexpr double kTolerance = 1e-9;
// EditY2 shows the top limit in hundredths.
constexpr double kTopStep = 0.01;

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

// The free share of the window on each side of the points.
struct TMargins {
  double left, right, bottom, top;
};

TMargins MarginsOf(const std::vector<TPicturePoint>& points, const TWindowLimits& w) {
  const auto [minU, maxU] =
      std::minmax_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.u < b.u; });
  const auto [minV, maxV] =
      std::minmax_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.v < b.v; });
  const double width = w.x2 - w.x1, height = w.y2 - w.y1;
  return {(minU->u - w.x1) / width, (w.x2 - maxU->u) / width, (minV->v - w.y1) / height,
          (w.y2 - maxV->v) / height};
}

class FitTest : public RunTest {
 protected:
  bool Fit(int32_t clientWidth = kClientWidth, int32_t clientHeight = kClientHeight) {
    return FitPictureWindow(*plotter, panel, clientWidth, clientHeight, host);
  }

  // Every stored corner and every shadow of one as the raising projections put them in the
  // picture, under the camera and light the fit sampled with.
  std::vector<TPicturePoint> PicturePoints() const {
    const TCamera& camera = plotter->Draw3D.Camera;
    std::vector<TPicturePoint> points;
    const auto add = [&](TVector3 p) {
      TPicturePoint point;
      camera.ProjectPoint(camera.CentralProject(p), point.u, point.v);
      points.push_back(point);
    };
    for (int32_t q = 0; q < plotter->QuadCount; ++q) {
      for (const TVector3& corner : plotter->Quads[q].V) {
        double varT = 0.0;
        try {
          add(corner);
          add(ShadowPoint(camera, plotter->Light().Point, corner, varT));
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
};

// A case prints as its name, in the list of tests and in a failure's message.
std::ostream& operator<<(std::ostream& out, const FitCase& c) {
  return out << c.name;
}

class FitCaseTest : public FitTest, public testing::WithParamInterface<FitCase> {
 protected:
  void SetUp() override {
    const FitCase& c = GetParam();
    SetText(panel.EditRovX, c.x);
    SetText(panel.EditRovY, c.y);
    SetText(panel.EditRovZ, c.z);
    SetGrid("40", c.r1, c.r2, c.s1, c.s2);
    SetView(c.alfaView, c.alfaLight);
    ASSERT_TRUE(Fit(c.clientWidth, c.clientHeight)) << host.Errors()[0];
    points = PicturePoints();
    ASSERT_FALSE(points.empty());
    window = WindowOf(panel);
    margins = MarginsOf(points, window);
  }

  std::vector<TPicturePoint> points;
  TWindowLimits window{};
  TMargins margins{};
};

TEST_P(FitCaseTest, EveryCornerAndShadowLiesInsideTheMargin) {
  for (const double margin : {margins.left, margins.right, margins.bottom, margins.top}) {
    EXPECT_GE(margin, kFitMargin - kTolerance);
  }
  // The limits read the same as numbers, which the top limit follows, and as limits.
  for (const std::string* text : {&panel.EditX1, &panel.EditX2, &panel.EditY1}) {
    EXPECT_EQ(TextToNumber(*text), TextToLimit(*text)) << *text;
  }
  EXPECT_EQ(panel.EditY2,
            FormatFixed2(StoreDouble(static_cast<long double>(GetParam().clientHeight) *
                                         (static_cast<long double>(window.x2) - window.x1) /
                                         GetParam().clientWidth +
                                     window.y1)));
}

// Along the tighter axis one margin is exact and the other at most a step of the top limit
// wider; along the other axis the points are centred, up to such steps.
TEST_P(FitCaseTest, TheTighterAxisHasTheMarginAndTheOtherIsCentred) {
  const double width = window.x2 - window.x1, height = window.y2 - window.y1;
  const double horizontal = std::min(margins.left, margins.right);
  const double vertical = std::min(margins.bottom, margins.top);
  EXPECT_NEAR(std::min(horizontal, vertical), kFitMargin, kTolerance);
  if (horizontal < vertical) {
    EXPECT_NEAR(margins.left, margins.right, kTolerance);
    EXPECT_NEAR((margins.bottom - margins.top) * height, 0.0, 2 * kTopStep);
  } else {
    EXPECT_NEAR(margins.bottom, kFitMargin, kTolerance);
    EXPECT_LE(margins.top, kFitMargin + kTopStep / height);
    EXPECT_NEAR(margins.left, margins.right, kTolerance * width);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, FitCaseTest,
    testing::Values(FitCase{"DefaultTorus", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))",
                            "2*sin(s)", "2", "6.75", "0", "6.28", "10", "40"},
                    FitCase{"OffCentreSphere", "6+2*cos(r)*cos(s)", "-4+2*sin(r)*cos(s)",
                            "3+2*sin(s)", "-3.14", "3.14", "-1.57", "1.57", "10", "40"},
                    FitCase{"WideStrip", "r", "0.5*s", "0", "-9", "9", "-1", "1", "80", "40"},
                    FitCase{"TallColumn", "0.3*cos(r)", "0.3*sin(r)", "s", "0", "6.28", "-4", "8",
                            "10", "40"},
                    // High above the floor, the shadow falls far from the sphere.
                    FitCase{"HighSphere", "cos(r)*cos(s)", "sin(r)*cos(s)", "8+sin(s)", "-3.14",
                            "3.14", "-1.57", "1.57", "10", "40"},
                    FitCase{"SquareViewWindow", "sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))",
                            "2*sin(s)", "2", "6.75", "0", "6.28", "10", "40", 400, 400},
                    // On the floor, where its shadow is itself, a box a few hundredths high: the
                    // top limit's steps are large against it.
                    FitCase{"SmallDiscOnTheFloor", "0.03*r*cos(s)", "0.03*r*sin(s)", "-4", "0", "1",
                            "0", "6.28", "10", "40"}),
    CaseName<FitCase>);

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

}  // namespace
