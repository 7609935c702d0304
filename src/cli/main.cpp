// penumbrix-render: the rendering run of the control panel's Start button without a window; the
// options fill the panel's edit boxes and the canvas is written to a picture file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "base/safe_file.h"
#include "render/picture_writer.h"
#include "render_options.h"
#include "run/fit.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

constexpr int kExitRunError = 1;
constexpr int kExitUsageError = 2;
constexpr int kExitOutputError = 3;

// The canvas is written as it is, through the core's safe writer: a failure leaves any
// previous file as it was.
std::optional<std::string> WriteCanvas(const TCanvas& canvas, const std::string& path,
                                       TPictureFormat format) {
  const TPixelRows pixels{canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride()};
  return WritePicture(path, format, pixels);
}

void PrintError(const std::string& text) {
  std::fprintf(stderr, "penumbrix-render: %s\n", text.c_str());
}

int Render(const TRenderOptions& options) {
  TPlotter plotter(options.ThreadCount);
  plotter.SetPictureSize({options.ClientWidth, options.ClientHeight, options.Antialias});
  TPanelModel panel = options.Panel;
  if (options.RightColor) plotter.RightColor = *options.RightColor;
  if (options.WrongColor) plotter.WrongColor = *options.WrongColor;
  TQuietRunHost host;
  if (options.Fit) {
    if (!FitPictureWindow(plotter, panel, options.ClientWidth, options.ClientHeight, host)) {
      PrintError(host.error());
      return kExitRunError;
    }
  } else {
    try {
      plotter.SetY2(panel, options.ClientWidth, options.ClientHeight);
    } catch (const FloatingPointFault& fault) {
      PrintError(fault.what());
      return kExitRunError;
    }
  }
  plotter.Plocha(panel, host);
  if (!host.error().empty()) {
    PrintError(host.error());
    return kExitRunError;
  }
  if (!options.OutputPath.empty()) {
    if (const auto error =
            WriteCanvas(plotter.Picture(), options.OutputPath, options.OutputFormat)) {
      PrintError("option '-o': " + *error);
      return kExitUsageError;
    }
  }
  // The fitted limits as options, which draw the same picture without --fit.
  if (options.Fit) std::printf("%s\n", WindowLimitOptions(panel).c_str());
  // Every quad of the grid is counted, also those the picture does not show.
  std::printf("%d quads sampled\n", plotter.QuadCount);
  return 0;
}

int RunWithArguments(const std::vector<std::string_view>& arguments) {
  const TParsedOptions parsed = ParseRenderOptions(arguments);
  if (!parsed.Options) {
    PrintError(parsed.Error);
    return kExitUsageError;
  }
  const TRenderOptions& options = *parsed.Options;
  if (options.ShowHelp) {
    std::fputs(RenderUsage().c_str(), stdout);
    return 0;
  }
  if (options.ShowVersion) {
    std::printf("penumbrix-render %s\n", PENUMBRIX_VERSION);
    return 0;
  }
  return Render(options);
}

// What was printed reaches the standard output only when its buffer is flushed; a write that
// failed then, or before, means the caller did not get the text, so the run has failed.
int CloseStandardOutput(int exitCode) {
  const bool failedBefore = std::ferror(stdout) != 0;
  const bool closed = std::fclose(stdout) == 0;
  if (closed && !failedBefore) return exitCode;
  // The reason is known only when the closing itself failed.
  std::string message = "cannot write to standard output";
  if (!closed) message += std::string(": ") + std::strerror(errno);
  PrintError(message);
  return kExitOutputError;
}

}  // namespace

int main(int argc, char** argv) {
  ReportFileSizeLimitAsError();
  return CloseStandardOutput(RunWithArguments({argv + 1, argv + argc}));
}
