#include "render/axes.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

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

}  // namespace
