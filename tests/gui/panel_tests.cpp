// The control panel and the view window as the program builds them: layout, focus order, the
// top-limit rule on leaving a box, the colour buttons and Exit.
#include <QApplication>
#include <QColorDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "control_panel.h"
#include "run/plotter.h"
#include "view_window.h"

// Arguments that make this program a child that clicks Exit, for the test that Exit ends the
// process.
constexpr const char* kExitIdle = "--click-exit";
// Selects the child in which Exit is clicked from inside a run, so that ending the process has to
// work with the handler of Start still on the stack.
constexpr const char* kExitDuringRun = "--click-exit-during-run";

// The tests drive a real panel through its public widgets and compare what the widgets show with
// what the plotter holds. Draw3D() on the panel is the view window, while Plotter().Draw3D is the
// drawing object with the limits and the canvas; the two must not be mixed up. The callbacks set
// in init() record errors and exit codes and supply colours, so most results are read from the
// fields after a click.
class PanelTests : public QObject {
  Q_OBJECT

 private slots:
  // Called by Qt Test ahead of each function and each data row, and once directly by
  // exitHidesViewAndEndsWithZero.
  void init();
  void cleanup();

  void componentLayout_data();
  void componentLayout();
  void windowsAtStart();
  void fonts();
  void swatchesAtStart();
  void focusOrder();
  // Fills the table for topLimitOnLeaving; the columns are fetched there by name and type, so both
  // places must agree.
  void topLimitOnLeaving_data();
  void topLimitOnLeaving();
  void leavingOtherBoxesKeepsTopLimit();
  void topLimitFaultIsShown();
  void colourDialog();
  void programsOwnColourDialog();
  void exitHidesViewAndEndsWithZero();
  void exitEndsTheProcess_data();
  void exitEndsTheProcess();
  void closingPanelHidesViewWindow();

 private:
  // Simulates a user leaving a box. setText() alone moves no focus, so tests change the texts
  // first and then call this.
  void Leave(QLineEdit* box);

  std::unique_ptr<TControl_Panel> panel_;
  // The colour each dialog opening was preset with, in order of opening.
  std::vector<QColor> dialogInitials_;
  // A queue of replies: a colour means OK, nullopt means Cancel, and an empty queue also cancels.
  std::vector<std::optional<QColor>> dialogAnswers_;
  // Texts the panel would have shown to the user; topLimitOnLeaving requires the list to stay
  // empty.
  QStringList errors_;
  std::vector<int> exitCodes_;
};

// Leaves a visible, active panel with empty records behind. The callbacks are in place before the
// windows appear, so no test can reach the real dialog or process end by way of this panel.
void PanelTests::init() {
  dialogInitials_.clear();
  dialogAnswers_.clear();
  errors_.clear();
  exitCodes_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetColorChooser([this](const QColor& initial) -> std::optional<QColor> {
    dialogInitials_.push_back(initial);
    if (dialogAnswers_.empty()) return std::nullopt;
    // The value is taken out before the element is erased; a reference would not survive the
    // erase.
    const std::optional<QColor> answer = dialogAnswers_.front();
    dialogAnswers_.erase(dialogAnswers_.begin());
    return answer;
  });
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  panel_->SetProcessEnder([this](int code) { exitCodes_.push_back(code); });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->Draw3D()));
  panel_->activateWindow();
  // Keyboard focus belongs to the active window, so without this wait QApplication::focusWidget()
  // could still be null in focusOrder.
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

void PanelTests::cleanup() {
  // Destroys the windows now and not at the next init(), so that no old panel competes with the
  // next test for activation.
  panel_.reset();
}

void PanelTests::componentLayout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("bounds");
  QTest::addColumn<QString>("text");
  // Takes left, top, width and height in the panel's coordinates, the same form that geometry()
  // returns.
  const auto row = [](const char* name, int l, int t, int w, int h, const char* text) {
    QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h)
                        << QString::fromLatin1(text);
  };
  row("Label1", 7, 7, 39, 20, "x(r,s)=");
  row("Label2", 7, 33, 40, 20, "y(r,s)=");
  row("Label3", 7, 59, 39, 20, "z(r,s)=");
  row("Label4", 27, 85, 76, 20, "Perspective");
  row("Label5", 169, 85, 39, 20, "Scale");
  row("Label6", 260, 85, 111, 20, "Parameters Limits");
  row("Label7", 7, 105, 93, 20, "Horizont. angle");
  row("Label8", 7, 131, 86, 20, "Vertical angle");
  row("Label9", 143, 105, 20, 20, "x =");
  row("Label10", 143, 131, 21, 20, "y =");
  row("Label11", 254, 105, 18, 20, "r =");
  row("Label12", 254, 131, 21, 20, "s =");
  row("Label13", 7, 157, 72, 20, "Center Dist.");
  row("Label14", 20, 182, 73, 20, "Light Direct.");
  row("Label15", 7, 202, 93, 20, "Horizont. angle");
  row("Label16", 7, 228, 86, 20, "Vertical angle");
  row("Label17", 14, 254, 78, 20, "No of Segm.");
  // From here to EditBoundS2 the text column holds the defaults of the edit boxes, so a changed
  // default has to be changed here too.
  row("EditRovX", 53, 7, 312, 21, "sin(r)*(4+2*cos(s))");
  row("EditRovY", 53, 33, 312, 21, "cos(r)*(4+2*cos(s))");
  row("EditRovZ", 53, 59, 312, 21, "2*sin(s)");
  row("EditAlfaView", 98, 105, 39, 21, "10");
  row("EditBetaView", 98, 131, 39, 21, "30");
  row("EditD", 98, 157, 39, 21, "25");
  row("EditAlfaLight", 98, 202, 39, 21, "40");
  row("EditBetaLight", 98, 228, 39, 21, "20");
  row("EditSegm", 98, 254, 39, 21, "100");
  row("EditX1", 163, 105, 39, 21, "-12");
  row("EditX2", 209, 105, 39, 21, "7");
  row("EditY1", 163, 131, 39, 21, "-7");
  // This default agrees with the top-limit rule for the other defaults: -7 + (7 + 12) * 350 / 500
  // = 6.30.
  row("EditY2", 209, 131, 39, 21, "6.30");
  row("EditBoundR1", 280, 105, 39, 21, "2");
  row("EditBoundR2", 326, 105, 39, 21, "6.75");
  row("EditBoundS1", 280, 131, 39, 21, "0");
  row("EditBoundS2", 326, 131, 39, 21, "6.28");
  row("Start_Button", 326, 228, 39, 20, "Start");
  row("Exit_Button", 326, 254, 39, 20, "Exit");
  row("Button1", 200, 228, 113, 21, "Right Color");
  row("Button2", 200, 254, 113, 21, "Wrong Color");
  row("RightImage", 152, 228, 49, 21, "");
  row("WrongImage", 152, 254, 49, 21, "");
  // The gauge is hidden at start, but findChild and geometry() work on hidden widgets too.
  row("Gauge1", 152, 192, 161, 25, "");
}

void PanelTests::componentLayout() {
  QFETCH(QString, name);
  QFETCH(QRect, bounds);
  QFETCH(QString, text);
  QWidget* widget = panel_->findChild<QWidget*>(name);
  QVERIFY2(widget != nullptr, qPrintable(name));
  // Guards the next comparison: geometry() is relative to the parent, so equal numbers under
  // another parent would be another place.
  QCOMPARE(widget->parentWidget(), panel_.get());
  QCOMPARE(widget->geometry(), bounds);
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
  QCOMPARE(shown, text);
  // Enabled is expected for every row but EditY2, which shows a calculated value.
  QCOMPARE(widget->isEnabled(), name != QLatin1String("EditY2"));
}

void PanelTests::windowsAtStart() {
  TControl_Panel& panel = *panel_;
  QCOMPARE(panel.windowTitle(), QStringLiteral("Penumbrix - Control Panel"));
  QCOMPARE(panel.frameGeometry().topLeft(), QPoint(6, 43));
  // Measured with the frame, whereas size() of the view window below leaves the frame out.
  QCOMPARE(panel.frameGeometry().size(), QSize(400, 309));
  QVERIFY(panel.isVisible());
  QVERIFY(panel.isWindow());

  TViewWindow& view = panel.Draw3D();
  QCOMPARE(view.windowTitle(), QStringLiteral("Penumbrix"));
  QCOMPARE(view.frameGeometry().topLeft(), QPoint(410, 30));
  QCOMPARE(view.size(), QSize(500, 350));
  QVERIFY(view.isVisible());
  QVERIFY(view.isWindow());
  // The canvas of 505 by 355 starts two pixels outside the client area of 500 by 350. Columns 2 to
  // 501 and rows 2 to 351 are visible; two lines are cut off at the left and top, three at the
  // right and bottom.
  QCOMPARE(view.Image->geometry(), QRect(-2, -2, 505, 355));

  // The image shows the canvas memory itself, not a copy of it.
  const TCanvas& canvas = panel.Plotter().Draw3D.Canvas;
  const QImage& image = view.Image->CanvasImage();
  QCOMPARE(image.format(), QImage::Format_BGR888);
  QCOMPARE(image.size(), QSize(505, 355));
  // Equal addresses prove the sharing. constBits() is needed because bits() may detach the image
  // and return a copy's address.
  QCOMPARE(image.constBits(), canvas.Bits());
  // The stride has to match as well, or each row after the first would be read from the wrong
  // place in the shared memory.
  QCOMPARE(image.bytesPerLine(), static_cast<qsizetype>(canvas.Stride()));

  // The visible client area shows the white canvas, two pixels in.
  const QImage shown = view.grab().toImage();
  QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::white));
  QCOMPARE(shown.pixelColor(499, 349), QColor(Qt::white));

  // isHidden() asks for the widget's own state, so the check does not depend on whether the panel
  // is visible.
  QVERIFY(panel.Gauge1->isHidden());
  QCOMPARE(panel.Gauge1->value(), 0);
  QCOMPARE(panel.Gauge1->minimum(), 0);
  QCOMPARE(panel.Gauge1->maximum(), 100);
}

void PanelTests::fonts() {
  const QFont form = panel_->font();
  // The requested family is checked by name only; the sizes below come from QFontInfo, which
  // describes the font actually found.
  QCOMPARE(form.family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(form.styleHint(), QFont::SansSerif);
  QCOMPARE(QFontInfo(panel_->EditRovX->font()).pixelSize(), 10);
  QCOMPARE(QFontInfo(panel_->Start_Button->font()).pixelSize(), 10);
  for (const QLabel* label : panel_->Labels) {
    QCOMPARE(QFontInfo(label->font()).pixelSize(), 15);
    // Whatever face stands in, no caption is cut off at the edge of its label.
    QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
             qPrintable(label->text()));
  }
}

void PanelTests::swatchesAtStart() {
  QCOMPARE(panel_->Plotter().RightColor, (TRGB{200, 200, 255}));
  QCOMPARE(panel_->Plotter().WrongColor, (TRGB{255, 255, 200}));
  const QImage right = panel_->RightImage->grab().toImage();
  const QImage wrong = panel_->WrongImage->grab().toImage();
  // First pixel, last pixel and centre of a 49 by 21 swatch, so a border or a partly filled area
  // would be noticed.
  for (const QPoint corner : {QPoint(0, 0), QPoint(48, 20), QPoint(24, 10)}) {
    QCOMPARE(right.pixelColor(corner), QColor(200, 200, 255));
    QCOMPARE(wrong.pixelColor(corner), QColor(255, 255, 200));
  }
}

void PanelTests::focusOrder() {
  // Object names in Tab order, with Start at both ends to show that the order wraps around. The
  // disabled EditY2 cannot take the focus and so is not in the list.
  const QStringList expected{
      "Start_Button",  "EditX1",        "EditX2",      "EditY1",   "Exit_Button",  "EditBoundR1",
      "EditBoundR2",   "EditBoundS1",   "EditBoundS2", "EditRovX", "EditAlfaView", "EditBetaView",
      "EditAlfaLight", "EditBetaLight", "EditSegm",    "EditRovY", "EditRovZ",     "EditD",
      "Button1",       "Button2",       "Start_Button"};
  QStringList visited;
  visited << QApplication::focusWidget()->objectName();
  for (int i = 1; i < expected.size(); ++i) {
    // The focus widget is asked for anew each time, because every Tab moves it and the key must go
    // to the current one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, expected);
}

void PanelTests::Leave(QLineEdit* box) {
  box->setFocus(Qt::TabFocusReason);
  // Makes sure that the box really had the focus; otherwise moving on to Start would not count as
  // leaving it.
  QCOMPARE(QApplication::focusWidget(), box);
  panel_->Start_Button->setFocus(Qt::TabFocusReason);
}

void PanelTests::topLimitOnLeaving_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("x1");
  QTest::addColumn<QString>("x2");
  QTest::addColumn<QString>("y1");
  QTest::addColumn<QSize>("viewClient");
  QTest::addColumn<QString>("y2");
  const auto row = [](const char* tag, const char* box, const char* x1, const char* x2,
                      const char* y1, QSize viewClient, const char* y2) {
    QTest::newRow(tag) << QString(box) << QString(x1) << QString(x2) << QString(y1) << viewClient
                       << QString(y2);
  };
  const QSize normal(500, 350);
  row("defaults", "EditX1", "-12", "7", "-7", normal, "6.30");
  // Here y1 + (x2 - x1) * 350 / 500 gives -5 + 1 * 0.7 = -4.30, a negative top limit.
  row("negative", "EditX2", "0", "1", "-5", normal, "-4.30");
  // 0 + 200 * 0.7 = 140.00, a text longer than the four characters of the default.
  row("wider than four", "EditY1", "-100", "100", "0", normal, "140.00");
  row("resized view", "EditX2", "-12", "7", "-7", QSize(400, 400), "12.00");
  // Same limits and result as the row "negative", but the box left is EditBoundR1, which sets off
  // the calculation too.
  row("lower r limit", "EditBoundR1", "0", "1", "-5", normal, "-4.30");
  row("mirrored", "EditX1", "7", "-12", "-7", normal, "-20.30");
}

void PanelTests::topLimitOnLeaving() {
  QFETCH(QString, box);
  QFETCH(QString, x1);
  QFETCH(QString, x2);
  QFETCH(QString, y1);
  QFETCH(QSize, viewClient);
  QFETCH(QString, y2);
  panel_->Draw3D().resize(viewClient);
  // A resize may take effect only after events are handled, so this waits for the size that the
  // expected value was worked out from.
  QTRY_COMPARE(panel_->Draw3D().size(), viewClient);
  panel_->EditX1->setText(x1);
  panel_->EditX2->setText(x2);
  panel_->EditY1->setText(y1);
  // A text that no calculation yields, so the comparison below can succeed only if the box was
  // rewritten.
  panel_->EditY2->setText(QStringLiteral("stale"));
  Leave(panel_->findChild<QLineEdit*>(box));
  QCOMPARE(panel_->EditY2->text(), y2);
  const TDraw3D& draw3d = panel_->Plotter().Draw3D;
  QCOMPARE(draw3d.XMin, x1.toDouble());
  QCOMPARE(draw3d.XMax, x2.toDouble());
  QCOMPARE(draw3d.YMin, y1.toDouble());
  QVERIFY(errors_.isEmpty());
}

void PanelTests::leavingOtherBoxesKeepsTopLimit() {
  // Would move the top limit to -7 + 7 * 0.7 = -2.10 if one of the boxes below set off the
  // calculation.
  panel_->EditX1->setText(QStringLiteral("0"));
  for (QLineEdit* box : {panel_->EditBoundR2, panel_->EditBoundS1, panel_->EditRovX, panel_->EditD,
                         panel_->EditSegm}) {
    Leave(box);
    QCOMPARE(panel_->EditY2->text(), QStringLiteral("6.30"));
  }
}

void PanelTests::topLimitFaultIsShown() {
  // Removes the width the rule divides by, so leaving EditX1 has to end in the error message.
  panel_->Draw3D().resize(0, 350);
  if (panel_->Draw3D().width() != 0) QSKIP("this platform gives every window a width");
  panel_->EditX1->setText(QStringLiteral("1"));
  Leave(panel_->EditX1);
  QCOMPARE(errors_, QStringList{QStringLiteral("Floating point division by zero")});
  // The old text stays in the box after the failed division, while the plotter already has the new
  // left limit.
  QCOMPARE(panel_->EditY2->text(), QStringLiteral("6.30"));
  QCOMPARE(panel_->Plotter().Draw3D.XMin, 1.0);
}

void PanelTests::colourDialog() {
  TPlotter& plotter = panel_->Plotter();
  // Cancelled: nothing changes; the dialog opened with black.
  panel_->Button1->click();
  QCOMPARE(plotter.RightColor, (TRGB{200, 200, 255}));
  QCOMPARE(panel_->RightImage->Color(), QColor(200, 200, 255));

  // Queued for the Right, Wrong and Right clicks that follow; the last reply cancels.
  dialogAnswers_ = {QColor(10, 20, 30), QColor(40, 50, 60), std::nullopt};
  panel_->Button1->click();
  QCOMPARE(plotter.RightColor, (TRGB{10, 20, 30}));
  QCOMPARE(panel_->RightImage->Color(), QColor(10, 20, 30));
  // Color() above is the stored value; this looks at the painted pixel and retries while events
  // are handled.
  QTRY_COMPARE(panel_->RightImage->grab().toImage().pixelColor(24, 10), QColor(10, 20, 30));
  QCOMPARE(plotter.WrongColor, (TRGB{255, 255, 200}));

  panel_->Button2->click();
  QCOMPARE(plotter.WrongColor, (TRGB{40, 50, 60}));
  QCOMPARE(panel_->WrongImage->Color(), QColor(40, 50, 60));
  QCOMPARE(plotter.RightColor, (TRGB{10, 20, 30}));

  panel_->Button1->click();  // cancelled again
  QCOMPARE(plotter.RightColor, (TRGB{10, 20, 30}));

  // Each opening starts from the colour last chosen by either button.
  const std::vector<QColor> expected{Qt::black, Qt::black, QColor(10, 20, 30), QColor(40, 50, 60)};
  QCOMPARE(dialogInitials_, expected);
}

// The dialog the program opens by itself: preset with the last chosen colour, cancel ignored.
void PanelTests::programsOwnColourDialog() {
  // A new panel without a colour callback, so that the built-in dialog is tested; assigning it
  // destroys the one from init().
  panel_ = std::make_unique<TControl_Panel>();
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  std::vector<QColor> openedWith;
  // One answer per click below: cancel, choose (1, 2, 3), cancel.
  std::vector<std::optional<QColor>> answers{std::nullopt, QColor(1, 2, 3), std::nullopt};
  // Declared after the two vectors its handler refers to, so it is destroyed before them, also
  // when a failed check leaves the function early.
  QTimer answerer;
  // Each click below blocks inside the modal dialog, whose event loop keeps delivering these
  // ticks; the handler finds the dialog and closes it.
  connect(&answerer, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || answers.empty()) return;
    // Read before the dialog is given the answer, so it is the preset colour that gets recorded.
    openedWith.push_back(dialog->currentColor());
    const std::optional<QColor> answer = answers.front();
    answers.erase(answers.begin());
    if (!answer) return dialog->reject();
    dialog->setCurrentColor(*answer);
    dialog->accept();
  });
  answerer.start(10);
  panel_->Button1->click();
  QCOMPARE(panel_->Plotter().RightColor, (TRGB{200, 200, 255}));
  panel_->Button1->click();
  QCOMPARE(panel_->Plotter().RightColor, (TRGB{1, 2, 3}));
  QCOMPARE(panel_->RightImage->Color(), QColor(1, 2, 3));
  panel_->Button2->click();
  QCOMPARE(panel_->Plotter().WrongColor, (TRGB{255, 255, 200}));
  answerer.stop();
  const std::vector<QColor> expected{Qt::black, Qt::black, QColor(1, 2, 3)};
  QCOMPARE(openedWith, expected);
}

void PanelTests::exitHidesViewAndEndsWithZero() {
  panel_->Draw3D().hide();  // Exit works with the view window hidden as well
  panel_->Exit_Button->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(!panel_->Draw3D().isVisible());

  // Starts over with a fresh panel and an empty list. The first half had the view window hidden
  // already; now Exit has to hide it.
  init();
  panel_->Exit_Button->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(!panel_->Draw3D().isVisible());
}

void PanelTests::exitEndsTheProcess_data() {
  QTest::addColumn<QString>("mode");
  QTest::newRow("idle") << QString(kExitIdle);
  QTest::newRow("during a run") << QString(kExitDuringRun);
}

// The program's own Exit, in a process of its own (see main below).
void PanelTests::exitEndsTheProcess() {
  // The row holds the command-line argument itself, which main() of the child compares with the
  // two constants.
  QFETCH(QString, mode);
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {mode});
  // Allows the child a minute; a child still running after that, for example because Exit left the
  // run going, fails here.
  QVERIFY(child.waitForFinished(60000));
  // Tells a crash from a regular end, which the exit code alone does not do reliably.
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.readAllStandardOutput(), QByteArray());
  QCOMPARE(child.exitCode(), 0);
}

void PanelTests::closingPanelHidesViewWindow() {
  panel_->close();
  QVERIFY(!panel_->Draw3D().isVisible());
  QVERIFY(exitCodes_.empty());  // outside a run the event loop ends the program normally
}

// The child of exitEndsTheProcess: whatever it writes or returns after the click is a failure.
int ClickExit(int argc, char* argv[], bool duringRun) {
  QApplication application(argc, argv);
  // Keeps its built-in way of ending the process, unlike the panel in init(), which only records
  // the code.
  TControl_Panel panel;
  panel.show();
  if (duringRun) {
    // A timer of zero milliseconds waits for the next event handling, which happens inside the run
    // started on the next line.
    QTimer::singleShot(0, &panel, [&panel] { panel.Exit_Button->click(); });
    panel.Start_Button->click();
    std::printf("the run went on after Exit\n");
  } else {
    panel.Exit_Button->click();
    std::printf("Exit returned\n");
  }
  // Reached only if Exit came back; the parent expects 0 and fails on this value.
  return 3;
}

int main(int argc, char* argv[]) {
  // Handled before any test object exists, and only for exactly one argument, so the usual Qt Test
  // options go through to qExec. The string_view makes this a comparison of text and not of
  // pointers.
  if (argc == 2 && argv[1] == std::string_view(kExitIdle)) return ClickExit(argc, argv, false);
  if (argc == 2 && argv[1] == std::string_view(kExitDuringRun)) return ClickExit(argc, argv, true);
  QApplication application(argc, argv);
  PanelTests tests;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&tests, argc, argv);
}
#include "panel_tests.moc"
