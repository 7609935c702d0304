// The picture window through a resize: at every size of the client area it holds the window the
// user framed, centred on it and no larger than the new aspect needs, and at the framed size
// the user's own limits stay.
#include "run/window_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/decimal.h"
#include "case_name.h"

namespace {

// The top limit's box shows hundredths: the written top, and so the window's vertical centre,
// may miss by up to one of them.
constexpr double kTopStep = 0.01;
// A share of the window's extent that a limit rounded to the limits the run reads may miss by.
constexpr double kTolerance = 1e-9;

struct TReference {
  const char* name;
  const char* x1;
  const char* x2;
  const char* y1;
  int32_t clientWidth, clientHeight;  // the size it was framed at
  const char* y2 = nullptr;           // a top limit of its own, as a scene file may hold

  // The window as the run reads it there, the top limit written by the rule unless it has one.
  TPictureWindow Window() const {
    const double left = TextToLimit(x1), right = TextToLimit(x2), bottom = TextToLimit(y1);
    return {left, right, bottom,
            y2 != nullptr ? TextToLimit(y2)
                          : WrittenTopLimit(left, right, bottom, clientWidth, clientHeight)};
  }
};

constexpr std::array<TReference, 5> kReferences{{
    {"default", "-12", "7", "-7", 500, 350},
    {"fitted", "-12.23304610332707", "7.116765854625555", "-6.434868370561162", 500, 350},
    // A window a few hundredths high, far from the origin: the top's rounding is a large share.
    {"narrow far", "1000.5", "1000.52", "-3.1", 400, 700},
    {"wide maximised", "-40", "40", "-5", 1920, 200},
    // Between two hundredths: no top the rule writes meets it, the window is made higher.
    {"top of its own", "-12", "7", "-7", 500, 350, "6.302"},
}};

struct TSizeCase {
  const char* name;
  int32_t clientWidth, clientHeight;
};

class WindowFramingTest : public testing::TestWithParam<TSizeCase> {};

// Whole and centred, the top by the rule, and along one axis no larger than the reference but
// for the hundredth the top limit may need; the limits read back from their short texts.
TEST_P(WindowFramingTest, HoldsTheReferenceWholeAndCentred) {
  const TSizeCase& size = GetParam();
  for (const TReference& framed : kReferences) {
    SCOPED_TRACE(framed.name);
    const TPictureWindow reference = framed.Window();
    const std::optional<TPictureWindow> framing =
        FramingFor(reference, size.clientWidth, size.clientHeight);
    const TPictureWindow window = framing.value_or(reference);
    if (!framing) {
      EXPECT_EQ(WrittenTopLimit(reference.X1, reference.X2, reference.Y1, size.clientWidth,
                                size.clientHeight),
                reference.Y2);
    }
    EXPECT_LE(window.X1, reference.X1);
    EXPECT_GE(window.X2, reference.X2);
    EXPECT_LE(window.Y1, reference.Y1);
    EXPECT_GE(window.Y2, reference.Y2);
    EXPECT_EQ(window.Y2, WrittenTopLimit(window.X1, window.X2, window.Y1, size.clientWidth,
                                         size.clientHeight));

    const double width = window.X2 - window.X1, height = window.Y2 - window.Y1;
    EXPECT_NEAR((window.X1 + window.X2) / 2, (reference.X1 + reference.X2) / 2, kTolerance * width);
    EXPECT_NEAR((window.Y1 + window.Y2) / 2, (reference.Y1 + reference.Y2) / 2,
                kTopStep + kTolerance * height);
    const double aspect = static_cast<double>(size.clientHeight) / size.clientWidth;
    const double widerBy = width - (reference.X2 - reference.X1);
    const double higherBy = height - (reference.Y2 - reference.Y1);
    EXPECT_LE(std::min(widerBy * aspect, higherBy), 2 * kTopStep + kTolerance * height);

    for (const double limit : {window.X1, window.X2, window.Y1}) {
      EXPECT_EQ(TextToLimit(LimitText(limit)), limit);
    }
  }
}

// Back at the size it was framed at, or at any size of its aspect, the reference itself is the
// window: its texts stay as the user left them.
TEST(WindowFraming, TheFramedAspectKeepsTheReference) {
  for (const TReference& framed : kReferences) {
    if (framed.y2 != nullptr) continue;
    SCOPED_TRACE(framed.name);
    const TPictureWindow reference = framed.Window();
    EXPECT_EQ(FramingFor(reference, framed.clientWidth, framed.clientHeight), std::nullopt);
    EXPECT_EQ(FramingFor(reference, 2 * framed.clientWidth, 2 * framed.clientHeight), std::nullopt);
  }
}

// Nothing to keep: a window without extent or reversed, or a client area without width.
// A limit's text is as short as reads it back: a limit of 40 bits needs at most 13 digits.
TEST(WindowFraming, LimitTextsAreTheShortestThatReadBack) {
  EXPECT_EQ(LimitText(TextToLimit("-14.1375")), "-14.1375");
  EXPECT_EQ(LimitText(TextToLimit("16.5")), "16.5");
  EXPECT_EQ(LimitText(TextToLimit("-20")), "-20");
  EXPECT_EQ(LimitText(TextToLimit("0.1")), "0.1");
  EXPECT_EQ(LimitText(TextToLimit("1e-20")), "1e-20");
  const double third = RoundToLimit(1.0L / 3);
  EXPECT_EQ(TextToLimit(LimitText(third)), third);
  EXPECT_LE(LimitText(third).size(), 15u);
}

TEST(WindowFraming, AWindowOrAreaWithoutExtentIsLeftAlone) {
  EXPECT_EQ(FramingFor({1, 1, -7, 6.3}, 800, 350), std::nullopt);
  EXPECT_EQ(FramingFor({7, -12, -7, 6.3}, 800, 350), std::nullopt);
  EXPECT_EQ(FramingFor({-12, 7, -7, 6.3}, 0, 350), std::nullopt);
  EXPECT_EQ(FramingFor({-12, 7, -7, 6.3}, 800, 0), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowFramingTest,
    testing::Values(TSizeCase{"Default", 500, 350}, TSizeCase{"OnePixelWider", 501, 350},
                    TSizeCase{"OnePixelHigher", 500, 351}, TSizeCase{"Wide", 1000, 350},
                    TSizeCase{"Tall", 500, 700}, TSizeCase{"Maximised", 1920, 1055},
                    TSizeCase{"Portrait", 300, 900}, TSizeCase{"Smallest", 64, 48},
                    TSizeCase{"Largest", 7680, 4320}, TSizeCase{"Sliver", 7680, 48}),
    CaseName<TSizeCase>);

}  // namespace
