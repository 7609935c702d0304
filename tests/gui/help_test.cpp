// The Help: F1 and the Help button on the panel and the view window's menu entry show one dialog
// that lists every key of the menus and the panel, the mouse, and every function of the
// language's table with its domain.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "expr/function_reference.h"
#include "help_dialog.h"
#include "program_menus.h"
#include "view_window.h"

// Each test gets its own panel, since Qt Test calls init() before and cleanup() after every test
// function. The dialog is not kept in a member but looked up among the panel's children each time.
class HelpTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  // Destroying the panel destroys its child dialog too, so the next test starts without one.
  void cleanup() { panel_.reset(); }

  void everyWayOpensTheOneDialog();
  void listsTheKeysOfTheMenusThePanelAndTheMouse();
  void listsEveryFunctionWithItsDomain();

 private:
  // Null until Help has been asked for, so HelpText() may be called only after Open().
  THelpDialog* Dialog() const { return panel_->findChild<THelpDialog*>(); }
  QString HelpText() const { return Dialog()->text->toPlainText(); }
  void Open() { panel_->findChild<QPushButton*>(QStringLiteral("Help_Button"))->click(); }

  std::unique_ptr<TControl_Panel> panel_;
};

void HelpTests::init() {
  panel_ = std::make_unique<TControl_Panel>();
  InstallProgramMenus(*panel_);
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
}

void HelpTests::everyWayOpensTheOneDialog() {
  // The dialog is made on the first request, not together with the panel.
  QVERIFY(Dialog() == nullptr);
  panel_->activateWindow();
  // A window's shortcuts fire only while it is active, so the key is sent after this wait.
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
  QTest::keyClick(panel_->EditBox(&TPanelModel::EditRovX), Qt::Key_F1);
  QTRY_VERIFY(Dialog() != nullptr && Dialog()->isVisible());
  // Closing between the ways makes each later visibility check prove that its own way showed the
  // dialog.
  Dialog()->close();
  Open();
  QVERIFY(Dialog()->isVisible());
  Dialog()->close();
  QAction* entry = panel_->ViewWindow().findChild<QAction*>(QStringLiteral("HelpAction"));
  // A lookup that found nothing gives null, which the menu does not contain, so the test stops
  // here before entry is used.
  QVERIFY(panel_->ViewWindow().viewMenu->actions().contains(entry));
  entry->trigger();
  QVERIFY(Dialog()->isVisible());
  // Three openings leave one dialog object: it is shown again rather than made anew.
  QCOMPARE(panel_->findChildren<THelpDialog*>().size(), 1);
}

void HelpTests::listsTheKeysOfTheMenusThePanelAndTheMouse() {
  Open();
  const QString text = HelpText();
  // Keys and captions are searched for separately and anywhere in the text, so their order and
  // layout may change freely. A missing one is printed as the failure message.
  for (const char* line : {"Ctrl+O",
                           "Open Scene",
                           "Ctrl+Shift+S",
                           "Save Scene",
                           "Ctrl+S",
                           "Save Picture",
                           "Ctrl+C",
                           "Copy Picture",
                           "Ctrl+E",
                           "Export Mesh",
                           "Home",
                           "Return to Drag Start",
                           "R",
                           "Reset View",
                           "F1",
                           "Alt+D",
                           "Alt+S",
                           "Return",
                           "F5",
                           "Ctrl+Z, Ctrl+Shift+Z",
                           "undo, redo",
                           "Undo",
                           "Ctrl+Shift+Z, Ctrl+Y",
                           "Redo",
                           "Left, Right",
                           "Up, Down",
                           "Shift + arrows",
                           "+ (or =), -",
                           "middle drag, Ctrl + drag",
                           "Ctrl + wheel",
                           "Shift + drag"}) {
    QVERIFY2(text.contains(QString::fromUtf8(line)), line);
  }
}

// Every function of the table, its other names and its domain, message included.
void HelpTests::listsEveryFunctionWithItsDomain() {
  Open();
  const QString text = HelpText();
  for (const TFunctionReference& entry : FunctionReference()) {
    // An empty field passes, because every text contains the empty one.
    for (const std::string& field : {entry.call, entry.otherNames, entry.meaning, entry.domain}) {
      QVERIFY2(text.contains(QString::fromStdString(field)), field.c_str());
    }
  }
  // Accented letters and quotation marks have to reach the dialog's text unchanged.
  QVERIFY(text.contains(QStringLiteral("\"Nepřípustný argument arcsin\"")));
}

QTEST_MAIN(HelpTests)
#include "help_test.moc"
