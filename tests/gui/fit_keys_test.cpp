// The Fit button and the keyboard: Return in an edit box and F5 start a run, Ctrl+S and Ctrl+C
// save and copy the picture from the control panel too.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "expr/expression.h"
#include "gui_test_support.h"
#include "run/plotter.h"
#include "view_window.h"

namespace {

// A sphere off the centre of the default window, so that fitting moves every limit.
void UseOffCentreSphere(TPanelModel& panel) {
  // Centre (6, -4, 3) and radius 2: x runs from 4 to 8, y from -6 to -2 and z from 1 to 5. The
  // bounds take r almost once round and s almost from pole to pole.
  panel.EditRovX = "6+2*cos(r)*cos(s)";
  panel.EditRovY = "-4+2*sin(r)*cos(s)";
  panel.EditRovZ = "3+2*sin(s)";
  panel.EditBoundR1 = "-3.14";
  panel.EditBoundR2 = "3.14";
  panel.EditBoundS1 = "-1.57";
  panel.EditBoundS2 = "1.57";
  panel.EditSegm = "40";
}

// The panel with the top limit the control panel computes when the focus leaves a limit.
TPanelModel WithTopLimit(TPanelModel panel) {
  // The panel is a copy, so SetY2 changes the top limit in the result and not in the caller's
  // texts.
  TPlotter plotter;
  plotter.SetY2(panel, kClientWidth, kClientHeight);
  return panel;
}

// Whether the box shows the whole of its text, as after the focus has come to it by Tab, with
// the cursor at the end: the text has not scrolled, so that the cursor stands as far from where
// it stands at the beginning as the text is wide.
bool ShowsWholeText(QLineEdit* box) {
  box->setCursorPosition(0);
  box->repaint();
  const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  box->end(false);
  box->repaint();
  const int end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  return end - start == box->fontMetrics().horizontalAdvance(box->text());
}

}  // namespace

// Each test works on a panel of its own from init, with the error box and the file dialog replaced
// by members, so that nothing modal waits for a user. Pictures are judged against a separate
// plotter that ran on the same texts, never against stored images.
class FitKeysTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void fitStandsAboveStartOutsideTheFocusOrder();
  void fitShowsTheLimitsAndDraws();
  void fitErrorShowsOneBoxAndKeepsThePicture();
  void returnInAnEditBoxStarts_data();
  void returnInAnEditBoxStarts();
  void f5StartsFromEitherWindow_data();
  void f5StartsFromEitherWindow();
  void f5DuringARunIsIgnored();
  void ctrlSOnThePanelSaves();
  void ctrlCOnThePanelCopiesThePictureUnlessTextIsSelected();

 private:
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }
  void SetTexts(const TPanelModel& texts);
  void ActivatePanel();

  std::unique_ptr<TControl_Panel> panel_;
  QStringList errors_;
  // The file chooser reads this at the moment it is asked, so a test sets it before it sends the
  // save key.
  QString chosenFile_;
};

void FitKeysTests::init() {
  errors_.clear();
  chosenFile_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  // The view window belongs to the panel, so the chooser is set again for each new panel.
  panel_->ViewWindow().SetFileChooser([this] { return chosenFile_; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
}

void FitKeysTests::cleanup() {
  panel_.reset();
}

void FitKeysTests::SetTexts(const TPanelModel& texts) {
  // The same table of member pointers leads to the box and to its text, so a box added to the
  // table is covered here without a change.
  for (const TEditBoxInfo& info : kEditBoxes) {
    Box(info.field)->setText(QString::fromStdString(texts.*info.field));
  }
}

void FitKeysTests::ActivatePanel() {
  // Key presses reach shortcuts and the focus widget only in an active window, and a window that
  // is merely shown need not be active yet.
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

void FitKeysTests::fitStandsAboveStartOutsideTheFocusOrder() {
  // Looks the button up by its object name and compares it with the member, so both ways of
  // reaching it must lead to one widget.
  QPushButton* fit = panel_->findChild<QPushButton*>(QStringLiteral("Fit_Button"));
  QCOMPARE(fit, panel_->fitButton);
  QCOMPARE(fit->parentWidget(), panel_.get());
  QCOMPARE(fit->text(), QStringLiteral("Fit"));
  QCOMPARE(fit->geometry(), QRect(326, 202, 39, 20));
  QCOMPARE(fit->font(), panel_->startButton->font());
  // Without a focus policy the button is skipped by Tab, and a click on it does not take the focus
  // from the edit box in use.
  QCOMPARE(fit->focusPolicy(), Qt::NoFocus);
  // Nothing else of the form lies where it stands.
  for (QWidget* other : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Hidden children may share the spot, since they cover nothing; the button itself is skipped
    // because it would intersect with itself.
    if (other != fit && !other->isHidden()) {
      QVERIFY2(!other->geometry().intersects(fit->geometry()), qPrintable(other->objectName()));
    }
  }
}

// The boxes show the limits the core chooses; the picture is the core's render of those texts,
// and Start draws it again from them.
void FitKeysTests::fitShowsTheLimitsAndDraws() {
  TPanelModel texts = WithTopLimit(TPanelModel{});
  UseOffCentreSphere(texts);
  SetTexts(texts);
  const TPanelModel fitted = FittedByTheCore(texts);
  QVERIFY(fitted.EditX1 != texts.EditX1);

  panel_->fitButton->click();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  for (const TEditBoxInfo& info : kEditBoxes) {
    QCOMPARE(Box(info.field)->text(), QString::fromStdString(fitted.*info.field));
  }
  for (const auto field : {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1}) {
    QVERIFY2(ShowsWholeText(Box(field)), qPrintable(Box(field)->text()));
  }
  const std::unique_ptr<TPlotter> reference = RenderReference(fitted);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());

  panel_->startButton->click();
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
  // A limit of every digit a double has would not show whole.
  Box(&TPanelModel::EditX1)->setText(QStringLiteral("-12.23304610332707"));
  QVERIFY(!ShowsWholeText(Box(&TPanelModel::EditX1)));
}

void FitKeysTests::fitErrorShowsOneBoxAndKeepsThePicture() {
  // Draws a picture first: on a white canvas a kept picture could not be told from one that was
  // wiped.
  panel_->startButton->click();
  const std::unique_ptr<TPlotter> reference = RenderReference(TPanelModel{});
  const QString broken = QStringLiteral("2*sin(s");
  std::string expected;
  TPostfixProgram program;
  // The expected message is taken from the compiler for the same text, which lacks its closing
  // bracket, so the test follows the compiler's wording.
  CompileExpression(broken.toStdString(), expected, program);

  Box(&TPanelModel::EditRovZ)->setText(broken);
  panel_->fitButton->click();
  QCOMPARE(errors_, QStringList{QString::fromStdString(expected)});
  const TPanelModel defaults;
  // The four limits still hold the defaults, so the failed fit wrote none of them back.
  for (const auto field :
       {&TPanelModel::EditX1, &TPanelModel::EditX2, &TPanelModel::EditY1, &TPanelModel::EditY2}) {
    QCOMPARE(Box(field)->text(), QString::fromStdString(defaults.*field));
  }
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
  QVERIFY(panel_->gauge->isHidden());
}

void FitKeysTests::returnInAnEditBoxStarts_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::newRow("formula") << "EditRovZ"
                           << "-2*sin(s)";
  QTest::newRow("segments") << "EditSegm"
                            << "30";
  // The focus stays in the box, yet the top limit follows as if it had been left for Start.
  QTest::newRow("left limit") << "EditX1"
                              << "-14";
  QTest::newRow("lower r limit") << "EditBoundR1"
                                 << "1";
}

void FitKeysTests::returnInAnEditBoxStarts() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  ActivatePanel();
  QLineEdit* box = panel_->findChild<QLineEdit*>(name);
  box->setFocus(Qt::MouseFocusReason);
  box->selectAll();
  // The text is selected, so the first key replaces all of it and the rest is appended.
  QTest::keyClicks(box, text);
  // Typing alone must not draw. The white canvas also shows that the picture checked below comes
  // from the Return key.
  QVERIFY(CanvasIsWhite(panel_->Plotter().Draw3D));
  QTest::keyClick(box, Qt::Key_Return);
  QCOMPARE(QApplication::focusWidget(), box);
  QVERIFY(errors_.isEmpty());
  // Reads the boxes after the run and computes the top limit anew in a copy. A run that used new
  // limits but left an outdated top limit in its box fails at the next check.
  const TPanelModel expected = WithTopLimit(panel_->ReadPanel());
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), QString::fromStdString(expected.EditY2));
  const std::unique_ptr<TPlotter> reference = RenderReference(expected);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
}

void FitKeysTests::f5StartsFromEitherWindow_data() {
  QTest::addColumn<bool>("inViewWindow");
  QTest::newRow("control panel") << false;
  QTest::newRow("view window") << true;
}

void FitKeysTests::f5StartsFromEitherWindow() {
  QFETCH(bool, inViewWindow);
  // The cast is needed because the two branches are pointers to different window classes, which
  // have no common type of their own.
  QWidget* window = inViewWindow ? static_cast<QWidget*>(&panel_->ViewWindow()) : panel_.get();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  QVERIFY(CanvasIsWhite(panel_->Plotter().Draw3D));
  QTest::keyClick(window, Qt::Key_F5);
  QVERIFY(errors_.isEmpty());
  const std::unique_ptr<TPlotter> reference = RenderReference(TPanelModel{});
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
}

// As a click on Start during a run, F5 then changes nothing, not even the top limit.
void FitKeysTests::f5DuringARunIsIgnored() {
  ActivatePanel();
  QLineEdit* left = Box(&TPanelModel::EditX1);
  left->setFocus(Qt::MouseFocusReason);
  bool unchanged = false;
  // The timer fires when the run started by the Return key below lets events through, so the body
  // executes in the middle of that run. If it never fires, or the run is not active, the flag
  // stays false and the test fails.
  QTimer::singleShot(0, panel_.get(), [&] {
    QVERIFY(panel_->Plotter().IsRunning());
    // A new left limit would give a new top limit, so an F5 that was not ignored would show in the
    // other box.
    left->setText(QStringLiteral("-20"));
    const TCanvas& canvas = panel_->Plotter().Draw3D.Canvas;
    // This copies the pixels, while the wrapper in the comparison below only points at them. Were
    // both to point at the canvas, the bytes would be compared with themselves.
    const QByteArray before(reinterpret_cast<const char*>(canvas.Bits()),
                            canvas.Stride() * canvas.Height());
    QTest::keyClick(panel_.get(), Qt::Key_F5);
    unchanged = Box(&TPanelModel::EditY2)->text() == QStringLiteral("6.30") &&
                before == QByteArray::fromRawData(reinterpret_cast<const char*>(canvas.Bits()),
                                                  canvas.Stride() * canvas.Height());
  });
  QTest::keyClick(left, Qt::Key_Return);
  QVERIFY(unchanged);
  QVERIFY(errors_.isEmpty());
}

void FitKeysTests::ctrlSOnThePanelSaves() {
  panel_->startButton->click();
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  ActivatePanel();
  // An edit box handles many keys itself, so the shortcut is tried from there as well as from a
  // button.
  for (QWidget* focus : {static_cast<QWidget*>(panel_->startButton),
                         static_cast<QWidget*>(Box(&TPanelModel::EditRovX))}) {
    // Each focus widget gets a file name of its own; the second check cannot pass on the file the
    // first one saved.
    chosenFile_ = folder.filePath(focus->objectName() + QStringLiteral(".png"));
    focus->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    QImageReader reader(chosenFile_);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(WholeCanvasDifference(reader.read(), panel_->Plotter().Draw3D), QString());
  }
  QVERIFY(errors_.isEmpty());
}

void FitKeysTests::ctrlCOnThePanelCopiesThePictureUnlessTextIsSelected() {
  panel_->startButton->click();
  ActivatePanel();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const TDraw3D& canvas = panel_->Plotter().Draw3D;

  // Empties the clipboard so that an image left from before cannot pass for the copied one.
  clipboard->clear();
  QTest::keyClick(panel_->startButton, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(WholeCanvasDifference(clipboard->image(), canvas), QString());

  // In a box with a selection Ctrl+C copies the text, as a box always does.
  QLineEdit* box = Box(&TPanelModel::EditRovX);
  box->setFocus(Qt::MouseFocusReason);
  // Selects the first six characters of the default x formula, which are "sin(r)".
  box->setSelection(0, 6);
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), QStringLiteral("sin(r)"));

  // Without one it copies the picture.
  box->deselect();
  // The clipboard holds text from the step before, so an image found now must come from this key
  // press.
  QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(WholeCanvasDifference(clipboard->image(), canvas), QString());
}

QTEST_MAIN(FitKeysTests)
#include "fit_keys_test.moc"
