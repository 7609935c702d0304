// Checks a picture taken by `penumbrix --screenshot FILE` after Start with the default texts:
// the view window's client area must show the core's own render of the same texts.
//
// The screenshot covers both windows, from the panel's left edge (x 6) and the view window's top
// edge (y 30). On an X server without a window manager the windows have no frames, so the view
// window's client area starts at (410 - 6, 30 - 30) in the picture and shows the canvas from its
// third column and row on.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "gui_test_support.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png\n", argv[0]);
    return 2;
  }
  const QImage shot(QString::fromLocal8Bit(argv[1]));
  if (shot.isNull()) {
    std::fprintf(stderr, "cannot read the screenshot %s\n", argv[1]);
    return 1;
  }
  const auto reference = RenderReference(TPanelModel{});
  const QString difference = ClientAreaDifference(shot, 410 - 6, 30 - 30, reference->Draw3D);
  if (!difference.isEmpty()) {
    std::fprintf(stderr, "the view window does not show the picture: %s\n", qPrintable(difference));
    return 1;
  }
  std::printf("the view window shows the core's picture of the defaults\n");
  return 0;
}
