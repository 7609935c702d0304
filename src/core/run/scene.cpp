#include "run/scene.h"

#include <toml++/toml.h>
#include <algorithm>
#include <array>
#include <sstream>

#include "base/regular_file.h"
#include "base/safe_file.h"

namespace {

// The whole-number settings of a scene.
struct TNumberKey {
  const char* key;
  int32_t TScene::*field;
  int32_t low, high;
  const char* meaning;
};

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

// The key of the one box without an option.
constexpr std::string_view kTopLimitKey = "y2";

// A scene is a few lines; a larger file is no scene, and a device that never ends is not read
// to its end.
constexpr size_t kMaxSceneBytes = 1 << 20;

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text).push_back('\'');
  return quoted;
}

std::string LineText(const toml::source_region& where) {
  return "line " + std::to_string(where.begin.line);
}

std::string KeyError(const toml::node& value, std::string_view key, std::string_view problem) {
  return LineText(value.source()) + ": key " + Quoted(key) + " " + std::string(problem);
}

std::string ReadBoxText(const TEditBoxInfo& box, const toml::node& value, TScene& scene) {
  const auto* text = value.as_string();
  if (text == nullptr) {
    return KeyError(value, SceneKey(box),
                    "must be a string in quotes, such as " + Quoted(box.defaultText));
  }
  scene.Panel.*box.field = text->get();
  return {};
}

std::optional<int64_t> IntegerIn(const toml::node& value, int64_t low, int64_t high) {
  const auto* number = value.as_integer();
  if (number == nullptr || number->get() < low || number->get() > high) return std::nullopt;
  return number->get();
}

std::string ReadNumber(const TNumberKey& entry, const toml::node& value, TScene& scene) {
  const std::optional<int64_t> number = IntegerIn(value, entry.low, entry.high);
  if (!number) {
    return KeyError(value, entry.key,
                    "must be a whole number from " + std::to_string(entry.low) + " to " +
                        std::to_string(entry.high));
  }
  scene.*entry.field = static_cast<int32_t>(*number);
  return {};
}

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

std::string ReadColor(const TColorKey& entry, const toml::node& value, TScene& scene) {
  const std::optional<TRGB> color = ColorOf(value);
  if (!color) {
    return KeyError(value, entry.key,
                    "must be [red, green, blue], each a whole number from 0 to 255");
  }
  scene.*entry.field = *color;
  return {};
}

// Stores one key's value; the message when the key is unknown or its value cannot be used.
std::string ReadEntry(const toml::key& key, const toml::node& value, TScene& scene) {
  const std::string_view name = key.str();
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (name == SceneKey(box)) return ReadBoxText(box, value, scene);
  }
  for (const TColorKey& entry : kColorKeys) {
    if (name == entry.key) return ReadColor(entry, value, scene);
  }
  for (const TNumberKey& entry : kNumberKeys) {
    if (name == entry.key) return ReadNumber(entry, value, scene);
  }
  return LineText(key.source()) + ": unknown key " + Quoted(name);
}

// Values in the forms a person would type them: texts in single quotes where they can be, with
// escapes only where they must be, and every line break as an escape so that a text stays on
// its key's line.
constexpr toml::format_flags kValueFormat =
    toml::format_flags::allow_literal_strings | toml::format_flags::allow_unicode_strings;

std::string ValueText(const toml::node& value) {
  std::ostringstream text;
  text << toml::toml_formatter(value, kValueFormat);
  return text.str();
}

// The comments of the short lines start in one column.
constexpr size_t kCommentColumn = 34;

std::string EntryLine(std::string_view key, const toml::node& value, std::string_view meaning) {
  std::string line = std::string(key) + " = " + ValueText(value) + "  ";
  if (line.size() < kCommentColumn) line.resize(kCommentColumn, ' ');
  return line + "# " + std::string(meaning) + "\n";
}

toml::array ColorArray(const TRGB& color) {
  return toml::array{color.R, color.G, color.B};
}

std::string ColorOptionValue(const TRGB& color) {
  return std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B);
}

// Characters that no POSIX shell gives a meaning to anywhere in a word.
bool IsPlainShellCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("+-.,/:=@%_").find(c) != std::string_view::npos;
}

// The word as a shell reads it back: plain words bare, others in single quotes, a single quote
// as '\''.
std::string ShellWord(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), IsPlainShellCharacter)) {
    return std::string(text);
  }
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string OptionWords(std::string_view option, std::string_view value) {
  std::string words(1, ' ');
  words.append(option).push_back(' ');
  return words.append(ShellWord(value));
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
  return a.RightColor == b.RightColor && a.WrongColor == b.WrongColor &&
         a.ClientWidth == b.ClientWidth && a.ClientHeight == b.ClientHeight &&
         a.Antialias == b.Antialias;
}

std::string SceneKey(const TEditBoxInfo& box) {
  if (box.option == nullptr) return std::string(kTopLimitKey);
  return std::string(box.option).substr(2);
}

TSceneResult ParseScene(std::string_view text) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    return {std::nullopt, LineText(error.source()) + ": " + std::string(error.description())};
  }
  TScene scene;
  for (const auto& [key, value] : table) {
    std::string error = ReadEntry(key, value, scene);
    if (!error.empty()) return {std::nullopt, std::move(error)};
  }
  // Only a factor above 1 can make the finer canvas too large, so its key is there to name.
  static_assert(kMaxClientWidth + kCanvasMargin <= kMaxCanvasSide &&
                kMaxClientHeight + kCanvasMargin <= kMaxCanvasSide);
  if (!IsDrawable({scene.ClientWidth, scene.ClientHeight, scene.Antialias})) {
    return {std::nullopt,
            KeyError(*table.get("antialias"), "antialias",
                     "is too large for the size: the picture drawn that many times finer would "
                     "be more than " +
                         std::to_string(kMaxCanvasSide) + " pixels on a side")};
  }
  return {std::move(scene), {}};
}

std::string SceneToText(const TScene& scene) {
  std::string text =
      "# A Penumbrix scene (docs/scene-format.md). Each key is the penumbrix-render option of\n"
      "# the same name; a key left out takes its default. The top limit y2 follows from x1, x2,\n"
      "# y1 and the client size, as in the control panel.\n";
  for (const TEditBoxInfo& box : kEditBoxes) {
    text += EntryLine(SceneKey(box), toml::value<std::string>(scene.Panel.*box.field), box.meaning);
  }
  for (const TColorKey& entry : kColorKeys) {
    text += EntryLine(entry.key, ColorArray(scene.*entry.field), entry.meaning);
  }
  for (const TNumberKey& entry : kNumberKeys) {
    text += EntryLine(entry.key, toml::value<int64_t>(scene.*entry.field), entry.meaning);
  }
  return text;
}

TSceneResult LoadScene(const std::string& path) {
  const TFileText file = ReadSceneFile(path);
  if (!file.Text)
    return {std::nullopt, "cannot read the scene " + Quoted(path) + ": " + file.Reason};
  TSceneResult parsed = ParseScene(*file.Text);
  if (!parsed.Scene) parsed.Error = "scene " + Quoted(path) + ", " + parsed.Error;
  return parsed;
}

std::optional<std::string> SaveScene(const std::string& path, const TScene& scene) {
  const std::string text = SceneToText(scene);
  return WriteFileSafely(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string SceneToCommandLine(const TScene& scene) {
  const TScene defaults;
  std::string line = "penumbrix-render";
  for (const TEditBoxInfo& box : kEditBoxes) {
    const std::string& text = scene.Panel.*box.field;
    if (box.option != nullptr && text != box.defaultText) line += OptionWords(box.option, text);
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
  return line;
}
