// Undo and redo of the changes of the scene. The scene is kept as the user leaves it when an
// action ends: a box edited and left (or drawn from), a drag let go, a click, a command of the
// view window's menu, the end of a run. Ctrl+Z gives back the state before the last step and
// Ctrl+Shift+Z (or Ctrl+Y) the one after, drawn at once as after a drag. While a box holds text
// typed since it got the focus, those keys are the box's own text undo and redo.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <deque>

#include "resize_framing.h"
#include "run/scene.h"

class QAction;
class TControl_Panel;
class TSceneMenu;

class TSceneHistory : public QObject {
  Q_OBJECT
 public:
  // The most steps kept; beyond them the oldest is let go.
  static constexpr size_t kKeptSteps = 200;

  // The scene as it stands is the state the first step starts from.
  TSceneHistory(TControl_Panel& panel, TSceneMenu& scenes);

  QAction* undoAction;  // Ctrl+Z, enabled while there is something to undo
  QAction* redoAction;  // Ctrl+Shift+Z and Ctrl+Y, enabled while there is something to redo

  // What has changed since the last step becomes one step, and a new step leaves nothing to
  // redo; a change of nothing is no step. Ignored during a drag, which is one step once let go.
  void TakeStep();
  // Takes what has changed as a step, then gives back the state before the last step (after the
  // last undone one) and draws it. Ignored during a drag.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TState {
    TScene scene;            // as the scene commands read it, with the view's client size
    TResizeFraming framing;  // the framing the scene's limits were shown with
    size_t selected = 0;     // the surface the boxes showed
  };
  TState Capture() const;
  // What tells two states apart: not the client size, which is the window's, and the limits as
  // the user framed them, so that a resize is no step; the top limit follows from them.
  static TScene Compared(const TState& state);
  bool ChangedSinceStep() const;
  void Record(TState state);
  // Moves the last state of `from` in, the one shown going to `to`.
  void StepTo(std::deque<TState>& from, std::deque<TState>& to);
  void Restore(const TState& state);
  void TakeStepSoon();
  void UpdateActions();
  void WatchActions();
  void OnFocusChanged(QWidget* now);
  bool BoxTakesKey(const QObject* box, bool redo) const;
  bool OnTextBoxKey(QObject* box, QEvent* event);

  TControl_Panel& panel_;
  TSceneMenu& scenes_;
  std::deque<TState> undo_, redo_;  // the latest last
  TState recorded_;                 // the state of the last step
  TScene recordedCompared_;
  bool restoring_ = false;
  QList<QWidget*> textBoxes_;    // the boxes with a text undo of their own
  QPointer<QWidget> editedBox_;  // the one of them that has the focus
  QString textAtFocus_;          // its text when it got the focus or a step was last taken
};

// Puts Undo and Redo in the view window's menu, a section of their own above the scene commands
// whose changes they take back too, their keys working in both windows. The history belongs to
// the panel.
TSceneHistory* InstallSceneHistory(TControl_Panel& panel, TSceneMenu& scenes);
