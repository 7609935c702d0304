/*
 * One table of keys and steps serves twice: to make the actions that steer, and to tell which keys
 * a box may keep. A shortcut triggers its action, whose handler calls the panel's TViewSteering.
 * Before that, Qt offers the key to the focused widget as a ShortcutOverride event; where the
 * filter accepts it, the key goes to the widget as ordinary input and no action fires.
 */
#include "steering_keys.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <array>
#include <functional>

#include "control_panel.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

struct TSteeringKey {
  const char* name;  // the action's object name
  QKeyCombination key;
  QKeyCombination alternative;  // none when it is the key itself
  std::function<void(TViewSteering&)> step;
};

// Each arrow acts as a short drag its way; + and - as a notch of the wheel. The keypad's keys
// are taken for these as the shortcuts find them.
std::array<TSteeringKey, 10> SteeringKeys() {
  // The steps hold their arguments by value, since they are called long after this function has
  // returned.
  const auto turn = [](QPoint direction, bool light) {
    return [direction, light](TViewSteering& steering) { steering.TurnByKey(direction, light); };
  };
  const auto eye = [](double notches) {
    return [notches](TViewSteering& steering) { steering.MoveEye(notches); };
  };
  // With 10 pixels a press at half a degree each, Left takes a horizontal view angle of 30 to 35,
  // while Shift+Left takes the light's from 30 to 25. Plus divides the eye distance by 1.1, so 11
  // becomes 10.
  return {{
      {"TurnLeftAction", Qt::Key_Left, Qt::Key_Left, turn({-1, 0}, false)},
      {"TurnRightAction", Qt::Key_Right, Qt::Key_Right, turn({1, 0}, false)},
      {"TurnUpAction", Qt::Key_Up, Qt::Key_Up, turn({0, -1}, false)},
      {"TurnDownAction", Qt::Key_Down, Qt::Key_Down, turn({0, 1}, false)},
      {"LightLeftAction", Qt::SHIFT | Qt::Key_Left, Qt::SHIFT | Qt::Key_Left, turn({-1, 0}, true)},
      {"LightRightAction", Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right,
       turn({1, 0}, true)},
      {"LightUpAction", Qt::SHIFT | Qt::Key_Up, Qt::SHIFT | Qt::Key_Up, turn({0, -1}, true)},
      {"LightDownAction", Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down, turn({0, 1}, true)},
      {"NearerAction", Qt::Key_Plus, Qt::Key_Equal, eye(1)},
      {"FartherAction", Qt::Key_Minus, Qt::Key_Minus, eye(-1)},
  }};
}

// Compares the key without its modifiers, so an arrow counts whether or not Shift or Ctrl is held.
bool IsSteeringKey(int key) {
  for (const TSteeringKey& steering : SteeringKeys()) {
    if (steering.key.key() == key || steering.alternative.key() == key) return true;
  }
  return false;
}

// A box that edits text, and the list of surfaces, keep the steering keys for themselves: the
// shortcuts then leave the key to them.
class TKeysForTheBox : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
    // Other keys go on to the widget, which decides itself whether to override a shortcut.
    if (!IsSteeringKey(static_cast<QKeyEvent*>(event)->key())) return false;
    event->accept();
    return true;
  }
};

}  // namespace

void KeepSteeringKeysIn(QWidget& widget) {
  // The widget owns its filter, which is deleted with it.
  widget.installEventFilter(new TKeysForTheBox(&widget));
}

namespace {

void KeepKeysInTheBoxes(TControl_Panel& panel) {
  // One filter serves all these boxes, as it keeps no state of its own.
  auto* filter = new TKeysForTheBox(&panel);
  for (const TEditBoxInfo& info : kEditBoxes) panel.EditBox(info.field)->installEventFilter(filter);
  panel.definitionsBox->installEventFilter(filter);
  panel.surfaceNameBox->installEventFilter(filter);
  panel.surfacesList->installEventFilter(filter);
}

}  // namespace

void InstallSteeringKeys(TControl_Panel& panel) {
  TViewWindow& view = panel.ViewWindow();
  for (const TSteeringKey& key : SteeringKeys()) {
    auto* action = new QAction(&view);
    action->setObjectName(QString::fromLatin1(key.name));
    QList<QKeySequence> keys{QKeySequence(key.key)};
    if (key.alternative != key.key) keys << QKeySequence(key.alternative);
    action->setShortcuts(keys);
    // The step is copied because the table lasts only as long as the loop; the steering object is
    // asked for at each press.
    QObject::connect(action, &QAction::triggered, &panel,
                     [&panel, step = key.step] { step(panel.Steering()); });
    view.addAction(action);
    // The same action sits in both windows, since a shortcut by default works only in the window
    // of a widget that holds it.
    panel.addAction(action);
  }
  KeepKeysInTheBoxes(panel);
}

// The figures come from the constants the steps use, so the help follows a change to them.
std::vector<TKeyHelp> SteeringKeysHelp() {
  const QString degrees = QString::number(kDegreesPerPress);
  return {
      {QStringLiteral("Left, Right"),
       QStringLiteral("turn the view %1 degrees: the horizontal angle, as a drag").arg(degrees)},
      {QStringLiteral("Up, Down"),
       QStringLiteral("turn the view %1 degrees: the vertical angle, as a drag").arg(degrees)},
      {QStringLiteral("Shift + arrows"), QStringLiteral("move the light the same way")},
      {QStringLiteral("+ (or =), -"),
       QStringLiteral("the eye nearer or farther, by a factor %1, as a notch of the wheel")
           .arg(kDistancePerNotch)},
  };
}
