// What the rendering run needs from the program that hosts it: the GUI implements it with
// widgets, the command-line renderer and the tests with recorders.
#pragma once

#include <string>

class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void setProgress(int percent) = 0;  // progress gauge, 0..100
  virtual void showProgress(bool visible) = 0;
  virtual void showViewWindow() = 0;
  virtual void repaint() = 0;                           // show the canvas now
  virtual void dispatchPendingEvents() = 0;             // let the user's clicks through
  virtual void showError(const std::string& text) = 0;  // modal, one OK button
};
