// penumbrix-render: the rendering run of the control panel's Start button without a window; the
// options fill the panel's edit boxes and the canvas is written to a picture file.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "base/printable_text.h"
#include "base/safe_file.h"
#include "progress_line.h"
#include "render/picture_writer.h"
#include "render_options.h"
#include "run/fit.h"
#include "run/frame_renderer.h"
#include "run/mesh_export.h"
#include "run/picture_memory.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "run/run_errors.h"
#include "run/scene.h"

namespace {

constexpr int kExitRunError = 1;
constexpr int kExitUsageError = 2;
constexpr int kExitOutputError = 3;

// The canvas is written as it is, through the core's safe writer, compressed on the run's
// threads: a failure leaves any previous file as it was.
std::optional<std::string> WritePictureOf(const TPlotter& plotter, const std::string& path,
                                          TPictureFormat format) {
  const TCanvas& canvas = plotter.Picture();
  const TPixelRows pixels{canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride()};
  return WritePicture(path, format, pixels, plotter.Pool);
}

// A message may echo texts of a file or an option: they reach the terminal escaped, and a NUL
// among them does not end the message.
void PrintMessage(std::string_view kind, std::string_view text) {
  const std::string line = "penumbrix-render: " + std::string(kind) + PrintableText(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintError(const std::string& text) {
  PrintMessage("", text);
}

// A run's error in one line with its details, and each distinct warning once as it comes: Fit
// and the drawing that follows it compile the same formulas.
class TRendererHost : public TQuietRunHost {
 public:
  void showErrorDetails(const TRunError& error) override {
    if (error_.empty()) error_ = FormatRunError(error);
    showError(error.message);
  }
  void showWarning(const std::string& text) override {
    if (std::find(warnings_.begin(), warnings_.end(), text) != warnings_.end()) return;
    warnings_.push_back(text);
    PrintMessage("warning: ", text);
  }
  // The first error as one line; empty when the run had none.
  std::string ErrorLine() const { return error_.empty() ? error() : error_; }

 private:
  std::string error_;
  std::vector<std::string> warnings_;
};

// The surface sampled again, in the grid's order, which the painting's sort does not keep.
int WriteSurfaceMesh(TPlotter& plotter, const TPanelModel& panel, const std::string& path,
                     TRendererHost& host) {
  const std::optional<TMesh> mesh = SampleMesh(plotter, panel, host);
  if (!mesh) {
    PrintError(host.ErrorLine());
    return kExitRunError;
  }
  if (const auto error = WriteMesh(path, *MeshFormatOf(path), *mesh)) {
    PrintError("option '--mesh': " + *error);
    return kExitUsageError;
  }
  return 0;
}

// Set by Ctrl+C (SIGINT) or SIGTERM while an animation is written: the frames stop, and the
// file being written is removed.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};

void RequestStop(int signal) {
  stopSignal.store(signal);
  stopRequested.store(true);
}

// A second Ctrl+C ends the process at once, as it would without the handler.
void StopOnSignals() {
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int ExitCodeOf(const TExportResult& result) {
  if (result.Interrupted) return stopSignal.load() == SIGTERM ? 128 + SIGTERM : kExitInterrupted;
  return result.RunError ? kExitRunError : kExitUsageError;
}

int RenderAnimation(const TRenderOptions& options) {
  const TAnimationOutput& output = options.AnimationOutput;
  if (const std::string refusal = OutputRefusal(output, options.Animation.Frames);
      !refusal.empty()) {
    PrintError("option '-o': " + refusal);
    return kExitUsageError;
  }
  std::unique_ptr<TFrameRenderer> renderer;
  try {
    renderer = std::make_unique<TFrameRenderer>(options.ThreadCount, options.Animation.Frames);
  } catch (const std::bad_alloc&) {
    PrintError(std::string(kNotEnoughMemoryForStores));
    return kExitRunError;
  }
  const TScene scene = SceneOfOptions(options, options.Panel);
  if (const auto error = renderer->SetPictureSize(scene)) {
    PrintError(*error);
    return kExitRunError;
  }
  std::vector<std::string> warnings;
  const TWarningTaker warn = [&](const std::string& text) {
    if (std::find(warnings.begin(), warnings.end(), text) != warnings.end()) return;
    warnings.push_back(text);
    PrintMessage("warning: ", text);
  };
  StopOnSignals();
  TExportResult result;
  {
    TProgressLine progress(!options.Quiet && isatty(STDERR_FILENO));
    result = ExportAnimation(
        *renderer, scene, options.Animation, output, warn,
        [&](int32_t done, int32_t total) { progress.Update(done, total); }, stopRequested);
  }
  if (!result.Error.empty()) {
    PrintError(result.RunError || result.Interrupted ? result.Error
                                                     : "option '-o': " + result.Error);
    return ExitCodeOf(result);
  }
  std::printf("%d frames written\n", options.Animation.Frames);
  return 0;
}

// The process ends soon after its picture, and the system takes back the stores and ends the
// workers at once, where freeing store after store and joining thread after thread would make
// the exit of a small picture take as long as its floor. Kept where a leak checker sees it.
TPlotter* plotterLeftToTheSystem = nullptr;

void LeaveToTheSystem(std::unique_ptr<TPlotter> plotter) {
  delete plotterLeftToTheSystem;
  plotterLeftToTheSystem = plotter.release();
}

int RenderStillWith(TPlotter& plotter, const TRenderOptions& options, bool paints) {
  if (const auto error =
          plotter.SetPictureSize({options.ClientWidth, options.ClientHeight, options.Antialias})) {
    PrintError(*error);
    return kExitRunError;
  }
  TPanelModel panel = options.Panel;
  TRendererHost host;
  if (options.Fit) {
    if (!FitPictureWindow(plotter, panel, options.ClientWidth, options.ClientHeight, host,
                          FitRoomOf(SceneOfOptions(options, panel)))) {
      PrintError(host.ErrorLine());
      return kExitRunError;
    }
  } else {
    try {
      plotter.SetY2(panel, options.ClientWidth, options.ClientHeight);
    } catch (const FloatingPointFault& fault) {
      PrintError(FormatRunError(BoxFaultError(fault, panel, kTopLimitReadings, nullptr)));
      return kExitRunError;
    }
  }
  // A mesh or a scene alone needs no picture.
  if (paints) {
    plotter.Plocha(SceneOfOptions(options, panel), host);
    if (!host.error().empty()) {
      PrintError(host.ErrorLine());
      return kExitRunError;
    }
  }
  if (!options.OutputPath.empty()) {
    if (const auto error = WritePictureOf(plotter, options.OutputPath, options.OutputFormat)) {
      PrintError("option '-o': " + *error);
      return kExitUsageError;
    }
  }
  if (!options.MeshPath.empty()) {
    if (const int exitCode = WriteSurfaceMesh(plotter, panel, options.MeshPath, host))
      return exitCode;
  }
  if (!options.SaveScenePath.empty()) {
    if (const auto error = SaveScene(options.SaveScenePath, SceneOfOptions(options, panel))) {
      PrintError("option '--save-scene': " + *error);
      return kExitUsageError;
    }
  }
  // The fitted limits as options, which draw the same picture without --fit.
  if (options.Fit) std::printf("%s\n", WindowLimitOptions(panel).c_str());
  // Every quad of the grid is counted, also those the picture does not show; a scene alone
  // samples none.
  if (paints || !options.MeshPath.empty()) std::printf("%d quads sampled\n", plotter.QuadCount);
  return 0;
}

int RenderStill(const TRenderOptions& options) {
  // Every store is taken before the run; memory the process cannot have is told, not fatal. A
  // picture's threads start beside the stores and the sampling, and take bands once they are up.
  const bool paints =
      !options.OutputPath.empty() || (options.MeshPath.empty() && options.SaveScenePath.empty());
  std::unique_ptr<TPlotter> stores;
  try {
    stores = std::make_unique<TPlotter>(options.ThreadCount,
                                        paints ? TPoolStart::InBackground : TPoolStart::OnDemand);
  } catch (const std::bad_alloc&) {
    PrintError(std::string(kNotEnoughMemoryForStores));
    return kExitRunError;
  }
  const int exitCode = RenderStillWith(*stores, options, paints);
  LeaveToTheSystem(std::move(stores));
  return exitCode;
}

// An animation writes its frames, then its scene, which holds the top limit a still has.
int Render(const TRenderOptions& options) {
  if (!IsAnimation(options)) return RenderStill(options);
  if (!options.AnimationOutput.Path.empty())
    if (const int exitCode = RenderAnimation(options); exitCode != 0) return exitCode;
  if (options.SaveScenePath.empty()) return 0;
  TRenderOptions sceneAlone = options;
  sceneAlone.OutputPath.clear();
  sceneAlone.MeshPath.clear();
  return RenderStill(sceneAlone);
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
  // Every store is taken before the run; memory that runs out later, such as for a file's
  // encoding, ends the run with a message too, and no file is left half-written.
  try {
    return Render(options);
  } catch (const std::bad_alloc&) {
    PrintError("not enough memory to finish the run");
    return kExitRunError;
  }
}

constexpr size_t kStandardOutputBuffer = 1 << 16;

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
  // Everything the program prints, --help included, stays in the buffer until it is closed, so
  // that a failed write is told with its reason.
  static char buffer[kStandardOutputBuffer];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return CloseStandardOutput(RunWithArguments({argv + 1, argv + argc}));
}
