// The error box of a run: the message as the program has always shown it, its details beside it,
// and the focus in the box to correct once the box is dismissed.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "run/panel_model.h"

using TBoxField = std::string TPanelModel::*;
// Lets a pointer to a panel field travel in a QVariant, which the test table's columns and QFETCH
// need.
Q_DECLARE_METATYPE(TBoxField)

class ErrorBoxTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void boxShowsTheDetailsAndTheFocusGoesToTheBoxAtFault_data();
  void boxShowsTheDetailsAndTheFocusGoesToTheBoxAtFault();
  void fitReportsThroughTheDetailedPresenter();

 private:
  QLineEdit* Box(TBoxField field) const { return panel_->EditBox(field); }

  std::unique_ptr<TControl_Panel> panel_;
};

void ErrorBoxTests::init() {
  panel_ = std::make_unique<TControl_Panel>();  // with the program's own error box
  // An ender that does nothing keeps the test process running if the panel calls it.
  panel_->SetProcessEnder([](int) {});
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  // Few segments keep the runs short; the row that tests the segments types its own number over
  // this one.
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("10"));
}

void ErrorBoxTests::cleanup() {
  panel_.reset();
}

// "edited" gets the typed text and "focused" is the box expected to have the focus afterwards;
// they can differ. A cursor of -1 means that its position isn't checked.
void ErrorBoxTests::boxShowsTheDetailsAndTheFocusGoesToTheBoxAtFault_data() {
  QTest::addColumn<TBoxField>("edited");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("details");
  QTest::addColumn<TBoxField>("focused");
  QTest::addColumn<int>("cursor");

  // The message counts columns from 1 and the cursor from 0, so column 2 of "r s" is cursor
  // position 1.
  QTest::newRow("compile error") << &TPanelModel::EditRovY << QStringLiteral("r s")
                                 << QStringLiteral("Chybny vyraz")
                                 << QStringLiteral(
                                        "y(r,s) at column 2: Chybny vyraz (bad "
                                        "expression); a product is written with *: \"r*s\"")
                                 << &TPanelModel::EditRovY << 1;
  // This text compiles and fails only when s reaches 0, so the message names a point rather than a
  // column.
  QTest::newRow("evaluation error")
      << &TPanelModel::EditRovZ << QStringLiteral("1/s") << QStringLiteral("Dělení nulou")
      << QStringLiteral("z(r,s) at r = 2, s = 0: Dělení nulou (division by zero)")
      << &TPanelModel::EditRovZ << -1;
  // The right limit typed equals the left one the panel starts with, which leaves a window of no
  // width. The focus goes to the left limit although the right one was edited.
  QTest::newRow("empty picture window")
      << &TPanelModel::EditX2 << QStringLiteral("-12")
      << QStringLiteral("Floating point division by zero")
      << QStringLiteral(
             "Floating point division by zero (picture window: left and right "
             "limits are equal)")
      << &TPanelModel::EditX1 << -1;
  // The one row without details: the informative text has to be empty.
  QTest::newRow("no segments") << &TPanelModel::EditSegm << QStringLiteral("0")
                               << QStringLiteral("The number of segments must be between 1 and 447")
                               << QString() << &TPanelModel::EditSegm << -1;
}

void ErrorBoxTests::boxShowsTheDetailsAndTheFocusGoesToTheBoxAtFault() {
  QFETCH(TBoxField, edited);
  QFETCH(QString, typed);
  QFETCH(QString, text);
  QFETCH(QString, details);
  QFETCH(TBoxField, focused);
  QFETCH(int, cursor);
  Box(edited)->setText(typed);
  // setText leaves the cursor at the end; from 0, a later position of 1 can only come from the
  // error's handling.
  Box(focused)->setCursorPosition(0);
  int boxes = 0;
  QString shownText, shownDetails;
  QTimer closer;
  // The click on Start blocks while the modal box is open, so this timer, served by the box's own
  // event loop, reads the texts and presses OK. The values are compared after the click returns.
  connect(&closer, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks before the box is up find no message box and wait for the next.
    if (box == nullptr) return;
    ++boxes;
    shownText = box->text();
    shownDetails = box->informativeText();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  panel_->startButton->click();  // returns once the box is dismissed
  closer.stop();
  // A second box for the same error would be closed by the timer too, but counted here.
  QCOMPARE(boxes, 1);
  QCOMPARE(shownText, text);
  QCOMPARE(shownDetails, details);
  // Asks the panel for its own focus widget, which doesn't depend on the window being the active
  // one.
  QCOMPARE(panel_->focusWidget(), Box(focused));
  if (cursor >= 0) QCOMPARE(Box(focused)->cursorPosition(), cursor);
}

// Fit's errors are the run's: a presenter that takes the details gets them.
void ErrorBoxTests::fitReportsThroughTheDetailedPresenter() {
  QStringList shown;
  // This presenter stands in for the modal box, so no timer is needed to dismiss anything.
  panel_->SetDetailedErrorPresenter(
      [&shown](const QString& text, const QString& details) { shown << text << details; });
  Box(&TPanelModel::EditRovX)->setText(QStringLiteral("sin(r)**2"));
  panel_->fitButton->click();
  // Exactly one text and one details string: a repeated report would lengthen the list.
  QCOMPARE(shown, (QStringList{QStringLiteral("Chybny vyraz"),
                               QStringLiteral("x(r,s) at column 8: Chybny vyraz (bad expression); "
                                              "a power is written with ^: \"sin(r)^2\"")}));
  QCOMPARE(panel_->focusWidget(), Box(&TPanelModel::EditRovX));
  // In "sin(r)**2" the second star is column 8 counted from 1, hence cursor position 7.
  QCOMPARE(Box(&TPanelModel::EditRovX)->cursorPosition(), 7);
}

QTEST_MAIN(ErrorBoxTests)
#include "error_box_test.moc"
