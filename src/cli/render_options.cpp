/*
 * Turns the renderer's arguments into one set of options or the first error message, and turns
 * options back into scenes, limit text and help. ParseRenderOptions walks the arguments from left
 * to right: flags are set on the spot, and a value goes through ApplyOption to the parser of its
 * kind, where an empty string means success. Surface options go to the surface begun last, so
 * their place among the arguments matters. Checks that need the whole line (the --set values, the
 * boxes' texts, the canvas size, clashing files, the animation's options) wait until the walk is
 * over and run in that order. The help text and the option table use the same names and limits as
 * the parser.
 */
#include "render_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "base/decimal.h"
#include "base/regular_file.h"
#include "expr/definitions.h"
#include "expr/parameters.h"
#include "render/mesh_writer.h"
#include "run/box_reading.h"
#include "run/scene.h"

namespace {

// A name added here needs more than its constant. One that takes a value must stand in TakesValue
// and have a branch in ApplyOption; a flag must be matched in the loop of ParseRenderOptions
// before the value is looked for. Otherwise the parser calls it unknown.
constexpr std::string_view kRightColorOption = "--right-color";
constexpr std::string_view kWrongColorOption = "--wrong-color";
constexpr std::string_view kOutputOption = "-o";
constexpr std::string_view kOutputLongOption = "--output";
constexpr std::string_view kThreadsOption = "--threads";
constexpr std::string_view kFitOption = "--fit";
constexpr std::string_view kHelpOption = "-h";
constexpr std::string_view kHelpLongOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kMeshOption = "--mesh";
constexpr std::string_view kSceneOption = "--scene";
constexpr std::string_view kSaveSceneOption = "--save-scene";
constexpr std::string_view kSizeOption = "--size";
constexpr std::string_view kAntialiasOption = "--antialias";
constexpr std::string_view kDefineOption = "--define";
constexpr std::string_view kSetOption = "--set";
constexpr std::string_view kDepthOption = "--depth";
constexpr std::string_view kAddSurfaceOption = "--add-surface";
constexpr std::string_view kHideOption = "--hide";
constexpr std::string_view kSwapSidesOption = "--swap-sides";
constexpr std::string_view kColourByOption = "--color-by";
constexpr std::string_view kColourMapOption = "--colormap";
constexpr std::string_view kColourRangeOption = "--color-range";
constexpr std::string_view kColourBothSidesOption = "--color-by-both-sides";
constexpr std::string_view kNoColourBarOption = "--no-colorbar";
constexpr std::string_view kNameOption = "--name";
constexpr std::string_view kFloorColorsOption = "--floor-colors";
constexpr std::string_view kShadingOption = "--shading";
constexpr std::string_view kGridLinesOption = "--grid-lines";
constexpr std::string_view kGridColorOption = "--grid-color";
constexpr std::string_view kAnimateOption = "--animate";
constexpr std::string_view kFramesOption = "--frames";
constexpr std::string_view kFpsOption = "--fps";
constexpr std::string_view kLoopOption = "--loop";
constexpr std::string_view kCrfOption = "--crf";
constexpr std::string_view kQualityOption = "--quality";
constexpr std::string_view kChromaOption = "--chroma";
constexpr std::string_view kQuietOption = "--quiet";
constexpr std::string_view kAxesOption = "--axes";
constexpr std::string_view kTitleOption = "--title";
constexpr std::string_view kFontOption = "--font";
// The options of the axes' names, in the order of the axes.
constexpr std::array<std::string_view, 3> kAxisNameOptions{"--xlabel", "--ylabel", "--zlabel"};
// The value of --grid-lines that draws none, beside 0.
constexpr std::string_view kNoGridLines = "off";

// The limits --fit chooses, which no option may give as well.
constexpr std::array<std::string TPanelModel::*, 3> kFittedLimits{
    &TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1};

// The result holds the option's name and so is not empty, which lets it stand as a failure
// wherever an empty string means success: "option '--mesh': needs a value".
std::string OptionError(std::string_view option, std::string_view problem) {
  return "option '" + std::string(option) + "': " + std::string(problem);
}

// The suffixes of every format as a sentence lists them: ".png, .bmp or .ppm".
template <typename Format, size_t N>
std::string SuffixList(const std::array<Format, N>& formats, const char* (*suffixOf)(Format)) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    // Commas join all but the last pair: with N = 3, i = 1 adds ", " and i = 2 adds " or ". A
    // single suffix gets neither.
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += std::string(".") + suffixOf(formats[i]);
  }
  return list;
}

// The picture formats are listed both in --help and in the message of -o, so both follow
// kPictureFormats.
std::string SuffixList() {
  return SuffixList(kPictureFormats, PictureSuffix);
}

// The whole text as digits of the base, without a sign, from low to high.
std::optional<unsigned> ParseBoundedNumber(std::string_view text, unsigned low, unsigned high,
                                           int base = 10) {
  // Reading into an unsigned type makes from_chars refuse a minus sign; it takes no plus sign,
  // leading space or "0x" prefix either.
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars stops at the first character that is no digit of the base, so the stop must be the
  // end of the text: "12x" stops at the x and is refused. A number too large for unsigned comes
  // back as an error and is refused as well.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The bound of 255 comes before the cast, so no value wraps: "256" in base 10 is refused instead
// of turning into 0. Leading zeros are allowed, as in "007".
std::optional<uint8_t> ParseChannel(std::string_view text, int base) {
  const std::optional<unsigned> value = ParseBoundedNumber(text, 0, 255, base);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

// Takes the digits after the '#'. The length is tested first because ParseChannel would also
// accept a single digit: "c8c8ff" is cut into c8, c8 and ff and gives 200, 200, 255, while the
// short form "ccf" is refused.
std::optional<TRGB> ParseHexColor(std::string_view hex) {
  if (hex.size() != 6) return std::nullopt;
  const auto red = ParseChannel(hex.substr(0, 2), 16);
  const auto green = ParseChannel(hex.substr(2, 2), 16);
  const auto blue = ParseChannel(hex.substr(4, 2), 16);
  if (!red || !green || !blue) return std::nullopt;
  return TRGB{*red, *green, *blue};
}

// For "200,200,255" the commas are at 3 and 7, so the middle part starts at 4 and is 7 - 3 - 1 = 3
// long. A fourth number stays in the last part, where its comma makes ParseChannel fail.
std::optional<TRGB> ParseDecimalColor(std::string_view text) {
  const size_t firstComma = text.find(',');
  // Without a first comma, firstComma + 1 wraps round to 0 and the search runs over the whole text
  // again, finding nothing. Both positions are tested before either is used to cut the text.
  const size_t secondComma = text.find(',', firstComma + 1);
  if (firstComma == text.npos || secondComma == text.npos) return std::nullopt;
  const auto red = ParseChannel(text.substr(0, firstComma), 10);
  const auto green = ParseChannel(text.substr(firstComma + 1, secondComma - firstComma - 1), 10);
  const auto blue = ParseChannel(text.substr(secondComma + 1), 10);
  if (!red || !green || !blue) return std::nullopt;
  return TRGB{*red, *green, *blue};
}

// The edit box an option fills; every box has one but the top limit, which follows from the
// other three limits.
const TEditBoxInfo* FindEditOption(std::string_view name) {
  // Boxes without an option hold a null there, and comparing a string_view with a null pointer is
  // undefined, so the null test must stay first.
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (box.option != nullptr && name == box.option) return &box;
  }
  return nullptr;
}

// Accepts null, so the result of FindEditOption can be passed straight in for an option that fills
// no box. Boxes are told apart by the panel member they fill, not by name.
bool IsFittedLimit(const TEditBoxInfo* box) {
  return box &&
         std::find(kFittedLimits.begin(), kFittedLimits.end(), box->field) != kFittedLimits.end();
}

// Decides whether ParseRenderOptions looks for a value or reports the argument as unknown. Flags
// are absent on purpose: they are matched as whole arguments earlier, so "--fit=1" is not matched
// there, comes here as "--fit" and is refused. A name listed here without a branch in ApplyOption
// would fall through to ApplyOutput and be taken for an output file.
bool TakesValue(std::string_view name) {
  return FindEditOption(name) || name == kRightColorOption || name == kWrongColorOption ||
         name == kOutputOption || name == kOutputLongOption || name == kThreadsOption ||
         name == kMeshOption || name == kSceneOption || name == kSaveSceneOption ||
         name == kSizeOption || name == kAntialiasOption || name == kDefineOption ||
         name == kSetOption || name == kDepthOption || name == kShadingOption ||
         name == kNameOption || name == kFloorColorsOption || name == kGridLinesOption ||
         name == kGridColorOption || name == kAnimateOption || name == kFramesOption ||
         name == kFpsOption || name == kCrfOption || name == kQualityOption ||
         name == kChromaOption || name == kAxesOption || name == kTitleOption ||
         name == kFontOption || name == kColourByOption || name == kColourMapOption ||
         name == kColourRangeOption ||
         std::find(kAxisNameOptions.begin(), kAxisNameOptions.end(), name) !=
             kAxisNameOptions.end();
}

// A scene gives every value it holds, so it overrides the options before it, and the options
// after it override the scene.
std::string ApplyScene(std::string_view path, TRenderOptions& options) {
  // Both tests come before the first assignment, so a scene that cannot be used leaves the options
  // as they were. Values that a scene does not hold, such as the thread count, --fit and the
  // output paths, keep what earlier options gave them.
  const TSceneResult loaded = LoadScene(std::string(path));
  if (!loaded.Scene) return OptionError(kSceneOption, loaded.Error);
  // A box's text is checked as the box's own option checks it.
  if (!loaded.ValueFault.empty()) return OptionError(kSceneOption, loaded.ValueFault);
  const TScene& scene = *loaded.Scene;
  // The whole panel is replaced, with its definitions and its further surfaces. A surface option
  // after --scene therefore goes to the last surface of the scene, not to the first, when the
  // scene has several.
  options.Panel = scene.Panel;
  options.RightColor = scene.RightColor;
  options.WrongColor = scene.WrongColor;
  options.ClientWidth = scene.ClientWidth;
  options.ClientHeight = scene.ClientHeight;
  options.Antialias = scene.Antialias;
  options.Paint = scene.Paint;
  options.FloorColors = scene.FloorColors;
  options.GridLines = scene.GridLines;
  options.Animation = scene.Animation;
  options.Annotations = scene.Annotations;
  options.ColourBars = scene.ColourBars;
  // Marks the moves as the scene's own: the next --animate clears them before adding its own, and
  // until then IsAnimation counts them only if the output is an animation.
  options.AnimateGiven = false;
  // Kept so that OutputConflict and NumberedConflict can refuse to write over the scene just read.
  options.ScenePath = std::string(path);
  return {};
}

// A whole number of digits alone; nothing where the text is another, and kTooLarge where it
// does not fit.
constexpr int32_t kTooLarge = -1;
// Tells a text that is no number from a number that is too large, so that ApplySize can give each
// its own message. kTooLarge cannot be confused with a side that was typed, since a leading minus
// sign is refused.
std::optional<int32_t> ParseSide(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // This test comes before the one for overflow: from_chars passes over all the digits even when
  // the number does not fit, so "99999999999" reaches the end and counts as too large, while
  // "99999999999x" is unreadable. The empty test must precede front(), which needs a character.
  if (text.empty() || text.front() == '-' || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return kTooLarge;
  if (error != std::errc()) return std::nullopt;
  return value;
}

// Shared by the two messages of --size and by its row in --help, so that the three name the same
// limits.
std::string ClientSizeRange() {
  return std::to_string(kMinClientWidth) + "x" + std::to_string(kMinClientHeight) + " to " +
         std::to_string(kMaxClientWidth) + "x" + std::to_string(kMaxClientHeight);
}

// "WIDTHxHEIGHT" within the limits of the client size.
std::string ApplySize(std::string_view value, TRenderOptions& options) {
  // "800x600" is cut at 3 into 800 and 600. In "800x600x2" the second part is "600x2", which
  // ParseSide refuses.
  const size_t cross = value.find('x');
  const std::optional<int32_t> width = ParseSide(value.substr(0, cross));
  // Without an 'x', cross + 1 would wrap to 0 and read the whole text a second time, making "800"
  // a square of 800 by 800; the test for npos prevents that.
  const std::optional<int32_t> height =
      cross == value.npos ? std::nullopt : ParseSide(value.substr(cross + 1));
  if (!width || !height) {
    return OptionError(kSizeOption, "cannot read the size '" + std::string(value) +
                                        "' (use WIDTHxHEIGHT, from " + ClientSizeRange() + ")");
  }
  // A side that came back as kTooLarge is caught here and so is reported as out of range rather
  // than as unreadable.
  if (!IsClientSizeInRange(*width, *height)) {
    return OptionError(kSizeOption, "the size '" + std::string(value) +
                                        "' is out of range (use one from " + ClientSizeRange() +
                                        ")");
  }
  // Stored only when both sides have passed. Whether the size also fits the canvas depends on
  // --antialias, which may still follow, so CanvasSizeProblem looks at that after the last
  // argument.
  options.ClientWidth = *width;
  options.ClientHeight = *height;
  return {};
}

// A whole number from 1 to `most` into `count`; else the message, which calls it `what`.
std::string ApplyCount(std::string_view option, std::string_view value, std::string_view what,
                       int32_t most, int32_t& count) {
  // `most` must be positive, as it is cast to unsigned for the bound. On failure `count` keeps its
  // value.
  const std::optional<unsigned> read = ParseBoundedNumber(value, 1, static_cast<unsigned>(most));
  if (!read) {
    return OptionError(option, "cannot read the " + std::string(what) + " '" + std::string(value) +
                                   "' (use a whole number from 1 to " + std::to_string(most) + ")");
  }
  count = static_cast<int32_t>(*read);
  return {};
}

// Empty where the canvas drawn on, antialias times finer, fits its limit; else the message.
std::string CanvasSizeProblem(const TRenderOptions& options) {
  // Reads size and factor together, so it can run only after all options: --size and --antialias
  // come in either order, and a scene may set both. The message names both because changing either
  // can cure it.
  const TPictureSize size{options.ClientWidth, options.ClientHeight, options.Antialias};
  if (IsDrawable(size)) return {};
  return "options '" + std::string(kSizeOption) + "' and '" + std::string(kAntialiasOption) +
         "': a picture of " + std::to_string(size.PictureWidth()) + " x " +
         std::to_string(size.PictureHeight()) + " pixels drawn " + std::to_string(size.Antialias) +
         " times finer would be " + std::to_string(size.CanvasWidth()) + " x " +
         std::to_string(size.CanvasHeight()) + ", more than " + std::to_string(kMaxCanvasSide) +
         " on a side (use a smaller size or factor)";
}

// A mode by its name; else the message, which lists the names.
template <typename TMode, size_t N>
std::string ApplyMode(std::string_view option, std::string_view value,
                      const std::array<TModeName<TMode>, N>& names, TMode& mode) {
  // The names come from the same array that ModeNameList prints, so a mode added to the array is
  // both accepted and listed. An unknown name leaves `mode` untouched.
  const std::optional<TMode> named = ModeOfName(names, value);
  if (!named) {
    return OptionError(option, "cannot read the mode '" + std::string(value) + "' (use " +
                                   ModeNameList(names) + ")");
  }
  mode = *named;
  return {};
}

// A surface's text of one of the boxes that each surface has; none for a box of the scene.
std::string* TextOfSurface(std::string TPanelModel::*field, TSurfaceTexts& surface) {
  // Pairs the panel's member, by which an edit box is known, with the surface's member of the same
  // meaning. The result points into the surface given, so it is good only as long as that surface
  // stays where it is.
  for (const TSurfaceBox& box : kSurfaceBoxes)
    if (box.panelField == field) return &(surface.*box.surfaceField);
  return nullptr;
}

// The text of a surface's own box in the surface after the first that --add-surface began last;
// none for a box of the scene or while the first surface is described.
std::string* TextOfLatestSurface(std::string TPanelModel::*field, TPanelModel& panel) {
  // Use the pointer at once: beginning another surface may move the earlier ones.
  // ParseRenderOptions therefore records a surface's number and the box's field instead of this
  // pointer.
  return panel.MoreSurfaces.empty() ? nullptr : TextOfSurface(field, panel.MoreSurfaces.back());
}

std::string_view kColourForm = "#rrggbb or R,G,B, each channel 0 to 255";

// Two colours, "#c8c8ff,#ffffc8" or "200,200,255,255,255,200".
std::optional<std::array<TRGB, 2>> ParseColorPair(std::string_view text) {
  // A colour that starts with '#' has no comma of its own, so the first comma parts the pair. A
  // decimal colour has two, so the third does: in "200,200,255,255,255,200" the commas at 3 and 7
  // are passed and the one at 11 is the cut. Only the first colour's form matters here, so the two
  // may differ, as in "#c8c8ff,255,255,200".
  size_t comma = text.find(',');
  if (!text.starts_with('#'))
    for (int more = 0; more < 2 && comma != text.npos; ++more) comma = text.find(',', comma + 1);
  // Too few commas for a pair: the loop above has run off the end, or there was none at all.
  // Cutting at npos would give the whole text as both halves.
  if (comma == text.npos) return std::nullopt;
  const std::optional<TRGB> first = ParseColor(text.substr(0, comma));
  const std::optional<TRGB> second = ParseColor(text.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return std::array<TRGB, 2>{*first, *second};
}

// "off" or a whole number from 0 to the most: every how many rows and columns a line is drawn.
std::string ApplyGridLines(std::string_view value, TRenderOptions& options) {
  // The word "off" and the number 0 end up as the same stored value, 0, so later code has one case
  // for "no lines".
  const std::optional<unsigned> every =
      value == kNoGridLines
          ? 0u
          : ParseBoundedNumber(value, 0, static_cast<unsigned>(kMostGridLineSpacing));
  if (!every) {
    return OptionError(kGridLinesOption, "cannot read the spacing '" + std::string(value) +
                                             "' (use off or a whole number from 0 to " +
                                             std::to_string(kMostGridLineSpacing) + ")");
  }
  options.GridLines.every = static_cast<int32_t>(*every);
  return {};
}

// What -o names: a picture, an animation file or numbered pictures, each by its suffix.
std::string ApplyOutput(std::string_view name, std::string_view value, TRenderOptions& options) {
  // Both readings are tried because nothing says yet whether the run is an animation: --animate
  // may come later. AnimationOptionProblem judges the fit once all is known.
  const std::optional<TAnimationFormat> animation = AnimationFormatOf(value);
  // A numbered name such as 'frames/x-%04d.png' also ends in a picture's suffix. It is kept from
  // counting as one picture, so that no single file is written under the pattern itself.
  const std::optional<TPictureFormat> format =
      HasNumberField(value) ? std::nullopt : PictureFormatOf(value);
  if (!format && !animation) {
    return OptionError(name, "cannot write a picture named '" + std::string(value) + "' (use a " +
                                 SuffixList() + " file, an animation's " + AnimationFileSuffixes() +
                                 " file, or numbered pictures such as 'frames/x-%04d.png')");
  }
  // The path is stored for both kinds of output. The format of the kind that the name does not
  // have is a filler: "a.png" leaves Mp4 as the animation's format. Ask AnimationFormatOf about
  // the path before relying on that field.
  options.OutputPath = std::string(value);
  options.OutputFormat = format.value_or(kDefaultPictureFormat);
  options.AnimationOutput.Path = std::string(value);
  options.AnimationOutput.Format = animation.value_or(TAnimationFormat::Mp4);
  return {};
}

// A number from above 0 to `most`, as a box reads it.
std::optional<double> ParsePositiveNumber(std::string_view text, double most) {
  // IsNumberText is asked first because TextToExtended is meant for a text already known to be a
  // number.
  if (text.empty() || !IsNumberText(text)) return std::nullopt;
  const long double value = TextToExtended(text);
  // Written as a negated range so that a value that compares false with everything, a NaN, is
  // refused too.
  if (!(value > 0 && value <= most)) return std::nullopt;
  return static_cast<double>(value);
}

// Stores the value of an option of the animation; the error text when it cannot be read, and
// none for an option that is none of the animation's.
std::optional<std::string> ApplyAnimationOption(std::string_view name, std::string_view value,
                                                TRenderOptions& options) {
  // Three results are told apart: no value means the option is not one of these and ApplyOption
  // must go on, an empty string means stored, and any other string is the error.
  TAnimation& animation = options.Animation;
  if (name == kAnimateOption) {
    // The text is read before the old moves are cleared or the flag is set, so a value that cannot
    // be read changes nothing.
    TMovingValueResult moving = ParseMovingValue(value);
    if (!moving.Value) return OptionError(name, moving.Error);
    // The first --animate after a scene says anew what moves, as every option overrides it.
    if (!options.AnimateGiven) animation.Moving.clear();
    // Repeated --animate options add up: after the first has dropped a scene's moves, AnimateGiven
    // is true and the next one is appended beside it.
    animation.Moving.push_back(std::move(*moving.Value));
    options.AnimateGiven = true;
    return std::string();
  }
  if (name == kFramesOption)
    return ApplyCount(name, value, "frame count", kMaxFrameCount, animation.Frames);
  if (name == kFpsOption) {
    const std::optional<double> fps = ParsePositiveNumber(value, kMaxFramesPerSecond);
    if (!fps) {
      return OptionError(name, "cannot read the frame rate '" + std::string(value) +
                                   "' (use a number above 0 and at most " +
                                   FormatShortest(kMaxFramesPerSecond) + ")");
    }
    animation.FramesPerSecond = *fps;
    return std::string();
  }
  if (name == kCrfOption || name == kQualityOption) {
    // --crf is held only to the limit of .webm here, because -o may come later and the format is
    // not settled. The limit of .mp4 is applied in AnimationOptionProblem. That is also where
    // --crf or --quality is refused for a format it does not apply to.
    const unsigned most = name == kCrfOption ? kMostVp9Crf : kMostWebPQuality;
    const std::optional<unsigned> read = ParseBoundedNumber(value, 0, most);
    if (!read) {
      return OptionError(name, "cannot read '" + std::string(value) +
                                   "' (use a whole number from 0 to " + std::to_string(most) + ")");
    }
    (name == kCrfOption ? options.AnimationOutput.Crf : options.AnimationOutput.Quality) =
        static_cast<int32_t>(*read);
    return std::string();
  }
  // The value is compared as text, so "0444" or "4:4:4" is refused although it might look alike.
  if (name == kChromaOption) {
    if (value != "444" && value != "420")
      return OptionError(name, "cannot read '" + std::string(value) + "' (use 444 or 420)");
    options.AnimationOutput.Chroma = value == "444" ? TChroma::Full : TChroma::Halved;
    return std::string();
  }
  // Sends ApplyOption on to its last branch, the output.
  return std::nullopt;
}

// The texts over the picture and the axes' kind; false for another option.
bool ApplyAnnotationText(std::string_view name, std::string_view value, TAnnotations& annotations) {
  // The index in kAxisNameOptions is also the index in `names`, so the order of that array must
  // stay that of the axes: --ylabel is at 1 and fills names[1].
  for (size_t axis = 0; axis < kAxisNameOptions.size(); ++axis) {
    if (name == kAxisNameOptions[axis]) {
      annotations.names[axis] = value;
      return true;
    }
  }
  // The texts are stored as they come, an empty one included, and the font file is not opened
  // here, so these options cannot fail while the arguments are read.
  if (name == kTitleOption) annotations.title = value;
  if (name == kFontOption) annotations.fontFile = value;
  return name == kTitleOption || name == kFontOption;
}

// What colours the surface being described: the first one's until --add-surface.
TColourBy& LatestColourBy(TPanelModel& panel) {
  // Returns a reference into the panel or its last surface, so use it before another surface is
  // begun, which may move it.
  return panel.MoreSurfaces.empty() ? panel.SurfaceColourBy : panel.MoreSurfaces.back().ColourBy;
}

// Called for the three options that take a value; --color-by-both-sides is a flag and is set in
// ParseRenderOptions. The range is handled last without testing the name, so a further option
// needs its branch above it.
std::string ApplyColourBy(std::string_view name, std::string_view value, TColourBy& colourBy) {
  if (name == kColourByOption) {
    // Only an empty value is refused at this point; whether the formula can be read is not tested
    // here.
    if (value.empty()) return OptionError(name, "needs a value: x, y, z, r, s or a formula");
    colourBy.Value = std::string(value);
    return {};
  }
  if (name == kColourMapOption) {
    const std::optional<TColourMap> map = ColourMapNamed(value);
    if (!map) {
      return OptionError(
          name, "has no map '" + std::string(value) + "' (use " + ColourMapNameList() + ")");
    }
    colourBy.Map = *map;
    return {};
  }
  // The old range is overwritten before the test. That does no harm, as the error ends the parse
  // and the half-filled options are not returned.
  colourBy.Range = ParseValueRange(value);
  if (!colourBy.Range) {
    return OptionError(name, "cannot read the range '" + std::string(value) +
                                 "' (use LOW..HIGH, two numbers, the first below the second)");
  }
  return {};
}

// Stores one option's value; the error text when the value cannot be read.
std::string ApplyOption(std::string_view name, std::string_view value, TRenderOptions& options) {
  // The option names differ from one another, so the order of the branches matters only at the
  // end: what no branch has taken counts as the output. A new option must be handled before that
  // last line.
  if (name == kSceneOption) return ApplyScene(value, options);
  if (ApplyAnnotationText(name, value, options.Annotations)) return {};
  if (name == kAxesOption) return ApplyMode(name, value, kAxesNames, options.Annotations.axes);
  // A box's value is checked once every definition it may read is known (BoxValueProblem).
  if (const TEditBoxInfo* edit = FindEditOption(name)) {
    // After --add-surface, --x fills the new surface's text, while --x1 has no counterpart there,
    // gives null and still fills the panel's. Before the first --add-surface every box goes to the
    // panel.
    std::string* surfaceText = TextOfLatestSurface(edit->field, options.Panel);
    (surfaceText != nullptr ? *surfaceText : options.Panel.*(edit->field)) = std::string(value);
    return {};
  }
  if (name == kNameOption) {
    TPanelModel& panel = options.Panel;
    (panel.MoreSurfaces.empty() ? panel.SurfaceName : panel.MoreSurfaces.back().Name) = value;
    return {};
  }
  if (name == kFloorColorsOption) {
    // Floor colours belong to the scene and not to a surface, so they are set the same way before
    // and after --add-surface.
    options.FloorColors = ParseColorPair(value);
    if (!options.FloorColors) {
      return OptionError(name, "cannot read the colours '" + std::string(value) + "' (use two, " +
                                   std::string(kColourForm) + ", separated by a comma)");
    }
    return {};
  }
  if (name == kDefineOption) {
    // Definitions are kept as lines of one text: 'a = 1' and then 'w = 2*a' become "a = 1\nw =
    // 2*a". The line break is added only between them, and those of a scene read earlier stay in
    // front, where the new ones can read them.
    std::string& definitions = options.Panel.Definitions;
    if (!definitions.empty()) definitions.push_back('\n');
    definitions.append(value);
    return {};
  }
  if (name == kRightColorOption || name == kWrongColorOption || name == kGridColorOption) {
    const std::optional<TRGB> color = ParseColor(value);
    if (!color) {
      return OptionError(name, "cannot read the colour '" + std::string(value) +
                                   "' (use #rrggbb or R,G,B, each channel 0 to 255)");
    }
    // The colour of the grid lines is one for the whole scene, so it must be dealt with before the
    // choice of surface below, which would otherwise treat it as a wrong-side colour.
    if (name == kGridColorOption) {
      options.GridLines.colour = color;
      return {};
    }
    // The first surface's colours live in the options themselves and not in the panel. They stay
    // without a value until given, which lets SceneOfOptions put in the defaults.
    if (!options.Panel.MoreSurfaces.empty()) {
      TSurfaceTexts& surface = options.Panel.MoreSurfaces.back();
      (name == kRightColorOption ? surface.RightColor : surface.WrongColor) = *color;
      return {};
    }
    (name == kRightColorOption ? options.RightColor : options.WrongColor) = color;
    return {};
  }
  if (name == kGridLinesOption) return ApplyGridLines(value, options);
  if (name == kColourByOption || name == kColourMapOption || name == kColourRangeOption)
    return ApplyColourBy(name, value, LatestColourBy(options.Panel));
  if (name == kSizeOption) return ApplySize(value, options);
  if (name == kDepthOption) return ApplyMode(name, value, kDepthModeNames, options.Paint.depth);
  if (name == kShadingOption) return ApplyMode(name, value, kShadingNames, options.Paint.shading);
  if (name == kAntialiasOption) {
    return ApplyCount(name, value, "factor", kMaxAntialias, options.Antialias);
  }
  if (name == kThreadsOption) {
    return ApplyCount(name, value, "thread count", kMaxThreadCount, options.ThreadCount);
  }
  if (name == kSaveSceneOption) {
    // An empty name would read as no option at all.
    if (value.empty()) return OptionError(name, "needs a value");
    options.SaveScenePath = std::string(value);
    return {};
  }
  if (name == kMeshOption) {
    // The suffix is tested now so that a bad name fails before anything is sampled. Only the path
    // is stored, not the format found.
    if (!MeshFormatOf(value)) {
      return OptionError(name, "cannot write a mesh named '" + std::string(value) + "' (use a " +
                                   SuffixList(kMeshFormats, MeshSuffix) + " file)");
    }
    options.MeshPath = std::string(value);
    return {};
  }
  // An empty string inside the optional is returned as success; only a missing value lets the last
  // line run. Here just -o and --output are left, and `name` is passed on so that the message
  // shows the spelling used.
  if (std::optional<std::string> error = ApplyAnimationOption(name, value, options)) return *error;
  return ApplyOutput(name, value, options);
}

// The names of the definitions read, for a message: "parameters: a, k; other definitions: w".
std::string KnownDefinitions(std::string_view definitions) {
  // Reading the definitions fills the scope with their values and returns the parameters apart, so
  // the two lists have to be matched again below.
  TFormulaScope scope;
  const std::vector<TParameter> parameters = ReadDefinitions(definitions, scope).parameters;
  std::string named, others;
  for (const TNamedValue& value : scope.Values()) {
    // A value belongs to a parameter when both come from the same line of the definitions; the
    // rest are listed as other definitions.
    const bool isParameter = std::any_of(parameters.begin(), parameters.end(),
                                         [&](const TParameter& p) { return p.line == value.line; });
    std::string& list = isParameter ? named : others;
    list += (list.empty() ? "" : ", ") + value.typedName;
  }
  // With only 'w' defined the text is "parameters: none; other definitions: w"; with only
  // parameters the second part is left out.
  if (named.empty() && others.empty()) return "there are no definitions";
  return "parameters: " + (named.empty() ? "none" : named) +
         (others.empty() ? "" : "; other definitions: " + others);
}

// "NAME=VALUE": the definition of that name takes the value, a number or a formula without
// variables, as if it had been written so; else the message.
std::string ApplySet(std::string_view given, TPanelModel& panel) {
  // Cut at the first '=', so any further one stays in the value. In "a = 2" the blanks round both
  // parts are trimmed.
  const size_t equals = given.find('=');
  if (equals == given.npos) {
    return OptionError(kSetOption,
                       "cannot read '" + std::string(given) + "' (use NAME=VALUE, as in 'a=2')");
  }
  const std::string_view name = TrimmedPart(given, 0, equals).Of(given);
  const std::string_view text = TrimmedPart(given, equals + 1, given.size()).Of(given);
  // Made anew for each --set from the definitions as they now stand, so the formula of a later
  // --set sees the values that earlier ones gave.
  const TFormulaScope scope = ScopeOfPanel(panel);
  // The text is tested before ReadBox turns it into a number, so that a faulty formula gives a
  // message and not a value.
  if (std::string problem = MalformedValueText(text, TBoxKind::Number, &scope); !problem.empty())
    return OptionError(kSetOption, problem);
  const double value = ReadBox(text, TBoxKind::Number, &scope).value;
  // Takes both the text and its number and gives back the whole definitions text. No result means
  // that no definition has this name, which the message answers with the names there are.
  std::optional<std::string> set = WithDefinitionValue(panel.Definitions, name, text, value);
  if (!set) {
    return OptionError(kSetOption, "no definition is named '" + std::string(name) + "' (" +
                                       KnownDefinitions(panel.Definitions) + ")");
  }
  // Replaced only on success, so the definitions are not left half changed.
  panel.Definitions = std::move(*set);
  return {};
}

// The first box given by an option whose text is no value of its kind, with the definitions
// given read: "--segm: '2*PI' is not a whole number"; empty where there is none.
struct TGivenBox {
  // The name as typed, without "=VALUE". It is a view into the caller's arguments and copies
  // nothing.
  std::string_view option;
  const std::string* text;  // in the panel, or in a surface after the first
};

std::string BoxValueProblem(const std::vector<TGivenBox>& givenBoxes, const TPanelModel& panel) {
  // Leaves early so that the definitions are not read when no box was given.
  if (givenBoxes.empty()) return {};
  // One scope serves all the boxes. It has to be made after ApplySet has run, or the boxes would
  // be judged by the old values.
  const TFormulaScope scope = ScopeOfPanel(panel);
  for (const TGivenBox& given : givenBoxes) {
    // The pointer is followed without a test because ParseRenderOptions records only options that
    // FindEditOption has found.
    const auto kind = BoxKindOf(FindEditOption(given.option)->field);
    if (!kind) continue;
    // The text tested is the one that finally stands in the box. In "--x1 abc --x1 5" both entries
    // point to "5", so the earlier slip is not reported.
    if (std::string problem = MalformedValueText(*given.text, *kind, &scope); !problem.empty())
      return std::string(given.option) + ": " + problem;
  }
  return {};
}

// Empty where every file the run writes is a file of its own, and none is the scene read; else
// the message, which names the later option.
std::string OutputConflict(const TRenderOptions& options) {
  // The order of this array decides which option is to blame: for one file given to both -o and
  // --mesh the message is --mesh's. A new option that writes a file belongs in this list.
  const std::array<std::pair<std::string_view, const std::string*>, 3> outputs{{
      {kOutputOption, &options.OutputPath},
      {kMeshOption, &options.MeshPath},
      {kSaveSceneOption, &options.SaveScenePath},
  }};
  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto& [option, path] = outputs[i];
    // An empty path stands for an option that was not given.
    if (path->empty()) continue;
    const std::string quoted = "'" + *path + "'";
    // IsSameFile decides, not a comparison of the two texts. The scene is tested first, so its
    // message wins if the path also clashes with another output.
    if (!options.ScenePath.empty() && IsSameFile(*path, options.ScenePath)) {
      return OptionError(option,
                         quoted + " is the scene that '" + std::string(kSceneOption) + "' reads");
    }
    // Looking only at the entries before i tests each pair once and not a path against itself.
    for (size_t j = 0; j < i; ++j) {
      const auto& [earlierOption, earlierPath] = outputs[j];
      if (!earlierPath->empty() && IsSameFile(*path, *earlierPath)) {
        return OptionError(option,
                           quoted + " is also written by '" + std::string(earlierOption) + "'");
      }
    }
  }
  return {};
}

// The numbered pictures' names that are the scene read; empty where none is.
std::string NumberedConflict(const TRenderOptions& options) {
  // OutputConflict has compared the pattern itself, "frames/x-%04d.png", with the scene, which
  // says nothing of the files that it expands to. So each frame's name is tried here, one file
  // comparison per frame.
  if (options.ScenePath.empty() || !IsAnimation(options) ||
      options.AnimationOutput.Format != TAnimationFormat::NumberedPictures)
    return {};
  // Followed without a test: NumberedPictures is the format that ApplyOutput took from this very
  // path, so the path has a number field.
  const TNumberedName name = *NumberedNameOf(options.AnimationOutput.Path);
  for (int32_t frame = 0; frame < options.Animation.Frames; ++frame) {
    const std::string path = FrameFileName(name, frame);
    if (IsSameFile(path, options.ScenePath)) {
      return OptionError(kOutputOption, "'" + path + "' is the scene that '" +
                                            std::string(kSceneOption) + "' reads");
    }
  }
  return {};
}

// Empty where the animation's options fit together and with -o; else the message.
std::string AnimationOptionProblem(const TRenderOptions& options) {
  // The tests go from the broad to the narrow: first whether output and run are of the same kind,
  // then what moves, then the settings of one format. The first that fails gives the message.
  const TAnimationOutput& output = options.AnimationOutput;
  // Judged by the path and not by output.Format, which is Mp4 also for a still picture.
  const bool toAnimation = !output.Path.empty() && AnimationFormatOf(output.Path).has_value();
  const std::string files =
      AnimationFileSuffixes() + " file, or numbered pictures such as 'frames/x-%04d.png'";
  // Moves that come from a scene alone with -o x.png count as a still, so they pass. Settings such
  // as --crf or --fps are not looked at in a still run.
  if (!IsAnimation(options)) {
    if (!toAnimation) return {};
    return OptionError(kOutputOption, "'" + output.Path +
                                          "' is an animation: say what moves with " +
                                          std::string(kAnimateOption) + " NAME=FROM..TO");
  }
  // A scene of the animation alone needs no file of its frames.
  if (output.Path.empty() && options.SaveScenePath.empty())
    return OptionError(kAnimateOption, "needs -o with a " + files);
  // Reached with --animate given and a single picture named, as in --animate a=0..1 -o x.png.
  if (!output.Path.empty() && !toAnimation) {
    return OptionError(kOutputOption, "an animation is not one picture: instead of '" +
                                          output.Path + "', use a " + files);
  }
  // The panel is final here: the scene, the boxes and the --set values have all been applied, so
  // the names that move are looked up among the definitions the run will use.
  if (std::string problem = AnimationProblem(options.Animation, options.Panel); !problem.empty())
    return OptionError(kAnimateOption, problem);
  if (options.Fit)
    return OptionError(kFitOption,
                       "cannot be given with --animate: fit a still, then give its limits");
  // The narrower limit that ApplyAnimationOption could not apply before the format was known.
  // `Crf` has no value unless the option was given, so a default cannot set off this test or those
  // below.
  if (output.Crf && output.Format == TAnimationFormat::Mp4 && *output.Crf > kMostH264Crf) {
    return OptionError(kCrfOption, "an MP4's is at most " + std::to_string(kMostH264Crf));
  }
  const bool video =
      output.Format == TAnimationFormat::Mp4 || output.Format == TAnimationFormat::WebM;
  if (output.Crf && !video) return OptionError(kCrfOption, "applies to .mp4 and .webm only");
  if (output.Quality && output.Format != TAnimationFormat::WebP)
    return OptionError(kQualityOption, "applies to .webp only");
  // Comes last because it may compare as many files as there are frames.
  return NumberedConflict(options);
}

// std::to_string turns the 8-bit channels into numbers and not characters. The result, such as
// "200,200,255", is a form that ParseDecimalColor reads back.
std::string ColorText(const TRGB& color) {
  return std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B);
}

// The width --help's paragraphs are filled to.
constexpr size_t kHelpWidth = 84;
// The column the meanings of the options start at.
constexpr size_t kMeaningColumn = 29;

// The option's name and value as the left column of --help shows them: "-o, --output FILE".
std::string UsageName(const TOptionInfo& option) {
  // The four blanks are as wide as a short name with its comma, "-o, ", so the long names line up
  // whether or not there is a short one. Rows without alignedLong start at the left.
  std::string name;
  if (!option.shortName.empty()) {
    name = std::string(option.shortName) + ", ";
  } else if (option.alignedLong) {
    name = "    ";
  }
  name += option.longName;
  if (!option.valueName.empty()) name += " " + std::string(option.valueName);
  return name;
}

// The option's lines of --help: its name, the meaning's first line and the default, and the
// meaning's further lines under the first.
std::string UsageLines(const TOptionInfo& option) {
  std::string name = UsageName(option);
  // Two blanks, the name padded to 29 - 3 = 26 and one more blank put the meaning at column 29,
  // counted from 0. The max keeps resize from cutting a longer name; its meaning then simply
  // starts further right.
  name.resize(std::max(name.size(), kMeaningColumn - 3), ' ');
  std::string lines = "  " + name + " ";
  const std::string_view meaning = option.meaning;
  const size_t firstEnd = std::min(meaning.find('\n'), meaning.size());
  lines += meaning.substr(0, firstEnd);
  // The default goes at the end of the first line, even when the meaning runs on over more lines.
  if (!option.defaultText.empty()) lines += " [" + option.defaultText + "]";
  lines += '\n';
  // For a meaning of one line firstEnd is its size, so start is already past the end and the loop
  // does not run. Otherwise each further line is indented to the column of the first.
  for (size_t start = firstEnd + 1; start <= meaning.size();) {
    const size_t end = std::min(meaning.find('\n', start), meaning.size());
    lines += std::string(kMeaningColumn, ' ') + std::string(meaning.substr(start, end - start));
    lines += '\n';
    start = end + 1;
  }
  return lines;
}

// The words of the text in lines of at most the width, each line ended.
std::string FilledParagraph(std::string_view text, size_t width) {
  std::string filled;
  std::string line;
  // The condition lets start equal the size, so the last word's end puts it one past the size and
  // ends the loop.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the blank before the word: at a width of 84, a line of 80 takes a word of 3 (80 + 1
    // + 3 = 84) but not one of 4. A word wider than the whole width gets a line of its own and is
    // not cut.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      filled += line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    start = end + 1;
  }
  // The loop leaves the last line unwritten, so it is added here; an empty text gives a bare line
  // break.
  return filled + line + '\n';
}

// Puts a blank before the first status and "; " before each later one, in the order of
// kExitStatuses, and closes with a full stop. FilledParagraph breaks the result into lines.
std::string ExitStatusParagraph() {
  std::string text = "Exit status:";
  for (size_t i = 0; i < kExitStatuses.size(); ++i) {
    text += i == 0 ? " " : "; ";
    text += std::to_string(kExitStatuses[i].code) + " " + kExitStatuses[i].meaning;
  }
  return text + ".";
}

}  // namespace

// Numbered pictures have no suffix of their own to list, so the messages and --help mention them
// separately after this list.
std::string AnimationFileSuffixes() {
  return SuffixList(kAnimationFileFormats, AnimationSuffix);
}

// The first character alone chooses the form. An empty text goes to the decimal reader and fails
// there for want of commas; a lone "#" fails on its length.
std::optional<TRGB> ParseColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') return ParseHexColor(text.substr(1));
  return ParseDecimalColor(text);
}

// Gives either the options with an empty message or no options and a message; the first fault ends
// the work. The names and values are views into `arguments`, while what the options keep is
// copied.
TParsedOptions ParseRenderOptions(const std::vector<std::string_view>& arguments) {
  TRenderOptions options;
  std::string_view givenLimit;  // the first option that gives a limit --fit chooses
  // The options that give a box's text, in order, by where the text is kept.
  std::vector<std::pair<std::string_view, std::pair<size_t, std::string TPanelModel::*>>> boxes;
  // The values --set gives, in order, once every definition is known.
  std::vector<std::string_view> sets;
  // The index is also moved on inside the loop when a value is taken from the next argument.
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    // Help and version do not stop the walk, so a wrong argument after --help still gives its
    // error. The flags here and below are compared with the whole argument.
    if (name == kHelpLongOption || name == kHelpOption) {
      options.ShowHelp = true;
      continue;
    }
    if (name == kFitOption) {
      options.Fit = true;
      continue;
    }
    if (name == kVersionOption) {
      options.ShowVersion = true;
      continue;
    }
    if (name == kLoopOption || name == kQuietOption) {
      (name == kLoopOption ? options.Animation.Loop : options.Quiet) = true;
      continue;
    }
    if (name == kAddSurfaceOption) {
      // The 1 counts the first surface, which is kept in the panel and not in MoreSurfaces. With a
      // limit of 3 two can be added, and the third --add-surface is refused since 2 + 1 >= 3.
      // Surfaces that came from a scene count too.
      if (options.Panel.MoreSurfaces.size() + 1 >= kMaxSurfaces) {
        return {std::nullopt, OptionError(name, "a scene holds at most " +
                                                    std::to_string(kMaxSurfaces) + " surfaces")};
      }
      // From here on the last element is the surface being described, for the flags below as well
      // as for the options with a value.
      options.Panel.MoreSurfaces.emplace_back();
      continue;
    }
    if (name == kHideOption) {
      TPanelModel& panel = options.Panel;
      (panel.MoreSurfaces.empty() ? panel.SurfaceVisible : panel.MoreSurfaces.back().Visible) =
          false;
      continue;
    }
    if (name == kSwapSidesOption) {
      TPanelModel& panel = options.Panel;
      (panel.MoreSurfaces.empty() ? panel.SurfaceSwapSides : panel.MoreSurfaces.back().SwapSides) =
          true;
      continue;
    }
    if (name == kColourBothSidesOption) {
      LatestColourBy(options.Panel).BothSides = true;
      continue;
    }
    if (name == kNoColourBarOption) {
      options.ColourBars = false;
      continue;
    }
    std::optional<std::string_view> value;
    // Cut at the first '=', so "--define=a = 1.5" has the value "a = 1.5". Only names with two
    // dashes are cut: "-o=x.png" stays whole and is refused as unknown.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      // Set even when nothing follows the '=': "--title=" gives an empty title and does not take
      // the next argument.
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (!TakesValue(name)) {
      const bool isOption = name.starts_with("-");
      // Quotes the argument as typed and not `name`, which may have lost its "=VALUE".
      return {std::nullopt, (isOption ? "unknown option '" : "unexpected argument '") +
                                std::string(arguments[i]) + "' (see --help)"};
    }
    // The value is always the next argument, so that "--x1 -12" or "--z -2*s" read as meant.
    if (!value) {
      if (i + 1 == arguments.size()) return {std::nullopt, OptionError(name, "needs a value")};
      value = arguments[++i];
    }
    // Kept aside because the definition it names may come later on the line; the text is not
    // looked at until the loop is over.
    if (name == kSetOption) {
      sets.push_back(*value);
      continue;
    }
    std::string error = ApplyOption(name, *value, options);
    if (!error.empty()) return {std::nullopt, std::move(error)};
    // Only the first such limit is kept, for one message. The clash with --fit is judged after the
    // loop, as --fit may come on either side of it.
    if (givenLimit.empty() && IsFittedLimit(FindEditOption(name))) givenLimit = name;
    if (const TEditBoxInfo* edit = FindEditOption(name)) {
      const bool ofLatest = TextOfLatestSurface(edit->field, options.Panel) != nullptr;
      // 0 stands for the panel and n for MoreSurfaces[n - 1], so a box given after the second
      // --add-surface is stored as 2. This must be worked out now, while that surface is still the
      // latest.
      boxes.push_back({name, {ofLatest ? options.Panel.MoreSurfaces.size() : 0, edit->field}});
    }
    // Runs after the scene has been applied. Since givenLimit is emptied, limits that come from
    // the scene do not clash with --fit, and a --fit given before the scene stays in force.
    if (name == kSceneOption) {
      givenLimit = {};  // the scene has replaced the limits, boxes and values given before
      boxes.clear();
      sets.clear();
    }
  }
  // Before the boxes are checked, because their texts may read the definitions that change here,
  // and in the order given, because a later --set can read an earlier one.
  for (const std::string_view set : sets)
    if (std::string error = ApplySet(set, options.Panel); !error.empty())
      return {std::nullopt, std::move(error)};
  // Pointers can be used from here on: no surface is added any more, so the texts stay in place
  // until the check is done.
  std::vector<TGivenBox> givenBoxes;
  for (const auto& [option, where] : boxes) {
    const auto& [surface, field] = where;
    TPanelModel& panel = options.Panel;
    // Cannot be null: a number above 0 was recorded only after TextOfLatestSurface had found this
    // field in a surface.
    givenBoxes.push_back({option, surface == 0
                                      ? &(panel.*field)
                                      : TextOfSurface(field, panel.MoreSurfaces[surface - 1])});
  }
  if (std::string problem = BoxValueProblem(givenBoxes, options.Panel); !problem.empty())
    return {std::nullopt, std::move(problem)};
  if (options.Fit && !givenLimit.empty()) {
    return {std::nullopt, OptionError(givenLimit, "cannot be given with --fit, which chooses it")};
  }
  // The remaining checks look at options as a whole, so they need every argument read.
  // OutputConflict comes before the animation's checks, which leaves only the frames' own names
  // for NumberedConflict.
  if (std::string problem = CanvasSizeProblem(options); !problem.empty()) {
    return {std::nullopt, std::move(problem)};
  }
  if (std::string conflict = OutputConflict(options); !conflict.empty()) {
    return {std::nullopt, std::move(conflict)};
  }
  if (std::string problem = AnimationOptionProblem(options); !problem.empty()) {
    return {std::nullopt, std::move(problem)};
  }
  return {std::move(options), {}};
}

// An --animate on the command line asks for an animation by itself. Moves that only a scene holds
// need an output of that kind: -o x.gif animates them, while -o x.png or no -o makes a still.
bool IsAnimation(const TRenderOptions& options) {
  const std::string& output = options.AnimationOutput.Path;
  return !options.Animation.Moving.empty() &&
         (options.AnimateGiven || (!output.empty() && AnimationFormatOf(output).has_value()));
}

// The counterpart of ApplyScene: a value added to the scene must be copied in both, or it is lost
// when saved or when read. The panel is a parameter of its own, and options.Panel is not used.
TScene SceneOfOptions(const TRenderOptions& options, const TPanelModel& panel) {
  TScene scene;
  scene.Panel = panel;
  // A colour that was not given falls back to the one a new scene starts with, so the saved file
  // states a colour in any case.
  scene.RightColor = options.RightColor.value_or(scene.RightColor);
  scene.WrongColor = options.WrongColor.value_or(scene.WrongColor);
  scene.ClientWidth = options.ClientWidth;
  scene.ClientHeight = options.ClientHeight;
  scene.Antialias = options.Antialias;
  scene.Paint = options.Paint;
  scene.FloorColors = options.FloorColors;
  scene.GridLines = options.GridLines;
  scene.Animation = options.Animation;
  scene.Annotations = options.Annotations;
  scene.ColourBars = options.ColourBars;
  return scene;
}

// Gives the limits in a form that can be passed back as options, like "--x1 -8 --x2 8 --y1 -5",
// with the panel's texts unchanged. Each member in kFittedLimits needs a box with an option name,
// as that name is turned into a string without a null test.
std::string WindowLimitOptions(const TPanelModel& panel) {
  std::string line;
  for (const auto field : kFittedLimits) {
    if (!line.empty()) line += ' ';
    line += std::string(kEditBoxes[EditBoxIndex(field)].option) + ' ' + panel.*field;
  }
  return line;
}

// The boxes' rows come first and are made from kEditBoxes, so a new box with an option appears
// without a row being written here. Boxes without an option are passed over.
std::vector<TOptionInfo> RenderOptionTable() {
  std::vector<TOptionInfo> table;
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (box.option != nullptr) {
      table.push_back({{}, box.option, "VALUE", box.meaning, box.defaultText});
    }
  }
  // This text and the limits in the rows below are built from the constants that the parser tests,
  // so --help follows when a limit is changed.
  const std::string threadRange = "1 to " + std::to_string(kMaxThreadCount);
  // A new option gets a row here, in the place --help lists it; the manual page follows.
  const std::vector<TOptionInfo> others = {
      {{},
       kRightColorOption,
       "COLOUR",
       "side the normals point to, and floor tiles",
       ColorText(kDefaultRightColor)},
      {{},
       kWrongColorOption,
       "COLOUR",
       "the other side, and the other tiles",
       ColorText(kDefaultWrongColor)},
      {kOutputOption, kOutputLongOption, "FILE",
       "write the picture to FILE: " + SuffixList() +
           "\n(without -o the picture is made but not written);\nwith --animate, the animation: " +
           AnimationFileSuffixes() + ",\nor numbered pictures with a field: frames/x-%04d.png",
       ""},
      {{},
       kMeshOption,
       "FILE",
       "write the surface's triangles to FILE: " + SuffixList(kMeshFormats, MeshSuffix) +
           "\n(without -o the surface is sampled but not painted)",
       "",
       true},
      {{},
       kThreadsOption,
       "N",
       "make it on N threads, " + threadRange + "\n(the picture is the same for every N)",
       "one per core",
       true},
      {{},
       kSizeOption,
       "WxH",
       "the view's size, " + ClientSizeRange() + "\n(the picture is " +
           std::to_string(kCanvasMargin) + " pixels wider and taller)",
       std::to_string(kClientWidth) + "x" + std::to_string(kClientHeight),
       true},
      {{},
       kAntialiasOption,
       "N",
       "draw N times finer for smooth edges, 1 to " + std::to_string(kMaxAntialias) +
           "\n(N x N blocks averaged; no side drawn may pass " + std::to_string(kMaxCanvasSide) +
           ")",
       "1",
       true},
      {{},
       kAddSurfaceOption,
       {},
       "begin the next surface: --x, --y, --z, --r1, --r2, --s1, --s2,\n--segm, --name, --hide, "
       "--swap-sides, the colours and\nthe --color- options after it are that surface's, each "
       "from\nits default (at most " +
           std::to_string(kMaxSurfaces) + ")",
       "",
       true},
      {{}, kNameOption, "NAME", "the surface's name, which its errors give", "", true},
      {{}, kHideOption, {}, "leave the surface out of the picture", "", true},
      {{},
       kSwapSidesOption,
       {},
       "swap the surface's sides: its right colour on the side its\nnormals point away from, "
       "its wrong colour on the other\n(the floor keeps its tiles)",
       "",
       true},
      {{},
       kColourByOption,
       "VALUE",
       "colour the surface by a value: x, y or z of its points, or\na formula of r and s (r and "
       "s among them), through a map,\nwith a colour bar",
       "",
       true},
      {{},
       kColourMapOption,
       "MAP",
       "the map of --color-by: viridis, cividis, plasma, inferno,\nmagma, coolwarm or gray",
       std::string(kColourMapNames[0]),
       true},
      {{},
       kColourRangeOption,
       "A..B",
       "the values the map spans, as '-1..1'; beyond them its end\ncolours",
       "the values' own",
       true},
      {{},
       kColourBothSidesOption,
       {},
       "the value's colours on both sides of the surface, not\nonly on the right one",
       "",
       true},
      {{}, kNoColourBarOption, {}, "leave the colour bars out", "", true},
      {{},
       kFloorColorsOption,
       "C,C",
       "the floor's two tile colours, as '#c8c8ff,#ffffc8'",
       "the first surface's",
       true},
      {{},
       kDepthOption,
       "MODE",
       "which quad a pixel shows: painter (whole quads, far to\nnear) or exact (a depth test at "
       "every pixel, exact where\nsurfaces cross)",
       "painter",
       true},
      {{},
       kShadingOption,
       "MODE",
       "flat (one brightness per quad) or smooth (the brightness\nof each point's normal)",
       "flat",
       true},
      {{},
       kGridLinesOption,
       "N",
       "draw the lines of constant r and of constant s through\nevery N-th row and column of the "
       "grid and its border,\n1 to " +
           std::to_string(kMostGridLineSpacing) + " (0 or off: none)",
       std::string(kNoGridLines),
       true},
      {{},
       kGridColorOption,
       "COLOUR",
       "the colour of those lines",
       "each quad's own, half as bright",
       true},
      {{},
       kAxesOption,
       "MODE",
       "off, box (a box about the surfaces with numbered ticks\nalong the edges nearest the eye) "
       "or cross (three axes\nthrough the origin with arrow heads)",
       "off",
       true},
      {{}, kAxisNameOptions[0], "TEXT", "the name of the x axis", "x", true},
      {{}, kAxisNameOptions[1], "TEXT", "the name of the y axis", "y", true},
      {{}, kAxisNameOptions[2], "TEXT", "the name of the z axis", "z", true},
      {{}, kTitleOption, "TEXT", "a title centred at the top, UTF-8", "", true},
      {{},
       kFontOption,
       "FILE",
       "the font file of the title and the axes' texts",
       std::string(kDefaultFontFamily),
       true},
      {{},
       kDefineOption,
       "DEF",
       "a definition NAME = VALUE that the formulas and the boxes\nmay read, as in 'a = 1.5' or "
       "'w = 4 + 2*cos(s)'; repeat it\nfor more, each reading those before it; a range after "
       "the\nvalue, 'a = 1.5 in 0 .. 3' (then 'step D' for a spacing D),\nmakes it a parameter",
       "",
       true},
      {{},
       kSetOption,
       "NAME=VALUE",
       "give the definition or parameter NAME the VALUE, a number\nor a formula without "
       "variables, as if it were written so\n(a value outside the range widens it); repeat it "
       "for more",
       "",
       true},
      {{},
       kFitOption,
       {},
       "choose --x1, --x2 and --y1 so that the surface fills the\npicture, with as much of its "
       "shadow as leaves it large,\nand print them in the fewest digits that frame it within\na "
       "pixel",
       "",
       true},
      {{},
       kSceneOption,
       "FILE",
       "take every value from the scene FILE; the options after\nit override it, and it overrides "
       "those before it",
       "",
       true},
      {{},
       kSaveSceneOption,
       "FILE",
       "write the scene the options describe to FILE\n(without -o nothing is drawn)",
       "",
       true},
      {{},
       kAnimateOption,
       "NAME=A..B",
       "move NAME from A to B over the frames: a box (" + MovableBoxNames() +
           ")\nor a definition's name; repeat it for more",
       "",
       true},
      {{},
       kFramesOption,
       "N",
       "the animation's frames, 1 to " + std::to_string(kMaxFrameCount),
       std::to_string(kDefaultFrameCount),
       true},
      {{}, kFpsOption, "F", "frames per second", FormatShortest(kDefaultFramesPerSecond), true},
      {{}, kLoopOption, {}, "go from A to B and back within the frames", "", true},
      {{},
       kCrfOption,
       "N",
       "the quality of .mp4 (0 to " + std::to_string(kMostH264Crf) + ") and .webm (0 to " +
           std::to_string(kMostVp9Crf) + "): lower is\nbetter and larger",
       std::to_string(kDefaultH264Crf) + " and " + std::to_string(kDefaultVp9Crf),
       true},
      {{},
       kChromaOption,
       "444|420",
       "colours of .mp4 and .webm: every pixel's (444), or one\nper 2 x 2 pixels (420, which "
       "every player plays; an odd\nside gets one more column or row, a copy of its edge)",
       "444",
       true},
      {{},
       kQualityOption,
       "Q",
       "write .webp lossy at quality Q, 0 to " + std::to_string(kMostWebPQuality),
       "lossless",
       true},
      {{}, kQuietOption, {}, "no progress line for an animation", "", true},
      {kHelpOption, kHelpLongOption, {}, "show this text", ""},
      {{}, kVersionOption, {}, "show the version", "", true},
  };
  // Appended after the boxes, which keeps the order that RenderUsage prints.
  table.insert(table.end(), others.begin(), others.end());
  return table;
}

// Written without line breaks, as FilledParagraph cuts at blanks only and would count a break as
// part of a word. The size shown is that of a picture made without --size.
std::string RenderDescription() {
  return "Draws the parametric surface (x(r,s), y(r,s), z(r,s)) with its shadow on a chequered "
         "floor into a picture of " +
         std::to_string(kCanvasWidth) + " x " + std::to_string(kCanvasHeight) +
         " pixels (another with --size), as the Start button of Penumbrix does.";
}

// One paragraph for what does not fit a single option's row. It too must hold no line breaks,
// including in what FrameValueRules adds.
std::string RenderNotes() {
  return "COLOUR is #rrggbb or R,G,B. The options before the first --add-surface describe the "
         "first surface, those after each --add-surface the next one, as in --add-surface --x s "
         "--y r --z 1 --r1 -8 --r2 8 --s1 -8 --s2 8 --depth exact (the torus cut by a plane). On "
         "success the number of quads sampled is printed, unless only a scene is saved; for an "
         "animation, the number of frames written. " +
         FrameValueRules() +
         " A GIF's palette is made from a sample of its frames; its delay is a whole number of "
         "hundredths of a second. On a terminal a progress line is shown on the standard "
         "error.";
}

// UsageLines and FilledParagraph end their own lines, so the only breaks added here are those
// after the synopsis and the empty lines round the options.
std::string RenderUsage() {
  std::string usage = "Usage: penumbrix-render " + std::string(kRenderSynopsis) + "\n";
  usage += FilledParagraph(RenderDescription(), kHelpWidth);
  usage +=
      "\nOptions, with their defaults in brackets (VALUE may also follow as --option=VALUE):\n";
  for (const TOptionInfo& option : RenderOptionTable()) usage += UsageLines(option);
  usage += '\n';
  usage += FilledParagraph(RenderNotes(), kHelpWidth);
  usage += FilledParagraph(ExitStatusParagraph(), kHelpWidth);
  return usage;
}
