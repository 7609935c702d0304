#include "gui_run_host.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "view_window.h"

TGuiRunHost::TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError,
                         std::chrono::nanoseconds frameInterval, TRunKind kind)
    : gauge_(gauge),
      viewWindow_(viewWindow),
      presentError_(std::move(presentError)),
      kind_(kind),
      dispatches_(kAnswerUserInterval),
      canvasFrames_(frameInterval),
      gaugeFrames_(frameInterval) {
  // The run starts as if events had just been let through.
  dispatches_.Passed();
}

void TGuiRunHost::setProgress(int percent) {
  if (kind_ == TRunKind::Steering) return;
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
  if (kind_ == TRunKind::Steering) return;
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
  painted_ = true;
  if (kind_ == TRunKind::Steering) return;
  viewWindow_.canvasView->ShowPainting();
  if (canvasFrames_.Due()) RepaintCanvas();
}

void TGuiRunHost::RepaintCanvas() {
  if (prepareRepaint_) prepareRepaint_();
  viewWindow_.canvasView->ShowCanvasNow();
  repaintWaiting_ = false;
  canvasFrames_.Passed();
}

// A finished picture goes to the screen as far as it changed. Otherwise the view is painted whole
// once more, after any error box: a dimmed picture is the last finished one, which the canvas
// does not change.
void TGuiRunHost::ShowNow() {
  ShowWaitingProgress();
  gauge_.hide();
  TCanvasView& view = *viewWindow_.canvasView;
  if (painted_ && !errorShown_) {
    if (prepareRepaint_) prepareRepaint_();
    view.KeepFinishedPicture();
  } else {
    if (!view.Dimmed()) RepaintCanvas();
    view.repaint();
  }
  if (!statusSaid_) viewWindow_.ShowStatus(QString());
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

// The view shows the last finished picture, dimmed, with the message in the status line, also
// under the box (the picture as the run has left it so far where there is none); the gauge,
// which would stand still beside the box as if the run hung, is hidden.
void TGuiRunHost::ShowLastPictureForAnError(const std::string& message) {
  errorShown_ = true;
  showWarning(message);
  viewWindow_.canvasView->DimLastPicture();
  if (kind_ == TRunKind::Steering) return;
  gauge_.hide();
  if (repaintWaiting_) RepaintCanvas();
}

void TGuiRunHost::showError(const std::string& text) {
  ShowLastPictureForAnError(text);
  if (kind_ == TRunKind::Steering) return;
  presentError_(QString::fromStdString(text));
}

// While the user turns the view, an error goes to the status line only instead of a box, where a
// run after run with the same error shows it once.
void TGuiRunHost::showErrorDetails(const TRunError& error) {
  if (kind_ != TRunKind::Steering && !presentDetails_) return showError(error.message);
  ShowLastPictureForAnError(FormatRunError(error));
  if (kind_ == TRunKind::Steering) return;
  presentDetails_(error);
}

void TGuiRunHost::showWarning(const std::string& text) {
  statusSaid_ = true;
  viewWindow_.ShowStatus(QString::fromStdString(text));
}

std::chrono::nanoseconds DisplayFrameInterval(const QWidget& widget) {
  constexpr double kUnknownRate = 60;
  constexpr double kHighestRate = 240;
  const QScreen* screen = widget.screen();
  const double rate = screen != nullptr ? screen->refreshRate() : 0;
  const double framesPerSecond = rate >= 1 ? std::min(rate, kHighestRate) : kUnknownRate;
  return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / framesPerSecond));
}
