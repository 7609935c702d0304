/*
 * Renders a panel's scene with the core alone and compares canvases and window images pixel by
 * pixel. Each reference comes from a plotter made for that one call, so it shares no state with
 * the program under test. The comparisons go row by row from the top and stop at the first
 * mismatch. An empty text means equality, so a test can use the returned text directly as its
 * failure message.
 */
#include "gui_test_support.h"

#include <QColor>

#include "recording_host.h"
#include "run/fit.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

std::unique_ptr<TPlotter> RenderReference(const TPanelModel& panel) {
  auto plotter = std::make_unique<TPlotter>();
  TSilentHost host;  // the run as the command-line renderer sees it
  plotter->Plocha(SceneOf(panel, *plotter), host);
  return plotter;
}

// The model is taken by value, so the caller's copy stays as it was. A failed fit gives a
// default-constructed model.
TPanelModel FittedByTheCore(TPanelModel panel) {
  TPlotter plotter;
  TQuietRunHost host;
  if (!FitPictureWindow(plotter, panel, kClientWidth, kClientHeight, host)) return {};
  return panel;
}

namespace {

QString DescribePixel(int x, int y, const QColor& actual, const QColor& expected) {
  return QStringLiteral("pixel (%1, %2) is %3 instead of %4")
      .arg(x)
      .arg(y)
      .arg(actual.name(), expected.name());
}

QColor CanvasPixel(const TDraw3D& draw3d, int x, int y) {
  const TRGB pixel = draw3d.Canvas.GetPixel({x, y});
  return QColor(pixel.R, pixel.G, pixel.B);
}

// The first pixel where the image differs from the canvas region of width x height pixels that
// starts at (left, top) of the canvas; the image's region starts at (imageLeft, imageTop).
QString ImageDifference(const QImage& image, int imageLeft, int imageTop, const TDraw3D& canvas,
                        int left, int top, int width, int height) {
  // Only a region that runs past the right or bottom edge is refused; a larger image passes and
  // its remainder is not compared. With imageLeft 10 and width 5 the image needs at least 15
  // columns.
  if (imageLeft + width > image.width() || imageTop + height > image.height()) {
    return QStringLiteral("the image of %1 x %2 is too small")
        .arg(image.width())
        .arg(image.height());
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QColor a = image.pixelColor(imageLeft + x, imageTop + y);
      const QColor e = CanvasPixel(canvas, left + x, top + y);
      // rgb() leaves out alpha, which == on QColor would compare as well. The position reported is
      // that of the canvas, not of the image.
      if (a.rgb() != e.rgb()) return DescribePixel(left + x, top + y, a, e);
    }
  }
  return {};
}

}  // namespace

QString CanvasDifference(const TDraw3D& actual, const TDraw3D& expected) {
  // The loops below take their bounds from actual alone, so unequal sizes have to end here before
  // expected is read outside its area.
  if (actual.Canvas.Width() != expected.Canvas.Width() ||
      actual.Canvas.Height() != expected.Canvas.Height()) {
    return QStringLiteral("the canvases differ in size");
  }
  for (int y = 0; y < actual.Canvas.Height(); ++y) {
    for (int x = 0; x < actual.Canvas.Width(); ++x) {
      const QColor a = CanvasPixel(actual, x, y);
      const QColor e = CanvasPixel(expected, x, y);
      if (a != e) return DescribePixel(x, y, a, e);
    }
  }
  return {};
}

QString WholeCanvasDifference(const QImage& image, const TDraw3D& canvas) {
  return ImageDifference(image, 0, 0, canvas, 0, 0, kCanvasWidth, kCanvasHeight);
}

QString ClientAreaDifference(const QImage& image, int left, int top, const TDraw3D& canvas) {
  return ImageDifference(image, left, top, canvas, kCanvasInset, kCanvasInset, kClientWidth,
                         kClientHeight);
}

bool CanvasIsWhite(const TDraw3D& draw3d) {
  const TCanvas& canvas = draw3d.Canvas;
  for (int y = 0; y < canvas.Height(); ++y) {
    const uint8_t* row = canvas.ScanLine(y);
    // Compares bytes, three to a pixel, so a row 100 pixels wide is 300 bytes; padding after them
    // is not looked at.
    for (int i = 0; i < 3 * canvas.Width(); ++i) {
      if (row[i] != 255) return false;
    }
  }
  return true;
}
