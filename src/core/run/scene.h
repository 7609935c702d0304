// A scene: everything that makes a picture, kept in a small file a person can read and edit.
// It holds the texts of the 17 edit boxes as they are typed, so that a scene draws exactly the
// picture it was saved from, the two colours, the size of the view window's client area and
// the antialiasing.
//
// The file is TOML (docs/scene-format.md): a format made to be written by hand, with comments,
// quoted texts and whole numbers, and nothing else a scene would need. It is read and written
// with toml++, the TOML library Debian keeps (libtomlplusplus-dev), which reports every error
// with its line; the program has no parser of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "render/axes.h"
#include "render/grid_lines.h"
#include "render/paint_mode.h"
#include "run/animation_plan.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/picture_size.h"

// A scene with every value at the program's default.
struct TScene {
  TPanelModel Panel;  // the texts of the edit boxes, UTF-8
  TRGB RightColor = kDefaultRightColor;
  TRGB WrongColor = kDefaultWrongColor;
  int32_t ClientWidth = kClientWidth, ClientHeight = kClientHeight;
  int32_t Antialias = 1;
  TPaintMode Paint;  // painter's order and flat shading unless the scene says otherwise
  // The floor's two tile colours; none: the first surface's.
  std::optional<std::array<TRGB, 2>> FloorColors;
  TGridLines GridLines;      // no parameter lines unless the scene says otherwise
  TAnimation Animation;      // nothing moves unless the scene says what does
  TAnnotations Annotations;  // no axes and no title unless the scene says otherwise
  // Whether surfaces coloured by a value show their colour bars.
  bool ColourBars = true;
};

bool operator==(const TScene& a, const TScene& b);

// Either the scene or the message that says why none was read.
struct TSceneResult {
  std::optional<TScene> Scene;
  std::string Error;
  // With a scene: the first box whose text is no value of its kind ('abc' for an angle, '2*PI'
  // for the segments), told with its line and key as the command line tells it of the same
  // text; empty when there is none. The command line refuses such a scene; the control panel
  // opens it with the box marked, as typing the text would.
  std::string ValueFault;
};

// The key of a box in a scene file: its command-line option without the dashes ("alfa-view"),
// and "y2" for the top limit, which has no option.
std::string SceneKey(const TEditBoxInfo& box);

// Reads a scene file's text. A key that is left out keeps its default; an unknown key, a value
// of the wrong type or out of range, a text that is no TOML and keys or tables nested more than
// kMaxTomlNesting levels deep give no scene and a message with the line, such as "line 4: key
// 'segm' must be a string in quotes or a number, such as '100'". A box given a number without
// quotes holds the shortest text of its value ("100" for 100, 100.0 or 1e2). Texts from the file
// in a message are escaped where they hold control characters (base/printable_text.h).
TSceneResult ParseScene(std::string_view text);

// The text of a scene file that holds every key, with the meaning of each as a comment. Every
// box's text reads back byte for byte: in single quotes where it can be, else in double quotes
// with escapes. The texts must be UTF-8, which is all that TOML can hold.
std::string SceneToText(const TScene& scene);

// ParseScene on the file at `path` (a name taken byte for byte); the message names the file:
// "scene 'PATH', line 4: ..." or "cannot read the scene 'PATH': No such file or directory".
TSceneResult LoadScene(const std::string& path);

// Writes SceneToText through WriteFileSafely; the message when the file was not written, also
// when a box's text is not UTF-8: "cannot write 'PATH': the text of key 'x' is not UTF-8".
std::optional<std::string> SaveScene(const std::string& path, const TScene& scene);

// The penumbrix-render command line, quoted for a POSIX shell, that draws the scene: the
// options of the boxes that differ from their defaults (the top limit follows from the others),
// of the colours, of the size, of the antialiasing, of the modes and of the parameter lines
// where they are not the defaults, and the animation's options where something moves.
std::string SceneToCommandLine(const TScene& scene);
