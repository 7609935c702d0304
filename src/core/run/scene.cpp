#include "run/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "base/decimal.h"
#include "base/printable_text.h"
#include "base/regular_file.h"
#include "base/safe_file.h"
#include "expr/definitions.h"
#include "run/box_reading.h"
#include "run/checked_toml.h"
#include "run/toml_structure.h"

namespace {

// The whole-number settings of a scene.
struct TNumberKey {
  const char* key;
  // A pointer to member lets one loop read or write whichever field the entry names.
  int32_t TScene::*field;
  // Both bounds are inclusive, and the refusal message quotes them.
  int32_t low, high;
  const char* meaning;
};

// A new entry is read and written by the loops over this table, but operator== and
// SceneToCommandLine name these fields one by one and must be extended by hand.
constexpr std::array<TNumberKey, 3> kNumberKeys{{
    {"width", &TScene::ClientWidth, kMinClientWidth, kMaxClientWidth,
     "width of the view window's client area, pixels"},
    {"height", &TScene::ClientHeight, kMinClientHeight, kMaxClientHeight,
     "height of the view window's client area, pixels"},
    {"antialias", &TScene::Antialias, kMinAntialias, kMaxAntialias, "antialiasing, 1 (none) to 4"},
}};

struct TColorKey {
  const char* key;
  TRGB TScene::*field;
  const char* meaning;
};

constexpr std::array<TColorKey, 2> kColorKeys{{
    {"right-color", &TScene::RightColor, "side the normals point to, and floor tiles"},
    {"wrong-color", &TScene::WrongColor, "the other side, and the other tiles"},
}};

// The keys of the painting's modes, texts of their names, and what each says.
template <typename TMode, size_t N>
struct TModeKey {
  const char* key;
  TMode TPaintMode::*field;
  const std::array<TModeName<TMode>, N>& names;
  const char* meaning;
};
const TModeKey<TDepthMode, 2> kDepthKey{"depth", &TPaintMode::depth, kDepthModeNames,
                                        "which quad a pixel shows: painter or exact"};
const TModeKey<TShading, 2> kShadingKey{"shading", &TPaintMode::shading, kShadingNames,
                                        "brightness per quad or per point: flat or smooth"};

// The keys of the parameter lines, written only where they are not the default.
constexpr const char* kGridLinesKey = "grid-lines";
constexpr const char* kGridColorKey = "grid-color";
constexpr const char* kGridLinesMeaning =
    "lines of constant r and s through every N-th row and column, 0: none";
constexpr const char* kGridColorMeaning = "colour of those lines";

// The keys of the axes and of the texts over the picture, written only where they are not the
// default; each is the command-line option of its name.
constexpr std::string_view kAxesKey = "axes";
constexpr const char* kAxesMeaning = "axes: off, box or cross";
template <typename TOwner>
auto AnnotationTexts(TOwner& annotations) {
  struct TEntry {
    std::string_view key;
    decltype(&annotations.title) text;
    const char* meaning;
  };
  return std::array<TEntry, 5>{{
      {"xlabel", &annotations.names[0], "the name of the x axis"},
      {"ylabel", &annotations.names[1], "the name of the y axis"},
      {"zlabel", &annotations.names[2], "the name of the z axis"},
      {"title", &annotations.title, "the title at the top"},
      {"font", &annotations.fontFile, "the font file of the texts"},
  }};
}

// The keys of colouring by a value, each the option of the same name, for the first surface at
// the top level and in each surface's table; the colour bars' at the top level. Each is written
// only where it is not the default.
constexpr std::string_view kColourByKey = "color-by";
constexpr std::string_view kColourMapKey = "colormap";
constexpr std::string_view kColourRangeKey = "color-range";
constexpr std::string_view kColourBothSidesKey = "color-by-both-sides";
constexpr std::string_view kColourBarKey = "colorbar";

bool IsColourByKey(std::string_view key) {
  return key == kColourByKey || key == kColourMapKey || key == kColourRangeKey ||
         key == kColourBothSidesKey;
}

// The key of the one box without an option.
constexpr std::string_view kTopLimitKey = "y2";

// A scene is a few lines; a larger file is no scene, and a device that never ends is not read
// to its end.
constexpr size_t kMaxSceneBytes = 1 << 20;

// A text of the file or a file name in a message, safe to print.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(PrintableText(text)).push_back('\'');
  return quoted;
}

std::string LineText(const toml::source_region& where) {
  return "line " + std::to_string(where.begin.line);
}

std::string KeyError(const toml::node& value, std::string_view key, std::string_view problem) {
  return LineText(value.source()) + ": key " + Quoted(key) + " " + std::string(problem);
}

// The scene as far as it is read, and the first box whose text is no value of its kind.
struct TSceneReading {
  TScene Scene;
  std::string ValueFault;
  TFormulaScope Definitions;  // the scene's, which the boxes may read
};

// The keys of a scene of several surfaces: each surface after the first is a table of the
// array `surface`, with the first surface's keys of its own boxes and colours, and `name`,
// `visible` and `swap-sides`, which the first surface has at the top level.
constexpr std::string_view kSurfacesKey = "surface";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kVisibleKey = "visible";
constexpr std::string_view kSwapSidesKey = "swap-sides";
constexpr std::string_view kFloorColorsKey = "floor-colors";

// The key of the definitions, a list of texts, one definition each.
constexpr std::string_view kDefinitionsKey = "definitions";
constexpr std::string_view kDefinitionsMeaning =
    "the definitions the formulas and the boxes read, in order";

// The table of the animation, written only where something moves: the values that move, as
// the texts --animate reads, the number of frames, their rate and whether they go there and back.
constexpr std::string_view kAnimationKey = "animation";
constexpr std::string_view kAnimateKey = "animate";
constexpr std::string_view kFramesKey = "frames";
constexpr std::string_view kFpsKey = "fps";
constexpr std::string_view kLoopKey = "loop";
constexpr std::string_view kAnimateForm =
    "must be a list of texts in quotes, each NAME=FROM..TO, such as ['alfa-view=10..370', "
    "'a=0..3']";

// A box's text as the file gives it: a text in quotes as it is, and a number without quotes as
// the shortest decimal text of its value ("100" for 100, 100.0 or 1e2; "6.28"), which the box
// reads as that very number. None for any other value, and for a number that no text reads as.
std::optional<std::string> BoxTextOfValue(const toml::node& value) {
  if (const auto* text = value.as_string()) return text->get();
  if (const auto* integer = value.as_integer()) return std::to_string(integer->get());
  const auto* number = value.as_floating_point();
  if (number != nullptr && std::isfinite(number->get())) return FormatShortest(number->get());
  return std::nullopt;
}

std::string BoxValueProblem(const TEditBoxInfo& box, const toml::node& value) {
  const std::string problem = value.is_floating_point()
                                  ? "must be a finite number or a string in quotes, such as "
                                  : "must be a string in quotes or a number, such as ";
  return KeyError(value, SceneKey(box), problem + Quoted(box.defaultText));
}

// A box's text goes to `text`; one that holds no value of its kind, such as 'abc' for an angle,
// is told as the command line tells it of the same text. The top limit is not, since it follows
// from the other limits.
std::string ReadBoxText(const TEditBoxInfo& box, const toml::node& value, std::string& text,
                        TSceneReading& reading) {
  std::optional<std::string> read = BoxTextOfValue(value);
  if (!read) return BoxValueProblem(box, value);
  text = std::move(*read);
  const std::optional<TBoxKind> kind = BoxKindOf(box.field);
  if (kind && box.option != nullptr && reading.ValueFault.empty()) {
    const std::string fault = MalformedValueText(text, *kind, &reading.Definitions);
    if (!fault.empty()) {
      reading.ValueFault =
          LineText(value.source()) + ": key " + Quoted(SceneKey(box)) + ": " + fault;
    }
  }
  return {};
}

// Accepts a TOML integer within the inclusive bounds and converts nothing: 4.0 and '4' give
// nullopt. The comparison is made in 64 bits, so 4294967297 is refused instead of wrapping to 1
// when a caller narrows the result.
std::optional<int64_t> IntegerIn(const toml::node& value, int64_t low, int64_t high) {
  const auto* number = value.as_integer();
  if (number == nullptr || number->get() < low || number->get() > high) return std::nullopt;
  return number->get();
}

std::string ReadWholeNumber(std::string_view key, int32_t low, int32_t high,
                            const toml::node& value, int32_t& number) {
  const std::optional<int64_t> read = IntegerIn(value, low, high);
  if (!read) {
    return KeyError(
        value, key,
        "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  number = static_cast<int32_t>(*read);
  return {};
}

std::string ReadNumber(const TNumberKey& entry, const toml::node& value, TScene& scene) {
  return ReadWholeNumber(entry.key, entry.low, entry.high, value, scene.*entry.field);
}

// The length is checked before any element is fetched. Elements of a TOML array may differ in
// type, so each goes through IntegerIn: [255, 128, 0] is a color, while [255, 128], [256, 0, 0]
// and [1.0, 0, 0] give nullopt.
std::optional<TRGB> ColorOf(const toml::node& value) {
  const auto* channels = value.as_array();
  if (channels == nullptr || channels->size() != 3) return std::nullopt;
  std::array<uint8_t, 3> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    const std::optional<int64_t> channel = IntegerIn(*channels->get(i), 0, 255);
    if (!channel) return std::nullopt;
    rgb[i] = static_cast<uint8_t>(*channel);
  }
  return TRGB{rgb[0], rgb[1], rgb[2]};
}

std::string ReadColorOf(const char* key, const toml::node& value, TRGB& color) {
  const std::optional<TRGB> read = ColorOf(value);
  if (!read)
    return KeyError(value, key, "must be [red, green, blue], each a whole number from 0 to 255");
  color = *read;
  return {};
}

std::string ReadColor(const TColorKey& entry, const toml::node& value, TScene& scene) {
  return ReadColorOf(entry.key, value, scene.*entry.field);
}

std::string ReadName(const toml::node& value, std::string& name) {
  const auto* string = value.as_string();
  if (string == nullptr) return KeyError(value, kNameKey, "must be a string in quotes");
  name = string->get();
  return {};
}

std::string ReadFlag(std::string_view key, const toml::node& value, bool& flag) {
  const auto* read = value.as_boolean();
  if (read == nullptr) return KeyError(value, key, "must be true or false");
  flag = read->get();
  return {};
}

std::string ReadString(std::string_view key, const toml::node& value, std::string& text) {
  const auto* string = value.as_string();
  if (string == nullptr) return KeyError(value, key, "must be a string in quotes");
  text = string->get();
  return {};
}

std::string ReadColourBy(std::string_view key, const toml::node& value, TColourBy& colourBy) {
  if (key == kColourBothSidesKey) return ReadFlag(key, value, colourBy.BothSides);
  std::string text;
  if (std::string error = ReadString(key, value, text); !error.empty()) return error;
  if (key == kColourByKey) {
    colourBy.Value = std::move(text);
    return {};
  }
  if (key == kColourMapKey) {
    const std::optional<TColourMap> map = ColourMapNamed(text);
    if (!map) return KeyError(value, key, "must be " + ColourMapNameList() + ", in quotes");
    colourBy.Map = *map;
    return {};
  }
  colourBy.Range = ParseValueRange(text);
  if (!colourBy.Range)
    return KeyError(value, key, "must be 'LOW..HIGH', the first below the second");
  return {};
}

// The box that each surface has of a key; none for another key.
const TSurfaceBox* SurfaceBoxOfKey(std::string_view key) {
  for (const TSurfaceBox& box : kSurfaceBoxes)
    if (key == SceneKey(kEditBoxes[EditBoxIndex(box.panelField)])) return &box;
  return nullptr;
}

// One key of a surface's table.
std::string ReadSurfaceEntry(const toml::key& key, const toml::node& value, TSurfaceTexts& surface,
                             TSceneReading& reading) {
  const std::string_view name = key.str();
  if (const TSurfaceBox* box = SurfaceBoxOfKey(name)) {
    return ReadBoxText(kEditBoxes[EditBoxIndex(box->panelField)], value, surface.*box->surfaceField,
                       reading);
  }
  if (name == kNameKey) return ReadName(value, surface.Name);
  if (name == kVisibleKey) return ReadFlag(kVisibleKey, value, surface.Visible);
  if (name == kSwapSidesKey) return ReadFlag(kSwapSidesKey, value, surface.SwapSides);
  if (IsColourByKey(name)) return ReadColourBy(name, value, surface.ColourBy);
  for (const TColorKey& entry : kColorKeys) {
    if (name == entry.key)
      return ReadColorOf(entry.key, value,
                         name == kColorKeys[0].key ? surface.RightColor : surface.WrongColor);
  }
  return LineText(key.source()) + ": unknown key " + Quoted(name) + " of a surface";
}

std::string ReadSurfaces(const toml::node& value, TSceneReading& reading) {
  const auto* tables = value.as_array();
  if (tables == nullptr || !tables->is_array_of_tables())
    return KeyError(value, kSurfacesKey, "must be tables [[surface]]");
  std::vector<TSurfaceTexts>& surfaces = reading.Scene.Panel.MoreSurfaces;
  for (const toml::node& node : *tables) {
    if (surfaces.size() + 1 >= kMaxSurfaces)
      return LineText(node.source()) + ": a scene holds at most " + std::to_string(kMaxSurfaces) +
             " surfaces";
    TSurfaceTexts& surface = surfaces.emplace_back();
    for (const auto& [key, entry] : *node.as_table()) {
      std::string error = ReadSurfaceEntry(key, entry, surface, reading);
      if (!error.empty()) return error;
    }
  }
  return {};
}

// The first surface's name, whether it is drawn and whether its sides are swapped, and the
// floor's colours.
std::string ReadSceneSurfaceEntry(std::string_view name, const toml::node& value,
                                  TSceneReading& reading) {
  TPanelModel& panel = reading.Scene.Panel;
  if (name == kNameKey) return ReadName(value, panel.SurfaceName);
  if (name == kVisibleKey) return ReadFlag(kVisibleKey, value, panel.SurfaceVisible);
  if (name == kSwapSidesKey) return ReadFlag(kSwapSidesKey, value, panel.SurfaceSwapSides);
  const auto* pair = value.as_array();
  std::optional<TRGB> first, second;
  if (pair != nullptr && pair->size() == 2) {
    first = ColorOf(*pair->get(0));
    second = ColorOf(*pair->get(1));
  }
  if (!first || !second)
    return KeyError(value, name, "must be two colours [[red, green, blue], [red, green, blue]]");
  reading.Scene.FloorColors = std::array<TRGB, 2>{*first, *second};
  return {};
}

// The TOML library's message with its line. A key given twice is named as the file writes it:
// the library's own message may garble a quoted key.
std::string ParseErrorText(const toml::parse_error& error, const TTomlStructure& structure) {
  const toml::source_position& where = error.source().begin;
  const std::string_view description = error.description();
  if (description.find("cannot redefine existing") != description.npos) {
    if (const auto key = KeyWrittenAt(structure, where.line, where.column)) {
      return LineText(error.source()) + ": key " + Quoted(*key) + " is given more than once";
    }
  }
  return LineText(error.source()) + ": " + PrintableText(description);
}

TSceneResult Refused(std::string message) {
  return {std::nullopt, std::move(message), {}};
}

// A list of texts, one definition each; the boxes read them, so they are read first.
std::string ReadDefinitionList(const toml::node& value, TSceneReading& reading) {
  const auto* list = value.as_array();
  std::vector<std::string> lines;
  for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
    const auto* line = (*list)[i].as_string();
    if (line == nullptr) {
      list = nullptr;
      break;
    }
    lines.push_back(line->get());
  }
  if (list == nullptr)
    return KeyError(value, kDefinitionsKey,
                    "must be a list of texts in quotes, such as ['a = 1.5', 'b = a/2']");
  reading.Scene.Panel.Definitions = DefinitionsText(lines);
  ReadDefinitions(reading.Scene.Panel.Definitions, reading.Definitions);
  return {};
}

// What moves: a list of at least one text that --animate reads.
std::string ReadMovingValues(const toml::node& value, TAnimation& animation) {
  const auto* list = value.as_array();
  if (list == nullptr || list->empty()) return KeyError(value, kAnimateKey, kAnimateForm);
  for (const toml::node& node : *list) {
    const auto* text = node.as_string();
    if (text == nullptr) return KeyError(node, kAnimateKey, kAnimateForm);
    TMovingValueResult moving = ParseMovingValue(text->get());
    if (!moving.Value)
      return LineText(node.source()) + ": key " + Quoted(kAnimateKey) + ": " +
             PrintableText(moving.Error);
    animation.Moving.push_back(std::move(*moving.Value));
  }
  return {};
}

std::string ReadFramesPerSecond(const toml::node& value, double& fps) {
  const std::optional<double> read = value.value<double>();
  if (!read || !(*read > 0 && *read <= kMaxFramesPerSecond) || value.is_boolean())
    return KeyError(value, kFpsKey,
                    "must be a number above 0 and at most " + FormatShortest(kMaxFramesPerSecond));
  fps = *read;
  return {};
}

std::string ReadAnimationEntry(const toml::key& key, const toml::node& value,
                               TAnimation& animation) {
  const std::string_view name = key.str();
  if (name == kAnimateKey) return ReadMovingValues(value, animation);
  if (name == kFramesKey)
    return ReadWholeNumber(kFramesKey, 1, kMaxFrameCount, value, animation.Frames);
  if (name == kFpsKey) return ReadFramesPerSecond(value, animation.FramesPerSecond);
  if (name == kLoopKey) return ReadFlag(kLoopKey, value, animation.Loop);
  return LineText(key.source()) + ": unknown key " + Quoted(name) + " of the animation";
}

// The table [animation]; what moves must be given, and each name must move something of the
// scene, so its definitions are read first.
std::string ReadAnimation(const toml::node& value, TSceneReading& reading) {
  const auto* table = value.as_table();
  if (table == nullptr) return KeyError(value, kAnimationKey, "must be a table [animation]");
  const toml::node* moving = table->get(kAnimateKey);
  if (moving == nullptr)
    return LineText(value.source()) + ": the animation needs the key " + Quoted(kAnimateKey) +
           ", such as animate = ['alfa-view=10..370']";
  TAnimation& animation = reading.Scene.Animation;
  for (const auto& [key, entry] : *table) {
    std::string error = ReadAnimationEntry(key, entry, animation);
    if (!error.empty()) return error;
  }
  const std::string problem = AnimationProblem(animation, reading.Scene.Panel);
  if (problem.empty()) return {};
  return LineText(moving->source()) + ": key " + Quoted(kAnimateKey) + ": " +
         PrintableText(problem);
}

template <typename TMode, size_t N>
std::string ReadMode(const TModeKey<TMode, N>& entry, const toml::node& value, TScene& scene) {
  const auto* text = value.as_string();
  const std::optional<TMode> mode =
      text == nullptr ? std::nullopt : ModeOfName(entry.names, text->get());
  if (!mode)
    return KeyError(value, entry.key, "must be " + ModeNameList(entry.names) + ", in quotes");
  scene.Paint.*entry.field = *mode;
  return {};
}

// The axes' kind or one of the texts over the picture; false, with nothing read, for another key.
bool ReadAnnotation(std::string_view name, const toml::node& value, TAnnotations& annotations,
                    std::string& error) {
  if (name == kAxesKey) {
    const auto* text = value.as_string();
    const std::optional<TAxesKind> kind =
        text == nullptr ? std::nullopt : ModeOfName(kAxesNames, text->get());
    if (kind) annotations.axes = *kind;
    if (!kind) error = KeyError(value, name, "must be " + ModeNameList(kAxesNames) + ", in quotes");
    return true;
  }
  for (const auto& entry : AnnotationTexts(annotations)) {
    if (name != entry.key) continue;
    const auto* text = value.as_string();
    if (text != nullptr) *entry.text = text->get();
    if (text == nullptr) error = KeyError(value, name, "must be a string in quotes");
    return true;
  }
  return false;
}

// Stores one key's value; the message when the key is unknown or its value cannot be used.
std::string ReadEntry(const toml::key& key, const toml::node& value, TSceneReading& reading) {
  const std::string_view name = key.str();
  TScene& scene = reading.Scene;
  if (name == kDefinitionsKey) return {};  // read before every other key
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (name == SceneKey(box))
      return ReadBoxText(box, value, reading.Scene.Panel.*box.field, reading);
  }
  for (const TColorKey& entry : kColorKeys) {
    if (name == entry.key) return ReadColor(entry, value, scene);
  }
  for (const TNumberKey& entry : kNumberKeys) {
    if (name == entry.key) return ReadNumber(entry, value, scene);
  }
  if (name == kSurfacesKey) return ReadSurfaces(value, reading);
  if (IsColourByKey(name)) return ReadColourBy(name, value, scene.Panel.SurfaceColourBy);
  if (name == kColourBarKey) return ReadFlag(kColourBarKey, value, scene.ColourBars);
  if (name == kNameKey || name == kVisibleKey || name == kSwapSidesKey || name == kFloorColorsKey)
    return ReadSceneSurfaceEntry(name, value, reading);
  if (name == kDepthKey.key) return ReadMode(kDepthKey, value, scene);
  if (name == kShadingKey.key) return ReadMode(kShadingKey, value, scene);
  if (name == kGridLinesKey)
    return ReadWholeNumber(kGridLinesKey, 0, kMostGridLineSpacing, value, scene.GridLines.every);
  if (name == kGridColorKey)
    return ReadColorOf(kGridColorKey, value, scene.GridLines.colour.emplace());
  if (name == kAnimationKey) return ReadAnimation(value, reading);
  if (std::string error; ReadAnnotation(name, value, scene.Annotations, error)) return error;
  return LineText(key.source()) + ": unknown key " + Quoted(name);
}

// Whole numbers and colours as the TOML library writes them.
std::string ValueText(const toml::node& value) {
  std::ostringstream text;
  text << toml::toml_formatter(value, toml::format_flags::none);
  return text.str();
}

// A character that a TOML text may hold only as an escape (a C0 control or DEL), or that a text
// editor or a terminal would not show as itself (tab, and the C1 controls).
bool NeedsEscape(std::string_view text, size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return true;
  if (byte != 0xC2 || i + 1 == text.size()) return false;
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= 0x80 && next < 0xA0;
}

// A text in double quotes, with the TOML escapes of a quote, a backslash and every character
// that needs one: each control character as \uXXXX but for the five with short escapes.
std::string BasicString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kShortEscaped = "\"\\\b\t\n\f\r";
  static constexpr std::string_view kShortEscapeLetters = "\"\\btnfr";
  std::string quoted(1, '"');
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (const size_t shortEscape = kShortEscaped.find(c); shortEscape != kShortEscaped.npos) {
      quoted += '\\';
      quoted += kShortEscapeLetters[shortEscape];
      continue;
    }
    if (!NeedsEscape(text, i)) {
      quoted += c;
      continue;
    }
    // A C1 control is the two bytes C2 80..9F; its code point is the second byte.
    const auto code = static_cast<unsigned char>(text[i] == '\xC2' ? text[++i] : c);
    quoted += "\\u00";
    quoted += kHex[code >> 4];
    quoted += kHex[code & 0xF];
  }
  return quoted + '"';
}

// A box's text as a person would type it: in single quotes, where everything stands for itself,
// unless it holds a single quote or a character that needs an escape. Every text so stays on
// its key's line and reads back byte for byte.
std::string SceneString(std::string_view text) {
  bool literal = text.find('\'') == text.npos;
  for (size_t i = 0; literal && i < text.size(); ++i) literal = !NeedsEscape(text, i);
  if (!literal) return BasicString(text);
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

// The comments of the short lines start in one column.
constexpr size_t kCommentColumn = 34;

std::string EntryLine(std::string_view key, std::string_view value, std::string_view meaning) {
  std::string line = std::string(key) + " = " + std::string(value) + "  ";
  if (line.size() < kCommentColumn) line.resize(kCommentColumn, ' ');
  return line + "# " + std::string(meaning) + "\n";
}

toml::array ColorArray(const TRGB& color) {
  return toml::array{color.R, color.G, color.B};
}

// Gives a form such as 255,128,0, whose characters all count as plain, so ShellWord leaves it
// unquoted.
std::string ColorOptionValue(const TRGB& color) {
  return std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B);
}

// The definitions one a line in a list, after a comment; nothing where there are none, so that
// a scene without them is written as it always was.
std::string DefinitionsEntry(std::string_view definitions) {
  const std::vector<std::string> lines = DefinitionLines(definitions);
  if (lines.empty()) return {};
  std::string entry =
      "# " + std::string(kDefinitionsMeaning) + "\n" + std::string(kDefinitionsKey) + " = [\n";
  for (const std::string& line : lines) entry += "  " + SceneString(line) + ",\n";
  return entry + "]\n";
}

// Characters that no POSIX shell gives a meaning to anywhere in a word.
bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("+-.,/:=@%_").find(c) != std::string_view::npos;
}

// The word as a shell reads it back: plain words bare, others in single quotes, a single quote
// as '\''.
std::string ShellWord(std::string_view text) {
  // all_of is true for an empty range, so the empty text needs its own test. It must come out as
  // '' or the shell would drop the word and the option would take the next one as its value.
  if (!text.empty() && std::all_of(text.begin(), text.end(), IsPlainShellCharacter)) {
    return std::string(text);
  }
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Starts with the separating space, so results can be appended to a command line one after
// another.
std::string OptionWords(std::string_view option, std::string_view value) {
  std::string words(1, ' ');
  words.append(option).push_back(' ');
  return words.append(ShellWord(value));
}

// The line of a mode's key, only where it is not the default: a scene of the plain painting
// is written as it always was.
template <typename TMode, size_t N>
std::string ModeEntry(const TModeKey<TMode, N>& entry, const TScene& scene) {
  const TMode mode = scene.Paint.*entry.field;
  if (mode == TPaintMode{}.*entry.field) return {};
  return EntryLine(entry.key, SceneString(NameOfMode(entry.names, mode)), entry.meaning);
}

template <typename TMode, size_t N>
std::string ModeOption(const TModeKey<TMode, N>& entry, const TScene& scene) {
  const TMode mode = scene.Paint.*entry.field;
  if (mode == TPaintMode{}.*entry.field) return {};
  return OptionWords(std::string("--") + entry.key, NameOfMode(entry.names, mode));
}

std::vector<const std::string*> SurfaceTextsOf(const TSurfaceTexts& surface) {
  std::vector<const std::string*> texts{&surface.Name};
  for (const TSurfaceBox& box : kSurfaceBoxes) texts.push_back(&(surface.*box.surfaceField));
  return texts;
}

bool SameSurfaces(const std::vector<TSurfaceTexts>& a, const std::vector<TSurfaceTexts>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::vector<const std::string*> left = SurfaceTextsOf(a[i]), right = SurfaceTextsOf(b[i]);
    for (size_t k = 0; k < left.size(); ++k)
      if (*left[k] != *right[k]) return false;
    if (a[i].Visible != b[i].Visible || a[i].SwapSides != b[i].SwapSides ||
        a[i].ColourBy != b[i].ColourBy || a[i].RightColor != b[i].RightColor ||
        a[i].WrongColor != b[i].WrongColor)
      return false;
  }
  return true;
}

// A surface's keys of colouring by a value where they are not the defaults; `whose` names it.
std::string ColourByEntries(const TColourBy& colourBy, const std::string& whose) {
  const TColourBy defaults;
  std::string text;
  if (colourBy.Value != defaults.Value)
    text += EntryLine(kColourByKey, SceneString(colourBy.Value), whose + " colours by this value");
  if (colourBy.Map != defaults.Map)
    text += EntryLine(kColourMapKey, SceneString(ColourMapName(colourBy.Map)), "through this map");
  if (colourBy.Range)
    text += EntryLine(kColourRangeKey, SceneString(ValueRangeText(*colourBy.Range)),
                      "over these values");
  if (colourBy.BothSides) text += EntryLine(kColourBothSidesKey, "true", "on both sides");
  return text;
}

std::string ColourByOptions(const TColourBy& colourBy) {
  const TColourBy defaults;
  std::string words;
  if (colourBy.Value != defaults.Value) words += OptionWords("--color-by", colourBy.Value);
  if (colourBy.Map != defaults.Map) words += OptionWords("--colormap", ColourMapName(colourBy.Map));
  if (colourBy.Range) words += OptionWords("--color-range", ValueRangeText(*colourBy.Range));
  if (colourBy.BothSides) words += " --color-by-both-sides";
  return words;
}

std::string ColourPairText(const std::array<TRGB, 2>& colours) {
  return "[" + ValueText(ColorArray(colours[0])) + ", " + ValueText(ColorArray(colours[1])) + "]";
}

// The first surface's name, whether it is drawn, whether its sides are swapped and the floor's
// colours where they are not the defaults, then a table for each surface after the first:
// nothing for a scene of one plain surface and the first surface's colours on the floor, which
// is written as it always was.
std::string SurfacesText(const TScene& scene) {
  const TPanelModel& panel = scene.Panel;
  std::string text;
  if (!panel.SurfaceName.empty())
    text += EntryLine(kNameKey, SceneString(panel.SurfaceName), "the first surface's name");
  if (!panel.SurfaceVisible) text += EntryLine(kVisibleKey, "false", "the first surface is hidden");
  if (panel.SurfaceSwapSides)
    text += EntryLine(kSwapSidesKey, "true", "the first surface's colours on the other sides");
  text += ColourByEntries(panel.SurfaceColourBy, "the first surface");
  if (!scene.ColourBars) text += EntryLine(kColourBarKey, "false", "no colour bars");
  if (scene.FloorColors)
    text += EntryLine(kFloorColorsKey, ColourPairText(*scene.FloorColors), "the floor's tiles");
  for (const TSurfaceTexts& surface : panel.MoreSurfaces) {
    text += "\n[[" + std::string(kSurfacesKey) + "]]  # a surface after the first\n";
    if (!surface.Name.empty()) text += EntryLine(kNameKey, SceneString(surface.Name), "its name");
    if (!surface.Visible) text += EntryLine(kVisibleKey, "false", "hidden");
    if (surface.SwapSides)
      text += EntryLine(kSwapSidesKey, "true", "its colours on the other sides");
    text += ColourByEntries(surface.ColourBy, "it");
    for (const TSurfaceBox& box : kSurfaceBoxes) {
      const TEditBoxInfo& info = kEditBoxes[EditBoxIndex(box.panelField)];
      text += EntryLine(SceneKey(info), SceneString(surface.*box.surfaceField), info.meaning);
    }
    text += EntryLine(kColorKeys[0].key, ValueText(ColorArray(surface.RightColor)),
                      "side the normals point to");
    text +=
        EntryLine(kColorKeys[1].key, ValueText(ColorArray(surface.WrongColor)), "the other side");
  }
  return text;
}

// The options of the surfaces after the first, with what differs from the defaults, and the
// floor's colours.
std::string SurfaceOptions(const TScene& scene) {
  const TPanelModel& panel = scene.Panel;
  std::string line;
  if (!panel.SurfaceName.empty()) line += OptionWords("--name", panel.SurfaceName);
  if (!panel.SurfaceVisible) line += " --hide";
  if (panel.SurfaceSwapSides) line += " --swap-sides";
  line += ColourByOptions(panel.SurfaceColourBy);
  if (!scene.ColourBars) line += " --no-colorbar";
  const TSurfaceTexts defaults;
  for (const TSurfaceTexts& surface : panel.MoreSurfaces) {
    line += " --add-surface";
    if (!surface.Name.empty()) line += OptionWords("--name", surface.Name);
    if (!surface.Visible) line += " --hide";
    if (surface.SwapSides) line += " --swap-sides";
    line += ColourByOptions(surface.ColourBy);
    for (const TSurfaceBox& box : kSurfaceBoxes) {
      const std::string& text = surface.*box.surfaceField;
      if (text != defaults.*box.surfaceField)
        line += OptionWords(kEditBoxes[EditBoxIndex(box.panelField)].option, text);
    }
    if (surface.RightColor != defaults.RightColor)
      line += OptionWords("--right-color", ColorOptionValue(surface.RightColor));
    if (surface.WrongColor != defaults.WrongColor)
      line += OptionWords("--wrong-color", ColorOptionValue(surface.WrongColor));
  }
  if (scene.FloorColors) {
    line += OptionWords("--floor-colors", ColorOptionValue((*scene.FloorColors)[0]) + "," +
                                              ColorOptionValue((*scene.FloorColors)[1]));
  }
  return line;
}

// The parameter lines' keys, each written only where it is not the default: a scene without
// lines is written as it always was.
std::string GridLineEntries(const TGridLines& lines) {
  std::string entries;
  if (lines.every != 0)
    entries +=
        EntryLine(kGridLinesKey, ValueText(toml::value<int64_t>(lines.every)), kGridLinesMeaning);
  if (lines.colour)
    entries += EntryLine(kGridColorKey, ValueText(ColorArray(*lines.colour)), kGridColorMeaning);
  return entries;
}

std::string GridLineOptions(const TGridLines& lines) {
  std::string words;
  if (lines.every != 0)
    words += OptionWords(std::string("--") + kGridLinesKey, std::to_string(lines.every));
  if (lines.colour)
    words += OptionWords(std::string("--") + kGridColorKey, ColorOptionValue(*lines.colour));
  return words;
}

// A frame rate as TOML writes it: a whole number bare, any other with its point.
std::string FramesPerSecondText(double fps) {
  if (fps == std::trunc(fps)) return ValueText(toml::value<int64_t>(static_cast<int64_t>(fps)));
  return FormatShortest(fps);
}

// The table of the animation, last in the file since a table holds every key after its
// header; nothing where nothing moves, so that a still's scene is written as it always was.
std::string AnimationText(const TAnimation& animation) {
  if (animation.Moving.empty()) return {};
  std::string list;
  for (const TMovingValue& value : animation.Moving)
    list += (list.empty() ? "" : ", ") + SceneString(MovingValueText(value));
  return "\n[" + std::string(kAnimationKey) + "]  # the values that move over the frames\n" +
         "# each NAME=FROM..TO: a box's key (alfa-view, dist, x1, ...) or a definition's name\n" +
         std::string(kAnimateKey) + " = [" + list + "]\n" +
         EntryLine(kFramesKey, ValueText(toml::value<int64_t>(animation.Frames)),
                   "number of frames") +
         EntryLine(kFpsKey, FramesPerSecondText(animation.FramesPerSecond), "frames per second") +
         EntryLine(kLoopKey, animation.Loop ? "true" : "false", "there and back within the frames");
}

std::string AnnotationEntries(const TAnnotations& annotations) {
  const TAnnotations defaults;
  std::string entries;
  if (annotations.axes != defaults.axes)
    entries +=
        EntryLine(kAxesKey, SceneString(NameOfMode(kAxesNames, annotations.axes)), kAxesMeaning);
  const auto given = AnnotationTexts(annotations), fallback = AnnotationTexts(defaults);
  for (size_t k = 0; k < given.size(); ++k)
    if (*given[k].text != *fallback[k].text)
      entries += EntryLine(given[k].key, SceneString(*given[k].text), given[k].meaning);
  return entries;
}

std::string AnnotationOptions(const TAnnotations& annotations) {
  const TAnnotations defaults;
  std::string words;
  if (annotations.axes != defaults.axes)
    words += OptionWords("--" + std::string(kAxesKey), NameOfMode(kAxesNames, annotations.axes));
  const auto given = AnnotationTexts(annotations), fallback = AnnotationTexts(defaults);
  for (size_t k = 0; k < given.size(); ++k)
    if (*given[k].text != *fallback[k].text)
      words += OptionWords("--" + std::string(given[k].key), *given[k].text);
  return words;
}

// A scene is read only from a regular file, so a FIFO or a device never holds up the program.
TFileText ReadSceneFile(const std::string& path) {
  return ReadRegularFile(path, kMaxSceneBytes);
}

}  // namespace

bool operator==(const TScene& a, const TScene& b) {
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (a.Panel.*box.field != b.Panel.*box.field) return false;
  }
  return a.Panel.Definitions == b.Panel.Definitions && a.RightColor == b.RightColor &&
         a.WrongColor == b.WrongColor && a.ClientWidth == b.ClientWidth &&
         a.ClientHeight == b.ClientHeight && a.Antialias == b.Antialias && a.Paint == b.Paint &&
         a.FloorColors == b.FloorColors && a.Panel.SurfaceName == b.Panel.SurfaceName &&
         a.Panel.SurfaceVisible == b.Panel.SurfaceVisible &&
         a.Panel.SurfaceSwapSides == b.Panel.SurfaceSwapSides &&
         a.Panel.SurfaceColourBy == b.Panel.SurfaceColourBy && a.ColourBars == b.ColourBars &&
         SameSurfaces(a.Panel.MoreSurfaces, b.Panel.MoreSurfaces) && a.GridLines == b.GridLines &&
         a.Animation == b.Animation && a.Annotations == b.Annotations;
}

std::string SceneKey(const TEditBoxInfo& box) {
  if (box.option == nullptr) return std::string(kTopLimitKey);
  // Drops the two leading dashes of the option, so an option must have at least two characters, or
  // substr throws.
  return std::string(box.option).substr(2);
}

TSceneResult ParseScene(std::string_view text) {
  const TTomlStructure structure = ReadTomlStructure(text);
  if (structure.tooDeepLine) {
    return Refused("line " + std::to_string(*structure.tooDeepLine) +
                   ": keys, tables or arrays nested more than " + std::to_string(kMaxTomlNesting) +
                   " levels deep");
  }
  if (structure.tooLongValueLine) {
    return Refused("line " + std::to_string(*structure.tooLongValueLine) +
                   ": a value without quotes longer than " + std::to_string(kMaxTomlBareValue) +
                   " characters");
  }
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return Refused(ParseErrorText(error, structure));
  } catch (const TTomlCheckFailure& failure) {
    return Refused("the file is no TOML that can be read (the TOML reader's check '" +
                   std::string(failure.what()) + "' failed)");
  }
  TSceneReading reading;
  TScene& scene = reading.Scene;
  if (const toml::node* definitions = table.get(kDefinitionsKey)) {
    std::string error = ReadDefinitionList(*definitions, reading);
    if (!error.empty()) return Refused(std::move(error));
  }
  for (const auto& [key, value] : table) {
    std::string error = ReadEntry(key, value, reading);
    if (!error.empty()) return Refused(std::move(error));
  }
  // Only a factor above 1 can make the finer canvas too large, so its key is there to name.
  static_assert(kMaxClientWidth + kCanvasMargin <= kMaxCanvasSide &&
                kMaxClientHeight + kCanvasMargin <= kMaxCanvasSide);
  if (!IsDrawable({scene.ClientWidth, scene.ClientHeight, scene.Antialias})) {
    return Refused(
        KeyError(*table.get("antialias"), "antialias",
                 "is too large for the size: the picture drawn that many times finer would "
                 "be more than " +
                     std::to_string(kMaxCanvasSide) + " pixels on a side"));
  }
  return {std::move(scene), {}, std::move(reading.ValueFault)};
}

std::string SceneToText(const TScene& scene) {
  std::string text =
      "# A Penumbrix scene (docs/scene-format.md). Each key is the penumbrix-render option of\n"
      "# the same name; a key left out takes its default. The top limit y2 follows from x1, x2,\n"
      "# y1 and the client size, as in the control panel.\n";
  for (const TEditBoxInfo& box : kEditBoxes) {
    text += EntryLine(SceneKey(box), SceneString(scene.Panel.*box.field), box.meaning);
    if (box.field == &TPanelModel::EditRovZ) text += DefinitionsEntry(scene.Panel.Definitions);
  }
  for (const TColorKey& entry : kColorKeys) {
    text += EntryLine(entry.key, ValueText(ColorArray(scene.*entry.field)), entry.meaning);
  }
  for (const TNumberKey& entry : kNumberKeys) {
    text +=
        EntryLine(entry.key, ValueText(toml::value<int64_t>(scene.*entry.field)), entry.meaning);
  }
  // The keys of the parameter lines stand at the top level, before the surfaces' tables.
  return text + ModeEntry(kDepthKey, scene) + ModeEntry(kShadingKey, scene) +
         GridLineEntries(scene.GridLines) + AnnotationEntries(scene.Annotations) +
         SurfacesText(scene) + AnimationText(scene.Animation);
}

TSceneResult LoadScene(const std::string& path) {
  const TFileText file = ReadSceneFile(path);
  if (!file.Text) return Refused("cannot read the scene " + Quoted(path) + ": " + file.Reason);
  TSceneResult parsed = ParseScene(*file.Text);
  const std::string where = "scene " + Quoted(path) + ", ";
  if (!parsed.Scene) parsed.Error = where + parsed.Error;
  if (!parsed.ValueFault.empty()) parsed.ValueFault = where + parsed.ValueFault;
  return parsed;
}

std::optional<std::string> SaveScene(const std::string& path, const TScene& scene) {
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (!IsUtf8(scene.Panel.*box.field)) {
      return CannotWriteText(path, "the text of key " + Quoted(SceneKey(box)) + " is not UTF-8");
    }
  }
  if (!IsUtf8(scene.Panel.Definitions))
    return CannotWriteText(path, "the text of key " + Quoted(kDefinitionsKey) + " is not UTF-8");
  for (const TSurfaceTexts& surface : scene.Panel.MoreSurfaces)
    for (const std::string* text : SurfaceTextsOf(surface))
      if (!IsUtf8(*text)) return CannotWriteText(path, "a text of a surface is not UTF-8");
  if (!IsUtf8(scene.Panel.SurfaceColourBy.Value) ||
      std::any_of(scene.Panel.MoreSurfaces.begin(), scene.Panel.MoreSurfaces.end(),
                  [](const TSurfaceTexts& surface) { return !IsUtf8(surface.ColourBy.Value); }))
    return CannotWriteText(path, "the value a surface is coloured by is not UTF-8");
  if (!IsUtf8(scene.Panel.SurfaceName))
    return CannotWriteText(path, "the text of key " + Quoted(kNameKey) + " is not UTF-8");
  for (const TMovingValue& value : scene.Animation.Moving)
    if (!IsUtf8(value.Name))
      return CannotWriteText(path, "the text of key " + Quoted(kAnimateKey) + " is not UTF-8");
  for (const auto& entry : AnnotationTexts(scene.Annotations))
    if (!IsUtf8(*entry.text))
      return CannotWriteText(path, "the text of key " + Quoted(entry.key) + " is not UTF-8");
  const std::string text = SceneToText(scene);
  return WriteFileSafely(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

namespace {

// The animation's options, each only where it is not the default; none for a still.
std::string AnimationOptions(const TAnimation& animation) {
  if (animation.Moving.empty()) return {};
  std::string words;
  for (const TMovingValue& moving : animation.Moving)
    words += OptionWords("--animate", MovingValueText(moving));
  if (animation.Frames != kDefaultFrameCount)
    words += OptionWords("--frames", std::to_string(animation.Frames));
  if (animation.FramesPerSecond != kDefaultFramesPerSecond)
    words += OptionWords("--fps", FormatShortest(animation.FramesPerSecond));
  if (animation.Loop) words += " --loop";
  return words;
}

}  // namespace

std::string SceneToCommandLine(const TScene& scene) {
  const TScene defaults;
  std::string line = "penumbrix-render";
  for (const TEditBoxInfo& box : kEditBoxes) {
    const std::string& text = scene.Panel.*box.field;
    if (box.option != nullptr && text != box.defaultText) line += OptionWords(box.option, text);
    if (box.field == &TPanelModel::EditRovZ)
      for (const std::string& definition : DefinitionLines(scene.Panel.Definitions))
        line += OptionWords("--define", definition);
  }
  for (const TColorKey& entry : kColorKeys) {
    const TRGB& color = scene.*entry.field;
    if (color != defaults.*entry.field) {
      line += OptionWords(std::string("--") + entry.key, ColorOptionValue(color));
    }
  }
  if (scene.ClientWidth != defaults.ClientWidth || scene.ClientHeight != defaults.ClientHeight) {
    line += OptionWords(
        "--size", std::to_string(scene.ClientWidth) + "x" + std::to_string(scene.ClientHeight));
  }
  if (scene.Antialias != defaults.Antialias) {
    line += OptionWords("--antialias", std::to_string(scene.Antialias));
  }
  line += ModeOption(kDepthKey, scene) + ModeOption(kShadingKey, scene) +
          GridLineOptions(scene.GridLines) + AnnotationOptions(scene.Annotations) +
          SurfaceOptions(scene) + AnimationOptions(scene.Animation);
  return line;
}
