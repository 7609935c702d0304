// What the GUI tests share: the core's own render to compare the windows with, and pixel
// comparisons that name the first difference.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/plotter.h"

inline const QSize kClientSize(kClientWidth, kClientHeight);
inline const QSize kCanvasSize(kCanvasWidth, kCanvasHeight);

inline QColor ToQColor(const TRGB& color) {
  return QColor(color.R, color.G, color.B);
}

// A fresh program state that has run once on the texts.
std::unique_ptr<TPlotter> RenderReference(const TPanelModel& panel);

// The panel with the window fitted as the core fits it for the default view window.
TPanelModel FittedByTheCore(TPanelModel panel);

// The first pixel where the canvases differ, or an empty text when they are equal.
QString CanvasDifference(const TDraw3D& actual, const TDraw3D& expected);

// The first pixel where the image, from its corner on, differs from the whole canvas.
QString WholeCanvasDifference(const QImage& image, const TDraw3D& canvas);

// The first pixel where the image differs from what the view window's client area shows of the
// canvas, the client corner being at (left, top) of the image.
QString ClientAreaDifference(const QImage& image, int left, int top, const TDraw3D& canvas);

// True when every canvas pixel is white.
bool CanvasIsWhite(const TDraw3D& canvas);
