// The picture as the screen takes it: the canvas's blue-green-red rows as 32-bit pixels
// 0xffRRGGBB (QImage::Format_RGB32), the layout of a window's backing store, so that painting it
// is a copy of rows. The conversion runs on the run's threads, never pixel by pixel in the paint
// event, and tells which part of the picture changed, so that only that part is painted.
#pragma once

#include <QImage>
#include <QRect>

class TBandRunner;
class TCanvas;

// An image of the canvas's size in the screen's layout; its pixels are not set.
QImage ScreenImageFor(const TCanvas& canvas);

// Writes the canvas into the image, which has its size, band by band on the runner, and returns
// the smallest rectangle that holds every pixel that changed (empty when none did).
QRect CopyCanvasToScreenImage(const TCanvas& canvas, QImage& image, const TBandRunner& bands);
