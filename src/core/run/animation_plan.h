// An animation: which values move from where to where, over how many frames, at what rate, and
// the texts each frame's boxes hold. Every frame is drawn as the still whose boxes hold those
// texts, so a frame and the still of its values are the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/panel_model.h"

// One value that moves: a box's option name without its dashes ("alfa-view") or the name of a
// definition ("a"), from one value to another.
struct TMovingValue {
  std::string Name;
  double From = 0.0;
  double To = 0.0;
};

inline constexpr int32_t kDefaultFrameCount = 60;
inline constexpr int32_t kMaxFrameCount = 100000;
inline constexpr double kDefaultFramesPerSecond = 30.0;
inline constexpr double kMaxFramesPerSecond = 1000.0;

struct TAnimation {
  std::vector<TMovingValue> Moving;  // none: no animation
  int32_t Frames = kDefaultFrameCount;
  double FramesPerSecond = kDefaultFramesPerSecond;
  bool Loop = false;  // there and back within the frames
};

bool operator==(const TMovingValue& a, const TMovingValue& b);
bool operator==(const TAnimation& a, const TAnimation& b);

// The boxes a frame may move, by their option names without the dashes: the view and light
// angles, the distance and the three limits of the picture window that are typed.
inline constexpr std::array<std::string TPanelModel::*, 8> kMovableBoxes{
    &TPanelModel::EditAlfaView,  &TPanelModel::EditBetaView,  &TPanelModel::EditD,
    &TPanelModel::EditAlfaLight, &TPanelModel::EditBetaLight, &TPanelModel::EditX1,
    &TPanelModel::EditX2,        &TPanelModel::EditY1};

// "alfa-view, beta-view, dist, ..." for messages and --help.
std::string MovableBoxNames();

// What a moving name stands for in a panel: a movable box, or the line of a definition. Every
// lookup of a name goes through MovingTarget, so that a new kind of name is one more case here.
struct TMovingTarget {
  std::string TPanelModel::*Box = nullptr;  // the box; none for a definition
  bool IsAngle = false;                     // a box whose value is an angle in degrees
  size_t DefinitionLine = 0;                // with no box: the definition's line, 0-based
};
std::optional<TMovingTarget> MovingTarget(std::string_view name, const TPanelModel& panel);

// "NAME=FROM..TO": FROM and TO are numbers, with or without blanks around "..", as "0..3" and
// "0 .. 3"; "0...3" is refused. Either the value or the message that says what to write.
struct TMovingValueResult {
  std::optional<TMovingValue> Value;
  std::string Error;
};
TMovingValueResult ParseMovingValue(std::string_view text);
// The text ParseMovingValue reads back: "alfa-view=10..370".
std::string MovingValueText(const TMovingValue& value);

// Empty where every name moves something in the panel and no name moves twice; else the message.
std::string AnimationProblem(const TAnimation& animation, const TPanelModel& panel);

// Whether every moving value is an angle that ends a whole number of turns, but at least one,
// from where it began: its last frame would show its first again.
bool IsFullTurn(const TAnimation& animation, const TPanelModel& panel);

// Where frame k (0 to Frames - 1) stands between FROM (0) and TO (1): k/(N-1), k/N for a full
// turn, 0 for a single frame; with Loop, there in the first half and back in the rest without
// either end twice in a row.
long double FrameFraction(const TAnimation& animation, bool fullTurn, int32_t frame);

// FROM + (TO - FROM) * fraction, as the double a frame's box text gives.
double FrameValue(const TMovingValue& value, long double fraction);

// The panel of frame k: each moving box holds the shortest text of its value, each moving
// definition reads "NAME = VALUE". The top limit is left to the caller's aspect rule.
TPanelModel FramePanel(const TAnimation& animation, const TPanelModel& panel, int32_t frame);

// The rules above in words, for --help.
std::string FrameValueRules();
