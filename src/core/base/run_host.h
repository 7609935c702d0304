// What the rendering run needs from the program that hosts it: the GUI implements it with
// widgets, the command-line renderer and the tests with recorders.
#pragma once

#include <cstdint>
#include <string>

#include "base/run_error.h"

// The passes call answerUser once per this many quads.
inline constexpr int32_t kAnswerUserEvery = 64;

class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void setProgress(int percent) = 0;  // progress gauge, 0..100
  virtual void showProgress(bool visible) = 0;
  virtual void showViewWindow() = 0;
  virtual void repaint() = 0;                           // show the canvas now
  virtual void dispatchPendingEvents() = 0;             // let the user's clicks through
  virtual void showError(const std::string& text) = 0;  // modal, one OK button
  // The run reports every error through this: the message with what it knows of the cause. A
  // host that shows only the message keeps the default.
  virtual void showErrorDetails(const TRunError& error) { showError(error.message); }
  // A warning that does not stop the run (the CLI prints it, the GUI puts it in a status line).
  virtual void showWarning([[maybe_unused]] const std::string& text) {}
  // Called often in every phase of a run: a host with a window lets the user's clicks through
  // here when some time has passed since it last did, so that it always answers.
  virtual void answerUser() {}
  // Whether the host shows the canvas at the run's repaints, between its passes: a host that
  // shows only the finished picture lets the passes join their work where what the repaints
  // would show differs but the picture does not.
  virtual bool showsTheCanvasAsItGoes() const { return true; }
};
