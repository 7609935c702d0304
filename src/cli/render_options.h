// The command line of penumbrix-render: one option per edit box of the control panel, the two
// colours, the picture file and the number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation_export.h"
#include "base/types.h"
#include "run/animation_plan.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/picture_size.h"
#include "run/scene.h"

struct TRenderOptions {
  TPanelModel Panel;               // the panel's defaults, overridden by the options given
  std::optional<TRGB> RightColor;  // none: the program's default
  std::optional<TRGB> WrongColor;
  std::string OutputPath;  // empty: the picture is made but not written
  TPictureFormat OutputFormat = kDefaultPictureFormat;
  std::string MeshPath;     // empty: no mesh is written; else the format follows its suffix
  int32_t ThreadCount = 0;  // the run's threads; 0: one per core
  // The view's client size the picture is drawn for (--size), and how many times finer it is
  // drawn before its blocks are averaged down (--antialias).
  int32_t ClientWidth = kClientWidth, ClientHeight = kClientHeight;
  int32_t Antialias = 1;
  TPaintMode Paint;                                // --depth and --shading
  std::optional<std::array<TRGB, 2>> FloorColors;  // none: the first surface's colours
  TGridLines GridLines;                            // --grid-lines and --grid-color
  TAnnotations Annotations;   // --axes, --xlabel, --ylabel, --zlabel, --title and --font
  bool ColourBars = true;     // false: --no-colorbar
  bool Fit = false;           // the picture window is fitted to the surface
  std::string ScenePath;      // the last scene read; its values apply where the options put it
  std::string SaveScenePath;  // empty: no scene is written; else the scene the options describe
  // What moves (--animate, --frames, --fps, --loop, or the scene's animation); with something
  // moving, -o names an animation file or numbered pictures, in AnimationOutput.
  TAnimation Animation;
  TAnimationOutput AnimationOutput;
  bool AnimateGiven = false;  // --animate was given, not only a scene's animation
  bool Quiet = false;         // no progress line
  bool ShowHelp = false;
  bool ShowVersion = false;
};

// Either the options or the message that says which option could not be read.
struct TParsedOptions {
  std::optional<TRenderOptions> Options;
  std::string Error;
};

TParsedOptions ParseRenderOptions(const std::vector<std::string_view>& arguments);

// The most threads --threads takes.
inline constexpr int32_t kMaxThreadCount = 1024;

// The suffixes of the animation files, for messages: ".mp4, .webm, .gif or .webp".
std::string AnimationFileSuffixes();

// "#rrggbb" or "R,G,B" with each channel 0..255.
std::optional<TRGB> ParseColor(std::string_view text);

// Whether the run makes an animation: something moves, and either --animate says so or -o names
// an animation. A scene's animation alone leaves a still's -o to draw the scene's picture, and
// is kept in the scene that --save-scene writes.
bool IsAnimation(const TRenderOptions& options);

// The scene the options describe, with the panel's texts as the run leaves them (the top limit
// computed, or the limits Fit chose): what --save-scene writes, and what --scene reads back.
TScene SceneOfOptions(const TRenderOptions& options, const TPanelModel& panel);

// The window's limits as the options that give them: "--x1 A --x2 B --y1 C".
std::string WindowLimitOptions(const TPanelModel& panel);

// One option as --help and the manual page list it.
struct TOptionInfo {
  std::string_view shortName;  // "-o"; empty when there is none
  std::string_view longName;   // "--output"
  std::string_view valueName;  // "FILE"; empty for an option without a value
  std::string meaning;         // each '\n' starts a new line of --help
  std::string defaultText;     // empty: none is shown
  bool alignedLong = false;    // --help lines the long name up with those that follow a short one
};

// Every option in the order --help lists them: the edit boxes', then the others.
std::vector<TOptionInfo> RenderOptionTable();

// What an exit status of penumbrix-render means.
struct TExitStatusInfo {
  int code;
  const char* meaning;
};

// The exit status of an animation that Ctrl+C stopped, as shells give a process that SIGINT ends.
inline constexpr int kExitInterrupted = 130;

inline constexpr std::array<TExitStatusInfo, 5> kExitStatuses{{
    {0, "picture or animation made"},
    {1,
     "a formula, grid or arithmetic error, or not enough memory for the picture (its message is "
     "printed)"},
    {2, "an option or output file that cannot be used"},
    {3, "the standard output cannot be written"},
    {kExitInterrupted, "an animation stopped by Ctrl+C; no part of its file is left"},
}};

// The first line of --help without "Usage: " and the program's name.
inline constexpr std::string_view kRenderSynopsis = "[OPTION VALUE]... [-o FILE]";

// What the program does, and the notes after the options, each a paragraph of one line.
std::string RenderDescription();
std::string RenderNotes();

// The text of --help, with every option's default.
std::string RenderUsage();
