#include "panel_keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

#include "control_panel.h"
#include "mesh_menu.h"
#include "view_window.h"

namespace {

// Whether Ctrl+C copies something of the widget's own: in a text box, the text selected there.
bool CopiesItsOwn(const QObject* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->hasSelectedText();
  if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
    return text->textCursor().hasSelection();
  }
  return true;
}

// Whether the key is a program's command that a text box would otherwise take: Ctrl+C where
// the box has nothing of its own to copy, and Ctrl+E, which moves to the end of the line in the
// X11 keyboard scheme (End does that as well).
bool LeftToTheProgram(const QObject* widget, const QKeyEvent* key) {
  if (key->matches(QKeySequence::Copy)) return !CopiesItsOwn(widget);
  return QKeySequence(key->keyCombination()) == ExportMeshKey();
}

// A box claims the keys it has a meaning for; those left to the program go to the shortcuts of
// the panel.
class TProgramKeysInBoxes : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    if (!LeftToTheProgram(watched, static_cast<QKeyEvent*>(event))) return false;
    event->ignore();
    return true;
  }
};

}  // namespace

void InstallKeyboard(TControl_Panel& panel) {
  TViewWindow& view = panel.ViewWindow();
  auto* start = new QShortcut(QKeySequence(Qt::Key_F5), &panel);
  start->setContext(Qt::ApplicationShortcut);
  QObject::connect(start, &QShortcut::activated, &panel, &TControl_Panel::StartFromKeyboard);

  auto* save = new QShortcut(QKeySequence::Save, &panel);
  QObject::connect(save, &QShortcut::activated, &view, &TViewWindow::SavePictureAs);
  auto* copy = new QShortcut(QKeySequence::Copy, &panel);
  QObject::connect(copy, &QShortcut::activated, &view, &TViewWindow::CopyPicture);

  auto* keysFilter = new TProgramKeysInBoxes(&panel);
  for (const TEditBoxInfo& info : kEditBoxes) {
    QLineEdit* box = panel.EditBox(info.field);
    QObject::connect(box, &QLineEdit::returnPressed, &panel, &TControl_Panel::StartFromKeyboard);
    box->installEventFilter(keysFilter);
  }
  panel.definitionsBox->installEventFilter(keysFilter);
  panel.surfaceNameBox->installEventFilter(keysFilter);
}
