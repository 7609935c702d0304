#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "recording_host.h"
#include "run/plotter.h"
#include "run/scene.h"

namespace {

// The plane z = 0 over -3 .. 3 in x and y, whose box reaches z = -1 .. 1 below and above it.
TScene PlaneScene(TAxesKind axes) {
  TScene scene;
  TPanelModel& panel = scene.Panel;
  panel.EditRovX = std::string("r");
  panel.EditRovY = std::string("s");
  panel.EditRovZ = std::string("0");
  panel.EditBoundR1 = panel.EditBoundS1 = std::string("-3");
  panel.EditBoundR2 = panel.EditBoundS2 = std::string("3");
  panel.EditSegm = std::string("12");
  scene.Paint.depth = TDepthMode::Exact;
  scene.Annotations.axes = axes;
  return scene;
}

constexpr TRGB kAxisColour{64, 64, 64};

// The plane drawn with the axes, with exact depth.
class AxesDepth : public testing::Test {
 protected:
  void Draw(TAxesKind axes) {
    plotter->Plocha(PlaneScene(axes), host);
    ASSERT_TRUE(host.Errors().empty());
  }
  bool AxisAt(TVector3 point) const;
  std::unique_ptr<TPlotter> plotter = std::make_unique<TPlotter>(2);
  TRecordingHost host;
};

bool AxisColourNear(const TCanvas& canvas, const TCamera& camera, TVector3 point) {
  double column = 0, row = 0, depth = 0;
  EXPECT_TRUE(camera.TryProjectToCanvas(point, camera.CentralDividend(), column, row, depth));
  const int32_t x = static_cast<int32_t>(std::lround(column));
  const int32_t y = static_cast<int32_t>(std::lround(row));
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (canvas.GetPixel({x + dx, y + dy}) == kAxisColour) return true;
  return false;
}

std::vector<uint8_t> PixelsOf(const TCanvas& canvas) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    for (int32_t x = 0; x < canvas.Width(); ++x) {
      const TRGB p = canvas.GetPixel({x, y});
      pixels.insert(pixels.end(), {p.R, p.G, p.B});
    }
  }
  return pixels;
}

bool AxesDepth::AxisAt(TVector3 point) const {
  return AxisColourNear(plotter->Draw3D.Canvas, plotter->Draw3D.Camera, point);
}

// The line from the eye to a point on a face of the box towards it meets nothing inside the box,
// so only the edges between two faces turned away can be hidden, as painter's order has it too.
// With exact depth, a point of the box's floor edges is hidden exactly where the line from the
// eye to it passes through the plane above it: where that line meets z = 0 within the square.
TEST_F(AxesDepth, HidesTheBoxFloorWhereThePlaneLiesBetweenItAndTheEye) {
  Draw(TAxesKind::Box);
  const TVector3 eye = plotter->Draw3D.Camera.Eye;
  ASSERT_GT(eye.z, 1);
  int hidden = 0, shown = 0;
  for (double along = -2.5; along <= 2.5; along += 1) {
    for (double side : {-3.0, 3.0}) {
      for (const TVector3 p : {TVector3{along, side, -1}, TVector3{side, along, -1}}) {
        const double t = 1 / (eye.z + 1);  // the share of the way to the eye at z = 0
        const double x = p.x + t * (eye.x - p.x), y = p.y + t * (eye.y - p.y);
        const double inside = std::min(3 - std::fabs(x), 3 - std::fabs(y));
        if (std::fabs(inside) < 0.2) continue;  // within a pixel or two of the plane's edge
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(AxisAt(p), inside < 0);
        (inside < 0 ? shown : hidden) += 1;
      }
    }
  }
  EXPECT_GT(hidden, 4);
  EXPECT_GT(shown, 4);
  // The top edges lie above the plane and are seen all along.
  for (double along = -2.5; along <= 2.5; along += 1) EXPECT_TRUE(AxisAt({along, -3, 1}));
}

// The cross's z axis runs through the plane at the origin: hidden below it, seen above it.
TEST_F(AxesDepth, HidesTheCrossBelowThePlane) {
  Draw(TAxesKind::Cross);
  for (double z : {-0.9, -0.6, -0.3}) EXPECT_FALSE(AxisAt({0, 0, z})) << z;
  for (double z : {0.3, 0.6, 0.9}) EXPECT_TRUE(AxisAt({0, 0, z})) << z;
}

// In painter's order the cross's pieces are painted among the quads by their distance from the
// eye, flat or smooth: the plane covers the z axis below it, and the part above it is painted over
// the plane. The picture is the same on one thread as on several.
class AxesInPaintersOrder : public testing::TestWithParam<TShading> {};

TEST_P(AxesInPaintersOrder, TheCrossIsHiddenBelowThePlaneOnAnyThreads) {
  std::vector<std::vector<uint8_t>> pictures;
  for (const int32_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    TPlotter plotter(threads);
    TRecordingHost host;
    TScene scene = PlaneScene(TAxesKind::Cross);
    scene.Paint = {TDepthMode::PainterOrder, GetParam()};
    plotter.Plocha(scene, host);
    ASSERT_TRUE(host.Errors().empty());
    ASSERT_GT(plotter.Draw3D.Camera.Eye.z, 1);
    for (double z = -0.95; z <= 0.951; z += 0.1) {
      if (std::fabs(z) < 0.2) continue;  // where the piece's key and the plane's are too close
      EXPECT_EQ(AxisColourNear(plotter.Draw3D.Canvas, plotter.Draw3D.Camera, {0, 0, z}), z > 0)
          << z;
    }
    pictures.push_back(PixelsOf(plotter.Draw3D.Canvas));
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

INSTANTIATE_TEST_SUITE_P(Shading, AxesInPaintersOrder,
                         testing::Values(TShading::Flat, TShading::Smooth),
                         [](const testing::TestParamInfo<TShading>& info) {
                           return std::string(NameOfMode(kShadingNames, info.param));
                         });

TEST_F(AxesDepth, AFontThatCannotBeReadEndsTheRunWithItsName) {
  TScene scene = PlaneScene(TAxesKind::Off);
  scene.Annotations.title = "title";
  scene.Annotations.fontFile = "/nonexistent.ttf";
  plotter->Plocha(scene, host);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_NE(host.Errors()[0].find("/nonexistent.ttf"), std::string::npos) << host.Errors()[0];
}

}  // namespace
