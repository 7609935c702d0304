// The command line of penumbrix-render: one option per edit box of the control panel, the two
// colours, the picture file and the number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/picture_size.h"

struct TRenderOptions {
  TPanelModel Panel;               // the panel's defaults, overridden by the options given
  std::optional<TRGB> RightColor;  // none: the program's default
  std::optional<TRGB> WrongColor;
  std::string OutputPath;  // empty: the picture is made but not written
  TPictureFormat OutputFormat = kDefaultPictureFormat;
  int32_t ThreadCount = 0;  // the run's threads; 0: one per core
  // The view's client size the picture is drawn for (--size), and how many times finer it is
  // drawn before its blocks are averaged down (--antialias).
  int32_t ClientWidth = kClientWidth, ClientHeight = kClientHeight;
  int32_t Antialias = 1;
  bool Fit = false;  // the picture window is fitted to the surface and its shadow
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

// "#rrggbb" or "R,G,B" with each channel 0..255.
std::optional<TRGB> ParseColor(std::string_view text);

// The window's limits as the options that give them: "--x1 A --x2 B --y1 C".
std::string WindowLimitOptions(const TPanelModel& panel);

// The text of --help, with every option's default.
std::string RenderUsage();
