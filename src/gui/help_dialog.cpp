/*
 * Gathers the key descriptions from the view menu's actions, the steering keys and a fixed list,
 * turns them and the function table into HTML, and shows both in a dialog. One action serves the
 * menu, the panel's shortcut and the button, so each way in runs the same handler. The dialog is
 * built on the first trigger and found again among the panel's children afterwards, so its text is
 * a snapshot of the menu at that moment. The view menu must exist before the help is installed.
 */
#include "help_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "control_panel.h"
#include "expr/function_reference.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

// The Help button stands right of the definitions' button, in the form's free corner, outside
// the focus order like Fit.
constexpr QRect kHelpButtonBounds{326, 157, 39, 21};

// The keys of the panel and of the mouse, which no menu entry holds.
std::vector<TKeyHelp> PanelAndMouseHelp() {
  // These texts are kept by hand and must follow the handlers they describe; only the degrees, the
  // distance factor and the zoom factor come from the constants.
  return {
      {QStringLiteral("Return"),
       QStringLiteral("in an edit box but the definitions: Start, after the top limit follows")},
      {QStringLiteral("F5"), QStringLiteral("Start, in either window")},
      {QStringLiteral("Ctrl+C"),
       QStringLiteral("in an edit box with selected text, copy the text; else the picture")},
      {QStringLiteral("Alt+D"), QStringLiteral("open or close the definitions")},
      {QStringLiteral("Alt+S"), QStringLiteral("open or close the surfaces")},
      {QStringLiteral("Ctrl+Z, Ctrl+Shift+Z"),
       QStringLiteral("in an edit box with text typed since it got the focus: undo, redo the "
                      "typing; elsewhere Undo, Redo of the scene")},
      {QStringLiteral("drag"),
       QStringLiteral("turn the view, %1 degree a pixel").arg(kDegreesPerPixel)},
      {QStringLiteral("Shift + drag"), QStringLiteral("move the light the same way")},
      {QStringLiteral("wheel"),
       QStringLiteral("the eye nearer or farther, by a factor %1 a notch").arg(kDistancePerNotch)},
      {QStringLiteral("middle drag, Ctrl + drag"),
       QStringLiteral("move the picture window: the point under the cursor stays under it")},
      {QStringLiteral("Ctrl + wheel"),
       QStringLiteral("zoom the picture window about the point under the cursor, %1 times a "
                      "notch")
           .arg(kZoomPerNotch)},
      {QStringLiteral("right click"), QStringLiteral("the view window's menu")},
  };
}

std::vector<TKeyHelp> ProgramKeysHelp(const QMenu& menu) {
  std::vector<TKeyHelp> keys = MenuKeysHelp(menu);
  // The elements of a braced list are const, so the entries are copied out of it. The order here
  // is the order of the table's rows, after those of the menu.
  for (auto& more : {SteeringKeysHelp(), PanelAndMouseHelp()}) {
    keys.insert(keys.end(), more.begin(), more.end());
  }
  return keys;
}

// Takes plain text and escapes it, so that a "<" in a domain shows as a character instead of
// starting a tag. Cells that already hold HTML would show their markup.
QString Row(const QStringList& cells) {
  QString row = QStringLiteral("<tr>");
  for (const QString& cell : cells) row += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
  return row + QStringLiteral("</tr>");
}

// Unlike the cells of a row, the header texts and rows go in as they are: rows must be finished
// HTML from Row, and a header must hold no special characters.
QString Table(const QStringList& header, const QStringList& rows) {
  QString table = QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\"><tr>");
  for (const QString& cell : header) table += QStringLiteral("<th>%1</th>").arg(cell);
  return table + QStringLiteral("</tr>") + rows.join(QString()) + QStringLiteral("</table>");
}

QString KeysSection(const std::vector<TKeyHelp>& keys) {
  QStringList rows;
  for (const TKeyHelp& key : keys) rows << Row({key.keys, key.does});
  return QStringLiteral("<h3>Keys and the mouse</h3>") +
         Table({QStringLiteral("key"), QStringLiteral("does")}, rows);
}

QString FunctionsSection() {
  QStringList rows;
  for (const TFunctionReference& entry : FunctionReference()) {
    rows << Row({QString::fromStdString(entry.call), QString::fromStdString(entry.otherNames),
                 QString::fromStdString(entry.meaning), QString::fromStdString(entry.domain)});
  }
  return QStringLiteral(
             "<h3>The formula language</h3>"
             "<p>A formula reads the parameters r and s (also u and v), PI, e, numbers such as "
             "2.5 or 1e-3, the names of the definitions, the operators + - * / ^ and "
             "parentheses, and the functions below, their arguments in parentheses right "
             "behind the name (two of them separated by , or ;). Outside its domain a "
             "function ends the run with the message given.</p>") +
         Table({QStringLiteral("function"), QStringLiteral("other names"),
                QStringLiteral("meaning"), QStringLiteral("domain")},
               rows);
}

// An action with two shortcuts gives both in one cell, separated by a comma, in the platform's own
// spelling.
QString ShortcutText(const QAction& action) {
  QStringList keys;
  for (const QKeySequence& key : action.shortcuts()) keys << key.toString(QKeySequence::NativeText);
  return keys.join(QStringLiteral(", "));
}

}  // namespace

THelpDialog::THelpDialog(const std::vector<TKeyHelp>& keys, QWidget* parent)
    : QDialog(parent), text(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpDialog"));
  setWindowTitle(QStringLiteral("Penumbrix Help"));
  text->setObjectName(QStringLiteral("HelpText"));
  text->setHtml(KeysSection(keys) + FunctionsSection());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the box emits rejected for it. Closing only hides the dialog,
  // which stays a child of its parent and can be shown again.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  resize(720, 560);
}

std::vector<TKeyHelp> MenuKeysHelp(const QMenu& menu) {
  std::vector<TKeyHelp> keys;
  for (const QAction* action : menu.actions()) {
    // An entry that opens a submenu is replaced by the submenu's own keys at its place in the
    // order; a shortcut on the entry itself would not be listed. Entries without a shortcut are
    // left out.
    if (const QMenu* submenu = action->menu()) {
      const std::vector<TKeyHelp> inner = MenuKeysHelp(*submenu);
      keys.insert(keys.end(), inner.begin(), inner.end());
    } else if (!action->shortcuts().isEmpty()) {
      // Works on a copy of the text, so the menu keeps its mnemonic: "&Save Picture..." is listed
      // as "Save Picture".
      QString entry = action->text().remove(QLatin1Char('&'));
      if (entry.endsWith(QStringLiteral("..."))) entry.chop(3);
      keys.push_back({ShortcutText(*action), entry});
    }
  }
  return keys;
}

void InstallHelp(TControl_Panel& panel) {
  TViewWindow& view = panel.ViewWindow();
  auto* action = new QAction(QStringLiteral("Help..."), &view);
  action->setObjectName(QStringLiteral("HelpAction"));
  action->setShortcut(QKeySequence::HelpContents);
  // The panel is the connection's context, so the handler, which holds a reference to it, is
  // disconnected when the panel is destroyed.
  QObject::connect(action, &QAction::triggered, &panel, [&panel] {
    auto* dialog = panel.findChild<THelpDialog*>();
    if (dialog == nullptr) {
      // The menu is read here and not at installation, so entries added in between are listed too,
      // the Help entry itself among them.
      dialog = new THelpDialog(ProgramKeysHelp(*panel.ViewWindow().viewMenu), &panel);
    }
    dialog->show();
    // A dialog that is already open may lie behind another window, where show alone changes
    // nothing.
    dialog->raise();
    dialog->activateWindow();
  });
  view.viewMenu->addSeparator();
  view.viewMenu->addAction(action);
  // A shortcut works by default in the windows of the widgets that hold its action, so the panel
  // needs it as well. Sharing one action avoids two with the same key.
  panel.addAction(action);

  auto* button = new QPushButton(QStringLiteral("Help"), &panel);
  button->setObjectName(QStringLiteral("Help_Button"));
  // Return in the panel's edit boxes means Start, so it must not press this button.
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(kHelpButtonBounds);
  button->setToolTip(QStringLiteral("The keys, the mouse and the formula language (F1)"));
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}
