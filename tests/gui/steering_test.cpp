// Turning the surface with the mouse: drags, Shift+drag, the wheel, Home and R write the edit
// boxes, and the picture follows as the run from those texts draws it; errors while steering go to
// the view window's status line.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "base/decimal.h"
#include "control_panel.h"
#include "expr/expression.h"
#include "gui_run_host.h"
#include "gui_test_support.h"
#include "run/picture_window.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "run/scene.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

// (Each text is built as a string before it is assigned: a literal assigned straight to the
// member makes GCC 12 at -O3 report a false -Wrestrict overlap.)

// The defaults with some of the steered boxes set.
struct TSteeredTexts {
  const char* alfaView = "10";
  const char* betaView = "30";
  const char* dist = "25";
  const char* alfaLight = "40";
  const char* betaLight = "20";
};

TPanelModel WithSteered(const TSteeredTexts& steered) {
  TPanelModel texts;
  texts.EditAlfaView = std::string(steered.alfaView);
  texts.EditBetaView = std::string(steered.betaView);
  texts.EditD = std::string(steered.dist);
  texts.EditAlfaLight = std::string(steered.alfaLight);
  texts.EditBetaLight = std::string(steered.betaLight);
  return texts;
}

// Large triangles that take a quarter of a second or more to paint, so that events come through
// during the run.
TPanelModel SlowSurface() {
  TPanelModel texts;
  texts.EditRovX = std::string("sin(pi*(r+0.5))*6");
  texts.EditRovY = std::string("sin(pi*(s+0.5))*6");
  texts.EditRovZ = std::string("sin(pi*(r+s+0.5))*3");
  texts.EditBoundR1 = std::string("0");
  texts.EditBoundR2 = std::string("100");
  texts.EditBoundS1 = std::string("0");
  texts.EditBoundS2 = std::string("100");
  texts.EditD = std::string("1000");
  return texts;
}

// The core's own picture of the texts in the colours.
std::unique_ptr<TPlotter> RenderInColours(const TPanelModel& texts, const QColor& right,
                                          const QColor& wrong) {
  auto plotter = std::make_unique<TPlotter>();
  TScene scene;
  scene.Panel = texts;
  scene.RightColor = TRGB{static_cast<uint8_t>(right.red()), static_cast<uint8_t>(right.green()),
                          static_cast<uint8_t>(right.blue())};
  scene.WrongColor = TRGB{static_cast<uint8_t>(wrong.red()), static_cast<uint8_t>(wrong.green()),
                          static_cast<uint8_t>(wrong.blue())};
  TQuietRunHost host;
  plotter->Plocha(scene, host);
  return plotter;
}

QString CompileError(const char* formula) {
  std::string error;
  TPostfixProgram program;
  CompileExpression(formula, error, program);
  return QString::fromStdString(error);
}

}  // namespace

class SteeringTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void textsReadBackAsTheirNumbers_data();
  void textsReadBackAsTheirNumbers();
  void dragTurnsTheViewAndThePictureFollows();
  void verticalAngleStopsShortOfAQuarterTurn();
  void shiftDragMovesTheLight();
  void wheelChangesTheDistance();
  void homeAndRReturnTheView();
  void movesDuringARunAreDrawnByOneMoreRun();
  void errorWhileSteeringGoesToTheStatusLine();
  void warningsGoToTheStatusLine();
  void rightClickOpensTheMenuAndTurnsNothing();
  void fitAndADragReadTheDefinitions();
  void aNewColourIsDrawnAtOnce();
  void aColourChosenDuringARunIsDrawnByOneMoreRun();
  void middleDragPansThePictureWindow();
  void ctrlWheelZoomsAboutTheCursor();
  void keysSteerInTheViewAndOnThePanel_data();
  void keysSteerInTheViewAndOnThePanel();
  void keysInABoxEditItsText();

 private:
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }
  QWidget* Canvas() const { return panel_->ViewWindow().canvasView; }
  // A press or release of the button, or a move with it held (none: a move without a button).
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void SetTexts(const TPanelModel& texts);
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Wheel(int eighths, QPointF at = QPointF(100, 100),
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // The picture-plane point that the picture shows at a position of the canvas.
  QPointF WorldAt(QPointF at) const;
  // Waits until the picture shows the boxes' latest texts.
  void Settle();
  // The boxes hold the texts, and the canvas is the run's picture of them.
  void ExpectShown(const TPanelModel& texts);

  std::unique_ptr<TControl_Panel> panel_;
  QStringList errors_;
  int runs_ = 0;
};

void SteeringTests::init() {
  errors_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
  panel_->startButton->click();
  runs_ = 0;
  connect(panel_.get(), &TControl_Panel::RunEnded, this, [this] { ++runs_; });
}

void SteeringTests::cleanup() {
  panel_.reset();
}

void SteeringTests::Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::KeyboardModifiers modifiers) {
  const bool moving = type == QEvent::MouseMove;
  const bool released = type == QEvent::MouseButtonRelease;
  QMouseEvent event(type, QPointF(at), Canvas()->mapToGlobal(QPointF(at)),
                    moving ? Qt::NoButton : button, released ? Qt::NoButton : button, modifiers);
  QApplication::sendEvent(Canvas(), &event);
}

void SteeringTests::SetTexts(const TPanelModel& texts) {
  for (const TEditBoxInfo& info : kEditBoxes) {
    Box(info.field)->setText(QString::fromStdString(texts.*info.field));
  }
}

// Down, halfway, and up at the end; the picture is let follow halfway.
void SteeringTests::Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
  Mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
  Settle();
  Mouse(QEvent::MouseMove, to, Qt::LeftButton, modifiers);
  Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
}

void SteeringTests::Wheel(int eighths, QPointF at, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(at, Canvas()->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Canvas(), &event);
}

QPointF SteeringTests::WorldAt(QPointF at) const {
  const TPictureWindow window = PictureWindowOfPanel(panel_->ReadPanel());
  return {window.x1 + at.x() * (window.x2 - window.x1) / kCanvasWidth,
          window.y2 - at.y() * (window.y2 - window.y1) / kCanvasHeight};
}

void SteeringTests::Settle() {
  QTRY_VERIFY(panel_->Steering().Idle());
}

void SteeringTests::ExpectShown(const TPanelModel& texts) {
  Settle();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  for (const TEditBoxInfo& info : kEditBoxes) {
    QCOMPARE(Box(info.field)->text(), QString::fromStdString(texts.*info.field));
  }
  const std::unique_ptr<TPlotter> reference = RenderReference(texts);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
  QCOMPARE(ClientAreaDifference(panel_->ViewWindow().grab().toImage(), 0, 0, reference->Draw3D),
           QString());
  QVERIFY(panel_->gauge->isHidden());
}

void SteeringTests::textsReadBackAsTheirNumbers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("angle in range") << QString::fromStdString(HorizontalAngleText(10.5)) << "10.5";
  QTest::newRow("angle below zero")
      << QString::fromStdString(HorizontalAngleText(-0.25)) << "359.75";
  QTest::newRow("full turn") << QString::fromStdString(HorizontalAngleText(360)) << "0";
  QTest::newRow("turns beyond") << QString::fromStdString(HorizontalAngleText(725.25)) << "5.25";
  QTest::newRow("just below a full turn")
      << QString::fromStdString(HorizontalAngleText(-0.001)) << "0";
  QTest::newRow("hundredths") << QString::fromStdString(HorizontalAngleText(10.3 + 0.5)) << "10.8";
  QTest::newRow("steep up") << QString::fromStdString(VerticalAngleText(130)) << "89";
  QTest::newRow("steep down") << QString::fromStdString(VerticalAngleText(-95.5)) << "-89";
  QTest::newRow("level") << QString::fromStdString(VerticalAngleText(-0.004)) << "0";
  QTest::newRow("nearer") << QString::fromStdString(ZoomedDistance("25", 1)) << "22.7";
  QTest::newRow("farther") << QString::fromStdString(ZoomedDistance("25", -1)) << "27.5";
  QTest::newRow("part of a notch") << QString::fromStdString(ZoomedDistance("25", 0.125)) << "24.7";
  QTest::newRow("small") << QString::fromStdString(ZoomedDistance("0.0123", 0)) << "0.0123";
  QTest::newRow("nearest") << QString::fromStdString(ZoomedDistance("0.01", 5)) << "0.01";
  QTest::newRow("farthest") << QString::fromStdString(ZoomedDistance("9999", -5)) << "10000";
  QTest::newRow("zero counts as the default")
      << QString::fromStdString(ZoomedDistance("0", 1)) << "22.7";
  QTest::newRow("negative counts as the default")
      << QString::fromStdString(ZoomedDistance("-3", -1)) << "27.5";
  QTest::newRow("no number counts as the default")
      << QString::fromStdString(ZoomedDistance("far", 1)) << "22.7";
}

// The texts are short, and the number the run reads from each is the one it spells.
void SteeringTests::textsReadBackAsTheirNumbers() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(text, expected);
  const double read = TextToNumber(text.toStdString());
  QCOMPARE(FormatShortest(read), text.toStdString());
}

// Right by 60 and up by 40 pixels: the eye goes 30 degrees the other way round and 20 degrees
// down; halfway the picture already shows the angles of halfway.
void SteeringTests::dragTurnsTheViewAndThePictureFollows() {
  Mouse(QEvent::MouseButtonPress, QPoint(100, 200), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(130, 180), Qt::LeftButton);
  ExpectShown(WithSteered({.alfaView = "355", .betaView = "20"}));
  Mouse(QEvent::MouseMove, QPoint(160, 160), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(160, 160), Qt::LeftButton);
  ExpectShown(WithSteered({.alfaView = "340", .betaView = "10"}));
  // A move without the button turns nothing.
  Mouse(QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
  ExpectShown(WithSteered({.alfaView = "340", .betaView = "10"}));
  // The second press of a double click begins a drag too.
  Mouse(QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(20, 10), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(20, 10), Qt::LeftButton);
  ExpectShown(WithSteered({.alfaView = "335", .betaView = "10"}));
}

void SteeringTests::verticalAngleStopsShortOfAQuarterTurn() {
  Drag(QPoint(100, 10), QPoint(100, 340));
  ExpectShown(WithSteered({.betaView = "89"}));
  Drag(QPoint(100, 340), QPoint(100, 0));
  ExpectShown(WithSteered({.betaView = "-81"}));
}

void SteeringTests::shiftDragMovesTheLight() {
  Drag(QPoint(200, 200), QPoint(250, 170), Qt::ShiftModifier);
  ExpectShown(WithSteered({.alfaLight = "65", .betaLight = "35"}));
  // Shift counts as the button goes down: a plain drag turns the view, Shift or not later.
  Mouse(QEvent::MouseButtonPress, QPoint(200, 200), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(210, 200), Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, QPoint(210, 200), Qt::LeftButton, Qt::ShiftModifier);
  ExpectShown(WithSteered({.alfaView = "5", .alfaLight = "65", .betaLight = "35"}));
}

void SteeringTests::wheelChangesTheDistance() {
  Wheel(120);
  ExpectShown(WithSteered({.dist = "22.7"}));
  Wheel(-240);
  ExpectShown(WithSteered({.dist = "27.5"}));
}

// Home goes back to the angles the last drag began from, and leaves the distance; R gives the
// default view, distance and light.
void SteeringTests::homeAndRReturnTheView() {
  TViewWindow& view = panel_->ViewWindow();
  QVERIFY(!view.homeAction->isEnabled());  // no drag yet
  Drag(QPoint(100, 100), QPoint(120, 100), Qt::ShiftModifier);
  Drag(QPoint(100, 100), QPoint(80, 110));
  Wheel(120);
  ExpectShown(WithSteered({.alfaView = "20", .betaView = "35", .dist = "22.7", .alfaLight = "50"}));
  view.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_Home);
  ExpectShown(WithSteered({.dist = "22.7", .alfaLight = "50"}));
  QTest::keyClick(&view, Qt::Key_R);
  ExpectShown(TPanelModel{});
}

// While a long run draws, the moves only write the boxes; one more run draws the latest texts,
// and until it ends the screen keeps the finished picture from before the drag.
void SteeringTests::movesDuringARunAreDrawnByOneMoreRun() {
  const QImage before = panel_->ViewWindow().grab().toImage();
  SetTexts(SlowSurface());
  bool screenKept = false;
  QTimer poll;
  poll.setInterval(0);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (!panel_->Plotter().IsRunning()) return;
    poll.stop();
    for (int x = 110; x <= 200; x += 10) Mouse(QEvent::MouseMove, QPoint(x, 100), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(200, 100), Qt::LeftButton);
    screenKept = panel_->ViewWindow().grab().toImage() == before;
  });
  poll.start();
  Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(QEvent::MouseMove, QPoint(101, 100), Qt::LeftButton);
  Settle();
  QVERIFY(screenKept);
  QCOMPARE(runs_, 2);
  TPanelModel expected = SlowSurface();
  expected.EditAlfaView = "320";
  ExpectShown(expected);
}

// A broken formula draws no box run after run: the status line tells it, and Start still shows
// the box. A working formula clears the line.
void SteeringTests::errorWhileSteeringGoesToTheStatusLine() {
  const QString error = CompileError("2*sin(s");
  QLabel* status = panel_->ViewWindow().statusLine;
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s"));
  Drag(QPoint(100, 100), QPoint(140, 100));
  Wheel(120);
  Settle();
  QVERIFY(errors_.isEmpty());
  // The line tells the message with its details: which formula, and where.
  QCOMPARE(status->text(),
           QStringLiteral("z(r,s) at column 8: ") + error +
               QStringLiteral(" (bad expression); a closing parenthesis is missing"));
  QVERIFY(panel_->gauge->isHidden());
  QCOMPARE(runs_, 2);                                  // halfway, and the end with the wheel's turn
  QVERIFY(panel_->ViewWindow().canvasView->Dimmed());  // the last picture, which the texts left

  panel_->startButton->click();
  QCOMPARE(errors_, QStringList{error});
  QVERIFY(panel_->gauge->isHidden());

  errors_.clear();
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)"));
  Wheel(-120);
  ExpectShown(WithSteered({.alfaView = "350", .dist = "25"}));
  QVERIFY(status->text().isEmpty());
  QVERIFY(!panel_->ViewWindow().canvasView->Dimmed());
}

// Either colour, once chosen, is drawn by a live run: no box, no gauge, the picture the core
// draws in the colours.
void SteeringTests::aNewColourIsDrawnAtOnce() {
  QColor chosen;
  panel_->SetColorChooser([&chosen](const QColor&) -> std::optional<QColor> { return chosen; });
  const QColor right(20, 180, 60), wrong(200, 40, 160);
  chosen = right;
  panel_->rightColorButton->click();
  Settle();
  QCOMPARE(runs_, 1);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D,
                            RenderInColours({}, right, ToQColor(kDefaultWrongColor))->Draw3D),
           QString());
  chosen = wrong;
  panel_->wrongColorButton->click();
  Settle();
  QCOMPARE(runs_, 2);
  const std::unique_ptr<TPlotter> reference = RenderInColours({}, right, wrong);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference->Draw3D), QString());
  QCOMPARE(ClientAreaDifference(panel_->ViewWindow().grab().toImage(), 0, 0, reference->Draw3D),
           QString());
  QVERIFY(errors_.isEmpty());
  QVERIFY(panel_->gauge->isHidden());
}

// A colour chosen while Start draws is drawn once more when the run has ended.
void SteeringTests::aColourChosenDuringARunIsDrawnByOneMoreRun() {
  const QColor right(20, 180, 60);
  panel_->SetColorChooser([&right](const QColor&) -> std::optional<QColor> { return right; });
  SetTexts(SlowSurface());
  QTimer poll;
  poll.setInterval(0);
  connect(&poll, &QTimer::timeout, this, [&] {
    if (!panel_->Plotter().IsRunning()) return;
    poll.stop();
    panel_->rightColorButton->click();
  });
  poll.start();
  panel_->startButton->click();
  Settle();
  QCOMPARE(runs_, 2);
  QCOMPARE(
      CanvasDifference(panel_->Plotter().Draw3D,
                       RenderInColours(SlowSurface(), right, ToQColor(kDefaultWrongColor))->Draw3D),
      QString());
}

// A warning stays in the line after its run; the next run that says nothing clears it.
void SteeringTests::warningsGoToTheStatusLine() {
  TViewWindow& view = panel_->ViewWindow();
  {
    TGuiRunHost host(
        *panel_->gauge, view, [this](const QString& text) { errors_ << text; },
        std::chrono::nanoseconds(0));
    host.showWarning("the grid is coarse");
    QCOMPARE(view.statusLine->text(), QStringLiteral("the grid is coarse"));
    host.ShowNow();
    QCOMPARE(view.statusLine->text(), QStringLiteral("the grid is coarse"));
  }
  panel_->startButton->click();
  QVERIFY(view.statusLine->text().isEmpty());
  QVERIFY(errors_.isEmpty());
}

void SteeringTests::rightClickOpensTheMenuAndTurnsNothing() {
  TViewWindow& view = panel_->ViewWindow();
  Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(100, 100),
                              Canvas()->mapToGlobal(QPoint(100, 100)));
  QApplication::sendEvent(Canvas(), &menuEvent);
  QTRY_VERIFY(view.viewMenu->isVisible());
  view.viewMenu->hide();
  ExpectShown(TPanelModel{});
  QCOMPARE(runs_, 0);
}

// Fit and the mouse take the panel as it stands, definitions and all: a sphere whose formulas and
// parameter limits read them is fitted, then turned.
void SteeringTests::fitAndADragReadTheDefinitions() {
  TPanelModel texts;
  texts.Definitions = std::string("rad = 2\nquarter = PI/2");
  texts.EditRovX = std::string("6+rad*cos(r)*cos(s)");
  texts.EditRovY = std::string("-4+rad*sin(r)*cos(s)");
  texts.EditRovZ = std::string("3+rad*sin(s)");
  texts.EditBoundR1 = std::string("-2*quarter");
  texts.EditBoundR2 = std::string("2*quarter");
  texts.EditBoundS1 = std::string("-quarter");
  texts.EditBoundS2 = std::string("quarter");
  texts.EditSegm = std::string("40");
  SetTexts(texts);
  panel_->SetDefinitions(QString::fromStdString(texts.Definitions));
  const TPanelModel fitted = FittedByTheCore(texts);
  QVERIFY(fitted.EditX1 != texts.EditX1);
  panel_->fitButton->click();
  ExpectShown(fitted);

  Drag(QPoint(100, 100), QPoint(120, 100));
  TPanelModel turned = fitted;
  turned.EditAlfaView = std::string("0");
  ExpectShown(turned);
}

// Right by 101 and down by 71 pixels, a fifth of the picture each way: the window moves by a
// fifth the other way, and the top limit follows. Ctrl with the left button does the same, and
// neither touches the angles Home returns to.
void SteeringTests::middleDragPansThePictureWindow() {
  Mouse(QEvent::MouseButtonPress, QPoint(100, 100), Qt::MiddleButton);
  Mouse(QEvent::MouseMove, QPoint(201, 171), Qt::MiddleButton);
  Mouse(QEvent::MouseButtonRelease, QPoint(201, 171), Qt::MiddleButton);
  TPanelModel panned;
  panned.EditX1 = std::string("-15.8");
  panned.EditX2 = std::string("3.2");
  panned.EditY1 = std::string("-4.34");
  panned.EditY2 = std::string("8.96");
  ExpectShown(panned);
  QCOMPARE(runs_, 1);

  Drag(QPoint(201, 171), QPoint(100, 100), Qt::ControlModifier);
  ExpectShown(TPanelModel{});
  QVERIFY(!panel_->ViewWindow().homeAction->isEnabled());
}

// The picture-plane point under the cursor stays under it, notch by notch and for part of a
// notch, to the hundredths of the top limit; the wheel without Ctrl still moves the eye.
void SteeringTests::ctrlWheelZoomsAboutTheCursor() {
  const QPointF at(380, 90);
  const QPointF fixed = WorldAt(at);
  const double pixel = 19.0 / kCanvasWidth;
  for (const int eighths : {120, 120, 60, -360, -120}) {
    const double width = TextToNumber(Box(&TPanelModel::EditX2)->text().toStdString()) -
                         TextToNumber(Box(&TPanelModel::EditX1)->text().toStdString());
    Wheel(eighths, at, Qt::ControlModifier);
    Settle();
    const double zoomedWidth = TextToNumber(Box(&TPanelModel::EditX2)->text().toStdString()) -
                               TextToNumber(Box(&TPanelModel::EditX1)->text().toStdString());
    QVERIFY(std::abs(width / zoomedWidth - std::pow(kZoomPerNotch, eighths / 120.0)) < 1e-3);
    QVERIFY(std::abs(WorldAt(at).x() - fixed.x()) < pixel / 2);
    QVERIFY(std::abs(WorldAt(at).y() - fixed.y()) < pixel / 2);
  }
  TPanelModel zoomed = panel_->ReadPanel();
  ExpectShown(zoomed);
  QCOMPARE(runs_, 5);
  QCOMPARE(Box(&TPanelModel::EditD)->text(), QStringLiteral("25"));
  Wheel(120);
  zoomed.EditD = std::string("22.7");
  ExpectShown(zoomed);
}

void SteeringTests::keysSteerInTheViewAndOnThePanel_data() {
  QTest::addColumn<bool>("inTheView");
  QTest::newRow("view window") << true;
  QTest::newRow("panel, Start focused") << false;
}

// Each arrow turns as a drag of 10 pixels its way would, 5 degrees; with Shift it moves the
// light; + (= and the keypad's too) and - move the eye by a notch.
void SteeringTests::keysSteerInTheViewAndOnThePanel() {
  QFETCH(bool, inTheView);
  QWidget* window = inTheView ? static_cast<QWidget*>(&panel_->ViewWindow()) : panel_.get();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  if (!inTheView) panel_->startButton->setFocus();
  QWidget* target = inTheView ? window : panel_->startButton;
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, key, modifiers);
  };
  press(Qt::Key_Left);
  press(Qt::Key_Left);
  press(Qt::Key_Down);
  press(Qt::Key_Right, Qt::ShiftModifier);
  press(Qt::Key_Up, Qt::ShiftModifier);
  ExpectShown(
      WithSteered({.alfaView = "20", .betaView = "35", .alfaLight = "45", .betaLight = "25"}));
  press(Qt::Key_Right);
  press(Qt::Key_Up);
  press(Qt::Key_Left, Qt::ShiftModifier);
  press(Qt::Key_Down, Qt::ShiftModifier);
  press(Qt::Key_Plus);
  ExpectShown(WithSteered({.alfaView = "15", .dist = "22.7"}));
  press(Qt::Key_Equal);
  press(Qt::Key_Minus, Qt::KeypadModifier);
  press(Qt::Key_Plus, Qt::KeypadModifier);
  ExpectShown(WithSteered({.alfaView = "15", .dist = "20.6"}));
  press(Qt::Key_Minus);
  ExpectShown(WithSteered({.alfaView = "15", .dist = "22.7"}));
  // On the panel the arrows no longer move the focus from button to button.
  if (!inTheView) QCOMPARE(panel_->focusWidget(), panel_->startButton);
}

// In an edit box the arrows move the cursor and + and - are typed; nothing is steered.
void SteeringTests::keysInABoxEditItsText() {
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
  QLineEdit* box = Box(&TPanelModel::EditAlfaView);
  box->setFocus();
  box->setCursorPosition(0);
  QTest::keyClick(box, Qt::Key_Right);
  QCOMPARE(box->cursorPosition(), 1);
  QTest::keyClick(box, Qt::Key_Plus);
  QTest::keyClick(box, Qt::Key_Left);
  QTest::keyClick(box, Qt::Key_Minus);
  QTest::keyClick(box, Qt::Key_Up);
  QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
  QCOMPARE(box->text(), QStringLiteral("1-+0"));
  QCOMPARE(box->selectedText(), QStringLiteral("+"));
  QCOMPARE(Box(&TPanelModel::EditBetaView)->text(), QStringLiteral("30"));
  QCOMPARE(Box(&TPanelModel::EditD)->text(), QStringLiteral("25"));
  QCOMPARE(Box(&TPanelModel::EditAlfaLight)->text(), QStringLiteral("40"));
  QVERIFY(panel_->Steering().Idle());
  QCOMPARE(runs_, 0);
  // The definitions take the keys as text too.
  panel_->ShowDefinitions(true);
  panel_->definitionsBox->setFocus();
  QTest::keyClicks(panel_->definitionsBox, QStringLiteral("a=1+2-3"));
  QTest::keyClick(panel_->definitionsBox, Qt::Key_Left);
  QTest::keyClick(panel_->definitionsBox, Qt::Key_Up);
  QCOMPARE(panel_->definitionsBox->toPlainText(), QStringLiteral("a=1+2-3"));
  QCOMPARE(Box(&TPanelModel::EditAlfaView)->text(), QStringLiteral("1-+0"));
  QCOMPARE(runs_, 0);
}

QTEST_MAIN(SteeringTests)
#include "steering_test.moc"
