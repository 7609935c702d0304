// Moving and scaling the picture window from the picture: a pan that keeps the point under the
// cursor under it, and a zoom about the point under the cursor. The window is the part of the
// picture plane the picture shows; a picture of width x height pixels puts the column c at
// x1 + c (x2 - x1) / width and the row r at y2 - r (y2 - y1) / height.
#pragma once

#include <cstdint>
#include <string>

#include "run/panel_model.h"

struct TPictureWindow {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // left, right, bottom, top
};

// The picture's size in pixels, as it is shown.
struct TPicturePixels {
  int32_t width = 0, height = 0;
};

// The texts of the three limits that are typed; the top one follows from them.
struct TPictureWindowTexts {
  std::string x1, x2, y1;
};

// The zoom stops where the window's height would pass these: the top limit is written to
// hundredths, which a lower window would feel as a distortion of more than half a percent.
inline constexpr double kLowestWindowHeight = 1;
inline constexpr double kHighestWindowHeight = 1e7;

// The window the boxes' texts give, read as the run reads them: a constant formula as its value,
// the definitions included; a text that reads as no value counts as 0.
TPictureWindow PictureWindowOfPanel(const TPanelModel& panel);

// The window after the picture was dragged by (dx, dy) pixels, right and down positive: what was
// under the cursor at the start is under it again.
TPictureWindow PannedWindow(const TPictureWindow& window, TPicturePixels picture, double dx,
                            double dy);

// The window magnified `factor` times about the point at the column and row of the picture,
// which stays where it is (a factor below 1 shows more). The magnification stops at the heights
// above; a window already beyond one does not go further.
TPictureWindow ZoomedWindow(const TPictureWindow& window, TPicturePixels picture, double column,
                            double row, double factor);

// The limits as the boxes take them: each to the largest power of ten of its axis that is no
// more than a tenth of a pixel, so that the texts stay short and the picture moves by less than
// a tenth of a pixel for it.
TPictureWindowTexts PictureWindowTexts(const TPictureWindow& window, TPicturePixels picture);
