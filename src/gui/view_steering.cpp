#include "view_steering.h"

#include <QAction>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/decimal.h"
#include "control_panel.h"
#include "run/plotter.h"
#include "view_window.h"

namespace {

// The boxes the mouse and the view's keys write.
constexpr std::array<std::string TPanelModel::*, 5> kSteeredBoxes{
    &TPanelModel::EditAlfaView, &TPanelModel::EditBetaView, &TPanelModel::EditD,
    &TPanelModel::EditAlfaLight, &TPanelModel::EditBetaLight};

double ToHundredths(double value) {
  return RoundToDecimals(value, 2);
}

double ToThreeDigits(double value) {
  return RoundToDecimals(value, 2 - static_cast<int>(std::floor(std::log10(value))));
}

double DefaultNumber(std::string TPanelModel::*field) {
  return TextToNumber(kEditBoxes[EditBoxIndex(field)].defaultText);
}

// The angles of a drag: horizontal movement turns the first, vertical the second.
void Turn(const TPanelModel& atStart, std::string TPanelModel::*horizontal,
          std::string TPanelModel::*vertical, QPointF degrees, TPanelModel& texts) {
  texts.*horizontal = HorizontalAngleText(TextToNumber(atStart.*horizontal) + degrees.x());
  texts.*vertical = VerticalAngleText(TextToNumber(atStart.*vertical) + degrees.y());
}

}  // namespace

std::string HorizontalAngleText(double degrees) {
  double turned = ToHundredths(std::fmod(degrees, 360.0));
  if (turned < 0) turned = ToHundredths(turned + 360);
  if (turned >= 360) turned -= 360;
  return FormatShortest(turned);
}

std::string VerticalAngleText(double degrees) {
  return FormatShortest(ToHundredths(std::clamp(degrees, -kSteepestAngle, kSteepestAngle)));
}

std::string DistanceText(double distance) {
  return FormatShortest(ToThreeDigits(std::clamp(distance, kNearestDistance, kFarthestDistance)));
}

// Moving the eye left turns the surface right under it; moving it up shows more of the top, as
// if the hand pulled the near side down.
void TurnView(const TPanelModel& atStart, QPoint drag, TPanelModel& texts) {
  Turn(atStart, &TPanelModel::EditAlfaView, &TPanelModel::EditBetaView,
       QPointF(-drag.x(), drag.y()) * kDegreesPerPixel, texts);
}

void MoveLight(const TPanelModel& atStart, QPoint drag, TPanelModel& texts) {
  Turn(atStart, &TPanelModel::EditAlfaLight, &TPanelModel::EditBetaLight,
       QPointF(drag.x(), -drag.y()) * kDegreesPerPixel, texts);
}

std::string ZoomedDistance(std::string_view distance, double notches) {
  double current = TextToNumber(distance);
  if (!(current > 0) || !std::isfinite(current)) current = DefaultNumber(&TPanelModel::EditD);
  return DistanceText(current * std::pow(kDistancePerNotch, -notches));
}

void ResetView(TPanelModel& texts) {
  for (const auto field : kSteeredBoxes) {
    texts.*field = kEditBoxes[EditBoxIndex(field)].defaultText;
  }
}

TViewSteering::TViewSteering(TControl_Panel& panel) : QObject(&panel), panel_(panel) {
  TViewWindow& view = panel.ViewWindow();
  view.canvasView->installEventFilter(this);
  view.homeAction->setEnabled(false);  // until a drag has begun
  connect(view.homeAction, &QAction::triggered, this, &TViewSteering::ReturnToDragStart);
  connect(view.resetAction, &QAction::triggered, this, &TViewSteering::Reset);
}

bool TViewSteering::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // The second press of a double click starts a drag as well.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return OnPress(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
      return OnMove(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return OnRelease(*static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
      return OnWheel(*static_cast<QWheelEvent*>(event));
    default:
      return QObject::eventFilter(watched, event);
  }
}

// The keys held as the button goes down choose what the drag moves, for the whole drag.
TViewSteering::TDragKind TViewSteering::DragKindOf(const QMouseEvent& event) {
  if (event.button() == Qt::MiddleButton) return TDragKind::Window;
  if (event.button() != Qt::LeftButton) return TDragKind::None;
  if (event.modifiers() & Qt::ControlModifier) return TDragKind::Window;
  return event.modifiers() & Qt::ShiftModifier ? TDragKind::Light : TDragKind::View;
}

// A drag of the window leaves the angles Home returns to as they were.
bool TViewSteering::OnPress(const QMouseEvent& event) {
  const TDragKind kind = DragKindOf(event);
  if (kind == TDragKind::None) return false;
  drag_ = kind;
  dragButton_ = event.button();
  dragStart_ = event.position().toPoint();
  if (kind == TDragKind::Window) {
    windowAtDragStart_ = PictureWindowOfPanel(panel_.ReadPanel());
    const QSize picture = panel_.ViewWindow().canvasView->CanvasImage().size();
    pictureAtDragStart_ = {picture.width(), picture.height()};
    return true;
  }
  atDragStart_ = panel_.ReadPanel();
  panel_.ViewWindow().homeAction->setEnabled(true);
  return true;
}

bool TViewSteering::OnMove(const QMouseEvent& event) {
  if (drag_ == TDragKind::None) return false;
  Follow(event.position().toPoint());
  return true;
}

bool TViewSteering::OnRelease(const QMouseEvent& event) {
  if (event.button() != dragButton_ || drag_ == TDragKind::None) return false;
  Follow(event.position().toPoint());
  drag_ = TDragKind::None;
  emit DragEnded();
  return true;
}

// Every position is taken from the drag's start, so that rounding never adds up.
void TViewSteering::Follow(QPoint position) {
  const QPoint drag = position - dragStart_;
  if (drag_ == TDragKind::Window) {
    const TPictureWindow window =
        PannedWindow(windowAtDragStart_, pictureAtDragStart_, drag.x(), drag.y());
    if (panel_.SetPictureWindow(PictureWindowTexts(window, pictureAtDragStart_))) RequestRun();
    return;
  }
  TPanelModel texts = panel_.ReadPanel();
  if (drag_ == TDragKind::View) TurnView(atDragStart_, drag, texts);
  if (drag_ == TDragKind::Light) MoveLight(atDragStart_, drag, texts);
  WriteBoxes(texts);
}

// A notch is 120 eighths of a degree; finer wheels send parts of one.
bool TViewSteering::OnWheel(const QWheelEvent& event) {
  const int eighths = event.angleDelta().y();
  if (eighths == 0) return false;
  const double notches = eighths / 120.0;
  if (event.modifiers() & Qt::ControlModifier) {
    Zoom(event.position(), notches);
  } else {
    MoveEye(notches);
  }
  return true;
}

// Each notch starts from the boxes' texts: their rounding moves the picture by less than a
// tenth of a pixel a notch.
void TViewSteering::Zoom(QPointF at, double notches) {
  const QSize size = panel_.ViewWindow().canvasView->CanvasImage().size();
  const TPicturePixels picture{size.width(), size.height()};
  const TPictureWindow window = ZoomedWindow(PictureWindowOfPanel(panel_.ReadPanel()), picture,
                                             at.x(), at.y(), std::pow(kZoomPerNotch, notches));
  if (panel_.SetPictureWindow(PictureWindowTexts(window, picture))) RequestRun();
}

void TViewSteering::MoveEye(double notches) {
  TPanelModel texts = panel_.ReadPanel();
  texts.EditD = ZoomedDistance(texts.EditD, notches);
  WriteBoxes(texts);
}

void TViewSteering::TurnByKey(QPoint direction, bool light) {
  const TPanelModel start = panel_.ReadPanel();
  TPanelModel texts = start;
  const QPoint drag = direction * kPixelsPerPress;
  if (light) {
    MoveLight(start, drag, texts);
  } else {
    TurnView(start, drag, texts);
  }
  WriteBoxes(texts);
}

void TViewSteering::ReturnToDragStart() {
  TPanelModel texts = panel_.ReadPanel();
  for (const auto field : kSteeredBoxes) {
    if (field != &TPanelModel::EditD) texts.*field = atDragStart_.*field;
  }
  WriteBoxes(texts);
}

void TViewSteering::Reset() {
  TPanelModel texts = panel_.ReadPanel();
  ResetView(texts);
  WriteBoxes(texts);
}

void TViewSteering::WriteBoxes(const TPanelModel& texts) {
  bool changed = false;
  for (const auto field : kSteeredBoxes) changed = panel_.WriteBox(field, texts.*field) || changed;
  if (changed) RequestRun();
}

// At most one run is in flight: a change while one is drawing is drawn by the next, which starts
// as soon as it ends, with the texts as they stand then.
void TViewSteering::RequestRun() {
  textsChanged_ = true;
  if (inFlight_ || runScheduled_) return;
  runScheduled_ = true;
  QTimer::singleShot(0, this, &TViewSteering::RunToLatest);
}

void TViewSteering::RunToLatest() {
  runScheduled_ = false;
  if (panel_.Plotter().IsRunning()) {
    // A run from Start is drawing; the texts are drawn once it has ended.
    constexpr int kRetryMs = 10;
    runScheduled_ = true;
    QTimer::singleShot(kRetryMs, this, &TViewSteering::RunToLatest);
    return;
  }
  inFlight_ = true;
  while (textsChanged_) {
    textsChanged_ = false;
    panel_.PlochaWhileSteering();
  }
  inFlight_ = false;
}
