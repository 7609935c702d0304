// The rendering run's host on the desktop: the control panel's gauge, the view window, the
// message dispatching of the application and the error box.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

#include "base/run_host.h"

class QProgressBar;
class QWidget;
class TViewWindow;

class TGuiRunHost : public RunHost {
 public:
  using ErrorPresenter = std::function<void(const QString& text)>;

  // frameInterval: the least time between two repaints that the run asks for (0: every one).
  TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError,
              std::chrono::nanoseconds frameInterval);

  void setProgress(int percent) override;
  void showProgress(bool visible) override;
  void showViewWindow() override;
  // The screen follows the canvas at most once per frame interval; a repaint asked for sooner
  // waits for the next one that is due, or for ShowCanvas.
  void repaint() override;
  void dispatchPendingEvents() override;
  void answerUser() override;
  void showError(const std::string& text) override;

  // Paints the canvas now, whenever the last repaint was: at the end of a run, however it ends.
  void ShowCanvas();

 private:
  QProgressBar& gauge_;
  TViewWindow& viewWindow_;
  ErrorPresenter presentError_;
  QElapsedTimer sinceDispatch_;  // since the user's events were last let through
  std::chrono::nanoseconds frameInterval_;
  QElapsedTimer sinceRepaint_;   // invalid until the first repaint
  bool repaintWaiting_ = false;  // the canvas has changed since it was last painted
};

// The longest the run goes without letting the user's events through, in milliseconds.
inline constexpr qint64 kAnswerUserIntervalMs = 50;

// One frame of the display that shows the widget, from its refresh rate; 60 frames a second
// where the screen does not tell, and no shorter than 1/240 s.
std::chrono::nanoseconds DisplayFrameInterval(const QWidget& widget);
