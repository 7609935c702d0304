// The sampling shares the evaluation of corners that meet at exactly the same parameters. These
// tests hold it against the loop as the run describes it, corner by corner, on grids where the
// roundings make corners meet and on grids where they do not.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "run/sampling.h"
#include "run_fixture.h"

namespace {

struct TReferenceResult {
  std::vector<TSurfaceQuad> quads;
  std::string error;
  double r = 0.0, s = 0.0;
  bool rDrifts = false;  // some quad of a row starts at another r than the row's first
  bool sDrifts = false;  // some quad's corner 3 lies at another s than its corner 0
};

double Add(double value, double step) {
  return static_cast<double>(static_cast<long double>(value) + step);
}
double Subtract(double value, double step) {
  return static_cast<double>(static_cast<long double>(value) - step);
}

// Every corner evaluated where the loop stands, x, y, z in turn, each checked.
TReferenceResult SampleAsDescribed(TPlotter& plotter) {
  TDraw3D& d = plotter.Draw3D;
  TReferenceResult result;
  auto corner = [&](TVector3& v) {
    const TPostfixProgram* programs[] = {&plotter.ProgramX, &plotter.ProgramY, &plotter.ProgramZ};
    double* coordinates[] = {&v.x, &v.y, &v.z};
    for (int k = 0; k < 3; ++k) {
      *coordinates[k] = EvaluateProgram(*programs[k], result.error, plotter.FormulaVariables());
      if (!result.error.empty()) return false;
    }
    return true;
  };
  const int32_t segments = plotter.SegmentCount;
  d.R = d.RMin;
  for (int32_t row = 0; row < segments; ++row) {
    d.S = d.SMin;
    const double rowStart = d.R;
    for (int32_t column = 0; column < segments; ++column) {
      result.rDrifts |= d.R != rowStart;
      const double s0 = d.S;
      TSurfaceQuad quad;
      const bool complete = [&] {
        if (!corner(quad.V[0])) return false;
        const TVector3 eye = d.Camera.Eye;
        const long double dx = static_cast<long double>(eye.x) - quad.V[0].x;
        const long double dy = static_cast<long double>(eye.y) - quad.V[0].y;
        const long double dz = static_cast<long double>(eye.z) - quad.V[0].z;
        quad.Dist2 = static_cast<float>(dx * dx + dy * dy + dz * dz);
        d.S = Add(d.S, d.SStep);
        if (!corner(quad.V[1])) return false;
        d.R = Add(d.R, d.RStep);
        if (!corner(quad.V[2])) return false;
        d.S = Subtract(d.S, d.SStep);
        result.sDrifts |= d.S != s0;
        return corner(quad.V[3]);
      }();
      if (!complete) {
        result.r = d.R;
        result.s = d.S;
        return result;
      }
      result.quads.push_back(quad);
      d.R = Subtract(d.R, d.RStep);
      d.S = Add(d.S, d.SStep);
    }
    d.R = Add(d.R, d.RStep);
  }
  result.r = d.R;
  result.s = d.S;
  return result;
}

struct SamplingCase {
  const char* name;
  const char *x, *y, *z;
  std::string segments;
  const char *r1, *r2, *s1, *s2;
};

std::ostream& operator<<(std::ostream& out, const SamplingCase& c) {
  return out << c.x << "; " << c.y << "; " << c.z << "; " << c.segments << " segments, r " << c.r1
             << ".." << c.r2 << ", s " << c.s1 << ".." << c.s2;
}

class SamplingTest : public RunTest, public testing::WithParamInterface<SamplingCase> {};

TEST_P(SamplingTest, StoresWhatTheCornerByCornerLoopStores) {
  const SamplingCase& c = GetParam();
  SetText(panel.EditRovX, c.x);
  SetText(panel.EditRovY, c.y);
  SetText(panel.EditRovZ, c.z);
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  ASSERT_TRUE(plotter->PrepareRun(panel, host));
  const TReferenceResult expected = SampleAsDescribed(*plotter);
  const bool sampled = plotter->SampleSurface(host);
  EXPECT_EQ(sampled, expected.error.empty());
  EXPECT_EQ(host.Errors(), expected.error.empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{expected.error});
  ASSERT_EQ(plotter->QuadCount, static_cast<int32_t>(expected.quads.size()));
  for (size_t i = 0; i < expected.quads.size(); ++i) {
    const TSurfaceQuad& got = plotter->Quads[i];
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(got.V[k].x, expected.quads[i].V[k].x) << "quad " << i << " corner " << k;
      ASSERT_EQ(got.V[k].y, expected.quads[i].V[k].y) << "quad " << i << " corner " << k;
      ASSERT_EQ(got.V[k].z, expected.quads[i].V[k].z) << "quad " << i << " corner " << k;
    }
    ASSERT_EQ(got.Dist2, expected.quads[i].Dist2) << "quad " << i;
  }
  EXPECT_EQ(plotter->Draw3D.R, expected.r);
  EXPECT_EQ(plotter->Draw3D.S, expected.s);
}

constexpr const char* kTorusX = "sin(r)*(4+2*cos(s))";
constexpr const char* kTorusY = "cos(r)*(4+2*cos(s))";

const SamplingCase kGrids[] = {
    {"DefaultTorus", kTorusX, kTorusY, "2*sin(s)", "100", "2", "6.75", "0", "6.28"},
    {"ThreeSegments", "r", "s", "r*s", "3", "0.1", "0.7", "0.1", "0.7"},
    {"SevenSegmentsAcrossZero", "r", "s", "r*s", "7", "-1.3", "2.9", "0.1", "0.3"},
    {"TwentyNineSegments", "r", "s", "r*s", "29", "0.3", "6.1", "-0.7", "0.9"},
    {"FarFromZero", "r", "s", "r*s", "37", "1000.1", "1000.9", "0.3", "0.71"},
    {"ReversedR", "r", "s", "r*s", "3", "5", "1", "0", "1"},
    {"ReversedS", "r", "s", "r*s", "3", "0", "1", "5", "1"},
    {"LargestGrid", "r", "s", "r*s", std::to_string(kMaxSegmentCount), "0", "1", "0", "1"},
    {"NegativeS", "r", "s", "r*s", "41", "0.1", "0.37", "-3.3", "-0.1"},
    {"WideS", "r", "s", "r*s", "29", "0", "1", "0.1", "2.9"},
    {"FewSegmentsWideS", "r", "s", "r*s", "3", "0", "1.5", "0.1", "2.9"},
    {"SineOfR", "sin(r)", "s", "r*s", "13", "0", "6.5", "0.1", "0.9"},
    // Failing half way, at a corner that meets one evaluated before, and at the first corner.
    {"FailingHalfWay", kTorusX, kTorusY, "sqrt(4-r)", "100", "2", "6.75", "0", "6.28"},
    {"FailingAtASharedCorner", "r", "s", "sqrt(0.5-s)", "29", "0.3", "6.1", "-0.7", "0.9"},
    {"FailingAtTheFirstCorner", "r", "ln(r-0.3)", "s", "7", "-1.3", "2.9", "0.1", "0.3"},
};

INSTANTIATE_TEST_SUITE_P(Grids, SamplingTest, testing::ValuesIn(kGrids), CaseName<SamplingCase>);

// Sharing must be tested where the roundings keep corners apart: in r within a row, and in s
// between neighbouring quads.
TEST_F(RunTest, SomeTestedGridsMoveTheParametersByRounding) {
  bool rDrifts = false, sDrifts = false;
  for (const SamplingCase& c : kGrids) {
    SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
    ASSERT_TRUE(plotter->PrepareRun(panel, host));
    const TReferenceResult result = SampleAsDescribed(*plotter);
    rDrifts |= result.rDrifts;
    sDrifts |= result.sDrifts;
  }
  EXPECT_TRUE(rDrifts);
  EXPECT_TRUE(sDrifts);
}

}  // namespace
