#include "render_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view kRightColorOption = "--right-color";
constexpr std::string_view kWrongColorOption = "--wrong-color";
constexpr std::string_view kOutputOption = "-o";
constexpr std::string_view kOutputLongOption = "--output";
constexpr std::string_view kThreadsOption = "--threads";
constexpr std::string_view kFitOption = "--fit";
constexpr std::string_view kSizeOption = "--size";
constexpr std::string_view kAntialiasOption = "--antialias";

// The limits --fit chooses, which no option may give as well.
constexpr std::array<std::string TPanelModel::*, 3> kFittedLimits{
    &TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1};

std::string OptionError(std::string_view option, std::string_view problem) {
  return "option '" + std::string(option) + "': " + std::string(problem);
}

// The suffixes of every format as a sentence lists them: ".png, .bmp or .ppm".
std::string SuffixList() {
  std::string list;
  for (size_t i = 0; i < kPictureFormats.size(); ++i) {
    if (i > 0) list += i + 1 == kPictureFormats.size() ? " or " : ", ";
    list += std::string(".") + PictureSuffix(kPictureFormats[i]);
  }
  return list;
}

// The whole text as digits of the base, without a sign, from low to high.
std::optional<unsigned> ParseBoundedNumber(std::string_view text, unsigned low, unsigned high,
                                           int base = 10) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<uint8_t> ParseChannel(std::string_view text, int base) {
  const std::optional<unsigned> value = ParseBoundedNumber(text, 0, 255, base);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

std::optional<TRGB> ParseHexColor(std::string_view hex) {
  if (hex.size() != 6) return std::nullopt;
  const auto red = ParseChannel(hex.substr(0, 2), 16);
  const auto green = ParseChannel(hex.substr(2, 2), 16);
  const auto blue = ParseChannel(hex.substr(4, 2), 16);
  if (!red || !green || !blue) return std::nullopt;
  return TRGB{*red, *green, *blue};
}

std::optional<TRGB> ParseDecimalColor(std::string_view text) {
  const size_t firstComma = text.find(',');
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
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (box.option != nullptr && name == box.option) return &box;
  }
  return nullptr;
}

bool IsFittedLimit(const TEditBoxInfo* box) {
  return box &&
         std::find(kFittedLimits.begin(), kFittedLimits.end(), box->field) != kFittedLimits.end();
}

bool TakesValue(std::string_view name) {
  return FindEditOption(name) || name == kRightColorOption || name == kWrongColorOption ||
         name == kOutputOption || name == kOutputLongOption || name == kThreadsOption ||
         name == kSizeOption || name == kAntialiasOption;
}

// A whole number of digits alone; nothing where the text is another, and kTooLarge where it
// does not fit.
constexpr int32_t kTooLarge = -1;
std::optional<int32_t> ParseSide(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '-' || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return kTooLarge;
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::string ClientSizeRange() {
  return std::to_string(kMinClientWidth) + "x" + std::to_string(kMinClientHeight) + " to " +
         std::to_string(kMaxClientWidth) + "x" + std::to_string(kMaxClientHeight);
}

// "WIDTHxHEIGHT" within the limits of the client size.
std::string ApplySize(std::string_view value, TRenderOptions& options) {
  const size_t cross = value.find('x');
  const std::optional<int32_t> width = ParseSide(value.substr(0, cross));
  const std::optional<int32_t> height =
      cross == value.npos ? std::nullopt : ParseSide(value.substr(cross + 1));
  if (!width || !height) {
    return OptionError(kSizeOption, "cannot read the size '" + std::string(value) +
                                        "' (use WIDTHxHEIGHT, from " + ClientSizeRange() + ")");
  }
  if (!IsClientSizeInRange(*width, *height)) {
    return OptionError(kSizeOption, "the size '" + std::string(value) +
                                        "' is out of range (use one from " + ClientSizeRange() +
                                        ")");
  }
  options.ClientWidth = *width;
  options.ClientHeight = *height;
  return {};
}

std::string ApplyAntialias(std::string_view value, TRenderOptions& options) {
  const std::optional<unsigned> factor = ParseBoundedNumber(value, 1, kMaxAntialias);
  if (!factor) {
    return OptionError(kAntialiasOption, "cannot read the factor '" + std::string(value) +
                                             "' (use a whole number from 1 to " +
                                             std::to_string(kMaxAntialias) + ")");
  }
  options.Antialias = static_cast<int32_t>(*factor);
  return {};
}

// Empty where the canvas drawn on, antialias times finer, fits its limit; else the message.
std::string CanvasSizeProblem(const TRenderOptions& options) {
  const TPictureSize size{options.ClientWidth, options.ClientHeight, options.Antialias};
  if (IsDrawable(size)) return {};
  return "options '" + std::string(kSizeOption) + "' and '" + std::string(kAntialiasOption) +
         "': a picture of " + std::to_string(size.PictureWidth()) + " x " +
         std::to_string(size.PictureHeight()) + " pixels drawn " + std::to_string(size.Antialias) +
         " times finer would be " + std::to_string(size.CanvasWidth()) + " x " +
         std::to_string(size.CanvasHeight()) + ", more than " + std::to_string(kMaxCanvasSide) +
         " on a side (use a smaller size or factor)";
}

// Stores one option's value; the error text when the value cannot be read.
std::string ApplyOption(std::string_view name, std::string_view value, TRenderOptions& options) {
  if (const TEditBoxInfo* edit = FindEditOption(name)) {
    options.Panel.*(edit->field) = std::string(value);
    return {};
  }
  if (name == kRightColorOption || name == kWrongColorOption) {
    const std::optional<TRGB> color = ParseColor(value);
    if (!color) {
      return OptionError(name, "cannot read the colour '" + std::string(value) +
                                   "' (use #rrggbb or R,G,B, each channel 0 to 255)");
    }
    (name == kRightColorOption ? options.RightColor : options.WrongColor) = color;
    return {};
  }
  if (name == kSizeOption) return ApplySize(value, options);
  if (name == kAntialiasOption) return ApplyAntialias(value, options);
  if (name == kThreadsOption) {
    const std::optional<unsigned> count = ParseBoundedNumber(value, 1, kMaxThreadCount);
    if (!count) {
      return OptionError(name, "cannot read the thread count '" + std::string(value) +
                                   "' (use a whole number from 1 to " +
                                   std::to_string(kMaxThreadCount) + ")");
    }
    options.ThreadCount = static_cast<int32_t>(*count);
    return {};
  }
  const std::optional<TPictureFormat> format = PictureFormatOf(value);
  if (!format) {
    return OptionError(name, "cannot write a picture named '" + std::string(value) + "' (use a " +
                                 SuffixList() + " file)");
  }
  options.OutputPath = std::string(value);
  options.OutputFormat = *format;
  return {};
}

std::string ColorText(const TRGB& color) {
  return std::to_string(color.R) + "," + std::to_string(color.G) + "," + std::to_string(color.B);
}

std::string UsageLine(std::string_view left, std::string_view meaning, std::string_view value) {
  char line[256];
  std::snprintf(line, sizeof line, "  %-26.*s %.*s [%.*s]\n", static_cast<int>(left.size()),
                left.data(), static_cast<int>(meaning.size()), meaning.data(),
                static_cast<int>(value.size()), value.data());
  return line;
}

}  // namespace

std::optional<TRGB> ParseColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') return ParseHexColor(text.substr(1));
  return ParseDecimalColor(text);
}

TParsedOptions ParseRenderOptions(const std::vector<std::string_view>& arguments) {
  TRenderOptions options;
  std::string_view givenLimit;  // the first option that gives a limit --fit chooses
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    if (name == "--help" || name == "-h") {
      options.ShowHelp = true;
      continue;
    }
    if (name == kFitOption) {
      options.Fit = true;
      continue;
    }
    if (name == "--version") {
      options.ShowVersion = true;
      continue;
    }
    std::optional<std::string_view> value;
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (!TakesValue(name)) {
      const bool isOption = name.starts_with("-");
      return {std::nullopt, (isOption ? "unknown option '" : "unexpected argument '") +
                                std::string(arguments[i]) + "' (see --help)"};
    }
    // The value is always the next argument, so that "--x1 -12" or "--z -2*s" read as meant.
    if (!value) {
      if (i + 1 == arguments.size()) return {std::nullopt, OptionError(name, "needs a value")};
      value = arguments[++i];
    }
    std::string error = ApplyOption(name, *value, options);
    if (!error.empty()) return {std::nullopt, std::move(error)};
    if (givenLimit.empty() && IsFittedLimit(FindEditOption(name))) givenLimit = name;
  }
  if (options.Fit && !givenLimit.empty()) {
    return {std::nullopt, OptionError(givenLimit, "cannot be given with --fit, which chooses it")};
  }
  if (std::string problem = CanvasSizeProblem(options); !problem.empty()) {
    return {std::nullopt, std::move(problem)};
  }
  return {std::move(options), {}};
}

std::string WindowLimitOptions(const TPanelModel& panel) {
  std::string line;
  for (const auto field : kFittedLimits) {
    if (!line.empty()) line += ' ';
    line += std::string(kEditBoxes[EditBoxIndex(field)].option) + ' ' + panel.*field;
  }
  return line;
}

std::string RenderUsage() {
  std::string usage =
      "Usage: penumbrix-render [OPTION VALUE]... [-o FILE]\n"
      "Draws the parametric surface (x(r,s), y(r,s), z(r,s)) with its shadow on a chequered\n"
      "floor into a picture of " +
      std::to_string(kCanvasWidth) + " x " + std::to_string(kCanvasHeight) +
      " pixels, as the Start button of Penumbrix does.\n"
      "\n"
      "Options, with their defaults in brackets (VALUE may also follow as --option=VALUE):\n";
  for (const TEditBoxInfo& box : kEditBoxes) {
    if (box.option != nullptr) {
      usage += UsageLine(std::string(box.option) + " VALUE", box.meaning, box.defaultText);
    }
  }
  usage += UsageLine("--right-color COLOUR", "side the normals point to, and floor tiles",
                     ColorText(kDefaultRightColor));
  usage += UsageLine("--wrong-color COLOUR", "the other side, and the other tiles",
                     ColorText(kDefaultWrongColor));
  usage += "  -o, --output FILE          write the picture to FILE: " + SuffixList() +
           "\n"
           "                             (without -o the picture is made but not written)\n"
           "      --threads N            make it on N threads, 1 to " +
           std::to_string(kMaxThreadCount) +
           " [one per core]\n"
           "                             (the picture is the same for every N)\n"
           "      --size WxH             the view's size, " +
           ClientSizeRange() + " [" + std::to_string(kClientWidth) + "x" +
           std::to_string(kClientHeight) +
           "]\n"
           "                             (the picture is " +
           std::to_string(kCanvasMargin) +
           " pixels wider and taller)\n"
           "      --antialias N          draw N times finer for smooth edges, 1 to " +
           std::to_string(kMaxAntialias) +
           " [1]\n"
           "                             (N x N blocks averaged; no side drawn may pass " +
           std::to_string(kMaxCanvasSide) +
           ")\n"
           "      --fit                  choose --x1, --x2 and --y1 so that the surface and its\n"
           "                             shadow fill the picture, and print them\n"
           "  -h, --help                 show this text\n"
           "      --version              show the version\n"
           "\n"
           "COLOUR is #rrggbb or R,G,B. On success the number of quads sampled is printed.\n"
           "Exit status: 0 picture made; 1 a formula, grid or arithmetic error (its message is\n"
           "printed); 2 an option or output file that cannot be used; 3 the standard output\n"
           "cannot be written.\n";
  return usage;
}
