// The whole run on any command line, the way penumbrix-render makes its picture: the options
// fill the panel, the top limit follows, and the run draws into the canvas of one plotter that
// lives from input to input, as the desktop program's does from Start to Start.
//
// The input holds one argument per line. Grids are kept small (at most kLargestSegmentCount
// segments) so that one input runs in milliseconds; no picture is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "render_options.h"
#include "run/picture_defaults.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

constexpr int32_t kLargestSegmentCount = 30;

std::vector<std::string_view> ArgumentsOf(std::string_view text) {
  std::vector<std::string_view> arguments;
  while (!text.empty()) {
    const size_t lineBreak = text.find('\n');
    arguments.push_back(text.substr(0, lineBreak));
    if (lineBreak == std::string_view::npos) break;
    text.remove_prefix(lineBreak + 1);
  }
  return arguments;
}

// A larger count is folded into 1..kLargestSegmentCount; the others, among them those the run
// refuses, stay as typed.
void KeepGridSmall(TPanelModel& panel) {
  const int32_t segments = TextToWholeNumber(panel.EditSegm);
  if (segments > kLargestSegmentCount)
    panel.EditSegm = std::to_string(1 + segments % kLargestSegmentCount);
}

// What penumbrix-render does after reading its options: the run draws the scene of the options,
// its colours, painting mode and parameter lines, so that an option given once does not stay for
// the next input.
void Render(const TRenderOptions& options, TPlotter& plotter) {
  TPanelModel panel = options.Panel;
  KeepGridSmall(panel);
  try {
    plotter.SetY2(panel, kClientWidth, kClientHeight);
  } catch (const FloatingPointFault&) {
    return;  // the program stops here with the fault's message
  }
  TQuietRunHost host;
  plotter.Plocha(SceneOfOptions(options, panel), host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Three threads: the banded passes run, with odd band edges, without the cost of a thread
  // per core for the small grids of the inputs.
  static TPlotter plotter(3);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TParsedOptions parsed = ParseRenderOptions(ArgumentsOf(text));
  if (!parsed.Options) return 0;
  if (parsed.Options->ShowHelp) {
    RenderUsage();
    return 0;
  }
  if (!parsed.Options->ShowVersion) Render(*parsed.Options, plotter);
  return 0;
}
