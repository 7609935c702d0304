#include "picture_size_follower.h"

#include <QEvent>

#include "run/plotter.h"
#include "view_window.h"

TPictureSizeFollower::TPictureSizeFollower(TPlotter& plotter, TViewWindow& viewWindow,
                                           std::function<void()> redraw,
                                           std::function<void(const QString&)> presentError)
    : QObject(&viewWindow),
      plotter_(plotter),
      viewWindow_(viewWindow),
      redraw_(std::move(redraw)),
      presentError_(std::move(presentError)) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, &TPictureSizeFollower::Follow);
  viewWindow_.installEventFilter(this);
}

void TPictureSizeFollower::SetAntialias(int32_t antialias) {
  antialias_ = antialias;
  emit AntialiasChanged(antialias_);
  Follow();
}

bool TPictureSizeFollower::eventFilter(QObject* watched, QEvent* event) {
  // Each resize starts the wait again: the picture follows only the last of a drag.
  if (watched == &viewWindow_ && event->type() == QEvent::Resize) settle_.start();
  return QObject::eventFilter(watched, event);
}

void TPictureSizeFollower::Follow() {
  // The canvas must not move under a run; it follows when the run has ended.
  if (plotter_.IsRunning()) {
    settle_.start();
    return;
  }
  const TPictureSize size = DrawableSizeFor(viewWindow_.CanvasAreaSize().width(),
                                            viewWindow_.CanvasAreaSize().height(), antialias_);
  if (size == plotter_.PictureSize()) return;
  if (const auto error = plotter_.SetPictureSize(size)) {
    // The picture and its factor stay; the factor goes back before the box lets events through.
    if (antialias_ != plotter_.PictureSize().Antialias) {
      antialias_ = plotter_.PictureSize().Antialias;
      emit AntialiasChanged(antialias_);
    }
    presentError_(QString::fromStdString(*error));
    return;
  }
  viewWindow_.canvasView->ShowCanvas(plotter_.Picture());
  redraw_();
}
