#include "run/panel_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/fp_fault.h"
#include "panel_text.h"
#include "render/draw3d.h"

namespace {

struct TopLimitCase {
  const char* x1;
  const char* x2;
  const char* y1;
  int32_t width;
  int32_t height;
  const char* expectedY2;
};

class SetY2Test : public testing::TestWithParam<TopLimitCase> {};

TEST_P(SetY2Test, KeepsTheViewWindowsAspectAndWritesTwoDecimals) {
  const TopLimitCase& c = GetParam();
  TPanelModel panel;
  SetText(panel.EditX1, c.x1);
  SetText(panel.EditX2, c.x2);
  SetText(panel.EditY1, c.y1);
  TDraw3D draw3d;
  panel.SetY2(draw3d, c.width, c.height);
  EXPECT_EQ(panel.EditY2, c.expectedY2);
  EXPECT_EQ(draw3d.XMin, std::stod(c.x1));
  EXPECT_EQ(draw3d.XMax, std::stod(c.x2));
  EXPECT_EQ(draw3d.YMin, std::stod(c.y1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetY2Test,
    testing::Values(TopLimitCase{"-12", "7", "-7", 500, 350, "6.30"},
                    TopLimitCase{"0", "1", "-5", 500, 350, "-4.30"},
                    TopLimitCase{"-100", "100", "0", 500, 350, "140.00"},
                    TopLimitCase{"-12", "7", "-7", 400, 400, "12.00"},
                    // A right limit left of the left one gives a top below the bottom.
                    TopLimitCase{"7", "-12", "-7", 500, 350, "-20.30"}));

TEST(SetY2, ComputesTheTopLimitInExtendedPrecision) {
  TPanelModel panel;
  TDraw3D draw3d;
  panel.SetY2(draw3d, 500, 350);
  const long double expected = 350.0L * (7.0L - -12.0L) / 500.0L + -7.0L;
  EXPECT_EQ(draw3d.YMax, static_cast<double>(expected));
}

TEST(SetY2, AZeroWidthDividesByZeroAfterStoringTheThreeLimits) {
  TPanelModel panel;
  SetText(panel.EditX1, "1");
  SetText(panel.EditX2, "2");
  SetText(panel.EditY1, "3");
  TDraw3D draw3d;
  try {
    panel.SetY2(draw3d, 0, 350);
    FAIL() << "no fault";
  } catch (const FloatingPointFault& fault) {
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
  }
  EXPECT_EQ(panel.EditY2, "6.30");
  EXPECT_EQ(draw3d.XMin, 1.0);
  EXPECT_EQ(draw3d.XMax, 2.0);
  EXPECT_EQ(draw3d.YMin, 3.0);
  EXPECT_EQ(draw3d.YMax, 0.0);
}

TEST(EditBoxes, NamesEveryBoxOnceWithItsDefault) {
  const TPanelModel panel;
  std::set<std::string> names;
  std::set<const std::string*> fields;
  for (const TEditBoxInfo& box : EditBoxes()) {
    names.insert(box.name);
    fields.insert(&(panel.*(box.field)));
  }
  EXPECT_EQ(names.size(), 17u);
  EXPECT_EQ(fields.size(), 17u);
  EXPECT_EQ(panel.*(EditBoxes()[0].field), "sin(r)*(4+2*cos(s))");
  for (const TEditBoxInfo& box : EditBoxes()) {
    if (std::string(box.name) == "EditBoundS2") {
      EXPECT_EQ(panel.*(box.field), "6.28");
    }
    if (std::string(box.name) == "EditY2") {
      EXPECT_EQ(panel.*(box.field), "6.30");
    }
  }
}

}  // namespace
