// What the GUI tests share: the core's own render to compare the windows with, and pixel
// comparisons that name the first difference.
#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "run/panel_model.h"
#include "run/plotter.h"

// A fresh program state that has run once on the texts.
std::unique_ptr<TPlotter> RenderReference(const TPanelModel& panel);

// The first pixel where the canvases differ, or an empty text when they are equal.
QString CanvasDifference(const TDraw3D& actual, const TDraw3D& expected);

// The first pixel where the image differs from the canvas region that starts at (left, top) of
// the canvas, or an empty text; the image covers width x height pixels from (imageLeft,
// imageTop).
QString ImageDifference(const QImage& image, int imageLeft, int imageTop, const TDraw3D& canvas,
                        int left, int top, int width, int height);

// True when every canvas pixel is white.
bool CanvasIsWhite(const TDraw3D& canvas);
