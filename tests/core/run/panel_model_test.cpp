/*
 * Checks how the top limit of the picture window follows from the other three limits and the
 * window's size, and that the table of edit boxes agrees with the panel's fields and default
 * texts. The SetY2 tests put limits into a panel as text and let a plotter derive the top one,
 * which ends up in two places: as rounded text in the panel and as a double in the plotter's
 * Draw3D. The table tests walk kEditBoxes and reach the boxes through pointers to members.
 */
#include "run/panel_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/fp_fault.h"
#include "panel_text.h"
#include "run/plotter.h"

namespace {

// The limits are text, as a user types them, and expectedY2 is compared character for character,
// so its two decimals count.
struct TopLimitCase {
  const char* name;
  const char* x1;
  const char* x2;
  const char* y1;
  int32_t width;
  int32_t height;
  const char* expectedY2;
};

std::ostream& operator<<(std::ostream& out, const TopLimitCase& c) {
  return out << c.name;
}

class SetY2Test : public testing::TestWithParam<TopLimitCase> {};

TEST_P(SetY2Test, KeepsTheViewWindowsAspectAndWritesTwoDecimals) {
  const TopLimitCase& c = GetParam();
  TPanelModel panel;
  SetText(panel.EditX1, c.x1);
  SetText(panel.EditX2, c.x2);
  SetText(panel.EditY1, c.y1);
  TPlotter plotter;
  plotter.SetY2(panel, c.width, c.height);
  EXPECT_EQ(panel.EditY2, c.expectedY2);
  EXPECT_EQ(plotter.Draw3D.XMin, std::stod(c.x1));
  EXPECT_EQ(plotter.Draw3D.XMax, std::stod(c.x2));
  EXPECT_EQ(plotter.Draw3D.YMin, std::stod(c.y1));
}

// The top is height * (right - left) / width + bottom. The default client size has a height to
// width ratio of 0.7, so Defaults gives 0.7 * 19 - 7 = 6.30. ResizedViewWindow has ratio 1 and
// gives 19 - 7 = 12.00; Mirrored spans -19 and gives -13.3 - 7 = -20.30.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetY2Test,
    testing::Values(
        TopLimitCase{"Defaults", "-12", "7", "-7", kClientWidth, kClientHeight, "6.30"},
        TopLimitCase{"NegativeTop", "0", "1", "-5", kClientWidth, kClientHeight, "-4.30"},
        TopLimitCase{"WiderThanFourDigits", "-100", "100", "0", kClientWidth, kClientHeight,
                     "140.00"},
        TopLimitCase{"ResizedViewWindow", "-12", "7", "-7", 400, 400, "12.00"},
        // A right limit left of the left one gives a top below the bottom.
        TopLimitCase{"Mirrored", "7", "-12", "-7", kClientWidth, kClientHeight, "-20.30"}),
    [](const testing::TestParamInfo<TopLimitCase>& info) { return std::string(info.param.name); });

// The comparison is exact: the expected value is rounded to double once, at the end, while
// arithmetic in double could round at each step and miss the last bit.
TEST(SetY2, ComputesTheTopLimitInExtendedPrecision) {
  TPanelModel panel;
  TPlotter plotter;
  plotter.SetY2(panel, kClientWidth, kClientHeight);
  const long double height = kClientHeight;
  const long double expected = height * (7.0L - -12.0L) / kClientWidth + -7.0L;
  EXPECT_EQ(plotter.Draw3D.YMax, static_cast<double>(expected));
}

TEST(SetY2, AZeroWidthDividesByZeroAfterStoringTheThreeLimits) {
  TPanelModel panel;
  SetText(panel.EditX1, "1");
  SetText(panel.EditX2, "2");
  SetText(panel.EditY1, "3");
  TPlotter plotter;
  try {
    plotter.SetY2(panel, 0, kClientHeight);
    FAIL() << "no fault";
  } catch (const FloatingPointFault& fault) {
    EXPECT_STREQ(fault.what(), "Floating point division by zero");
  }
  // The fault comes before the top is written: the box still has its default text and YMax its
  // initial 0.
  EXPECT_EQ(panel.EditY2, "6.30");
  const TDraw3D& draw3d = plotter.Draw3D;
  EXPECT_EQ(draw3d.XMin, 1.0);
  EXPECT_EQ(draw3d.XMax, 2.0);
  EXPECT_EQ(draw3d.YMin, 3.0);
  EXPECT_EQ(draw3d.YMax, 0.0);
}

TEST(EditBoxes, NamesEveryBoxOnceWithItsDefault) {
  const TPanelModel panel;
  std::set<std::string> names;
  // Sets drop duplicates, so a name or field listed twice shows up below as a size smaller than
  // the table's.
  std::set<const std::string*> fields;
  for (const TEditBoxInfo& box : kEditBoxes) {
    names.insert(box.name);
    fields.insert(&(panel.*(box.field)));
    EXPECT_EQ(panel.*(box.field), box.defaultText) << box.name;
    EXPECT_EQ(kEditBoxes[EditBoxIndex(box.field)].name, box.name);
  }
  EXPECT_EQ(names.size(), kEditBoxes.size());
  EXPECT_EQ(fields.size(), kEditBoxes.size());
  // The loop compares the table with the panel, which would still agree if both changed together;
  // these literals pin a few defaults.
  EXPECT_EQ(panel.EditRovX, "sin(r)*(4+2*cos(s))");
  EXPECT_EQ(panel.EditBoundS2, "6.28");
  EXPECT_EQ(panel.EditY2, "6.30");
}

// The top limit follows from the other limits, so the command line does not offer it.
TEST(EditBoxes, EveryBoxButTheTopLimitHasItsOwnOption) {
  std::set<std::string> options;
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (box.field == &TPanelModel::EditY2) {
      EXPECT_EQ(box.option, nullptr);
      continue;
    }
    // This has to stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(box.option, nullptr) << box.name;
    EXPECT_TRUE(std::string(box.option).starts_with("--")) << box.name;
    options.insert(box.option);
  }
  EXPECT_EQ(options.size(), kEditBoxes.size() - 1);
}

}  // namespace
