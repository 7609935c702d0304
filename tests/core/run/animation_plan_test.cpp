// Which value each frame of an animation shows, and the texts its boxes then hold.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "run/animation_plan.h"

namespace {

// Only the first moving value's text is compared; further values matter through their effect on
// which frames are shown, as in TurnBesideADistance, where a second value that makes no whole turn
// brings the end back.
struct TFrameCase {
  const char* name;
  std::vector<TMovingValue> moving;
  int32_t frames;
  bool loop;
  std::vector<std::string> texts;  // the first moving value's text in each frame
};

// Lets a failing case be printed by its name instead of as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TFrameCase& c) {
  return out << c.name;
}

class FrameValueTest : public testing::TestWithParam<TFrameCase> {};

// The name must belong to something that moves, since the target is used unchecked; the test
// asserts an empty AnimationProblem first. A target without a box is a definition, and then the
// whole definitions text is returned, so that changes to its neighbouring lines show too.
std::string TextOf(const TMovingValue& value, const TPanelModel& panel) {
  const std::optional<TMovingTarget> target = MovingTarget(value.Name, panel);
  if (target->Box != nullptr) return panel.*(target->Box);
  return panel.Definitions;
}

TEST_P(FrameValueTest, ShowsTheValueOfItsPlace) {
  const TFrameCase& c = GetParam();
  TPanelModel panel;
  panel.Definitions = "b = 2\na = 1.5\n\nw = a*r";
  const TAnimation animation{c.moving, c.frames, 30.0, c.loop};
  ASSERT_EQ(AnimationProblem(animation, panel), "");
  std::vector<std::string> texts;
  // Each frame is made from the same unchanged panel, so no frame builds on the one before.
  for (int32_t k = 0; k < c.frames; ++k)
    texts.push_back(TextOf(c.moving.front(), FramePanel(animation, panel, k)));
  EXPECT_EQ(texts, c.texts);
}

// Without a loop, n frames span n - 1 steps: 20 to 30 in 5 frames moves by 10 / 4 = 2.5. When
// whole turns leave the end out there are n steps: 360 / 4 = 90 gives 10, 100, 190, 280. A loop
// reaches the far end at frame n / 2, rounded down, and returns in the remaining steps, stopping
// one short of the start: with 5 frames, 0 to 4 rises by 2 twice, then falls by 4 / 3.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameValueTest,
    testing::Values(
        TFrameCase{
            "FirstFromLastTo", {{"dist", 20, 30}}, 5, false, {"20", "22.5", "25", "27.5", "30"}},
        // A whole turn would show its first picture again at the end.
        TFrameCase{"FullTurnLeavesTheEndOut",
                   {{"alfa-view", 10, 370}},
                   4,
                   false,
                   {"10", "100", "190", "280"}},
        TFrameCase{"TwoTurnsBackwards", {{"beta-light", 0, -720}}, 3, false, {"0", "-240", "-480"}},
        // Not every moving value turns whole: the ends are both shown.
        TFrameCase{"TurnBesideADistance",
                   {{"alfa-view", 0, 360}, {"dist", 20, 30}},
                   3,
                   false,
                   {"0", "180", "360"}},
        TFrameCase{"HalfTurnShowsBothEnds", {{"alfa-light", 0, 180}}, 3, false, {"0", "90", "180"}},
        TFrameCase{"OneFrameShowsFrom", {{"x1", -12, -4}}, 1, false, {"-12"}},
        TFrameCase{"ShortestText",
                   {{"y1", 0, 1}},
                   4,
                   false,
                   {"0", "0.3333333333333333", "0.6666666666666666", "1"}},
        TFrameCase{"LoopEvenThereAndBack",
                   {{"dist", 0, 4}},
                   6,
                   true,
                   {"0", "1.3333333333333333", "2.6666666666666665", "4", "2.6666666666666665",
                    "1.3333333333333333"}},
        TFrameCase{"LoopOdd",
                   {{"dist", 0, 4}},
                   5,
                   true,
                   {"0", "2", "4", "2.6666666666666665", "1.3333333333333333"}},
        TFrameCase{"LoopTwoFrames", {{"dist", 0, 4}}, 2, true, {"0", "4"}},
        TFrameCase{
            "LoopOfATurnShowsItsEnd", {{"alfa-view", 0, 360}}, 4, true, {"0", "180", "360", "180"}},
        // A definition's line is rewritten in its place, its name as typed; the others stay.
        TFrameCase{"Definition",
                   {{"A", 0, 1}},
                   2,
                   false,
                   {"b = 2\na = 0\n\nw = a*r", "b = 2\na = 1\n\nw = a*r"}}),
    CaseName<TFrameCase>);

// Starts at two frames because a single frame is its own successor and would always equal it.
TEST(FrameValueTest, NoFrameShowsAnEndTwiceInARowWhenLooping) {
  for (int32_t frames = 2; frames <= 9; ++frames) {
    const TAnimation animation{{{"dist", 0, 1}}, frames, 30.0, true};
    for (int32_t k = 0; k < frames; ++k) {
      const long double here = FrameFraction(animation, false, k);
      // The remainder pairs the last frame with the first, so the seam of the loop is checked as
      // well.
      const long double next = FrameFraction(animation, false, (k + 1) % frames);
      EXPECT_NE(here, next) << frames << " frames, frame " << k;
      EXPECT_GE(here, 0.0L);
      EXPECT_LE(here, 1.0L);
    }
    // The far end falls on frame 2 of 5 and on frame 3 of 6, and is met exactly, without a
    // tolerance.
    EXPECT_EQ(FrameFraction(animation, false, frames / 2), 1.0L) << frames;
  }
}

// An empty value means that the text must be refused.
struct TParseCase {
  const char* name;
  const char* text;
  std::optional<TMovingValue> value;
};

std::ostream& operator<<(std::ostream& out, const TParseCase& c) {
  return out << c.name;
}

class MovingValueParseTest : public testing::TestWithParam<TParseCase> {};

TEST_P(MovingValueParseTest, ReadsNameAndRange) {
  const TParseCase& c = GetParam();
  const TMovingValueResult result = ParseMovingValue(c.text);
  EXPECT_EQ(result.Value, c.value) << result.Error;
  // A refusal has to bring a message, and a value that was read must leave none.
  EXPECT_EQ(result.Error.empty(), c.value.has_value());
}

// A number may end in a point, so "-1.5..2." reads as -1.5 and 2, yet three points in a row are
// refused. The ends are plain numbers, not formulas, and 1e400 is refused because it exceeds the
// range of a double.
INSTANTIATE_TEST_SUITE_P(
    Texts, MovingValueParseTest,
    testing::Values(TParseCase{"Tight", "alfa-view=10..370", TMovingValue{"alfa-view", 10, 370}},
                    TParseCase{"Blanks", "a=0 .. 3", TMovingValue{"a", 0, 3}},
                    TParseCase{"Decimals", "y1=-1.5..2.", TMovingValue{"y1", -1.5, 2}},
                    TParseCase{"Exponent", "dist=1e1..2E1", TMovingValue{"dist", 10, 20}},
                    TParseCase{"ThreePoints", "a=0...3", std::nullopt},
                    TParseCase{"NoRange", "a=3", std::nullopt},
                    TParseCase{"NoName", "=0..3", std::nullopt},
                    TParseCase{"NoEquals", "a0..3", std::nullopt},
                    TParseCase{"Formula", "a=0..2*PI", std::nullopt},
                    TParseCase{"TooLarge", "a=0..1e400", std::nullopt}),
    CaseName<TParseCase>);

TEST(AnimationProblemTest, NamesWhatCannotMove) {
  TPanelModel panel;
  // The message lists the boxes that move, so a change to that list has to be made here too.
  EXPECT_THAT(AnimationProblem({{{"segm", 1, 2}}}, panel),
              testing::HasSubstr("'segm' is neither a box that moves (alfa-view, beta-view, dist, "
                                 "alfa-light, beta-light, x1, x2, y1) nor a definition"));
  // A repeated name is refused even though the two ranges differ.
  EXPECT_THAT(AnimationProblem({{{"dist", 1, 2}, {"dist", 3, 4}}}, panel),
              testing::HasSubstr("'dist' moves twice"));
}

}  // namespace

namespace {

// A moving parameter keeps its range and step, widened where the frames pass an end.
TEST(FramePanel, AMovingParameterKeepsItsRange) {
  TPanelModel panel;
  panel.Definitions = "k = 1 in 0 .. 2 step 0.5\nw = k*r";
  // Two frames without a loop show just the two ends, 0 and 3.
  const TAnimation animation{{{"k", 0, 3}}, 2, 30.0, false};
  ASSERT_EQ(AnimationProblem(animation, panel), "");
  // The range is widened frame by frame: this one still ends at 2, although the animation later
  // goes to 3.
  EXPECT_EQ(FramePanel(animation, panel, 0).Definitions, "k = 0 in 0 .. 2 step 0.5\nw = k*r");
  // The value 3 passes the upper end 2, which moves up to 3; the lower end, the step and the other
  // line stay.
  EXPECT_EQ(FramePanel(animation, panel, 1).Definitions, "k = 3 in 0 .. 3 step 0.5\nw = k*r");
}

}  // namespace
