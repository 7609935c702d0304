// The picture follows the view window: when the user resizes the window, or chooses another
// antialias factor, the canvas takes the new size once the resizing has settled, the top limit
// follows the new aspect and the picture is drawn again.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class TPlotter;
class TViewWindow;

class TPictureSizeFollower : public QObject {
  Q_OBJECT
 public:
  // The time after the last resize at which the picture follows.
  static constexpr int kSettleMilliseconds = 200;

  // redraw: sets the top limit for the view window's new size and draws the picture again.
  // presentError: shows why a size could not be had; the picture keeps the size it has.
  TPictureSizeFollower(TPlotter& plotter, TViewWindow& viewWindow, std::function<void()> redraw,
                       std::function<void(const QString&)> presentError);

  int32_t Antialias() const { return antialias_; }
  // Draws the picture that many times finer from now on (1 to 4), at once when no run is in
  // progress and else as soon as it has ended. A factor whose picture cannot be had is given
  // up for the one in force.
  void SetAntialias(int32_t antialias);

 signals:
  // The factor changed: chosen, or given back because its picture could not be had.
  void AntialiasChanged(int32_t antialias);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sizes the picture for the window's client area as far as the limits allow, and draws it
  // again where that changed its size; waits while a run is in progress, so that at most one is.
  void Follow();

  TPlotter& plotter_;
  TViewWindow& viewWindow_;
  std::function<void()> redraw_;
  std::function<void(const QString&)> presentError_;
  int32_t antialias_ = 1;
  QTimer settle_;
};
