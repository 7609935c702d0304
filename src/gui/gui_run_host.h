// The rendering run's host on the desktop: the control panel's gauge, the view window, the
// message dispatching of the application and the error box.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/run_host.h"

class QProgressBar;
class QWidget;
class TViewWindow;

// Lets something through at most once per interval: the first time at once, then when the
// interval has passed since the last time.
class TOncePerInterval {
 public:
  explicit TOncePerInterval(std::chrono::nanoseconds interval) : interval_(interval) {}
  bool Due() const { return !last_.isValid() || last_.nsecsElapsed() >= interval_.count(); }
  void Passed() { last_.start(); }

 private:
  std::chrono::nanoseconds interval_;
  QElapsedTimer last_;  // invalid until the first time
};

// The longest the run goes without letting the user's events through.
inline constexpr std::chrono::milliseconds kAnswerUserInterval{50};

// A run from Start or Fit shows its progress on the gauge and its picture as it is painted; a
// run while the user turns the view shows only the finished picture, since the next one follows
// at once.
enum class TRunKind { Start, Steering };

class TGuiRunHost : public RunHost {
 public:
  using ErrorPresenter = std::function<void(const QString& text)>;

  // frameInterval: the least time between two repaints of the canvas, and between two changes
  // of the gauge, during the run (0: each as the run asks for it).
  TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError,
              std::chrono::nanoseconds frameInterval, TRunKind kind = TRunKind::Start);

  // The canvas and the gauge both repaint at once when they change, in about half a
  // millisecond and a tenth of one; the run changes them far more often than a display shows
  // a frame, so each follows at most once per frame interval, and a change asked for sooner
  // waits for the next one that is due, for the user's events, or for ShowNow.
  void setProgress(int percent) override;
  void showProgress(bool visible) override;
  void showViewWindow() override;
  void repaint() override;
  void dispatchPendingEvents() override;
  void answerUser() override;
  void showError(const std::string& text) override;
  // With a details presenter, an error goes to it whole; without, its message to showError.
  void showErrorDetails(const TRunError& error) override;
  // In the view window's status line, which keeps it after the run.
  void showWarning(const std::string& text) override;

  using DetailsPresenter = std::function<void(const TRunError& error)>;
  void SetDetailsPresenter(DetailsPresenter presenter) { presentDetails_ = std::move(presenter); }
  // Called before each repaint of the canvas view: the picture it shows is made from the canvas.
  void SetBeforeRepaint(std::function<void()> prepare) { prepareRepaint_ = std::move(prepare); }

  // Whether the run has told of an error, in a box or in the status line.
  bool ToldAnError() const { return errorShown_; }

  // Shows the canvas as the run has left it, however long ago it was last shown, and hides the
  // gauge: at the end of a run, however it ends. A status line that the run has said nothing to
  // is cleared. A run that painted and showed no error has finished its picture, which the view
  // keeps; after an error it shows the last finished one, dimmed.
  void ShowNow();

 private:
  void RepaintCanvas();
  void ShowWaitingProgress();
  void ShowLastPictureForAnError(const std::string& message);

  QProgressBar& gauge_;
  TViewWindow& viewWindow_;
  ErrorPresenter presentError_;
  DetailsPresenter presentDetails_;
  std::function<void()> prepareRepaint_;
  TRunKind kind_;
  bool statusSaid_ = false;  // the run has put a text in the status line
  bool painted_ = false;     // the run has asked for a repaint
  bool errorShown_ = false;
  TOncePerInterval dispatches_;  // of the user's events
  TOncePerInterval canvasFrames_;
  TOncePerInterval gaugeFrames_;
  bool repaintWaiting_ = false;        // the canvas has changed since it was last painted
  std::optional<int> waitingPercent_;  // the gauge's value, when not yet shown
};

// One frame of the display that shows the widget, from its refresh rate; 60 frames a second
// where the screen does not tell, and no shorter than 1/240 s.
std::chrono::nanoseconds DisplayFrameInterval(const QWidget& widget);
