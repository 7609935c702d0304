#include "gui_run_host.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "view_window.h"

TGuiRunHost::TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError,
                         std::chrono::nanoseconds frameInterval)
    : gauge_(gauge),
      viewWindow_(viewWindow),
      presentError_(std::move(presentError)),
      dispatches_(kAnswerUserInterval),
      canvasFrames_(frameInterval),
      gaugeFrames_(frameInterval) {
  // The run starts as if events had just been let through.
  dispatches_.Passed();
}

void TGuiRunHost::setProgress(int percent) {
  waitingPercent_ = percent;
  if (gaugeFrames_.Due()) ShowWaitingProgress();
}

void TGuiRunHost::ShowWaitingProgress() {
  if (!waitingPercent_) return;
  gauge_.setValue(*waitingPercent_);
  waitingPercent_.reset();
  gaugeFrames_.Passed();
}

void TGuiRunHost::showProgress(bool visible) {
  ShowWaitingProgress();
  gauge_.setVisible(visible);
}

void TGuiRunHost::showViewWindow() {
  viewWindow_.show();
}

// The run writes straight into the canvas memory, so the screen follows only when the image is
// painted.
void TGuiRunHost::repaint() {
  repaintWaiting_ = true;
  if (canvasFrames_.Due()) RepaintCanvas();
}

void TGuiRunHost::RepaintCanvas() {
  viewWindow_.canvasView->repaint();
  repaintWaiting_ = false;
  canvasFrames_.Passed();
}

void TGuiRunHost::ShowNow() {
  ShowWaitingProgress();
  RepaintCanvas();
}

// The user sees the run's progress as it stands when the events are let through.
void TGuiRunHost::dispatchPendingEvents() {
  ShowWaitingProgress();
  QCoreApplication::processEvents();
  dispatches_.Passed();
}

// What a click does here is what it does in the floor pass: Exit ends the program, a colour
// applies from the next painting step that reads it, and Start is ignored.
void TGuiRunHost::answerUser() {
  if (dispatches_.Due()) dispatchPendingEvents();
}

// The box stands over the picture and the gauge as the run has left them so far.
void TGuiRunHost::ShowCanvasBeforeAnError() {
  ShowWaitingProgress();
  if (repaintWaiting_) RepaintCanvas();
}

void TGuiRunHost::showError(const std::string& text) {
  ShowCanvasBeforeAnError();
  presentError_(QString::fromStdString(text));
}

void TGuiRunHost::showErrorDetails(const TRunError& error) {
  if (!presentDetails_) return showError(error.message);
  ShowCanvasBeforeAnError();
  presentDetails_(error);
}

std::chrono::nanoseconds DisplayFrameInterval(const QWidget& widget) {
  constexpr double kUnknownRate = 60;
  constexpr double kHighestRate = 240;
  const QScreen* screen = widget.screen();
  const double rate = screen != nullptr ? screen->refreshRate() : 0;
  const double framesPerSecond = rate >= 1 ? std::min(rate, kHighestRate) : kUnknownRate;
  return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / framesPerSecond));
}
