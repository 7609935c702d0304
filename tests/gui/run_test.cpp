// Start, the error box, boxes whose text was cut, the view window during and after a run, and
// saving or copying the picture.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "control_panel.h"
#include "expr/expression.h"
#include "gui_run_host.h"
#include "gui_test_support.h"
#include "render/picture_writer.h"
#include "run/plotter.h"
#include "view_window.h"

class RunTests : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startWithDefaultsPaintsTheCoreRender();
  void screenFollowsThePaintingOnEveryRepaintAskedFor();
  void runThatEndsWithAnErrorEndsWithARepaint_data();
  void runThatEndsWithAnErrorEndsWithARepaint();
  void formulaErrorShowsOneBox();
  void arithmeticFaultShowsOneBox();
  void errorBoxIsModalCriticalWithOneOk();
  void startDuringRunIsIgnored();
  void exitDuringRunEndsWithZero();
  void longRunLetsEventsThroughInEveryPhase();
  void closedViewWindowReturnsOnStart();
  void resizingKeepsTheCanvasUntilTheResizeSettles();
  void savedPictureIsTheCanvas_data();
  void savedPictureIsTheCanvas();
  void cancelledSaveWritesNothing();
  void copyPutsTheCanvasOnTheClipboard();
  void aFailedRunKeepsTheLastPictureDimmed_data();
  void aFailedRunKeepsTheLastPictureDimmed();
  void saveAndCopyBeforeAnyPictureSaySo();
  void pictureActionsHaveShortcutsAndMenu();
  void cutPasteIsWarnedAndStopsStart_data();
  void cutPasteIsWarnedAndStopsStart();
  void pasteUpToTheLimitIsReadWhole();

 private:
  // Runs the action the first time the run lets events through while the condition holds, and
  // records what it saw.
  void DuringRun(
      std::function<void()> action, std::function<bool()> when = [] { return true; });
  // Pastes the text into the box with Ctrl+V, at the box's cursor.
  void Paste(QLineEdit* box, const QString& text);

  std::unique_ptr<TPlotter> reference_;
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }

  std::unique_ptr<TControl_Panel> panel_;
  QStringList errors_;
  std::vector<int> exitCodes_;
  QString chosenFile_;
};

void RunTests::initTestCase() {
  reference_ = RenderReference(TPanelModel{});
}

void RunTests::init() {
  errors_.clear();
  exitCodes_.clear();
  chosenFile_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  panel_->SetProcessEnder([this](int code) { exitCodes_.push_back(code); });
  panel_->ViewWindow().SetFileChooser([this] { return chosenFile_; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
}

void RunTests::cleanup() {
  panel_.reset();
}

void RunTests::DuringRun(std::function<void()> action, std::function<bool()> when) {
  // A timer of no interval fires every time events are let through; it belongs to the panel,
  // so it ends with the test's panel at the latest.
  auto* poll = new QTimer(panel_.get());
  poll->setInterval(0);
  connect(poll, &QTimer::timeout, panel_.get(), [this, poll, action, when] {
    if (!when()) return;
    poll->stop();
    QVERIFY(panel_->Plotter().IsRunning());
    action();
  });
  poll->start();
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;
  std::function<void()> onPaint = [] {};

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++count;
    onPaint();
    return false;
  }
};

void RunTests::startWithDefaultsPaintsTheCoreRender() {
  TViewWindow& view = panel_->ViewWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  TPaintCounter paints(view.canvasView);
  TPaintCounter gaugePaints(panel_->gauge);
  QElapsedTimer clock;
  clock.start();
  panel_->startButton->click();
  // The run asks for a repaint every 100 quads, over a hundred times here, and moves the gauge
  // through every percent; each follows at most once per display frame from the first time on,
  // the canvas once more at the end and the gauge once more when it is shown.
  const qint64 frames = clock.nsecsElapsed() / DisplayFrameInterval(view).count();
  QVERIFY2(paints.count >= 2 && paints.count <= frames + 2,
           qPrintable(QStringLiteral("%1 repaints in %2 frames").arg(paints.count).arg(frames)));
  QVERIFY2(
      gaugePaints.count >= 1 && gaugePaints.count <= frames + 3,
      qPrintable(
          QStringLiteral("%1 gauge repaints in %2 frames").arg(gaugePaints.count).arg(frames)));
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
  QVERIFY(!CanvasIsWhite(panel_->Plotter().Draw3D));
  QVERIFY(panel_->ViewWindow().isVisible());
  QVERIFY(panel_->gauge->isHidden());  // the floor pass hides it
  QCOMPARE(panel_->gauge->value(), 99);

  // The window shows the canvas from its third row and column on.
  const QImage shown = panel_->ViewWindow().grab().toImage();
  QCOMPARE(ClientAreaDifference(shown, 0, 0, reference_->Draw3D), QString());
}

// The quads are painted without dispatching events, so the screen can follow them only through
// immediate repaints: with no least time between them, one for every repaint asked for that
// finds the canvas changed, which is after each stretch of the floor's columns and each chunk of
// quads, far more than one a display frame allows in the few milliseconds of the run.
void RunTests::screenFollowsThePaintingOnEveryRepaintAskedFor() {
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
  panel_->SetRepaintInterval(std::chrono::nanoseconds(0));
  TPaintCounter paints(panel_->ViewWindow().canvasView);
  int paintsWhileRunning = 0;
  paints.onPaint = [this, &paintsWhileRunning] {
    if (panel_->Plotter().IsRunning()) ++paintsWhileRunning;
  };
  panel_->startButton->click();
  QVERIFY2(paintsWhileRunning >= 5, qPrintable(QString::number(paintsWhileRunning)));
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

void RunTests::runThatEndsWithAnErrorEndsWithARepaint_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("fails");
  QTest::newRow("evaluation error") << "EditRovZ"
                                    << "sqrt(4-r)" << true;
  QTest::newRow("formula error") << "EditRovZ"
                                 << "2*sin(s" << true;
  QTest::newRow("division by zero")
      << "EditX2" << kEditBoxes[EditBoxIndex(&TPanelModel::EditX1)].defaultText << true;
  QTest::newRow("no error") << "EditRovZ"
                            << "2*sin(s)" << false;
}

// However a run ends, the canvas is painted once more when it has ended, after any error box,
// and the gauge is hidden: the screen shows what the canvas holds.
void RunTests::runThatEndsWithAnErrorEndsWithARepaint() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(bool, fails);
  TViewWindow& view = panel_->ViewWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QStringList seen;
  panel_->SetErrorPresenter([&seen](const QString& error) { seen << error; });
  TPaintCounter paints(view.canvasView);
  paints.onPaint = [&seen] { seen << QStringLiteral("paint"); };
  panel_->findChild<QLineEdit*>(box)->setText(text);
  panel_->startButton->click();
  QCOMPARE(seen.size() - seen.count(QStringLiteral("paint")), fails ? 1 : 0);
  QVERIFY2(seen.size() >= 2, qPrintable(seen.join(u',')));
  QCOMPARE(seen.back(), QStringLiteral("paint"));
  QCOMPARE(CanvasIsWhite(panel_->Plotter().Draw3D), fails);
  QCOMPARE(ClientAreaDifference(view.grab().toImage(), 0, 0, panel_->Plotter().Draw3D), QString());
  QVERIFY(panel_->gauge->isHidden());
}

void RunTests::formulaErrorShowsOneBox() {
  const QString broken = QStringLiteral("2*sin(s");
  std::string expected;
  TPostfixProgram program;
  CompileExpression(broken.toStdString(), expected, program);
  QVERIFY(!expected.empty());

  panel_->ViewWindow().hide();
  Box(&TPanelModel::EditRovZ)->setText(broken);
  panel_->startButton->click();
  QCOMPARE(errors_, QStringList{QString::fromStdString(expected)});
  QVERIFY(CanvasIsWhite(panel_->Plotter().Draw3D));
  QVERIFY(panel_->gauge->isHidden());  // a gauge standing at 0 would look like a hang
  QVERIFY(panel_->ViewWindow().isVisible());
}

void RunTests::arithmeticFaultShowsOneBox() {
  Box(&TPanelModel::EditX2)->setText(Box(&TPanelModel::EditX1)->text());  // an empty picture window
  panel_->startButton->click();
  QCOMPARE(errors_, QStringList{QStringLiteral("Floating point division by zero")});
  QVERIFY(panel_->gauge->isHidden());
}

void RunTests::errorBoxIsModalCriticalWithOneOk() {
  panel_ = std::make_unique<TControl_Panel>();  // with the program's own error box
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  Box(&TPanelModel::EditRovX)->setText(QStringLiteral("*"));
  int boxes = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text;
  QMessageBox::StandardButtons buttons;
  QTimer closer;
  connect(&closer, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    ++boxes;
    icon = box->icon();
    title = box->windowTitle();
    text = box->text();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  panel_->startButton->click();  // returns once the box is dismissed
  closer.stop();
  QCOMPARE(boxes, 1);
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(title, QStringLiteral("Error"));
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  std::string expected;
  TPostfixProgram program;
  CompileExpression("*", expected, program);
  QCOMPARE(text, QString::fromStdString(expected));
}

// Once the gauge has moved: the first events may be let through while the grid is still being
// sampled, when a slow build (sanitizers) takes long enough for that.
void RunTests::startDuringRunIsIgnored() {
  bool canvasUnchanged = false;
  int gaugeBefore = -1, gaugeAfter = -2;
  DuringRun(
      [&] {
        const TCanvas& canvas = panel_->Plotter().Draw3D.Canvas;
        const QByteArray before(reinterpret_cast<const char*>(canvas.Bits()),
                                canvas.Stride() * canvas.Height());
        gaugeBefore = panel_->gauge->value();
        panel_->startButton->click();
        gaugeAfter = panel_->gauge->value();
        canvasUnchanged =
            before == QByteArray::fromRawData(reinterpret_cast<const char*>(canvas.Bits()),
                                              canvas.Stride() * canvas.Height());
      },
      [this] { return panel_->gauge->value() > 0; });
  panel_->startButton->click();
  // Events come through in every phase, so the click may land in any of them.
  QVERIFY(gaugeBefore >= 0);
  QCOMPARE(gaugeAfter, gaugeBefore);
  QVERIFY(canvasUnchanged);
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

void RunTests::exitDuringRunEndsWithZero() {
  bool viewHidden = false;
  DuringRun([&] {
    panel_->exitButton->click();
    viewHidden = !panel_->ViewWindow().isVisible();
  });
  panel_->startButton->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(viewHidden);
}

// The longest the run may go without letting events through. The host lets them through every
// 50 ms; under the sanitizers every step between two chances takes several times as long.
#ifdef PENUMBRIX_SANITIZED
constexpr qint64 kLongestDispatchGapMs = 300;
#else
constexpr qint64 kLongestDispatchGapMs = 100;
#endif

// A surface of large triangles that takes more than a second on every core: sampling, the shadow,
// the sort and the painting each take long enough for the window to freeze if they let no event
// through.
void RunTests::longRunLetsEventsThroughInEveryPhase() {
  const QString wave = QStringLiteral("sin(pi*(%1+0.5))*6");
  Box(&TPanelModel::EditRovX)->setText(wave.arg('r'));
  Box(&TPanelModel::EditRovY)->setText(wave.arg('s'));
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("sin(pi*(r+s+0.5))*3"));
  Box(&TPanelModel::EditSegm)->setText(QStringLiteral("300"));
  for (auto field : {&TPanelModel::EditBoundR2, &TPanelModel::EditBoundS2}) {
    Box(field)->setText(QStringLiteral("300"));
  }
  Box(&TPanelModel::EditBoundR1)->setText(QStringLiteral("0"));
  Box(&TPanelModel::EditBoundS1)->setText(QStringLiteral("0"));
  Box(&TPanelModel::EditD)->setText(QStringLiteral("1000"));

  // A timer fires only when events are dispatched: the gaps between its shots are the gaps
  // between dispatches.
  QElapsedTimer clock;
  qint64 lastShot = 0, longestGap = 0, exitLateBy = -1;
  QTimer ticker;
  ticker.setInterval(2);
  connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestGap = std::max(longestGap, now - lastShot);
    lastShot = now;
  });
  constexpr qint64 kExitAfterMs = 200;
  DuringRun([&] {
    clock.start();
    ticker.start();
    QTimer::singleShot(kExitAfterMs, panel_.get(), [&] {
      exitLateBy = clock.elapsed() - kExitAfterMs;
      panel_->exitButton->click();
    });
  });
  panel_->startButton->click();
  ticker.stop();
  QVERIFY2(clock.elapsed() > kExitAfterMs, "the run was too short to show anything");
  QVERIFY2(longestGap < kLongestDispatchGapMs,
           qPrintable(QStringLiteral("a gap of %1 ms").arg(longestGap)));
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY2(exitLateBy >= 0 && exitLateBy < kLongestDispatchGapMs,
           qPrintable(QStringLiteral("Exit took effect %1 ms late").arg(exitLateBy)));
}

void RunTests::closedViewWindowReturnsOnStart() {
  TViewWindow& view = panel_->ViewWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.close();
  QVERIFY(!view.isVisible());
  QVERIFY(panel_->isVisible());  // closing the view window does not end the program
  panel_->startButton->click();
  QVERIFY(view.isVisible());
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QCOMPARE(ClientAreaDifference(view.grab().toImage(), 0, 0, reference_->Draw3D), QString());
}

void RunTests::resizingKeepsTheCanvasUntilTheResizeSettles() {
  TViewWindow& view = panel_->ViewWindow();
  view.resize(700, 200);
  QTRY_COMPARE(view.size(), QSize(700, 200));
  panel_->startButton->click();
  QCOMPARE(view.canvasView->geometry(), QRect(QPoint(-kCanvasInset, -kCanvasInset), kCanvasSize));
  QCOMPARE(panel_->Plotter().Draw3D.Canvas.Width(), kCanvasWidth);
  QCOMPARE(panel_->Plotter().Draw3D.Canvas.Height(), kCanvasHeight);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

void RunTests::savedPictureIsTheCanvas_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QByteArray>("format");
  QTest::newRow("png") << "picture.png"
                       << "picture.png" << QByteArray("png");
  QTest::newRow("no suffix") << "picture"
                             << "picture.png" << QByteArray("png");
  QTest::newRow("bmp") << "picture.bmp"
                       << "picture.bmp" << QByteArray("bmp");
}

void RunTests::savedPictureIsTheCanvas() {
  QFETCH(QString, chosen);
  QFETCH(QString, written);
  QFETCH(QByteArray, format);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  panel_->startButton->click();
  chosenFile_ = folder.filePath(chosen);
  panel_->ViewWindow().saveAction->trigger();
  QVERIFY(errors_.isEmpty());
  QImageReader reader(folder.filePath(written));
  QCOMPARE(reader.format(), format);
  const QImage saved = reader.read();
  QCOMPARE(saved.size(), kCanvasSize);
  QCOMPARE(WholeCanvasDifference(saved, reference_->Draw3D), QString());
  // The core's encoders, which penumbrix-render writes with, give the very same file.
  const QImage& canvas = panel_->ViewWindow().canvasView->CanvasImage();
  const TEncodedPicture expected =
      EncodePicture(PictureFormatOrDefault(written.toStdString()),
                    {canvas.constBits(), canvas.width(), canvas.height(),
                     static_cast<int32_t>(canvas.bytesPerLine())},
                    TSequentialBands{});
  QFile file(folder.filePath(written));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  QVERIFY(bytes == QByteArray(reinterpret_cast<const char*>(expected.bytes.data()),
                              static_cast<qsizetype>(expected.bytes.size())));
}

void RunTests::cancelledSaveWritesNothing() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  panel_->startButton->click();
  chosenFile_.clear();
  panel_->ViewWindow().saveAction->trigger();
  QVERIFY(QDir(folder.path()).isEmpty());
  QVERIFY(errors_.isEmpty());

  // A file that cannot be written is reported, not passed over.
  chosenFile_ = folder.filePath(QStringLiteral("missing/folder/picture.png"));
  panel_->ViewWindow().saveAction->trigger();
  QCOMPARE(errors_.size(), 1);
  QVERIFY(errors_.front().startsWith(QStringLiteral("Cannot save the picture")));
  QVERIFY2(errors_.front().endsWith(QStringLiteral(": No such file or directory")),
           qPrintable(errors_.front()));
}

void RunTests::copyPutsTheCanvasOnTheClipboard() {
  panel_->startButton->click();
  panel_->ViewWindow().copyAction->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  QCOMPARE(copied.size(), kCanvasSize);
  QCOMPARE(WholeCanvasDifference(copied, reference_->Draw3D), QString());

  // The clipboard keeps its picture when the canvas changes.
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s"));
  panel_->startButton->click();
  QCOMPARE(WholeCanvasDifference(QGuiApplication::clipboard()->image(), reference_->Draw3D),
           QString());
}

void RunTests::aFailedRunKeepsTheLastPictureDimmed_data() {
  QTest::addColumn<bool>("fit");
  QTest::newRow("Start") << false;
  QTest::newRow("Fit") << true;
}

// While the error box is up and after it, the view shows the last finished picture dimmed, the
// message in the status line; Save and Copy give that picture. A run that succeeds shows its own.
void RunTests::aFailedRunKeepsTheLastPictureDimmed() {
  QFETCH(bool, fit);
  TViewWindow& view = panel_->ViewWindow();
  TCanvasView& canvas = *view.canvasView;
  panel_->startButton->click();
  const QImage picture = canvas.CanvasImage().copy();
  const QImage shownBefore = canvas.grab().toImage();
  QImage underTheBox;
  QString statusUnderTheBox;
  panel_->SetErrorPresenter([&](const QString& text) {
    errors_ << text;
    underTheBox = canvas.grab().toImage();
    statusUnderTheBox = view.statusLine->text();
  });
  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s"));
  (fit ? panel_->fitButton : panel_->startButton)->click();
  QCOMPARE(errors_.size(), 1);
  QVERIFY(statusUnderTheBox.contains(errors_.front()));
  QCOMPARE(view.statusLine->text(), statusUnderTheBox);
  QVERIFY(canvas.Dimmed());
  QCOMPARE(canvas.LastFinishedPicture(), std::optional<QImage>(picture));
  // Dimmed, neither the picture nor a blank canvas, and the same after the box as under it.
  const QImage shown = canvas.grab().toImage();
  QCOMPARE(shown, underTheBox);
  QVERIFY(shown != shownBefore);
  QVERIFY(shown.pixelColor(0, 0) != shown.pixelColor(shown.width() / 2, shown.height() / 2));

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  chosenFile_ = folder.filePath(QStringLiteral("kept.png"));
  view.saveAction->trigger();
  QCOMPARE(WholeCanvasDifference(QImage(chosenFile_), reference_->Draw3D), QString());
  view.copyAction->trigger();
  QCOMPARE(WholeCanvasDifference(QGuiApplication::clipboard()->image(), reference_->Draw3D),
           QString());

  Box(&TPanelModel::EditRovZ)->setText(QStringLiteral("2*sin(s)"));
  panel_->startButton->click();
  QVERIFY(!canvas.Dimmed());
  QVERIFY(view.statusLine->text().isEmpty());
  QCOMPARE(ClientAreaDifference(view.grab().toImage(), 0, 0, reference_->Draw3D), QString());
}

// Until a run has finished a picture, saving asks for no file and writes none, and copying
// leaves the clipboard alone; each says why. A run that fails finishes none.
void RunTests::saveAndCopyBeforeAnyPictureSaySo() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  int asked = 0;
  panel_->ViewWindow().SetFileChooser([&] {
    ++asked;
    return folder.filePath(QStringLiteral("picture.png"));
  });
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  const QStringList said = {QStringLiteral("There is no picture to save yet: Start draws one."),
                            QStringLiteral("There is no picture to copy yet: Start draws one.")};
  for (const char* z : {"2*sin(s", "2*sin(s)"}) {
    errors_.clear();
    panel_->ViewWindow().saveAction->trigger();
    panel_->ViewWindow().copyAction->trigger();
    QCOMPARE(errors_, said);
    QCOMPARE(asked, 0);
    QVERIFY(QDir(folder.path()).isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    Box(&TPanelModel::EditRovZ)->setText(QString::fromLatin1(z));
    panel_->startButton->click();
  }
  errors_.clear();
  panel_->ViewWindow().saveAction->trigger();
  QVERIFY(errors_.isEmpty());
  QCOMPARE(WholeCanvasDifference(QImage(folder.filePath(QStringLiteral("picture.png"))),
                                 reference_->Draw3D),
           QString());
}

void RunTests::pictureActionsHaveShortcutsAndMenu() {
  TViewWindow& view = panel_->ViewWindow();
  QCOMPARE(view.saveAction->shortcut(), QKeySequence(QKeySequence::Save));
  QCOMPARE(view.copyAction->shortcut(), QKeySequence(QKeySequence::Copy));
  QCOMPARE(view.homeAction->shortcut(), QKeySequence(Qt::Key_Home));
  QCOMPARE(view.resetAction->shortcut(), QKeySequence(Qt::Key_R));
  QCOMPARE(view.contextMenuPolicy(), Qt::CustomContextMenu);
  QList<QAction*> commands = view.viewMenu->actions();
  commands.removeIf([](const QAction* action) { return action->isSeparator(); });
  QCOMPARE(commands,
           (QList<QAction*>{view.saveAction, view.copyAction, view.homeAction, view.resetAction}));
  // A command added later to the menu works through its shortcut in the window as well.
  auto* later = new QAction(QStringLiteral("Later"), &view);
  view.viewMenu->addAction(later);
  for (QAction* command : commands << later) {
    QVERIFY(view.actions().contains(command));
    QVERIFY(command->isShortcutVisibleInContextMenu());
  }

  // Ctrl+S in the view window saves.
  panel_->startButton->click();
  QTemporaryDir folder;
  chosenFile_ = folder.filePath(QStringLiteral("keys.png"));
  view.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(QFile::exists(chosenFile_));
}

void RunTests::Paste(QLineEdit* box, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  box->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void RunTests::cutPasteIsWarnedAndStopsStart_data() {
  QTest::addColumn<QString>("name");
  for (const auto field : {&TPanelModel::EditRovX, &TPanelModel::EditSegm, &TPanelModel::EditX1}) {
    const TEditBoxInfo& info = kEditBoxes[EditBoxIndex(field)];
    QTest::newRow(info.name) << QString::fromLatin1(info.name);
  }
}

// Start reads no box whose text was cut, until the box is edited again; nor does the top limit,
// which leaving the left limit would recompute.
void RunTests::cutPasteIsWarnedAndStopsStart() {
  QFETCH(QString, name);
  const TEditBoxInfo& info =
      *std::find_if(kEditBoxes.begin(), kEditBoxes.end(),
                    [&name](const TEditBoxInfo& b) { return name == b.name; });
  QLineEdit* box = panel_->findChild<QLineEdit*>(name);
  const QString warning = QStringLiteral(
                              "The text of \"%1\" is longer than 32767 characters and was cut; "
                              "edit it before Start.")
                              .arg(QString::fromLatin1(info.meaning));
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
  panel_->ViewWindow().hide();  // a run would show it again

  Paste(box, QString(40000, u'1'));
  QCOMPARE(box->text().size(), 32767);
  QCOMPARE(box->toolTip(), warning);
  QVERIFY(errors_.isEmpty());

  QTest::mouseClick(panel_->startButton, Qt::LeftButton);  // leaves the box for Start
  QCOMPARE(QApplication::focusWidget(), panel_->startButton);
  QCOMPARE(errors_, QStringList{warning});
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
  QVERIFY(panel_->gauge->isHidden());
  QVERIFY(!panel_->ViewWindow().isVisible());

  // Edited again, the box is read as it stands.
  errors_.clear();
  box->setFocus(Qt::MouseFocusReason);
  box->selectAll();
  QTest::keyClicks(box, QString::fromLatin1(info.defaultText));
  QVERIFY(box->toolTip().isEmpty());
  QTest::mouseClick(panel_->startButton, Qt::LeftButton);
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

// A paste that just fills the box is whole: "000...0100" is the default number of segments.
void RunTests::pasteUpToTheLimitIsReadWhole() {
  QLineEdit* box = Box(&TPanelModel::EditSegm);
  box->setCursorPosition(0);
  Paste(box, QString(box->maxLength() - box->text().size(), u'0'));
  QCOMPARE(box->text().size(), box->maxLength());
  QVERIFY(box->toolTip().isEmpty());
  panel_->startButton->click();
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

QTEST_MAIN(RunTests)
#include "run_test.moc"
