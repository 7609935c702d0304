#include "render/axes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "font_support.h"

namespace {

TCamera CameraAt(double alfa, double beta) {
  TCamera camera;
  camera.SetView(alfa, beta, 25);
  camera.SetWindow(-12, 7, -7, 6.3, 505, 355);
  return camera;
}

TEST(AxesBox, HoldsEverySampledPointWithinNiceTicks) {
  TSurfaceQuad quads[2];
  quads[0].V[0] = {-2.3, 0.1, 7.9};
  quads[0].V[1] = {1.7, -0.4, 3};
  quads[1].V[2] = {0.2, 0.35, -1e-3};
  quads[1].V[3] = {std::numeric_limits<double>::quiet_NaN(), 99, 99};  // not a point: left out
  const std::optional<TBounds> bounds = BoundsOf(quads, 2);
  ASSERT_TRUE(bounds);
  const std::optional<TAxesBox> box = NiceBox(*bounds);
  ASSERT_TRUE(box);
  for (const TSurfaceQuad& quad : quads) {
    for (const TVector3& v : quad.V) {
      if (v.x != v.x) continue;
      EXPECT_TRUE(box->low.x <= v.x && v.x <= box->high.x);
      EXPECT_TRUE(box->low.y <= v.y && v.y <= box->high.y);
      EXPECT_TRUE(box->low.z <= v.z && v.z <= box->high.z);
    }
  }
  EXPECT_LT(box->high.y, 99);
  EXPECT_EQ(box->low.x, box->ticks[0].Low());
  EXPECT_EQ(box->high.z, box->ticks[2].High());
  EXPECT_FALSE(BoundsOf(quads, 0));
}

bool EdgeFacesEye(const TAxesBox& box, TVector3 eye, TBoxEdge edge) {
  for (int32_t axis = 0; axis < 3; ++axis)
    if (axis != edge.axis && FaceFacesEye(box, eye, axis, ((edge.corner >> axis) & 1) != 0))
      return true;
  return false;
}

// From every octant about the box, each ticked edge lies on a face towards the eye, the x and y
// ones on the side nearer the eye along the other horizontal axis and on the floor of the box
// (its top, seen from below), and the box's back edges are those of no face towards it.
TEST(AxesBox, TicksTheEdgesFacingTheEyeFromEveryOctant) {
  TAxesBox box;
  box.low = {-2, -1, -0.5};
  box.high = {2, 1, 0.5};
  std::set<std::tuple<bool, bool, bool>> octants;
  for (double alfa = 20; alfa < 360; alfa += 45) {
    for (double beta : {-50.0, -20.0, 20.0, 50.0}) {
      const TCamera camera = CameraAt(alfa, beta);
      const TVector3 eye = camera.Eye;
      octants.insert({eye.x > 0, eye.y > 0, eye.z > 0});
      const std::array<TBoxEdge, 3> ticked = TickedEdges(box, camera);
      for (int32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(testing::Message() << "alfa " << alfa << " beta " << beta << " axis " << axis);
        EXPECT_EQ(ticked[axis].axis, axis);
        EXPECT_TRUE(EdgeFacesEye(box, eye, ticked[axis]));
        EXPECT_FALSE(IsBackEdge(box, eye, ticked[axis]));
      }
      EXPECT_TRUE(FaceFacesEye(box, eye, 1, ((ticked[0].corner >> 1) & 1) != 0));
      EXPECT_TRUE(FaceFacesEye(box, eye, 0, (ticked[1].corner & 1) != 0));
      const bool fromBelow = eye.z < box.low.z;
      EXPECT_EQ(((ticked[0].corner >> 2) & 1) != 0, fromBelow);
      EXPECT_EQ(((ticked[1].corner >> 2) & 1) != 0, fromBelow);
    }
  }
  EXPECT_EQ(octants.size(), 8u);
}

// The rightmost column of the canvas that is not white; -1 where there is none.
int32_t RightmostInk(const TCanvas& canvas) {
  int32_t rightmost = -1;
  for (int32_t y = 0; y < canvas.Height(); ++y)
    for (int32_t x = rightmost + 1; x < canvas.Width(); ++x)
      if (!(canvas.GetPixel({x, y}) == kWhite)) rightmost = x;
  return rightmost;
}

// Numbers and names that would reach past the column where the colour bars begin are moved left
// of it, halo and all, and are still written; without the limit the same box's reach past it.
TEST(AxesBox, TextKeepsLeftOfTheColumnGiven) {
  const std::unique_ptr<TFont> font = LoadDefaultFont();
  ASSERT_NE(font, nullptr);
  TAxesBox box;
  box.low = {-5, -5, -2};
  box.high = {5, 5, 2};
  for (int32_t axis = 0; axis < 3; ++axis) {
    const double low = axis == 2 ? -2 : -5, high = -low;
    box.ticks[axis] = NiceTicks(low, high);
  }
  const TCamera camera = CameraAt(30, 25);
  const auto rightmostText = [&](double textRight) {
    TCanvas canvas;
    canvas.SetSize(505, 355);
    // The lines are drawn elsewhere: what is not white is text.
    DrawBoxFront({.canvas = canvas,
                  .camera = camera,
                  .font = *font,
                  .textRight = textRight,
                  .linesElsewhere = true},
                 box, {"x", "y", "z"});
    return RightmostInk(canvas);
  };
  const int32_t free = rightmostText(std::numeric_limits<double>::infinity());
  ASSERT_GT(free, 100);
  for (const double textRight : {free - 30.0, free - 80.5}) {
    const int32_t kept = rightmostText(textRight);
    EXPECT_GE(kept, textRight - 12) << textRight;
    EXPECT_LT(kept, textRight) << textRight;
  }
}

}  // namespace
