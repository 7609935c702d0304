#include "scene_history.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

#include "control_panel.h"
#include "scene_menu.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

const QList<QKeySequence>& UndoKeys() {
  static const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Z)};
  return keys;
}

// Ctrl+Y as well, which many programs on Linux desktops take for redo.
const QList<QKeySequence>& RedoKeys() {
  static const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                        QKeySequence(Qt::CTRL | Qt::Key_Y)};
  return keys;
}

QString TextOf(const QObject* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->text();
  return static_cast<const QPlainTextEdit*>(box)->toPlainText();
}

// Whether the box's own history holds a step back (redo: forward).
bool BoxCanStep(const QObject* box, bool redo) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) {
    return redo ? line->isRedoAvailable() : line->isUndoAvailable();
  }
  const QTextDocument* document = static_cast<const QPlainTextEdit*>(box)->document();
  return redo ? document->isRedoAvailable() : document->isUndoAvailable();
}

void StepBox(QObject* box, bool redo) {
  if (auto* line = qobject_cast<QLineEdit*>(box)) {
    redo ? line->redo() : line->undo();
    return;
  }
  auto* text = static_cast<QPlainTextEdit*>(box);
  redo ? text->redo() : text->undo();
}

}  // namespace

TSceneHistory::TSceneHistory(TControl_Panel& panel, TSceneMenu& scenes)
    : QObject(&panel),
      undoAction(new QAction(QStringLiteral("Undo"), this)),
      redoAction(new QAction(QStringLiteral("Redo"), this)),
      panel_(panel),
      scenes_(scenes) {
  undoAction->setObjectName(QStringLiteral("UndoAction"));
  undoAction->setShortcuts(UndoKeys());
  redoAction->setObjectName(QStringLiteral("RedoAction"));
  redoAction->setShortcuts(RedoKeys());
  connect(undoAction, &QAction::triggered, this, &TSceneHistory::Undo);
  connect(redoAction, &QAction::triggered, this, &TSceneHistory::Redo);

  for (const TEditBoxInfo& box : kEditBoxes) textBoxes_ << panel.EditBox(box.field);
  textBoxes_ << panel.definitionsBox << panel.surfaceNameBox;
  for (QWidget* box : textBoxes_) box->installEventFilter(this);
  // After the steering's filter, so that this one sees a press first.
  panel.ViewWindow().canvasView->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
  WatchActions();
  Record(Capture());
}

// Connected after the panel's own handlers, so that a step holds what the click has changed.
// A command of the view window's menu is told of before its own handler has run.
void TSceneHistory::WatchActions() {
  connect(&panel_, &TControl_Panel::RunEnded, this, &TSceneHistory::TakeStep);
  connect(&panel_.Steering(), &TViewSteering::DragEnded, this, &TSceneHistory::TakeStep);
  connect(&panel_, &TControl_Panel::SurfaceVisibilityChanged, this, &TSceneHistory::TakeStep);
  connect(&panel_, &TControl_Panel::AnnotationsChanged, this, &TSceneHistory::TakeStep);
  for (QPushButton* button :
       {panel_.rightColorButton, panel_.wrongColorButton, panel_.addSurfaceButton,
        panel_.duplicateSurfaceButton, panel_.removeSurfaceButton}) {
    connect(button, &QPushButton::clicked, this, &TSceneHistory::TakeStep);
  }
  connect(panel_.swapSidesBox, &QCheckBox::toggled, this, &TSceneHistory::TakeStep);
  connect(panel_.ViewWindow().viewMenu, &QMenu::triggered, this, &TSceneHistory::TakeStepSoon);
  connect(&scenes_, &TSceneMenu::SceneTouched, this, [this] {
    if (!restoring_) UpdateActions();
  });
}

TSceneHistory::TState TSceneHistory::Capture() const {
  return {scenes_.CurrentScene(), panel_.Framing(), panel_.SelectedSurface()};
}

TScene TSceneHistory::Compared(const TState& state) {
  TScene compared = state.scene;
  compared.ClientWidth = 0;
  compared.ClientHeight = 0;
  compared.Panel = state.framing.FramedByTheUser(std::move(compared.Panel));
  compared.Panel.EditY2.clear();
  return compared;
}

bool TSceneHistory::ChangedSinceStep() const {
  return !(Compared(Capture()) == recordedCompared_);
}

bool TSceneHistory::CanUndo() const {
  return !undo_.empty() || ChangedSinceStep();
}

bool TSceneHistory::CanRedo() const {
  return !redo_.empty() && !ChangedSinceStep();
}

// A state of the same scene replaces the one recorded: after a resize it is the one shown.
void TSceneHistory::TakeStep() {
  if (restoring_ || panel_.Steering().Dragging()) return;
  TState now = Capture();
  if (!(Compared(now) == recordedCompared_)) {
    undo_.push_back(std::move(recorded_));
    if (undo_.size() > kKeptSteps) undo_.pop_front();
    redo_.clear();
  }
  Record(std::move(now));
}

void TSceneHistory::TakeStepSoon() {
  QTimer::singleShot(0, this, &TSceneHistory::TakeStep);
}

// The edit of the box that has the focus is taken with the step.
void TSceneHistory::Record(TState state) {
  recorded_ = std::move(state);
  recordedCompared_ = Compared(recorded_);
  if (editedBox_) textAtFocus_ = TextOf(editedBox_);
  UpdateActions();
}

void TSceneHistory::Undo() {
  StepTo(undo_, redo_);
}

void TSceneHistory::Redo() {
  StepTo(redo_, undo_);
}

void TSceneHistory::StepTo(std::deque<TState>& from, std::deque<TState>& to) {
  if (panel_.Steering().Dragging()) return;
  TakeStep();
  if (from.empty()) return;
  const TState state = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(recorded_));
  Restore(state);
}

// The view window keeps its size: the scene is given back at it, its limits framed for it as
// after a resize.
void TSceneHistory::Restore(const TState& state) {
  {
    const QScopedValueRollback restoring(restoring_, true);
    TScene scene = state.scene;
    const QSize area = panel_.ViewWindow().CanvasAreaSize();
    scene.ClientWidth = area.width();
    scene.ClientHeight = area.height();
    scenes_.ApplyScene(scene);
    panel_.SelectSurface(state.selected);
    panel_.RestoreFraming(state.framing, state.scene.Panel,
                          QSize(state.scene.ClientWidth, state.scene.ClientHeight));
  }
  Record(Capture());
  scenes_.MarkUnsavedChanges();
  panel_.RedrawLive();
}

void TSceneHistory::UpdateActions() {
  undoAction->setEnabled(CanUndo());
  redoAction->setEnabled(CanRedo());
}

// Any move of the focus ends the edit of a box; the box it goes to starts one.
void TSceneHistory::OnFocusChanged(QWidget* now) {
  TakeStep();
  editedBox_ = textBoxes_.contains(now) ? now : nullptr;
  if (editedBox_) textAtFocus_ = TextOf(editedBox_);
}

// Undo is the box's while it holds text typed since the focus came; redo while it has undone.
bool TSceneHistory::BoxTakesKey(const QObject* box, bool redo) const {
  if (!BoxCanStep(box, redo)) return false;
  return redo || (box == editedBox_ && TextOf(box) != textAtFocus_);
}

bool TSceneHistory::OnTextBoxKey(QObject* box, QEvent* event) {
  const QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
  const bool undo = UndoKeys().contains(key);
  if (!undo && !RedoKeys().contains(key)) return false;
  const bool boxTakesIt = BoxTakesKey(box, !undo);
  // Accepted, the key comes to the box; left, it goes to the actions' shortcuts.
  if (event->type() == QEvent::ShortcutOverride) {
    event->setAccepted(boxTakesIt);
  } else if (boxTakesIt) {
    StepBox(box, !undo);
  }
  return true;
}

bool TSceneHistory::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      return textBoxes_.contains(watched) && OnTextBoxKey(watched, event);
    // What was changed before a drag is a step of its own; the drag is one once let go.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched == panel_.ViewWindow().canvasView) TakeStep();
      return false;
    default:
      return false;
  }
}

TSceneHistory* InstallSceneHistory(TControl_Panel& panel, TSceneMenu& scenes) {
  auto* history = new TSceneHistory(panel, scenes);
  QMenu& menu = *panel.ViewWindow().viewMenu;
  menu.insertActions(scenes.openAction, {history->undoAction, history->redoAction});
  menu.insertSeparator(scenes.openAction);
  panel.addActions({history->undoAction, history->redoAction});
  return history;
}
