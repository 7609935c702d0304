/*
 * Turns texts such as alfa-view=10..370 into moving values, checks them against a panel, and makes
 * each frame's panel by overwriting the moved boxes and definitions in a copy. Checking, full-turn
 * detection and frame building all resolve names through MovingTarget, so they agree on what a
 * name means. FramePanel derives one fraction from the frame number and shares it among the moving
 * values, which therefore move in step. No state is kept between calls, so frames can be made in
 * any order.
 */
#include "run/animation_plan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/decimal.h"
#include "expr/definitions.h"
#include "expr/parameters.h"

namespace {

constexpr std::string_view kRangeMark = "..";
constexpr long double kDegreesPerTurn = 360.0L;

// The box's option name without its two dashes: "alfa-view".
std::string_view MovableName(std::string TPanelModel::*box) {
  return std::string_view(kEditBoxes[EditBoxIndex(box)].option).substr(2);
}

bool IsAngleBox(std::string TPanelModel::*box) {
  return box == &TPanelModel::EditAlfaView || box == &TPanelModel::EditBetaView ||
         box == &TPanelModel::EditAlfaLight || box == &TPanelModel::EditBetaLight;
}

std::string_view WithoutBlanks(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == text.npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// Folds ASCII letters only. The four-iterator std::equal also compares lengths, so a name never
// matches a longer one that it begins.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return upper(x) == upper(y);
  });
}

// The name a definition line defines: what stands before its "=", without blanks.
std::string_view DefinedName(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == line.npos ? std::string_view{} : WithoutBlanks(line.substr(0, equals));
}

// The first matching line wins, counted from 0. The check for an empty name matters because a line
// without "=" has an empty DefinedName, which would otherwise match it.
std::optional<size_t> DefinitionLineOf(std::string_view name, const TPanelModel& panel) {
  const std::vector<std::string_view> lines = AllLines(panel.Definitions);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!name.empty() && SameNameIgnoringCase(DefinedName(lines[i]), name)) return i;
  return std::nullopt;
}

// A number in the range of a double, read as a box reads it.
std::optional<double> RangeEnd(std::string_view text) {
  text = WithoutBlanks(text);
  if (text.empty() || !IsNumberText(text)) return std::nullopt;
  const long double value = TextToExtended(text);
  // The negated comparison turns away NaN as well as values too large for a double, before the
  // cast below.
  if (!(std::fabs(value) <= static_cast<long double>(DBL_MAX))) return std::nullopt;
  return static_cast<double>(value);
}

bool EndsWholeTurnsAway(const TMovingValue& value) {
  // 10..370 gives 1 turn and passes; 0..540 gives 1.5 and fails. A value that stays where it is
  // gives 0, which does not count as a turn.
  const long double turns = (static_cast<long double>(value.To) - value.From) / kDegreesPerTurn;
  return turns != 0 && turns == std::trunc(turns);
}

}  // namespace

bool operator==(const TMovingValue& a, const TMovingValue& b) {
  return a.Name == b.Name && a.From == b.From && a.To == b.To;
}

bool operator==(const TAnimation& a, const TAnimation& b) {
  return a.Moving == b.Moving && a.Frames == b.Frames && a.FramesPerSecond == b.FramesPerSecond &&
         a.Loop == b.Loop;
}

std::string MovableBoxNames() {
  std::string names;
  for (const auto box : kMovableBoxes) {
    if (!names.empty()) names += ", ";
    names += MovableName(box);
  }
  return names;
}

std::optional<TMovingTarget> MovingTarget(std::string_view name, const TPanelModel& panel) {
  // Boxes come first, so a definition with a box's exact name cannot be reached. Box names must
  // match in case, while definitions match in any case.
  for (const auto box : kMovableBoxes)
    if (name == MovableName(box)) return TMovingTarget{box, IsAngleBox(box), 0};
  if (const std::optional<size_t> line = DefinitionLineOf(name, panel))
    return TMovingTarget{nullptr, false, *line};
  return std::nullopt;
}

TMovingValueResult ParseMovingValue(std::string_view text) {
  const std::string form = "use NAME=FROM..TO, such as alfa-view=10..370";
  const size_t equals = text.find('=');
  if (equals == text.npos)
    return {std::nullopt, "cannot read '" + std::string(text) + "' (" + form + ")"};
  const std::string_view name = WithoutBlanks(text.substr(0, equals));
  const std::string_view range = text.substr(equals + 1);
  const size_t mark = range.find(kRangeMark);
  // Three dots are refused because "1...2" could be split as "1." and "2" or as "1" and ".2".
  if (name.empty() || mark == range.npos || range.find("...") != range.npos) {
    return {std::nullopt, "cannot read '" + std::string(text) + "' (" + form + ")"};
  }
  const std::optional<double> from = RangeEnd(range.substr(0, mark));
  const std::optional<double> to = RangeEnd(range.substr(mark + kRangeMark.size()));
  if (!from || !to) {
    return {std::nullopt, "cannot read the range '" + std::string(range) +
                              "' (FROM and TO must be numbers, as in 0..3 or -1.5 .. 2.5)"};
  }
  return {TMovingValue{std::string(name), *from, *to}, {}};
}

std::string MovingValueText(const TMovingValue& value) {
  return value.Name + "=" + FormatShortest(value.From) + std::string(kRangeMark) +
         FormatShortest(value.To);
}

std::string AnimationProblem(const TAnimation& animation, const TPanelModel& panel) {
  for (size_t i = 0; i < animation.Moving.size(); ++i) {
    const std::string& name = animation.Moving[i].Name;
    if (!MovingTarget(name, panel)) {
      return "'" + name + "' is neither a box that moves (" + MovableBoxNames() +
             ") nor a definition";
    }
    // Compared without case, as definitions are looked up, so "a" and "A" cannot both drive one
    // definition.
    for (size_t j = 0; j < i; ++j)
      if (SameNameIgnoringCase(animation.Moving[j].Name, name)) return "'" + name + "' moves twice";
  }
  return {};
}

bool IsFullTurn(const TAnimation& animation, const TPanelModel& panel) {
  // std::all_of is true for an empty list, so an animation that moves nothing needs its own
  // answer.
  if (animation.Moving.empty()) return false;
  return std::all_of(animation.Moving.begin(), animation.Moving.end(), [&](const TMovingValue& v) {
    const std::optional<TMovingTarget> target = MovingTarget(v.Name, panel);
    return target && target->IsAngle && EndsWholeTurnsAway(v);
  });
}

long double FrameFraction(const TAnimation& animation, bool fullTurn, int32_t frame) {
  const int32_t frames = animation.Frames;
  // One frame would make the divisors below zero: frames - 1, or half the frames in a loop.
  if (frames <= 1) return 0.0L;
  if (animation.Loop) {
    // Up to TO in the first half, then back towards FROM, which the next loop begins with.
    const int32_t up = frames / 2;
    // With 5 frames, up is 2 and the fractions run 0, 1/2, 1, 2/3, 1/3; the 0 that would follow is
    // the next loop's first frame.
    if (frame <= up) return static_cast<long double>(frame) / up;
    return 1.0L - static_cast<long double>(frame - up) / (frames - up);
  }
  // With 4 frames, 0..3 shows 0, 1, 2, 3, while a full turn 10..370 shows 10, 100, 190, 280 and
  // leaves 370 out as a repeat of 10.
  return static_cast<long double>(frame) / (fullTurn ? frames : frames - 1);
}

double FrameValue(const TMovingValue& value, long double fraction) {
  const long double from = value.From;
  return static_cast<double>(from + (static_cast<long double>(value.To) - from) * fraction);
}

TPanelModel FramePanel(const TAnimation& animation, const TPanelModel& panel, int32_t frame) {
  TPanelModel framePanel = panel;
  const long double fraction = FrameFraction(animation, IsFullTurn(animation, panel), frame);
  for (const TMovingValue& value : animation.Moving) {
    // Names are looked up in the panel as given, but definitions are rewritten in framePanel, so
    // each change builds on those made before it in this loop.
    const std::optional<TMovingTarget> target = MovingTarget(value.Name, panel);
    if (!target) continue;
    const double frameValue = FrameValue(value, fraction);
    if (target->Box != nullptr) {
      framePanel.*(target->Box) = FormatReadingBack(frameValue);
    } else if (std::optional<std::string> definitions =
                   WithParameterValue(framePanel.Definitions, value.Name, frameValue)) {
      // A parameter keeps its range, widened where the value passes an end.
      framePanel.Definitions = std::move(*definitions);
    }
  }
  return framePanel;
}

// This text repeats the formulas of FrameFraction in words, so the two must be changed together.
std::string FrameValueRules() {
  return "Frame k of N (k from 0) shows FROM + (TO - FROM) * k/(N-1): the first frame FROM, the "
         "last TO. When every moving value is an angle that ends a whole number of turns from "
         "where it began (alfa-view=10..370), the last frame would repeat the first, so frame k "
         "shows FROM + (TO - FROM) * k/N. --frames 1 shows FROM. --loop goes from FROM to TO in "
         "the first half of the frames and back in the rest, showing neither end twice in a row. "
         "Each frame is drawn as the still whose boxes hold its values as the shortest decimal "
         "texts that give them, with the top limit following the aspect.";
}
