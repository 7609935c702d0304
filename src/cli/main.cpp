// penumbrix-render: the rendering run of the control panel's Start button without a window; the
// options fill the panel's edit boxes and the canvas is written to a picture file.
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "render_options.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

namespace {

constexpr int kExitRunError = 1;
constexpr int kExitUsageError = 2;

// The view window's client size, from which the top limit of the picture window follows.
constexpr int32_t kClientWidth = 500;
constexpr int32_t kClientHeight = 350;

const char* QtFormatName(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Bmp:
      return "BMP";
    case TPictureFormat::Ppm:
      return "PPM";
    case TPictureFormat::Png:
      break;
  }
  return "PNG";
}

// The canvas rows are blue, green, red bytes, which is what Format_BGR888 reads, without a copy.
bool WritePicture(const TDraw3D& draw3d, const std::string& path, TPictureFormat format) {
  const TCanvas& canvas = draw3d.Canvas;
  const QImage image(canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride(),
                     QImage::Format_BGR888);
  return image.save(QString::fromStdString(path), QtFormatName(format));
}

void PrintError(const std::string& text) {
  std::fprintf(stderr, "penumbrix-render: %s\n", text.c_str());
}

int Render(const TRenderOptions& options, TPlotter& plotter) {
  TPanelModel panel = options.Panel;
  if (options.RightColor) plotter.RightColor = *options.RightColor;
  if (options.WrongColor) plotter.WrongColor = *options.WrongColor;
  try {
    panel.SetY2(plotter.Draw3D, kClientWidth, kClientHeight);
  } catch (const FloatingPointFault& fault) {
    PrintError(fault.what());
    return kExitRunError;
  }
  TQuietRunHost host;
  plotter.Plocha(panel, host);
  if (!host.error().empty()) {
    PrintError(host.error());
    return kExitRunError;
  }
  if (!options.OutputPath.empty() &&
      !WritePicture(plotter.Draw3D, options.OutputPath, options.OutputFormat)) {
    PrintError("option '-o': cannot write '" + options.OutputPath + "'");
    return kExitUsageError;
  }
  std::printf("%d quads\n", plotter.QuadCount);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const TParsedOptions parsed = ParseRenderOptions(arguments);
  if (!parsed.Options) {
    PrintError(parsed.Error);
    return kExitUsageError;
  }
  const TRenderOptions& options = *parsed.Options;
  TPlotter plotter;
  if (options.ShowHelp) {
    std::fputs(RenderUsage(plotter.RightColor, plotter.WrongColor).c_str(), stdout);
    return 0;
  }
  if (options.ShowVersion) {
    std::printf("penumbrix-render %s\n", PENUMBRIX_VERSION);
    return 0;
  }
  return Render(options, plotter);
}
