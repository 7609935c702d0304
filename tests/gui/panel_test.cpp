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
#include "gui_test_support.h"
#include "run/plotter.h"
#include "view_window.h"

// Arguments that make this program a child that clicks Exit, for the test that Exit ends the
// process.
constexpr const char* kExitIdle = "--click-exit";
constexpr const char* kExitDuringRun = "--click-exit-during-run";

// Tests a real panel with its view window, shown and active. init() replaces the panel's colour
// chooser, error display and process end with callbacks that record into the members below, so no
// dialog blocks a test and Exit does not end the test program. Only programsOwnColourDialog and
// the child process of exitEndsTheProcess use the panel's own behaviour.
class PanelTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void componentLayout_data();
  void componentLayout();
  void editBoxesComeFromTheTable();
  void windowsAtStart();
  void statusLineElidesALongTextInTheMiddle();
  void fonts();
  void swatchesAtStart();
  void focusOrder();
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
  void Leave(QLineEdit* box);

  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }

  std::unique_ptr<TControl_Panel> panel_;
  // The colour each opening of the chooser was given, in order of the openings.
  std::vector<QColor> dialogInitials_;
  // Answers still to be given, used from the front; nullopt stands for a cancelled dialog.
  std::vector<std::optional<QColor>> dialogAnswers_;
  QStringList errors_;
  std::vector<int> exitCodes_;
};

// Clears the records itself because exitHidesViewAndEndsWithZero also calls it in the middle of a
// test.
void PanelTests::init() {
  dialogInitials_.clear();
  dialogAnswers_.clear();
  errors_.clear();
  exitCodes_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetColorChooser([this](const QColor& initial) -> std::optional<QColor> {
    dialogInitials_.push_back(initial);
    // With no answers queued, the chooser behaves as if cancelled, so a test that sets none leaves
    // the colours alone.
    if (dialogAnswers_.empty()) return std::nullopt;
    const std::optional<QColor> answer = dialogAnswers_.front();
    dialogAnswers_.erase(dialogAnswers_.begin());
    return answer;
  });
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  panel_->SetProcessEnder([this](int code) { exitCodes_.push_back(code); });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
  // Activation comes last, after both windows are up, so that the panel and not the view window
  // has the keyboard focus. Without an active window QApplication::focusWidget() would be null,
  // and focusOrder uses it unchecked.
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

void PanelTests::cleanup() {
  panel_.reset();
}

// One row per widget, with left, top, width and height relative to the panel. The row's name is
// also the object name by which componentLayout finds the widget.
void PanelTests::componentLayout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("bounds");
  QTest::addColumn<QString>("text");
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
  // The edit boxes show their defaults; which default is the table's business.
  const auto box = [&row](std::string TPanelModel::*field, int l, int t, int w, int h) {
    const TEditBoxInfo& info = kEditBoxes[EditBoxIndex(field)];
    row(info.name, l, t, w, h, info.defaultText);
  };
  box(&TPanelModel::EditRovX, 53, 7, 312, 21);
  box(&TPanelModel::EditRovY, 53, 33, 312, 21);
  box(&TPanelModel::EditRovZ, 53, 59, 312, 21);
  box(&TPanelModel::EditAlfaView, 98, 105, 39, 21);
  box(&TPanelModel::EditBetaView, 98, 131, 39, 21);
  box(&TPanelModel::EditD, 98, 157, 39, 21);
  box(&TPanelModel::EditAlfaLight, 98, 202, 39, 21);
  box(&TPanelModel::EditBetaLight, 98, 228, 39, 21);
  box(&TPanelModel::EditSegm, 98, 254, 39, 21);
  box(&TPanelModel::EditX1, 163, 105, 39, 21);
  box(&TPanelModel::EditX2, 209, 105, 39, 21);
  box(&TPanelModel::EditY1, 163, 131, 39, 21);
  box(&TPanelModel::EditY2, 209, 131, 39, 21);
  box(&TPanelModel::EditBoundR1, 280, 105, 39, 21);
  box(&TPanelModel::EditBoundR2, 326, 105, 39, 21);
  box(&TPanelModel::EditBoundS1, 280, 131, 39, 21);
  box(&TPanelModel::EditBoundS2, 326, 131, 39, 21);
  row("Start_Button", 326, 228, 39, 20, "Start");
  row("Exit_Button", 326, 254, 39, 20, "Exit");
  row("Button1", 200, 228, 113, 21, "Right Color");
  row("Button2", 200, 254, 113, 21, "Wrong Color");
  row("RightImage", 152, 228, 49, 21, "");
  row("WrongImage", 152, 254, 49, 21, "");
  row("Gauge1", 152, 192, 161, 25, "");
}

void PanelTests::componentLayout() {
  QFETCH(QString, name);
  QFETCH(QRect, bounds);
  QFETCH(QString, text);
  QWidget* widget = panel_->findChild<QWidget*>(name);
  QVERIFY2(widget != nullptr, qPrintable(name));
  // Geometry is relative to the parent, so the bounds mean something only for a direct child of
  // the panel.
  QCOMPARE(widget->parentWidget(), panel_.get());
  QCOMPARE(widget->geometry(), bounds);
  // Stays null for widgets that are no label, edit box or button. A null text equals an empty one,
  // which matches the rows of the two images and the gauge.
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
  QCOMPARE(shown, text);
  // EditY2 is the only disabled widget in the table: its value is computed when certain other
  // boxes are left.
  QCOMPARE(widget->isEnabled(), name != QLatin1String("EditY2"));
}

// One widget per row of the table, under the row's name and with its default; the model read
// back from the widgets is the model's own default.
void PanelTests::editBoxesComeFromTheTable() {
  // Together with the lookup by name below, the equal count rules out an edit box that the table
  // does not know.
  QCOMPARE(panel_->findChildren<QLineEdit*>().size(), static_cast<qsizetype>(kEditBoxes.size()));
  const TPanelModel defaults;
  const TPanelModel read = panel_->ReadPanel();
  for (const TEditBoxInfo& info : kEditBoxes) {
    QLineEdit* edit = panel_->findChild<QLineEdit*>(QString::fromLatin1(info.name));
    QVERIFY2(edit != nullptr, info.name);
    // The member pointer and the object name must lead to the same widget, since the tests use
    // both.
    QCOMPARE(Box(info.field), edit);
    QCOMPARE(edit->text(), QString::fromLatin1(info.defaultText));
    QCOMPARE(read.*info.field, defaults.*info.field);
  }
}

void PanelTests::windowsAtStart() {
  TControl_Panel& panel = *panel_;
  QCOMPARE(panel.windowTitle(), QStringLiteral("Penumbrix - Control Panel"));
  QCOMPARE(panel.frameGeometry().topLeft(), QPoint(6, 43));
  QCOMPARE(panel.frameGeometry().size(), QSize(400, 309));
  QVERIFY(panel.isVisible());
  QVERIFY(panel.isWindow());

  TViewWindow& view = panel.ViewWindow();
  QCOMPARE(view.windowTitle(), QStringLiteral("Penumbrix"));
  QCOMPARE(view.frameGeometry().topLeft(), QPoint(410, 30));
  // The status line lies below the client area the canvas shows in.
  QCOMPARE(view.CanvasAreaSize(), kClientSize);
  // The window is taller than the canvas area by the status line, so its own size must not be
  // taken for the canvas size.
  QCOMPARE(view.size(), kClientSize + QSize(0, TViewWindow::kStatusLineHeight));
  QCOMPARE(view.statusLine->geometry(),
           QRect(0, kClientHeight, kClientWidth, TViewWindow::kStatusLineHeight));
  QVERIFY(view.statusLine->text().isEmpty());
  QVERIFY(view.isVisible());
  QVERIFY(view.isWindow());
  // The canvas view starts above and to the left of the window's corner, which cuts off its edge:
  // client pixel (0, 0) shows canvas pixel (kCanvasInset, kCanvasInset).
  QCOMPARE(view.canvasView->geometry(), QRect(QPoint(-kCanvasInset, -kCanvasInset), kCanvasSize));

  // The image shows the canvas memory itself, not a copy of it.
  const TDraw3D& draw3d = panel.Plotter().Draw3D;
  const QImage& image = view.canvasView->CanvasImage();
  QCOMPARE(image.format(), QImage::Format_BGR888);
  QCOMPARE(image.size(), kCanvasSize);
  // Equal addresses prove the memory is shared. constBits() is needed here because bits() may
  // detach the image and return a copy.
  QCOMPARE(image.constBits(), draw3d.Canvas.Bits());
  // The row lengths must agree as well, or each image row would start at the wrong byte of the
  // canvas.
  QCOMPARE(image.bytesPerLine(), static_cast<qsizetype>(draw3d.Canvas.Stride()));

  // The visible client area shows the white canvas, two pixels in.
  const QImage shown = view.grab().toImage();
  QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::white));
  // The last row and column of the client area, just above the status line.
  QCOMPARE(shown.pixelColor(kClientWidth - 1, kClientHeight - 1), QColor(Qt::white));

  QVERIFY(panel.gauge->isHidden());
  QCOMPARE(panel.gauge->value(), 0);
  QCOMPARE(panel.gauge->minimum(), 0);
  QCOMPARE(panel.gauge->maximum(), 100);
}

// The line shows the beginning and the end of a text too long for it, elided anew as the
// window's width changes; the tooltip and text() hold it whole.
void PanelTests::statusLineElidesALongTextInTheMiddle() {
  TViewWindow& view = panel_->ViewWindow();
  TStatusLine& line = *view.statusLine;
  QString text = QStringLiteral("z(r,s) at column 8:");
  // Thirty numbered words make the text too long for the default width, while its beginning and
  // end stay recognisable for the check below.
  for (int i = 0; i < 30; ++i) text += QStringLiteral(" word%1").arg(i);
  text += QStringLiteral("; a closing parenthesis is missing");
  view.ShowStatus(text);
  QCOMPARE(line.text(), text);
  QCOMPARE(line.toolTip(), text);
  // True when the text shown has an ellipsis (U+2026), keeps both ends and fits the line. It reads
  // the line anew on each call, so it serves before and after the resizing.
  const auto elided = [&line, &text] {
    const QString shown = line.ShownText();
    return shown.contains(QChar(0x2026)) && shown.startsWith(QStringLiteral("z(r,s) at")) &&
           shown.endsWith(QStringLiteral("is missing")) &&
           line.fontMetrics().horizontalAdvance(shown) <= line.contentsRect().width();
  };
  QVERIFY2(elided(), qPrintable(line.ShownText()));
  // Three times the width of the text leaves ample room for margins, so the whole text must
  // appear. The line may adapt only after later events, hence the retrying checks.
  view.ResizeCanvasArea(QSize(3 * line.fontMetrics().horizontalAdvance(text), kClientHeight));
  QTRY_COMPARE(line.ShownText(), text);
  view.ResizeCanvasArea(kClientSize);
  QTRY_VERIFY2(elided(), qPrintable(line.ShownText()));
  view.ShowStatus(QStringLiteral("short"));
  QCOMPARE(line.ShownText(), QStringLiteral("short"));
}

void PanelTests::fonts() {
  const QFont form = panel_->font();
  // font() returns the family that was asked for, installed or not. The sizes below go through
  // QFontInfo, which describes the font really used.
  QCOMPARE(form.family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(form.styleHint(), QFont::SansSerif);
  QCOMPARE(QFontInfo(Box(&TPanelModel::EditRovX)->font()).pixelSize(), 10);
  QCOMPARE(QFontInfo(panel_->startButton->font()).pixelSize(), 10);
  for (const QLabel* label : panel_->labels) {
    QCOMPARE(QFontInfo(label->font()).pixelSize(), 15);
    // Whatever face stands in, no caption is cut off at the edge of its label.
    QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
             qPrintable(label->text()));
  }
}

void PanelTests::swatchesAtStart() {
  QCOMPARE(panel_->RightColor(), kDefaultRightColor);
  QCOMPARE(panel_->WrongColor(), kDefaultWrongColor);
  const QImage right = panel_->rightSwatch->grab().toImage();
  const QImage wrong = panel_->wrongSwatch->grab().toImage();
  // The swatches are 49 x 21 pixels, so these are the first pixel, the last one at (48, 20) and
  // the centre at (24, 10).
  for (const QPoint corner : {QPoint(0, 0), QPoint(48, 20), QPoint(24, 10)}) {
    QCOMPARE(right.pixelColor(corner), ToQColor(kDefaultRightColor));
    QCOMPARE(wrong.pixelColor(corner), ToQColor(kDefaultWrongColor));
  }
}

void PanelTests::focusOrder() {
  // A full round: 22 names, the first and last being Start, reached with 21 presses of Tab. EditY2
  // does not appear because a disabled box takes no focus.
  const QStringList expected{"Start_Button",  "EditX1",        "EditX2",       "EditY1",
                             "Exit_Button",   "EditBoundR1",   "EditBoundR2",  "EditBoundS1",
                             "EditBoundS2",   "EditRovX",      "EditAlfaView", "EditBetaView",
                             "EditAlfaLight", "EditBetaLight", "EditSegm",     "EditRovY",
                             "EditRovZ",      "EditD",         "Button1",      "Button2",
                             "SwapSides",     "Start_Button"};
  QStringList visited;
  visited << QApplication::focusWidget()->objectName();
  for (int i = 1; i < expected.size(); ++i) {
    // The key goes to whichever widget has the focus now, so one wrong step shifts all the names
    // after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited, expected);
}

// Gives the box the focus and takes it away again, which is what triggers the top-limit rule. The
// check between the two makes sure the box really had the focus to lose. A failure there returns
// only from this helper; the calling test goes on, though it is marked as failed.
void PanelTests::Leave(QLineEdit* box) {
  box->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), box);
  panel_->startButton->setFocus(Qt::TabFocusReason);
}

// The expected y2 is y1 + (x2 - x1) * height / width of the view's canvas area, shown with two
// decimals. For the default area the ratio is 0.7, so the first row gives -7 + 19 * 0.7 = 6.30.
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
  const QSize normal = kClientSize;
  row("defaults", "EditX1", "-12", "7", "-7", normal, "6.30");
  row("negative", "EditX2", "0", "1", "-5", normal, "-4.30");
  row("wider than four", "EditY1", "-100", "100", "0", normal, "140.00");
  // The current size counts, not the default one: a square area has ratio 1, so -7 + 19 = 12.00.
  row("resized view", "EditX2", "-12", "7", "-7", QSize(400, 400), "12.00");
  // Leaving the lower r limit recomputes the value too, although r has no part in it: -5 + 1 * 0.7
  // = -4.30.
  row("lower r limit", "EditBoundR1", "0", "1", "-5", normal, "-4.30");
  // Swapped limits are accepted. The negative width puts the top below the bottom: -7 - 19 * 0.7 =
  // -20.30.
  row("mirrored", "EditX1", "7", "-12", "-7", normal, "-20.30");
}

void PanelTests::topLimitOnLeaving() {
  QFETCH(QString, box);
  QFETCH(QString, x1);
  QFETCH(QString, x2);
  QFETCH(QString, y1);
  QFETCH(QSize, viewClient);
  QFETCH(QString, y2);
  panel_->ViewWindow().ResizeCanvasArea(viewClient);
  // The new size has to be in effect before a box is left, because the rule reads it at that
  // moment.
  QTRY_COMPARE(panel_->ViewWindow().CanvasAreaSize(), viewClient);
  Box(&TPanelModel::EditX1)->setText(x1);
  Box(&TPanelModel::EditX2)->setText(x2);
  Box(&TPanelModel::EditY1)->setText(y1);
  // No computation can yield this text, so a correct value afterwards proves that leaving the box
  // wrote it.
  Box(&TPanelModel::EditY2)->setText(QStringLiteral("stale"));
  Leave(panel_->findChild<QLineEdit*>(box));
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), y2);
  // Leaving the box also hands the three typed limits over to the plotter's drawing state.
  const TDraw3D& draw3d = panel_->Plotter().Draw3D;
  QCOMPARE(draw3d.XMin, x1.toDouble());
  QCOMPARE(draw3d.XMax, x2.toDouble());
  QCOMPARE(draw3d.YMin, y1.toDouble());
  QVERIFY(errors_.isEmpty());
}

void PanelTests::leavingOtherBoxesKeepsTopLimit() {
  // setText moves no focus, so this change alone triggers nothing. If one of the boxes below did
  // recompute, EditY2 would no longer read 6.30: with x2 = 7 and y1 = -7 it would become -7 + 7 *
  // 0.7 = -2.10.
  Box(&TPanelModel::EditX1)->setText(QStringLiteral("0"));
  for (QLineEdit* box :
       {Box(&TPanelModel::EditBoundR2), Box(&TPanelModel::EditBoundS1), Box(&TPanelModel::EditRovX),
        Box(&TPanelModel::EditD), Box(&TPanelModel::EditSegm)}) {
    Leave(box);
    QCOMPARE(Box(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
  }
}

void PanelTests::topLimitFaultIsShown() {
  // A width of zero makes the ratio of the rule a division by zero. Where the platform enforces a
  // minimum width this state cannot be reached, so the test is skipped.
  panel_->ViewWindow().resize(0, kClientHeight);
  if (panel_->ViewWindow().width() != 0) QSKIP("this platform gives every window a width");
  Box(&TPanelModel::EditX1)->setText(QStringLiteral("1"));
  Leave(Box(&TPanelModel::EditX1));
  QCOMPARE(errors_, QStringList{QStringLiteral("Floating point division by zero")});
  // After the fault the old top limit stays in its box, while the new x limit has already reached
  // the plotter.
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
  QCOMPARE(panel_->Plotter().Draw3D.XMin, 1.0);
}

void PanelTests::colourDialog() {
  // In spite of its name this is the panel, seen through a const reference.
  const TControl_Panel& plotter = *panel_;
  // Cancelled: nothing changes; the dialog opened with black.
  panel_->rightColorButton->click();
  QCOMPARE(plotter.RightColor(), kDefaultRightColor);
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kDefaultRightColor));

  // Answers for the next three clicks in order: right, wrong, and right once more, cancelled.
  dialogAnswers_ = {QColor(10, 20, 30), QColor(40, 50, 60), std::nullopt};
  panel_->rightColorButton->click();
  QCOMPARE(plotter.RightColor(), (TRGB{10, 20, 30}));
  QCOMPARE(panel_->rightSwatch->Color(), QColor(10, 20, 30));
  QTRY_COMPARE(panel_->rightSwatch->grab().toImage().pixelColor(24, 10), QColor(10, 20, 30));
  QCOMPARE(plotter.WrongColor(), kDefaultWrongColor);

  panel_->wrongColorButton->click();
  QCOMPARE(plotter.WrongColor(), (TRGB{40, 50, 60}));
  QCOMPARE(panel_->wrongSwatch->Color(), QColor(40, 50, 60));
  QCOMPARE(plotter.RightColor(), (TRGB{10, 20, 30}));

  panel_->rightColorButton->click();  // cancelled again
  QCOMPARE(plotter.RightColor(), (TRGB{10, 20, 30}));

  // Each opening starts from the colour last chosen by either button.
  const std::vector<QColor> expected{Qt::black, Qt::black, QColor(10, 20, 30), QColor(40, 50, 60)};
  QCOMPARE(dialogInitials_, expected);
}

// The dialog the program opens by itself: preset with the last chosen colour, cancel ignored.
void PanelTests::programsOwnColourDialog() {
  // The panel from init() has its chooser replaced; a new one still opens its own dialog.
  panel_ = std::make_unique<TControl_Panel>();
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  std::vector<QColor> openedWith;
  std::vector<std::optional<QColor>> answers{std::nullopt, QColor(1, 2, 3), std::nullopt};
  QTimer answerer;
  // The click on a colour button does not return while the modal dialog is open, so the answer has
  // to come from a timer that runs in the dialog's own event loop. The clicks below need one
  // answer each.
  connect(&answerer, &QTimer::timeout, this, [&] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    // Ticks that find no colour dialog open do nothing and use up no answer.
    if (dialog == nullptr || answers.empty()) return;
    openedWith.push_back(dialog->currentColor());
    const std::optional<QColor> answer = answers.front();
    answers.erase(answers.begin());
    if (!answer) return dialog->reject();
    dialog->setCurrentColor(*answer);
    dialog->accept();
  });
  answerer.start(10);
  panel_->rightColorButton->click();
  QCOMPARE(panel_->RightColor(), kDefaultRightColor);
  panel_->rightColorButton->click();
  QCOMPARE(panel_->RightColor(), (TRGB{1, 2, 3}));
  QCOMPARE(panel_->rightSwatch->Color(), QColor(1, 2, 3));
  panel_->wrongColorButton->click();
  QCOMPARE(panel_->WrongColor(), kDefaultWrongColor);
  answerer.stop();
  // The wrong button's dialog opens with (1, 2, 3), chosen just before for the right side.
  const std::vector<QColor> expected{Qt::black, Qt::black, QColor(1, 2, 3)};
  QCOMPARE(openedWith, expected);
}

void PanelTests::exitHidesViewAndEndsWithZero() {
  panel_->ViewWindow().hide();  // Exit works with the view window hidden as well
  panel_->exitButton->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(!panel_->ViewWindow().isVisible());

  // Called by hand to get a new panel with empty records, so the single 0 below belongs to the
  // second click. This time the view window is visible when Exit is clicked.
  init();
  panel_->exitButton->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(!panel_->ViewWindow().isVisible());
}

void PanelTests::exitEndsTheProcess_data() {
  QTest::addColumn<QString>("mode");
  QTest::newRow("idle") << QString(kExitIdle);
  QTest::newRow("during a run") << QString(kExitDuringRun);
}

// The program's own Exit, in a process of its own (see main below).
void PanelTests::exitEndsTheProcess() {
  QFETCH(QString, mode);
  QProcess child;
  // Starts this same executable with one argument, which main recognises before it sets up any
  // test.
  child.start(QCoreApplication::applicationFilePath(), {mode});
  QVERIFY(child.waitForFinished(60000));
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  // The child prints only when the click on Exit has returned, so any output means that the
  // process was not ended there.
  QCOMPARE(child.readAllStandardOutput(), QByteArray());
  // A child that gets past the click returns 3, so 0 can come only from Exit itself.
  QCOMPARE(child.exitCode(), 0);
}

void PanelTests::closingPanelHidesViewWindow() {
  panel_->close();
  QVERIFY(!panel_->ViewWindow().isVisible());
  QVERIFY(exitCodes_.empty());  // outside a run the event loop ends the program normally
}

// The child of exitEndsTheProcess: whatever it writes or returns after the click is a failure.
int ClickExit(int argc, char* argv[], bool duringRun) {
  QApplication application(argc, argv);
  TControl_Panel panel;
  panel.show();
  if (duringRun) {
    // There is no event loop running here, so the timer can fire only when the run started on the
    // next line processes events. Exit is then clicked from inside the run. A run that handled no
    // events would come to its end and be reported by the output and the code 3.
    QTimer::singleShot(0, &panel, [&panel] { panel.exitButton->click(); });
    panel.startButton->click();
    std::printf("the run went on after Exit\n");
  } else {
    panel.exitButton->click();
    std::printf("Exit returned\n");
  }
  return 3;
}

// Written out instead of QTEST_MAIN because the program has two roles. The child modes are decided
// first, since ClickExit creates its own QApplication and a process may have only one. Any other
// arguments go on to Qt Test.
int main(int argc, char* argv[]) {
  if (argc == 2 && argv[1] == std::string_view(kExitIdle)) return ClickExit(argc, argv, false);
  if (argc == 2 && argv[1] == std::string_view(kExitDuringRun)) return ClickExit(argc, argv, true);
  QApplication application(argc, argv);
  PanelTests tests;
  // QTEST_MAIN would do this by itself; it tells Qt Test where the source lies, for finding test
  // data.
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&tests, argc, argv);
}
#include "panel_test.moc"
