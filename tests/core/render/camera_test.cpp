#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/fp_fault.h"
#include "canvas_support.h"
#include "render/draw3d.h"

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

TVector3 Scaled(TVector3 v, double k) {
  return {v.x * k, v.y * k, v.z * k};
}
TVector3 Rounded(long double x, long double y, long double z) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}
TVector3 Sum(TVector3 a, TVector3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void ExpectNear(TVector3 actual, TVector3 expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The world directions of the picture axes: the rows of the picture matrix.
TVector3 HorizontalAxis(const TDraw3D& d) {
  return {d.E1x, d.E2x, d.E3x};
}
TVector3 VerticalAxis(const TDraw3D& d) {
  return {d.E1y, d.E2y, d.E3y};
}

TEST(Camera, DefaultViewGivesTheKnownFigures) {
  TDraw3D draw3d;
  draw3d.SetCamera(draw3d.Eye, 10, 30, 25);
  EXPECT_EQ(draw3d.ProjMode, 2);
  ExpectNear(draw3d.Eye, {21.3217, 3.7596, 12.5}, 5e-5, "Eye");
  ExpectNear(draw3d.ViewDir, {0.85287, 0.15038, 0.5}, 5e-6, "ViewDir");
  EXPECT_NEAR(draw3d.E1x, -0.17365, 5e-6);
  EXPECT_NEAR(draw3d.E1y, -0.49240, 5e-6);
  EXPECT_NEAR(draw3d.E2x, 0.98481, 5e-6);
  EXPECT_NEAR(draw3d.E2y, -0.08682, 5e-6);
  EXPECT_EQ(draw3d.E3x, 0.0);
  EXPECT_NEAR(draw3d.E3y, 0.86603, 5e-6);
}

// Every pair of angles, including those that used to fail (0), to repeat another angle's matrix
// (180 gave that of 270) or to ignore the sign (-30), gives a right-handed orthonormal frame
// that looks from the eye at the origin, with the picture's right being the eye's right and its
// up being the world's up.
TEST(Camera, EveryViewIsAnOrthonormalFrameSeenFromTheEye) {
  const double alfas[] = {0, 10, 90, 135, 180, 225, 270, 315, 360, -30, -180, 400, 1000};
  const double betas[] = {0, 30, -30, 60, 90, -90};
  for (double alfa : alfas) {
    for (double beta : betas) {
      SCOPED_TRACE(testing::Message() << "alfa " << alfa << ", beta " << beta);
      TDraw3D draw3d;
      ASSERT_NO_THROW(draw3d.SetCamera(draw3d.Eye, alfa, beta, 25));
      const TVector3 n = draw3d.ViewDir;
      const TVector3 h = HorizontalAxis(draw3d);
      const TVector3 v = VerticalAxis(draw3d);

      const long double a = alfa * kPi / 180, b = beta * kPi / 180;
      ExpectNear(n, Rounded(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)),
                 1e-15, "ViewDir");
      ExpectNear(h, Rounded(-std::sin(a), std::cos(a), 0), 1e-15, "horizontal axis");
      ExpectNear(v, Rounded(-std::cos(a) * std::sin(b), -std::sin(a) * std::sin(b), std::cos(b)),
                 1e-15, "vertical axis");

      for (TVector3 axis : {n, h, v}) EXPECT_NEAR(VecLength(axis), 1.0, 1e-15);
      EXPECT_NEAR(VecDot(n, h), 0.0, 1e-15);
      EXPECT_NEAR(VecDot(n, v), 0.0, 1e-15);
      EXPECT_NEAR(VecDot(h, v), 0.0, 1e-15);
      ExpectNear(VecCross(h, v), n, 1e-15, "right-handed");
      ExpectNear(draw3d.Eye, Scaled(n, 25), 1e-13, "eye along ViewDir");
      EXPECT_EQ(h.z, 0.0) << "horizon level";
      EXPECT_GE(v.z, 0.0) << "world up is picture up";
      if (std::fabs(beta) < 90) {
        // Looking along -ViewDir with z up, the eye's right is forward x up.
        const TVector3 right = VecCross(Scaled(n, -1), {0, 0, 1});
        EXPECT_GT(VecCos(right, h), 1 - 1e-15);
      }
    }
  }
}

class ProjectionTest : public ::testing::Test {
 protected:
  ProjectionTest() {
    draw3d.SetCanvasSize(kCanvasWidth, kCanvasHeight);
    draw3d.SetWindow(-10, 10, -5, 5);
    draw3d.SetCamera(draw3d.Eye, 10, 30, 25);
  }
  TDraw3D draw3d;
};

TEST_F(ProjectionTest, CentralProjectionMeetsThePicturePlaneOnTheRayFromTheEye) {
  const TVector3 inPlane = Sum(Scaled(HorizontalAxis(draw3d), 3), Scaled(VerticalAxis(draw3d), 2));
  ExpectNear(draw3d.CentralProject(inPlane), inPlane, 1e-14, "a point of the plane stays");
  // Halfway from the eye to that point, and beyond the eye on the same line.
  const TVector3 toPoint = VecSub(draw3d.Eye, inPlane);
  const TVector3 halfway = Sum(draw3d.Eye, Scaled(toPoint, 0.5));
  ExpectNear(draw3d.CentralProject(halfway), inPlane, 1e-13, "halfway");
  const TVector3 behind = Sum(draw3d.Eye, Scaled(toPoint, -0.5));
  ExpectNear(draw3d.CentralProject(behind), inPlane, 1e-13, "behind the eye");
  double u, v;
  draw3d.ProjectPoint(inPlane, u, v);
  EXPECT_NEAR(u, 3, 1e-15);
  EXPECT_NEAR(v, 2, 1e-15);
}

TEST_F(ProjectionTest, SphereProjectionLandsAtTheSphereAboutTheEye) {
  const TVector3 p{1, -2, 3};
  const TVector3 q = draw3d.SphereProject(p);
  EXPECT_NEAR(VecLength(VecSub(draw3d.Eye, q)), 24, 1e-13);
  EXPECT_NEAR(VecCos(VecSub(draw3d.Eye, q), VecSub(draw3d.Eye, p)), 1, 1e-15);
}

TEST_F(ProjectionTest, UnprojectablePointsRaiseTheirFaults) {
  draw3d.SetCamera(draw3d.Eye, 0, 0, 25);  // eye (25, 0, 0), ViewDir exactly (1, 0, 0)
  const auto kindOf = [](auto&& call) {
    try {
      call();
    } catch (const FloatingPointFault& fault) {
      return fault.kind();
    }
    ADD_FAILURE() << "no fault";
    return TFaultKind::Overflow;
  };
  EXPECT_EQ(kindOf([&] { draw3d.CentralProject({25, 3, 1}); }), TFaultKind::DivisionByZero);
  EXPECT_EQ(kindOf([&] { draw3d.SphereProject({25, 0, 0}); }), TFaultKind::DivisionByZero);
  draw3d.SetCamera(draw3d.Eye, 10, 30, 25);
  double u, v;
  EXPECT_EQ(kindOf([&] {
              draw3d.ProjectPoint({-1.7e308, 1.7e308, 0}, u, v);
            }),
            TFaultKind::Overflow);
}

TEST_F(ProjectionTest, DrawTriangle3DFillsTheProjectedTriangle) {
  const TVector3 p1{0, 0, 0}, p2{1, 2, 0}, p3{-1, 1, 3};
  for (uint8_t mode : {0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "ProjMode " << int{mode});
    draw3d.ProjMode = mode;
    draw3d.FillCanvas(255, 255, 255);
    draw3d.DrawTriangle3D(p1, p2, p3, 10, 20, 30);
    const TPixelSet drawn = PixelsOtherThan(draw3d, kWhite);

    draw3d.FillCanvas(255, 255, 255);
    std::vector<TScreenPoint> corners;
    for (TVector3 p : {p1, p2, p3}) {
      const TVector3 q = mode == 2   ? draw3d.CentralProject(p)
                         : mode == 3 ? draw3d.SphereProject(p)
                                     : p;
      double u, v;
      draw3d.ProjectPoint(q, u, v);
      corners.push_back({draw3d.WorldToCol(u), draw3d.WorldToRow(v)});
    }
    draw3d.FillTriangle(corners[0], corners[1], corners[2], 10, 20, 30);
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(drawn, PixelsOtherThan(draw3d, kWhite));
    EXPECT_EQ(PixelsOf(draw3d, {10, 20, 30}), drawn) << "colour passed on as red, green, blue";
  }
}

// A corner that cannot be projected, or whose pixel does not fit 32 bits, puts the triangle off
// the canvas: it is skipped without a fault, while the mapping itself still reports the fault.
TEST_F(ProjectionTest, DrawTriangle3DSkipsTrianglesThatCannotBeProjected) {
  const TVector3 a{0, 1, 1}, b{0, -1, 0};
  struct Case {
    const char* name;
    double alfa;  // 0 with beta 0: eye (25, 0, 0), ViewDir exactly (1, 0, 0)
    double beta;
    uint8_t mode;
    TVector3 corner;
  };
  const Case cases[] = {
      {"in the eye's plane", 0, 0, 2, {25, 3, 1}},
      {"pixel beyond 32 bits", 0, 0, 2, {25 - 1e-12, 3, 0}},
      {"at the eye", 0, 0, 3, {25, 0, 0}},
      {"picture coordinates beyond a double", 10, 30, 0, {-1.7e308, 1.7e308, 0}},
      {"pixel beyond 32 bits without projection", 0, 0, 0, {0, 1e12, 0}},
  };
  for (const Case& c : cases) {
    draw3d.SetCamera(draw3d.Eye, c.alfa, c.beta, 25);
    draw3d.ProjMode = c.mode;
    EXPECT_NO_THROW(draw3d.DrawTriangle3D(a, b, c.corner, 0, 0, 0)) << c.name;
    EXPECT_NO_THROW(draw3d.DrawTriangle3D(c.corner, a, b, 0, 0, 0)) << c.name;
    EXPECT_TRUE(PixelsOtherThan(draw3d, kWhite).empty()) << c.name;
  }
  draw3d.SetCamera(draw3d.Eye, 0, 0, 25);
  double u, v;
  draw3d.ProjectPoint(draw3d.CentralProject({25 - 1e-12, 3, 0}), u, v);
  EXPECT_THROW(draw3d.WorldToCol(u), FloatingPointFault);
  // The same triangle with a projectable corner is drawn.
  draw3d.DrawTriangle3D(a, b, {0, 0, -1}, 0, 0, 0);
  EXPECT_FALSE(PixelsOtherThan(draw3d, kWhite).empty());
}

TEST(Vectors, OperationsTakeTheirOperandsInTheStatedOrder) {
  ExpectNear(VecSub({1, 2, 3}, {4, 6, 8}), {3, 4, 5}, 0, "VecSub gives q - p");
  ExpectNear(VecCross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0, "x cross y");
  ExpectNear(VecCross({0, 1, 0}, {1, 0, 0}), {0, 0, -1}, 0, "y cross x");
  EXPECT_EQ(VecDot({1, 2, 3}, {4, -5, 6}), 12);
  EXPECT_EQ(VecLength({3, 4, 12}), 13);
}

TEST(Vectors, CosineOfShortVectorsIsZero) {
  struct Case {
    TVector3 u, w;
    double cosine;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, 0},
      {{1, 0, 0}, {0, 0, 0}, 0},
      {{9e-26, 0, 0}, {1, 0, 0}, 0},
      {{1, 1, 0}, {0, 3e-26, 4e-26}, 0},
      {{3e-20, 4e-20, 0}, {1, 0, 0}, 0.6},  // short, but long enough
      {{1, 0, 0}, {1, 1, 0}, std::sqrt(0.5)},
      {{2, 0, 0}, {-5, 0, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_NEAR(VecCos(c.u, c.w), c.cosine, 1e-15);
}

}  // namespace
