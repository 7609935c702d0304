/*
 * Checks the path from a world point to a canvas pixel in TCamera, and the triangle drawing built
 * on it. SetView places the eye and the picture axes, the projection picked by ProjMode moves the
 * point, ProjectPoint reads its picture coordinates, and WorldToCol and WorldToRow turn those into
 * a pixel with the scales and offsets from SetWindow. Expected values are worked by hand, computed
 * in long double, or taken from the raising calls made one by one. SetView also sets ProjMode to
 * Central, so a test that wants another mode has to assign it afterwards.
 */
#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/fp_fault.h"
#include "canvas_support.h"
#include "render/draw3d.h"
#include "render/raster.h"
#include "render/vector.h"

namespace {

// The L suffix matters: without it the literal would be rounded to a double first, and that error
// would enter the reference angles.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

TVector3 Scaled(TVector3 v, double k) {
  return {v.x * k, v.y * k, v.z * k};
}
// The reference values are computed in long double and rounded to double only here, so their own
// error stays well below the tolerances.
TVector3 Rounded(long double x, long double y, long double z) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}
TVector3 Sum(TVector3 a, TVector3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Compares component by component, so a failure shows which coordinate is off; a tolerance of 0
// demands equal values.
void ExpectNear(TVector3 actual, TVector3 expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The world directions of the picture axes: the rows of the picture matrix.
TVector3 HorizontalAxis(const TCamera& c) {
  return {c.E1x, c.E2x, c.E3x};
}
TVector3 VerticalAxis(const TCamera& c) {
  return {c.E1y, c.E2y, c.E3y};
}

// Each tolerance is half a unit of the last digit written: 5e-5 for four decimals, 5e-6 for five.
// The eye is 25 times ViewDir, for example 25 * 0.85287 = 21.3217.
TEST(Camera, DefaultViewGivesTheKnownFigures) {
  TCamera camera;
  EXPECT_EQ(camera.ProjMode, TProjection::None);
  camera.SetView(10, 30, 25);
  EXPECT_EQ(camera.ProjMode, TProjection::Central);
  EXPECT_EQ(static_cast<int>(camera.ProjMode), 2);
  ExpectNear(camera.Eye, {21.3217, 3.7596, 12.5}, 5e-5, "Eye");
  ExpectNear(camera.ViewDir, {0.85287, 0.15038, 0.5}, 5e-6, "ViewDir");
  EXPECT_NEAR(camera.E1x, -0.17365, 5e-6);
  EXPECT_NEAR(camera.E1y, -0.49240, 5e-6);
  EXPECT_NEAR(camera.E2x, 0.98481, 5e-6);
  EXPECT_NEAR(camera.E2y, -0.08682, 5e-6);
  EXPECT_EQ(camera.E3x, 0.0);
  EXPECT_NEAR(camera.E3y, 0.86603, 5e-6);
}

// Every pair of angles, including those that used to fail (0), to repeat another angle's matrix
// (180 gave that of 270) or to ignore the sign (-30), gives a right-handed orthonormal frame
// that looks from the eye at the origin, with the picture's right being the eye's right and its
// up being the world's up.
TEST(Camera, EveryViewIsAnOrthonormalFrameSeenFromTheEye) {
  // The angles go past a full turn and below zero, and beta includes both poles, where cos(beta)
  // vanishes and ViewDir is vertical.
  const double alfas[] = {0, 10, 90, 135, 180, 225, 270, 315, 360, -30, -180, 400, 1000};
  const double betas[] = {0, 30, -30, 60, 90, -90};
  for (double alfa : alfas) {
    for (double beta : betas) {
      SCOPED_TRACE(testing::Message() << "alfa " << alfa << ", beta " << beta);
      TCamera camera;
      ASSERT_NO_THROW(camera.SetView(alfa, beta, 25));
      const TVector3 n = camera.ViewDir;
      const TVector3 h = HorizontalAxis(camera);
      const TVector3 v = VerticalAxis(camera);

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
      // The order of the operands fixes the handedness: right cross up must point towards the eye,
      // and a mirrored picture would give -n.
      ExpectNear(VecCross(h, v), n, 1e-15, "right-handed");
      // The tolerance is wider than for the unit vectors because the distance of 25 magnifies
      // their rounding errors.
      ExpectNear(camera.Eye, Scaled(n, 25), 1e-13, "eye along ViewDir");
      EXPECT_EQ(h.z, 0.0) << "horizon level";
      // Height of the up axis is cos(beta), which is zero at the poles; rounding must not push it
      // below zero there.
      EXPECT_GE(v.z, 0.0) << "world up is picture up";
      // At 90 and -90 the line of sight is parallel to z, so forward x up has no usable direction
      // to compare with.
      if (std::fabs(beta) < 90) {
        // Looking along -ViewDir with z up, the eye's right is forward x up.
        const TVector3 right = VecCross(Scaled(n, -1), {0, 0, 1});
        EXPECT_GT(VecCos(right, h), 1 - 1e-15);
      }
    }
  }
}

// Keeps the canvas size fixed so that a test varies just the window. Every test gets a fresh
// camera, so one that checks what survives a failed call must first set a good window.
class WindowTest : public ::testing::Test {
 protected:
  void SetWindow(double xMin, double xMax, double yMin, double yMax) {
    camera.SetWindow(xMin, xMax, yMin, yMax, kTestCanvasWidth, kTestCanvasHeight);
  }
  // Exact comparison is possible because the figures used, such as 25.25 and 35.5, are exact in
  // binary.
  void ExpectMapping(double scaleX, double scaleY, double offsetX, double offsetY) const {
    EXPECT_EQ(camera.ScaleX, scaleX);
    EXPECT_EQ(camera.ScaleY, scaleY);
    EXPECT_EQ(camera.OffsetX, offsetX);
    EXPECT_EQ(camera.OffsetY, offsetY);
  }
  TCamera camera;
};

TEST_F(WindowTest, MapsTheWindowOntoTheCanvas) {
  SetWindow(-10, 10, -5, 5);
  // The scales are 505 / 20 and 355 / 10 pixels per unit; the offsets are the pixel position of
  // the world origin, 10 * 25.25 and 5 * 35.5. Rows count downwards, so a row is OffsetY - ScaleY
  // * y.
  ExpectMapping(25.25, 35.5, 252.5, 177.5);

  // Exact halves go to the even neighbour; the edges map one past the last pixel.
  EXPECT_EQ(camera.WorldToCol(0), 252);
  // The position is 177.5, between 177 and 178, and goes up to the even 178, while column 252.5
  // above goes down to 252.
  EXPECT_EQ(camera.WorldToRow(0), 178);
  EXPECT_EQ(camera.WorldToCol(-10), 0);
  EXPECT_EQ(camera.WorldToCol(10), 505);
  EXPECT_EQ(camera.WorldToRow(5), 0);
  EXPECT_EQ(camera.WorldToRow(-5), 355);
  EXPECT_EQ(camera.WorldToCol(4), 354);  // 353.5
  EXPECT_EQ(camera.WorldToRow(2), 106);  // 106.5
  EXPECT_EQ(camera.ColToWorld(0), -10);
  EXPECT_EQ(camera.ColToWorld(505), 10);
  EXPECT_EQ(camera.RowToWorld(355), -5);
  EXPECT_EQ(camera.RowToWorld(0), 5);
}

// On a canvas drawn some times finer, the block of each coarse pixel is centred on the world
// point of that pixel: its centre, factor times the column and (factor - 1) / 2 more, maps there.
TEST_F(WindowTest, BlocksOfAFinerCanvasAreCentredOnTheCoarsePixels) {
  SetWindow(-10, 10, -5, 5);
  for (const int32_t factor : {2, 3, 4}) {
    TCamera fine;
    // For a factor of 2 the fine canvas is 1010 x 710 and column 7 covers fine columns 14 and 15.
    // Without CentreOnBlocks the world point of column 7 would fall at 14; the block's centre is
    // 14.5.
    fine.SetWindow(-10, 10, -5, 5, factor * kTestCanvasWidth, factor * kTestCanvasHeight);
    fine.CentreOnBlocks(factor);
    for (const int32_t pixel : {0, 7, 354}) {
      // The divisor 2.0L keeps the half that integer division would drop for the even factors.
      const long double centre = factor * pixel + (factor - 1) / 2.0L;
      // Within the roundings of the world point.
      EXPECT_NEAR(fine.ScaleX * camera.ColToWorld(pixel) + fine.OffsetX, centre, 1e-9) << factor;
      EXPECT_NEAR(fine.OffsetY - fine.ScaleY * camera.RowToWorld(pixel), centre, 1e-9) << factor;
    }
  }
}

// With the limits swapped the width is -20, so the scale is 505 / -20 = -25.25 and the offset -10
// * -25.25 = 252.5. World -10 then lands on the right edge: 252.5 + 252.5 = 505.
TEST_F(WindowTest, MirroredWindowHasNegativeScale) {
  SetWindow(10, -10, -5, 5);
  EXPECT_EQ(camera.ScaleX, -25.25);
  EXPECT_EQ(camera.OffsetX, 252.5);
  EXPECT_EQ(camera.WorldToCol(-10), 505);
  EXPECT_EQ(camera.WorldToCol(10), 0);
}

// The horizontal division faults before anything is stored, so a caller that catches the fault
// still has the whole earlier mapping.
TEST_F(WindowTest, EqualHorizontalLimitsStoreNothing) {
  SetWindow(-10, 10, -5, 5);
  try {
    SetWindow(3, 3, -1, 1);
    FAIL() << "no fault";
  } catch (const FloatingPointFault& fault) {
    EXPECT_EQ(fault.kind(), TFaultKind::DivisionByZero);
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
  }
  ExpectMapping(25.25, 35.5, 252.5, 177.5);
}

// ScaleX is stored before the vertical division faults: it becomes 505 / 2 = 252.5, while ScaleY
// and OffsetY keep the values of the earlier window.
TEST_F(WindowTest, EqualVerticalLimitsStoreOnlyScaleX) {
  SetWindow(-10, 10, -5, 5);
  EXPECT_THROW(SetWindow(-1, 1, 2, 2), FloatingPointFault);
  ExpectMapping(252.5, 35.5, 252.5, 177.5);
}

TEST_F(WindowTest, UnrepresentablePixelPositionsAreInvalidOperations) {
  SetWindow(-10, 10, -5, 5);
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {1e12, -1e12, inf, std::nan("")}) {
    try {
      camera.WorldToCol(x);
      FAIL() << "no fault for column of " << x;
    } catch (const FloatingPointFault& fault) {
      EXPECT_EQ(fault.kind(), TFaultKind::InvalidOperation);
    }
    EXPECT_THROW(camera.WorldToRow(x), FloatingPointFault) << x;
  }
  // One pixel per unit: the last position that still fits, and the first half that does not.
  SetWindow(0, 505, -355, 0);
  // The scale is 1 and the offset 0 here, so the argument is the pixel position itself.
  // 2147483647.25 rounds down to the largest 32-bit value; 2147483647.5 is a tie whose even
  // neighbour, 2147483648, no longer fits.
  EXPECT_EQ(camera.WorldToCol(2147483647.25), 2147483647);
  EXPECT_THROW(camera.WorldToCol(2147483647.5), FloatingPointFault);
}

// Starts each test with a white canvas and a camera whose window matches that canvas, in Central
// mode.
class ProjectionTest : public ::testing::Test {
 protected:
  ProjectionTest() {
    camera.SetWindow(-10, 10, -5, 5, canvas.Width(), canvas.Height());
    camera.SetView(10, 30, 25);
  }
  TCanvas canvas = CanvasOfSize(kTestCanvasWidth, kTestCanvasHeight);
  TCamera camera;
};

TEST_F(ProjectionTest, CentralProjectionMeetsThePicturePlaneOnTheRayFromTheEye) {
  // Three units right and two up from the origin, which lies in the picture plane, so the picture
  // coordinates must come out as u = 3 and v = 2.
  const TVector3 inPlane = Sum(Scaled(HorizontalAxis(camera), 3), Scaled(VerticalAxis(camera), 2));
  ExpectNear(camera.CentralProject(inPlane), inPlane, 1e-14, "a point of the plane stays");
  // Halfway from the eye to that point, and beyond the eye on the same line.
  const TVector3 toPoint = VecSub(camera.Eye, inPlane);
  const TVector3 halfway = Sum(camera.Eye, Scaled(toPoint, 0.5));
  ExpectNear(camera.CentralProject(halfway), inPlane, 1e-13, "halfway");
  // The projection uses the whole line through the eye, so a point behind the eye lands on the
  // same spot and is not rejected.
  const TVector3 behind = Sum(camera.Eye, Scaled(toPoint, -0.5));
  ExpectNear(camera.CentralProject(behind), inPlane, 1e-13, "behind the eye");
  double u, v;
  camera.ProjectPoint(inPlane, u, v);
  EXPECT_NEAR(u, 3, 1e-15);
  EXPECT_NEAR(v, 2, 1e-15);
}

TEST_F(ProjectionTest, SphereProjectionLandsAtTheSphereAboutTheEye) {
  const TVector3 p{1, -2, 3};
  const TVector3 q = camera.SphereProject(p);
  // Distance and direction together pin down the result; a cosine of 1 also rules out the point on
  // the opposite side of the eye.
  EXPECT_NEAR(VecLength(VecSub(camera.Eye, q)), 24, 1e-13);
  EXPECT_NEAR(VecCos(VecSub(camera.Eye, q), VecSub(camera.Eye, p)), 1, 1e-15);
}

TEST_F(ProjectionTest, UnprojectablePointsRaiseTheirFaults) {
  camera.SetView(0, 0, 25);  // eye (25, 0, 0), ViewDir exactly (1, 0, 0)
  const auto kindOf = [](auto&& call) {
    try {
      call();
    } catch (const FloatingPointFault& fault) {
      return fault.kind();
    }
    // The return below only satisfies the lambda's return type, as the test has already been
    // marked failed.
    ADD_FAILURE() << "no fault";
    return TFaultKind::Overflow;
  };
  // The point shares x = 25 with the eye, so its ray runs parallel to the picture plane and never
  // meets it.
  EXPECT_EQ(kindOf([&] { camera.CentralProject({25, 3, 1}); }), TFaultKind::DivisionByZero);
  EXPECT_EQ(kindOf([&] { camera.SphereProject({25, 0, 0}); }), TFaultKind::DivisionByZero);
  camera.SetView(10, 30, 25);
  double u, v;
  // The horizontal coordinate would be (0.17365 + 0.98481) * 1.7e308, about 1.97e308, beyond the
  // largest double of about 1.8e308.
  EXPECT_EQ(kindOf([&] {
              camera.ProjectPoint({-1.7e308, 1.7e308, 0}, u, v);
            }),
            TFaultKind::Overflow);
}

TEST_F(ProjectionTest, DrawTriangle3DFillsTheProjectedTriangle) {
  const TVector3 p1{0, 0, 0}, p2{1, 2, 0}, p3{-1, 1, 3};
  // The values run past the named modes on purpose, to show that an unknown one draws the point
  // unprojected.
  for (uint8_t mode : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "ProjMode " << int{mode});
    camera.ProjMode = static_cast<TProjection>(mode);
    canvas.Fill(kWhite);
    DrawTriangle3D(canvas, camera, p1, p2, p3, {10, 20, 30});
    const TPixelSet drawn = PixelsOtherThan(canvas, kWhite);

    // Both drawings share one canvas, so the first must be wiped before the reference triangle is
    // filled.
    canvas.Fill(kWhite);
    std::vector<TScreenPoint> corners;
    for (TVector3 p : {p1, p2, p3}) {
      const TVector3 q = mode == 2   ? camera.CentralProject(p)
                         : mode == 3 ? camera.SphereProject(p)
                                     : p;  // every other value projects nothing
      double u, v;
      camera.ProjectPoint(q, u, v);
      corners.push_back({camera.WorldToCol(u), camera.WorldToRow(v)});
    }
    FillTriangle(canvas, corners[0], corners[1], corners[2], {10, 20, 30});
    // Without this, two empty sets would compare equal and the test would pass with nothing drawn.
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(drawn, PixelsOtherThan(canvas, kWhite));
    EXPECT_EQ(PixelsOf(canvas, {10, 20, 30}), drawn) << "colour passed on as red, green, blue";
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
    TProjection mode;
    TVector3 corner;
  };
  using enum TProjection;
  // In the second case the point is about 1e-12 from the eye's plane, so projecting stretches its
  // 3 units by about 25 / 1e-12, to some 7.5e13: a valid double, but far too large for a pixel.
  const Case cases[] = {
      {"in the eye's plane", 0, 0, Central, {25, 3, 1}},
      {"pixel beyond 32 bits", 0, 0, Central, {25 - 1e-12, 3, 0}},
      {"at the eye", 0, 0, Sphere, {25, 0, 0}},
      {"picture coordinates beyond a double", 10, 30, None, {-1.7e308, 1.7e308, 0}},
      {"pixel beyond 32 bits without projection", 0, 0, None, {0, 1e12, 0}},
  };
  for (const Case& c : cases) {
    camera.SetView(c.alfa, c.beta, 25);
    // Has to follow SetView, which would otherwise overwrite the mode with Central.
    camera.ProjMode = c.mode;
    EXPECT_NO_THROW(DrawTriangle3D(canvas, camera, a, b, c.corner, {0, 0, 0})) << c.name;
    // The bad corner is tried in first place as well as last, so the skip cannot depend on which
    // corner is projected first.
    EXPECT_NO_THROW(DrawTriangle3D(canvas, camera, c.corner, a, b, {0, 0, 0})) << c.name;
    EXPECT_TRUE(PixelsOtherThan(canvas, kWhite).empty()) << c.name;
  }
  // Also brings ProjMode back to Central after the last case left it at None.
  camera.SetView(0, 0, 25);
  double u, v;
  camera.ProjectPoint(camera.CentralProject({25 - 1e-12, 3, 0}), u, v);
  EXPECT_THROW(camera.WorldToCol(u), FloatingPointFault);
  // The same triangle with a projectable corner is drawn.
  DrawTriangle3D(canvas, camera, a, b, {0, 0, -1}, {0, 0, 0});
  EXPECT_FALSE(PixelsOtherThan(canvas, kWhite).empty());
}

// The picture coordinates on the drawing path are those of the raising projections, and a point
// the drawing path skips has none.
TEST_F(ProjectionTest, PictureCoordinatesFollowTheDrawingPath) {
  using enum TProjection;
  for (const TProjection mode : {None, Central, Sphere}) {
    camera.ProjMode = mode;
    for (const TVector3 p : {TVector3{0, 0, 0}, TVector3{1, 2, 0}, TVector3{-1, 1, 3}}) {
      const TVector3 q = mode == Central  ? camera.CentralProject(p)
                         : mode == Sphere ? camera.SphereProject(p)
                                          : p;
      double expectedU, expectedV, u, v;
      camera.ProjectPoint(q, expectedU, expectedV);
      // Must be an ASSERT: u and v are uninitialised and may be read only when the call succeeds.
      ASSERT_TRUE(camera.TryProjectToPicture(p, u, v));
      EXPECT_EQ(u, expectedU);
      EXPECT_EQ(v, expectedV);
    }
  }
  // The loop ended in Sphere mode, where this point could be projected; SetView returns to
  // Central, where it cannot.
  camera.SetView(0, 0, 25);
  double u, v;
  EXPECT_FALSE(camera.TryProjectToPicture({25, 3, 1}, u, v)) << "in the eye's plane";
  camera.ProjMode = Sphere;
  EXPECT_FALSE(camera.TryProjectToPicture({25, 0, 0}, u, v)) << "at the eye";
  camera.SetView(10, 30, 25);
  camera.ProjMode = None;
  EXPECT_FALSE(camera.TryProjectToPicture({-1.7e308, 1.7e308, 0}, u, v)) << "beyond a double";
}

TEST(Vectors, OperationsTakeTheirOperandsInTheStatedOrder) {
  ExpectNear(VecSub({1, 2, 3}, {4, 6, 8}), {3, 4, 5}, 0, "VecSub(from, to) gives to - from");
  ExpectNear(VecCross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0, "x cross y");
  ExpectNear(VecCross({0, 1, 0}, {1, 0, 0}), {0, 0, -1}, 0, "y cross x");
  // The sum is 4 - 10 + 18; the length below is the root of 9 + 16 + 144 = 169.
  EXPECT_EQ(VecDot({1, 2, 3}, {4, -5, 6}), 12);
  EXPECT_EQ(VecLength({3, 4, 12}), 13);
}

TEST(Vectors, CosineOfShortVectorsIsZero) {
  struct Case {
    TVector3 u, w;
    double cosine;
  };
  // Vectors of length 9e-26 and 5e-26 give 0 on either side although their true cosines are not 0,
  // while 5e-20 is long enough for 3 / 5 = 0.6. The cutoff lies somewhere between.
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
