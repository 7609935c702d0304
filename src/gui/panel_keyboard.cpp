#include "panel_keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

#include "control_panel.h"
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

// A box claims Ctrl+C for its own copy; without a selection there is nothing of its own to
// copy, and the key goes to the panel's shortcut for the picture.
class TCopyWithoutSelection : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    if (CopiesItsOwn(watched)) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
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

  auto* copyFilter = new TCopyWithoutSelection(&panel);
  for (const TEditBoxInfo& info : kEditBoxes) {
    QLineEdit* box = panel.EditBox(info.field);
    QObject::connect(box, &QLineEdit::returnPressed, &panel, &TControl_Panel::StartFromKeyboard);
    box->installEventFilter(copyFilter);
  }
  panel.definitionsBox->installEventFilter(copyFilter);
}
