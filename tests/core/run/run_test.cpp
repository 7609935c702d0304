/*
 * Runs the plotter whole through Plocha, or in steps through PrepareRun and SampleSurface, and
 * checks the quads, the canvas and the order of the events that the recording host notes. The
 * helpers below search that event list, so many checks are about what comes after what. Several
 * tests use one plotter for two runs, to show what a run leaves behind: the guard against nested
 * runs, the quad store and the value of T. Each test gets a new plotter, panel and host from the
 * fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/fp_fault.h"
#include "base/x87.h"
#include "case_name.h"
#include "expr/expression.h"
#include "expr/operations.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

// Begins at index 1 because event 0 is the reset of the gauge to 0, which would otherwise lead the
// rising values.
std::vector<int> ProgressAfterStart(const TRecordingHost& host) {
  std::vector<int> values;
  for (size_t i = 1; i < host.events.size(); ++i) {
    if (host.events[i].kind == TRunEvent::Progress) values.push_back(host.events[i].value);
  }
  return values;
}

// Index of the last event of a kind, or -1.
int LastIndexOf(const TRecordingHost& host, TRunEvent::Kind kind) {
  // The size becomes a signed int before 1 is taken off, so an empty list starts at -1 and falls
  // through to the return instead of wrapping round.
  for (int i = static_cast<int>(host.events.size()) - 1; i >= 0; --i) {
    if (host.events[i].kind == kind) return i;
  }
  return -1;
}

// The event at the index itself is not counted. With the -1 that LastIndexOf gives for a missing
// kind, index + 1 is 0 and the whole list is counted.
int CountAfter(const TRecordingHost& host, int index, TRunEvent::Kind kind) {
  int count = 0;
  for (size_t i = index + 1; i < host.events.size(); ++i) count += host.events[i].kind == kind;
  return count;
}

TEST_F(RunTest, DefaultSceneDrawsTheHundredByHundredGridInsideABlackFrame) {
  plotter->Plocha(SceneOf(panel, *plotter), host);
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(plotter->SegmentCount, 100);
  // 100 segments in r times 100 in s.
  EXPECT_EQ(plotter->QuadCount, 10000);
  for (int32_t column = 0; column < kCanvasWidth; ++column) {
    EXPECT_EQ(Pixel(column, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(Pixel(column, kCanvasHeight - 1), (TRGB{0, 0, 0}));
  }
  for (int32_t row = 0; row < kCanvasHeight; ++row) {
    EXPECT_EQ(Pixel(0, row), (TRGB{0, 0, 0}));
    EXPECT_EQ(Pixel(kCanvasWidth - 1, row), (TRGB{0, 0, 0}));
  }
  // The sorted store: farthest last, so that painting from the top index goes back to front.
  EXPECT_TRUE(std::is_sorted(
      plotter->Quads.begin(), plotter->Quads.begin() + 10000,
      [](const TSurfaceQuad& a, const TSurfaceQuad& b) { return a.Dist2 < b.Dist2; }));
  EXPECT_FALSE(plotter->IsRunning());
}

TEST_F(RunTest, DefaultSceneDrivesGaugeWindowAndRepaintsInOrder) {
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_GE(host.events.size(), 3u);
  EXPECT_EQ(host.events[0].kind, TRunEvent::Progress);
  EXPECT_EQ(host.events[0].value, 0);
  EXPECT_EQ(host.events[1].kind, TRunEvent::ShowProgress);
  EXPECT_EQ(host.events[1].value, 1);
  EXPECT_EQ(host.events[2].kind, TRunEvent::ShowViewWindow);

  // The floor pass takes the gauge from 35 to 99, never back, and then hides it.
  const std::vector<int> progress = ProgressAfterStart(host);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  std::vector<int> distinct(progress);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // 65 values because both ends count: 35 + 0 up to 35 + 64 = 99. Repeated values are dropped
  // first, so the test allows a value to be sent twice but not skipped.
  std::vector<int> expected(65);
  for (int k = 0; k < 65; ++k) expected[k] = 35 + k;
  EXPECT_EQ(distinct, expected);
  const int hidden = LastIndexOf(host, TRunEvent::ShowProgress);
  EXPECT_EQ(host.events[hidden].value, 0);
  EXPECT_GT(hidden, LastIndexOf(host, TRunEvent::Progress));

  // Compositing lets events through after columns 0, 100, ..., 500; after that come its last
  // repaint and one repaint after each of the quads 9900, 9800, ..., 0.
  EXPECT_EQ(host.Count(TRunEvent::Dispatch), 6);
  // The 1 is the last repaint of compositing. The 100 are the quad indices from 9900 down to 0
  // that divide by 100.
  EXPECT_EQ(CountAfter(host, LastIndexOf(host, TRunEvent::Dispatch), TRunEvent::Repaint), 1 + 100);
  EXPECT_EQ(host.events.back().kind, TRunEvent::Repaint);
}

TEST_F(RunTest, SamplesCornersInOrderRowByRowWithAccumulatedParameters) {
  UseParameterFormulas();
  // Limits 0 to 1 over 4 segments give a step of 0.25, which binary numbers hold exactly. Adding
  // and subtracting it leaves no rounding, so the corners can be compared with EXPECT_EQ.
  SetGrid("4", "0", "1", "0", "1");
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  ASSERT_TRUE(plotter->SampleSurface(host));
  ASSERT_EQ(plotter->QuadCount, 16);
  const TVector3 eye = plotter->Draw3D.Camera.Eye;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const TSurfaceQuad& quad = plotter->Quads[row * 4 + column];
      const double r = 0.25 * row, s = 0.25 * column;
      // The order goes round the quad: s steps forward, then r, then s steps back. For row 0,
      // column 0 that is (0, 0), (0, 0.25), (0.25, 0.25), (0.25, 0).
      const double corners[4][2] = {{r, s}, {r, s + 0.25}, {r + 0.25, s + 0.25}, {r + 0.25, s}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(quad.V[k].x, corners[k][0]) << row << "," << column << " corner " << k;
        EXPECT_EQ(quad.V[k].y, corners[k][1]) << row << "," << column << " corner " << k;
        EXPECT_EQ(quad.V[k].z, 0.0);
      }
      // The sum is formed in long double and rounded once, to float, at the end. Rounding the
      // terms earlier could change the last bit and fail the exact comparison.
      const long double dx = eye.x - r, dy = eye.y - s, dz = eye.z;
      EXPECT_EQ(quad.Dist2, static_cast<float>(dx * dx + dy * dy + dz * dz));
    }
  }
  // The last row and column start at 0.75 and reach 1; R and S are left one step further.
  EXPECT_EQ(plotter->Draw3D.R, 1.0);
  EXPECT_EQ(plotter->Draw3D.S, 1.0);
}

TEST_F(RunTest, SmallGridPaintsItsSixteenQuadsWithOneRepaint) {
  SetGrid("4", "0", "1", "0", "1");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(plotter->QuadCount, 16);
  // Of the indices 15 down to 0 only 0 divides by 100, so painting adds one repaint to the last
  // one of compositing.
  EXPECT_EQ(CountAfter(host, LastIndexOf(host, TRunEvent::Dispatch), TRunEvent::Repaint), 1 + 1);
}

TEST_F(RunTest, ReadsTheTopLimitFromItsTextAndRoundsLimitsToFortyBits) {
  SetText(panel.EditY2, "5");
  plotter->ReadParameters(panel);
  const TDraw3D& d = plotter->Draw3D;
  EXPECT_EQ(d.YMax, 5.0);
  // 6.75 is 27/4 and survives the rounding unchanged. 6.28 has no finite binary form: with 40
  // significant bits its neighbours lie 2^-37 apart, about 7.3e-12, and the stored value is about
  // 1.2e-12 too low.
  EXPECT_EQ(d.RMax, 6.75);
  EXPECT_NE(d.SMax, 6.28);
  EXPECT_NEAR(d.SMax, 6.279999999998836, 1e-15);
  EXPECT_EQ(plotter->SegmentCount, 100);
}

TEST_F(RunTest, DerivesTheLightFromItsAnglesAndPutsTheLightPointThirtyUnitsOut) {
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  const TLight& light = plotter->Light();
  EXPECT_EQ(light.Alfa, static_cast<double>(DegreesToRadians(40.0L)));
  EXPECT_EQ(light.Beta, static_cast<double>(DegreesToRadians(20.0L)));
  const TVector3& d = light.Direction;
  EXPECT_EQ(plotter->Draw3D.Light.z, d.z);
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-15);
  // The sine of the 20 degrees of Beta, as the direction has length 1.
  EXPECT_NEAR(d.z, 0.3420201433256687, 1e-16);
  EXPECT_EQ(light.Point.x, 30.0 * d.x);
  EXPECT_EQ(light.Point.y, 30.0 * d.y);
  EXPECT_EQ(light.Point.z, 30.0 * d.z);
  // The angles as typed stay what a later run reads: a second run derives the same light.
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  EXPECT_EQ(plotter->Light().Alfa, light.Alfa);
}

TEST_F(RunTest, AFormulaErrorInZEndsTheRunBeforeSampling) {
  SetText(panel.EditRovZ, "2*sin(s");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ExpectEndedBeforeDrawing(kBadExpression);
  EXPECT_EQ(plotter->QuadCount, 0);
}

TEST_F(RunTest, AnEvaluationErrorHalfWayKeepsTheQuadsCompletedBeforeIt) {
  // sqrt(4 - r) fails at the first corner beyond r = 4: corner 2 of the first quad of row 42.
  SetText(panel.EditRovZ, "sqrt(4-r)");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ExpectEndedBeforeDrawing(kNegativeRootArgument.text);
  // The step in r is (6.75 - 2) / 100 = 0.0475. Row 42 starts at 3.995, still below 4, and its far
  // side is at 4.0425. The 42 rows before it are complete, which makes 42 * 100 quads.
  EXPECT_EQ(plotter->QuadCount, 4200);
}

// One box of the panel, found by its name in kEditBoxes, the text typed into it and the fault
// whose message must appear.
struct FaultCase {
  const char* name;
  const char* box;
  const char* text;
  TFaultKind fault;
};

class ArithmeticFaultTest : public RunTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(ArithmeticFaultTest, IsShownOnceAndEndsTheRun) {
  const FaultCase& c = GetParam();
  for (const TEditBoxInfo& box : kEditBoxes) {
    // A name that matches no box would leave the defaults in place. The run would then report no
    // error and the check of the errors would fail.
    if (std::strcmp(box.name, c.box) == 0) SetText(panel.*(box.field), c.text);
  }
  plotter->Plocha(SceneOf(panel, *plotter), host);
  EXPECT_EQ(host.Errors(), std::vector<std::string>{FloatingPointFault::MessageOf(c.fault)});
  EXPECT_EQ(host.Count(TRunEvent::Repaint), 0);
  EXPECT_FALSE(plotter->IsRunning());
  // The guard is down again: the next run with the defaults draws the picture.
  TRecordingHost next;
  plotter->Plocha(SceneOf(TPanelModel{}, *plotter), next);
  EXPECT_TRUE(next.Errors().empty());
  EXPECT_EQ(plotter->QuadCount, 10000);
}

// X1 is -12 by default, so the first case leaves a range of width zero to divide by. In the last
// one r is at least 2, so x reaches 2e20 and its square 4e40, beyond the 3.4e38 of single
// precision.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArithmeticFaultTest,
    testing::Values(FaultCase{"EqualLimitsOfX", "EditX2", "-12", TFaultKind::DivisionByZero},
                    FaultCase{"FormulaOverflow", "EditRovX", "exp(1000)", TFaultKind::Overflow},
                    FaultCase{"LimitBeyondDouble", "EditBoundR2",
                              "170141183460469231731687303715884105728", TFaultKind::Overflow},
                    FaultCase{"TopLimitBeyondScale", "EditY2", "1e39", TFaultKind::Overflow},
                    // The squared distance of a corner too far away does not fit single precision.
                    FaultCase{"DistanceBeyondSingle", "EditRovX", "r*100000000000000000000",
                              TFaultKind::Overflow}),
    CaseName<FaultCase>);

TEST_F(RunTest, TReadsZeroInTheFirstRunAndTheLeftoverOfTheShadowPassAfterwards) {
  SetText(panel.EditRovZ, "T");
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_TRUE(host.Errors().empty());
  for (int32_t i = 0; i < plotter->QuadCount; ++i) ASSERT_EQ(plotter->Quads[i].V[0].z, 0.0);
  const double leftover = plotter->CarryOver().T;
  ASSERT_NE(leftover, 0.0);
  // Preparing and sampling alone do not reach the shadow pass, so T still holds the leftover at
  // every corner.
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  ASSERT_TRUE(plotter->SampleSurface(host));
  for (int32_t i = 0; i < plotter->QuadCount; ++i) {
    for (const TVector3& corner : plotter->Quads[i].V) ASSERT_EQ(corner.z, leftover);
  }
}

TEST_F(RunTest, AStartDuringTheRunIsIgnored) {
  int nestedCalls = 0;
  host.onDispatch = [&] {
    EXPECT_TRUE(plotter->IsRunning());
    TPanelModel other;
    SetText(other.EditSegm, "4");
    plotter->Plocha(SceneOf(other, *plotter), host);
    ++nestedCalls;
  };
  plotter->Plocha(SceneOf(panel, *plotter), host);
  // One nested call for each of the six times that compositing lets events through. They use the
  // same host, so a nested run that did start would add a second view window and a second gauge
  // value of 0 to its list.
  EXPECT_EQ(nestedCalls, 6);
  EXPECT_EQ(host.Count(TRunEvent::ShowViewWindow), 1);
  EXPECT_EQ(std::count_if(
                host.events.begin(), host.events.end(),
                [](const TRunEvent& e) { return e.kind == TRunEvent::Progress && e.value == 0; }),
            1);
  EXPECT_EQ(plotter->SegmentCount, 100);
  EXPECT_EQ(plotter->QuadCount, 10000);
  EXPECT_FALSE(plotter->IsRunning());
}

TEST_F(RunTest, ColoursChangedWhileEventsAreLetThroughPaintTheQuads) {
  TScene scene = SceneOf(panel, *plotter);
  // The callback changes the caller's scene after Plocha has begun. The quads turn green only if
  // Plocha reads the colours from that scene when it paints, not from a copy made at the start.
  host.onDispatch = [&] {
    scene.RightColor = TRGB{0, 255, 0};
    scene.WrongColor = TRGB{0, 255, 0};
  };
  plotter->Plocha(scene, host);
  int green = 0;
  for (int32_t row = 0; row < kCanvasHeight; ++row) {
    for (int32_t column = 0; column < kCanvasWidth; ++column) {
      const TRGB pixel = Pixel(column, row);
      // Counts every shade of green, since the light may darken the colour. The comparison adds 0
      // or 1.
      green += pixel.R == 0 && pixel.B == 0 && pixel.G > 0;
    }
  }
  EXPECT_GT(green, 1000);
}

TEST_F(RunTest, ASecondRunPaintsOnlyItsOwnQuads) {
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_EQ(plotter->QuadCount, 10000);
  TPanelModel small;
  SetText(small.EditSegm, "4");
  plotter->Plocha(SceneOf(small, *plotter), host);
  ASSERT_EQ(plotter->QuadCount, 16);
  // A plotter that has run nothing else gives the picture to compare with. Any of the 10000 quads
  // of the first run painted again would make the canvases differ.
  TPlotter fresh;
  TQuietRunHost silent;
  fresh.Plocha(SceneOf(small, fresh), silent);
  const size_t bytes = static_cast<size_t>(kCanvasHeight) * fresh.Draw3D.Canvas.Stride();
  EXPECT_EQ(std::memcmp(fresh.Draw3D.Canvas.Bits(), plotter->Draw3D.Canvas.Bits(), bytes), 0);
}

}  // namespace
