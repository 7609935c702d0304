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
      frameInterval_(frameInterval) {
  sinceDispatch_.start();
}

void TGuiRunHost::setProgress(int percent) {
  gauge_.setValue(percent);
}

void TGuiRunHost::showProgress(bool visible) {
  gauge_.setVisible(visible);
}

void TGuiRunHost::showViewWindow() {
  viewWindow_.show();
}

// The run writes straight into the canvas memory, so the screen follows only when the image is
// painted. Painting it takes about half a millisecond, and the run asks for it every 100 quads:
// more often than a display shows a frame, so a repaint is left out until a frame has passed.
void TGuiRunHost::repaint() {
  repaintWaiting_ = true;
  if (sinceRepaint_.isValid() && sinceRepaint_.nsecsElapsed() < frameInterval_.count()) return;
  ShowCanvas();
}

void TGuiRunHost::ShowCanvas() {
  viewWindow_.canvasView->repaint();
  sinceRepaint_.start();
  repaintWaiting_ = false;
}

void TGuiRunHost::dispatchPendingEvents() {
  QCoreApplication::processEvents();
  sinceDispatch_.restart();
}

// What a click does here is what it does in the floor pass: Exit ends the program, a colour
// applies from the next painting step that reads it, and Start is ignored.
void TGuiRunHost::answerUser() {
  if (sinceDispatch_.elapsed() >= kAnswerUserIntervalMs) dispatchPendingEvents();
}

// The box stands over the picture as the run has drawn it so far.
void TGuiRunHost::showError(const std::string& text) {
  if (repaintWaiting_) ShowCanvas();
  presentError_(QString::fromStdString(text));
}

std::chrono::nanoseconds DisplayFrameInterval(const QWidget& widget) {
  constexpr double kUnknownRate = 60;
  constexpr double kHighestRate = 240;
  const QScreen* screen = widget.screen();
  const double rate = screen != nullptr ? screen->refreshRate() : 0;
  const double framesPerSecond = rate >= 1 ? std::min(rate, kHighestRate) : kUnknownRate;
  return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / framesPerSecond));
}
