// Turning the surface with the mouse: a drag in the view window turns the view (with Shift, it
// moves the light), the wheel brings the eye nearer or farther, Home returns to the angles the
// last drag began from and R to the default view. A middle drag (or one with Ctrl) moves the
// picture window, and the wheel with Ctrl zooms it about the point under the cursor. The arrow
// keys and + and - steer as the mouse does. The edit boxes follow every move, so that their
// texts always describe the picture, and the picture follows the boxes run after run.
#pragma once

#include <QObject>
#include <QPoint>
#include <string>
#include <string_view>

#include "run/panel_model.h"
#include "run/picture_window.h"

class QMouseEvent;
class QWheelEvent;
class TControl_Panel;

// Degrees an angle turns per pixel the mouse moves.
inline constexpr double kDegreesPerPixel = 0.5;
// The vertical angles stay this close to a quarter turn at most: there the eye would look
// straight down the z axis, and beyond it the picture would stand on its head.
inline constexpr double kSteepestAngle = 89;
// The eye distance is multiplied by this for each notch the wheel turns towards the user.
inline constexpr double kDistancePerNotch = 1.1;
inline constexpr double kNearestDistance = 0.01;
inline constexpr double kFarthestDistance = 10000;
// The picture window is magnified this many times for each notch the wheel turns towards the
// user with Ctrl held.
inline constexpr double kZoomPerNotch = 1.25;
// Degrees an arrow key turns per press: as far as a drag of kPixelsPerPress pixels.
inline constexpr double kDegreesPerPress = 5;
inline constexpr int kPixelsPerPress = static_cast<int>(kDegreesPerPress / kDegreesPerPixel);
static_assert(kPixelsPerPress * kDegreesPerPixel == kDegreesPerPress);

// The texts the mouse writes: each reads back as the number the picture is drawn with. A
// horizontal angle in [0, 360), a vertical one within kSteepestAngle of the horizontal, both to
// a hundredth of a degree; a distance to three significant digits.
std::string HorizontalAngleText(double degrees);
std::string VerticalAngleText(double degrees);
std::string DistanceText(double distance);

// What a drag of (dx, dy) pixels from the texts at its start writes: the view turns so that the
// surface follows the hand; the light moves the way the mouse does.
void TurnView(const TPanelModel& atStart, QPoint drag, TPanelModel& texts);
void MoveLight(const TPanelModel& atStart, QPoint drag, TPanelModel& texts);
// The distance after the wheel turns by `notches` (positive away from the user: nearer). A text
// that gives no positive distance counts as the default one.
std::string ZoomedDistance(std::string_view distance, double notches);
// The default view angles, distance and light angles.
void ResetView(TPanelModel& texts);

class TViewSteering : public QObject {
  Q_OBJECT
 public:
  // Watches the panel's view window and its Home and Reset actions.
  explicit TViewSteering(TControl_Panel& panel);

  // No run has been asked for that has not yet drawn the boxes' latest texts.
  bool Idle() const { return !runScheduled_ && !inFlight_; }
  // A mouse button that steers is held: the runs until it is let go are one interaction.
  bool Dragging() const { return drag_ != TDragKind::None; }
  // Asks for a live run of the panel as it stands, as a move of the mouse does: at once, or
  // after the run in progress.
  void RequestRun();

  // A press of an arrow key: as a drag of kPixelsPerPress pixels that way, of the view or, with
  // Shift, of the light.
  void TurnByKey(QPoint direction, bool light);
  // The eye nearer (positive) or farther by as many notches of the wheel.
  void MoveEye(double notches);

 signals:
  // A drag has been let go, the boxes holding where it ended.
  void DragEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class TDragKind { None, View, Light, Window };
  bool OnPress(const QMouseEvent& event);
  bool OnMove(const QMouseEvent& event);
  bool OnRelease(const QMouseEvent& event);
  bool OnWheel(const QWheelEvent& event);
  static TDragKind DragKindOf(const QMouseEvent& event);
  void Follow(QPoint position);
  void Zoom(QPointF at, double notches);
  void ReturnToDragStart();
  void Reset();
  // Writes the steered boxes whose texts differ and asks for a run when any did.
  void WriteBoxes(const TPanelModel& texts);
  void RunToLatest();

  TControl_Panel& panel_;
  TDragKind drag_ = TDragKind::None;
  Qt::MouseButton dragButton_ = Qt::NoButton;
  QPoint dragStart_;
  TPanelModel atDragStart_;  // the texts when the last turning drag began
  TPictureWindow windowAtDragStart_;
  TPicturePixels pictureAtDragStart_;
  bool textsChanged_ = false;
  bool runScheduled_ = false;
  bool inFlight_ = false;
};
