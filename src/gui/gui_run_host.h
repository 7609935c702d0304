// The rendering run's host on the desktop: the control panel's gauge, the view window, the
// message dispatching of the application and the error box.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <string>

#include "base/run_host.h"

class QProgressBar;
class TViewWindow;

class TGuiRunHost : public RunHost {
 public:
  using ErrorPresenter = std::function<void(const QString& text)>;

  TGuiRunHost(QProgressBar& gauge, TViewWindow& viewWindow, ErrorPresenter presentError);

  void setProgress(int percent) override;
  void showProgress(bool visible) override;
  void showViewWindow() override;
  void repaint() override;
  void dispatchPendingEvents() override;
  void answerUser() override;
  void showError(const std::string& text) override;

 private:
  QProgressBar& gauge_;
  TViewWindow& viewWindow_;
  ErrorPresenter presentError_;
  QElapsedTimer sinceDispatch_;  // since the user's events were last let through
};

// The longest the run goes without letting the user's events through, in milliseconds.
inline constexpr qint64 kAnswerUserIntervalMs = 50;
