#include "gui_run_host.h"

#include <QCoreApplication>
#include <QProgressBar>

#include "view_window.h"

TGuiRunHost::TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError)
    : gauge_(gauge), viewWindow_(viewWindow), presentError_(std::move(presentError)) {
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
// painted; repaint() paints it now instead of waiting for the event loop.
void TGuiRunHost::repaint() {
  viewWindow_.canvasView->repaint();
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

void TGuiRunHost::showError(const std::string& text) {
  presentError_(QString::fromStdString(text));
}
