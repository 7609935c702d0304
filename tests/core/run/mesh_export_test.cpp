#include "run/mesh_export.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "case_name.h"
#include "run_fixture.h"
#include "scene_of.h"

namespace {

class MeshExportTest : public RunTest {
 protected:
  std::optional<TMesh> Sample() { return SampleMesh(*plotter, panel, host); }
};

struct ParameterGridCase {
  std::string name;
  std::string segments, r1, r2, s1, s2;
};

std::ostream& operator<<(std::ostream& out, const ParameterGridCase& c) {
  return out << c.name;
}

class CornerParameterTest : public MeshExportTest,
                            public testing::WithParamInterface<ParameterGridCase> {};

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The run's own sampling of x = r, y = s, on several threads and with the formulas hoisted,
// leaves each corner's parameters in the store: the parameters sampled again for the mesh are
// those, corner for corner, in grids whose additions round.
TEST_P(CornerParameterTest, AreTheParametersTheSamplingReachedEachCornerAt) {
  const ParameterGridCase& c = GetParam();
  plotter = std::make_unique<TPlotter>(4);
  UseParameterFormulas();
  SetGrid(c.segments, c.r1, c.r2, c.s1, c.s2);
  ASSERT_TRUE(plotter->SampleWithoutPicture(panel, host)) << host.Errors().front();
  const std::vector<TSurfaceQuad> sampled(plotter->Quads.data(),
                                          plotter->Quads.data() + plotter->QuadCount);
  const double r = plotter->Draw3D.R, s = plotter->Draw3D.S;
  const std::optional<std::vector<TSurfaceQuad>> parameters =
      SampleCornerParameters(*plotter, panel);
  ASSERT_TRUE(parameters);
  ASSERT_EQ(parameters->size(), sampled.size());
  for (size_t q = 0; q < sampled.size(); ++q) {
    for (int k = 0; k < 4; ++k) {
      ASSERT_TRUE(SameBits((*parameters)[q].V[k].x, sampled[q].V[k].x)) << q << " " << k;
      ASSERT_TRUE(SameBits((*parameters)[q].V[k].y, sampled[q].V[k].y)) << q << " " << k;
    }
  }
  EXPECT_TRUE(SameBits(plotter->Draw3D.R, r));
  EXPECT_TRUE(SameBits(plotter->Draw3D.S, s));
}

INSTANTIATE_TEST_SUITE_P(Cases, CornerParameterTest,
                         testing::Values(ParameterGridCase{"Default", "100", "2", "6.75", "0",
                                                           "6.28"},
                                         ParameterGridCase{"Thirds", "7", "0", "1", "-3.3", "0.1"},
                                         ParameterGridCase{"FarFromZero", "9", "1e15",
                                                           "1.0000004e15", "-1e9", "-999999999.3"}),
                         CaseName<ParameterGridCase>);

TEST_F(MeshExportTest, ParametersTooLargeForTheSortKeyAreLeftOut) {
  // The surface itself stays small; (r, s, 0) is beyond single precision from the eye.
  SetText(panel.EditRovX, "s");
  SetText(panel.EditRovY, "0");
  SetText(panel.EditRovZ, "r/100000000000000000000");
  SetGrid("3", "1e20", "2e20", "0", "1");
  const std::optional<TMesh> mesh = Sample();
  ASSERT_TRUE(mesh) << host.Errors().front();
  EXPECT_TRUE(mesh->Parameters.empty());
  EXPECT_EQ(mesh->Triangles.size(), 2u * plotter->QuadCount);
  EXPECT_TRUE(host.Errors().empty());
}

// After a picture the store holds the quads in painting order; the mesh is the grid's all the
// same.
TEST_F(MeshExportTest, APaintedRunDoesNotChangeTheMesh) {
  SetText(panel.EditSegm, "30");
  const std::optional<TMesh> fresh = Sample();
  ASSERT_TRUE(fresh);
  plotter->Plocha(SceneOf(panel, *plotter), host);
  ASSERT_TRUE(host.Errors().empty());
  const std::optional<TMesh> afterPicture = Sample();
  ASSERT_TRUE(afterPicture);
  EXPECT_EQ(EncodeMesh(*afterPicture, TMeshFormat::Obj), EncodeMesh(*fresh, TMeshFormat::Obj));
  const TVector3* first = plotter->Quads[0].V;
  EXPECT_TRUE(SameCorner(afterPicture->Positions[afterPicture->Triangles[0].Vertex[0]], first[0]));
}

TEST_F(MeshExportTest, ErrorsAreTheRunsAndGiveNoMesh) {
  SetText(panel.EditRovZ, "2*sin(");
  EXPECT_FALSE(Sample());
  EXPECT_EQ(host.Errors(), std::vector<std::string>{std::string(kBadExpression)});
}

}  // namespace
