// Start, the error box, the view window during and after a run, and saving or copying the
// picture.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

#include "control_panel.h"
#include "expr/expression.h"
#include "gui_test_support.h"
#include "run/plotter.h"
#include "view_window.h"

// Drives a real control panel through its buttons, edit boxes and picture actions, and compares
// the canvas, window, saved file and clipboard with one reference render of the default texts.
// init() gives each test a new panel whose error box, process end and file chooser are replaced by
// lambdas, so messages and exit codes land in members and chosenFile_ answers the save dialog. A
// click on Start returns only when the run is over, so checks can follow it directly. Whatever
// must happen inside a run is queued with DuringRun before that click.
class RunTests : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startWithDefaultsPaintsTheCoreRender();
  void formulaErrorShowsOneBox();
  void arithmeticFaultShowsOneBox();
  void errorBoxIsModalCriticalWithOneOk();
  void startDuringRunIsIgnored();
  void exitDuringRunEndsWithZero();
  void closedViewWindowReturnsOnStart();
  void resizingKeepsTheCanvas();
  void savedPictureIsTheCanvas_data();
  void savedPictureIsTheCanvas();
  void cancelledSaveWritesNothing();
  void copyPutsTheCanvasOnTheClipboard();
  void pictureActionsHaveShortcutsAndMenu();

 private:
  // Runs the action the first time the run lets events through, and records what it saw.
  void DuringRun(std::function<void()> action);

  // Rendered once and only read afterwards; it matches the canvas only after a run from the
  // default texts.
  std::unique_ptr<TPlotter> reference_;
  std::unique_ptr<TControl_Panel> panel_;
  QStringList errors_;
  std::vector<int> exitCodes_;
  // Read when the save action asks for a name, so a test sets it before the trigger; empty stands
  // for a cancelled dialog.
  QString chosenFile_;
};

void RunTests::initTestCase() {
  reference_ = RenderReference(TPanelModel{});
}

// Qt Test calls this before each test and each data row, on the same RunTests object, so what the
// last one recorded has to be cleared here.
void RunTests::init() {
  errors_.clear();
  exitCodes_.clear();
  chosenFile_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  // Without this presenter an error would open a modal box and the click on Start would wait for
  // someone to dismiss it.
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  // Recording the code instead of ending the process lets the test go on after Exit.
  panel_->SetProcessEnder([this](int code) { exitCodes_.push_back(code); });
  panel_->Draw3D().SetFileChooser([this] { return chosenFile_; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
}

// Destroying the panel also cancels a DuringRun timer that has not fired, since the panel is that
// timer's context object.
void RunTests::cleanup() {
  panel_.reset();
}

// The zero timer fires as soon as events are processed. Start does not return to the test before
// the run ends, so that moment lies inside the run. Actions capture the test's locals by reference
// and so must fire before the test returns.
void RunTests::DuringRun(std::function<void()> action) {
  QTimer::singleShot(0, panel_.get(), [this, action] {
    // A failure here leaves only the lambda: the test is marked failed and the action skipped, but
    // the calling test carries on.
    QVERIFY(panel_->Plotter().IsRunning());
    action();
  });
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  // Returning false passes the event on, so the widget still paints while it is being counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

void RunTests::startWithDefaultsPaintsTheCoreRender() {
  // A window that is not yet on screen gets no paint events, so the counter is attached only after
  // exposure.
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->Draw3D()));
  TPaintCounter paints(panel_->Draw3D().Image);
  panel_->Start_Button->click();
  // The quads are painted without dispatching events, so the screen can follow them every 100
  // quads only through immediate repaints: 10000 quads give at least 100.
  QVERIFY2(paints.count >= 100, qPrintable(QString::number(paints.count)));
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
  // Two blank canvases would also compare equal, so this makes sure that something was drawn.
  QVERIFY(!CanvasIsWhite(panel_->Plotter().Draw3D));
  QVERIFY(panel_->Draw3D().isVisible());
  QVERIFY(panel_->Gauge1->isHidden());  // the floor pass hides it
  QCOMPARE(panel_->Gauge1->value(), 99);

  // The window shows the canvas from its third row and column on.
  const QImage shown = panel_->Draw3D().grab().toImage();
  // Window pixel (0, 0) is compared with canvas pixel (2, 2), and (499, 349) with (501, 351),
  // which stays inside the canvas of 505 by 355.
  QCOMPARE(ImageDifference(shown, 0, 0, reference_->Draw3D, 2, 2, 500, 350), QString());
}

void RunTests::formulaErrorShowsOneBox() {
  const QString broken = QStringLiteral("2*sin(s");
  std::string expected;
  TPostfixProgram program;
  // The expected message comes from the compiler itself, so a change of its wording does not break
  // this test.
  CompileExpression(broken.toStdString(), expected, program);
  QVERIFY(!expected.empty());

  // Hidden beforehand, so that the last check shows Start bringing the window back even when the
  // run fails.
  panel_->Draw3D().hide();
  panel_->EditRovZ->setText(broken);
  panel_->Start_Button->click();
  QCOMPARE(errors_, QStringList{QString::fromStdString(expected)});
  QVERIFY(CanvasIsWhite(panel_->Plotter().Draw3D));
  // The gauge still shows, at 0, because the run ended before the floor pass that would hide it.
  QVERIFY(panel_->Gauge1->isVisible());
  QCOMPARE(panel_->Gauge1->value(), 0);
  QVERIFY(panel_->Draw3D().isVisible());
}

void RunTests::arithmeticFaultShowsOneBox() {
  // Copying the X1 text makes both limits equal whatever the default is, so the window's width, X2
  // - X1, is 0 and scaling by it divides by zero.
  panel_->EditX2->setText(panel_->EditX1->text());  // an empty picture window
  panel_->Start_Button->click();
  QCOMPARE(errors_, QStringList{QStringLiteral("Floating point division by zero")});
  QVERIFY(panel_->Gauge1->isVisible());
}

void RunTests::errorBoxIsModalCriticalWithOneOk() {
  panel_ = std::make_unique<TControl_Panel>();  // with the program's own error box
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
  panel_->EditRovX->setText(QStringLiteral("*"));
  int boxes = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title, text;
  QMessageBox::StandardButtons buttons;
  // The click on Start blocks in the box's own event loop, so only something that loop delivers,
  // such as a timer, can dismiss the box. The timer repeats because the first ticks may come
  // before the box is up.
  QTimer closer;
  connect(&closer, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    ++boxes;
    // Everything is read before the click on Ok, which closes the box.
    icon = box->icon();
    title = box->windowTitle();
    text = box->text();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(10);
  panel_->Start_Button->click();  // returns once the box is dismissed
  closer.stop();
  // A second box would be dismissed and counted by a later tick, so it would show up here as 2
  // instead of hanging the test.
  QCOMPARE(boxes, 1);
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(title, QStringLiteral("Error"));
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  std::string expected;
  TPostfixProgram program;
  CompileExpression("*", expected, program);
  QCOMPARE(text, QString::fromStdString(expected));
}

void RunTests::startDuringRunIsIgnored() {
  bool canvasUnchanged = false;
  // The start values differ from each other and fail the checks below if the action never ran.
  int gaugeBefore = -1, gaugeAfter = -2;
  DuringRun([&] {
    const TCanvas& canvas = panel_->Plotter().Draw3D.Canvas;
    // This constructor copies the pixels, which the comparison needs; fromRawData below only wraps
    // the live canvas.
    const QByteArray before(reinterpret_cast<const char*>(canvas.Bits()),
                            canvas.Stride() * canvas.Height());
    gaugeBefore = panel_->Gauge1->value();
    panel_->Start_Button->click();
    gaugeAfter = panel_->Gauge1->value();
    canvasUnchanged =
        before == QByteArray::fromRawData(reinterpret_cast<const char*>(canvas.Bits()),
                                          canvas.Stride() * canvas.Height());
  });
  panel_->Start_Button->click();
  // A value above 0 shows that the outer run had already made progress when the second click came.
  QVERIFY(gaugeBefore > 0);
  QCOMPARE(gaugeAfter, gaugeBefore);
  QVERIFY(canvasUnchanged);
  QVERIFY(errors_.isEmpty());
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

void RunTests::exitDuringRunEndsWithZero() {
  bool viewHidden = false;
  DuringRun([&] {
    // The replaced process ender returns, so the outer run winds down and its click returns as
    // well. Comparing the whole vector also proves that the ender was called just once.
    panel_->Exit_Button->click();
    viewHidden = !panel_->Draw3D().isVisible();
  });
  panel_->Start_Button->click();
  QCOMPARE(exitCodes_, std::vector<int>{0});
  QVERIFY(viewHidden);
}

void RunTests::closedViewWindowReturnsOnStart() {
  // The reference is used again after close(), so the test relies on closing to hide the window
  // and not to delete it.
  TViewWindow& view = panel_->Draw3D();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.close();
  QVERIFY(!view.isVisible());
  QVERIFY(panel_->isVisible());  // closing the view window does not end the program
  panel_->Start_Button->click();
  QVERIFY(view.isVisible());
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QCOMPARE(ImageDifference(view.grab().toImage(), 0, 0, reference_->Draw3D, 2, 2, 500, 350),
           QString());
}

void RunTests::resizingKeepsTheCanvas() {
  TViewWindow& view = panel_->Draw3D();
  // Wider but lower than the picture, so growing and shrinking are both covered.
  view.resize(700, 200);
  // The window system may apply the new size later, so the comparison is retried until it holds.
  QTRY_COMPARE(view.size(), QSize(700, 200));
  panel_->Start_Button->click();
  QCOMPARE(view.Image->geometry(), QRect(-2, -2, 505, 355));
  QCOMPARE(panel_->Plotter().Draw3D.Canvas.Width(), 505);
  QCOMPARE(panel_->Plotter().Draw3D.Canvas.Height(), 355);
  QCOMPARE(CanvasDifference(panel_->Plotter().Draw3D, reference_->Draw3D), QString());
}

void RunTests::savedPictureIsTheCanvas_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QByteArray>("format");
  // Each row gives the name the chooser returns, the name the file must have on disk, and the
  // format of its data. A name without a suffix is saved as PNG with .png added.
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
  panel_->Start_Button->click();
  chosenFile_ = folder.filePath(chosen);
  panel_->Draw3D().SaveAction->trigger();
  QVERIFY(errors_.isEmpty());
  QImageReader reader(folder.filePath(written));
  // The format is asked for before read(), while the image data is still there to be recognised.
  QCOMPARE(reader.format(), format);
  const QImage saved = reader.read();
  QCOMPARE(saved.size(), QSize(505, 355));
  // Compares all 505 by 355 pixels, including the border columns and rows that the view window
  // cuts off.
  QCOMPARE(ImageDifference(saved, 0, 0, reference_->Draw3D, 0, 0, 505, 355), QString());
}

void RunTests::cancelledSaveWritesNothing() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  chosenFile_.clear();
  panel_->Draw3D().SaveAction->trigger();
  QVERIFY(QDir(folder.path()).isEmpty());
  QVERIFY(errors_.isEmpty());

  // A file that cannot be written is reported, not passed over.
  chosenFile_ = folder.filePath(QStringLiteral("missing/folder/picture.png"));
  panel_->Draw3D().SaveAction->trigger();
  QCOMPARE(errors_.size(), 1);
  QVERIFY(errors_.front().startsWith(QStringLiteral("Cannot save the picture")));
}

void RunTests::copyPutsTheCanvasOnTheClipboard() {
  panel_->Start_Button->click();
  panel_->Draw3D().CopyAction->trigger();
  const QImage copied = QGuiApplication::clipboard()->image();
  QCOMPARE(copied.size(), QSize(505, 355));
  QCOMPARE(ImageDifference(copied, 0, 0, reference_->Draw3D, 0, 0, 505, 355), QString());

  // The clipboard keeps its picture when the canvas changes.
  panel_->EditRovZ->setText(QStringLiteral("2*sin(s"));
  // The message of this failing run goes to errors_, which the test leaves unchecked.
  panel_->Start_Button->click();
  QCOMPARE(ImageDifference(QGuiApplication::clipboard()->image(), 0, 0, reference_->Draw3D, 0, 0,
                           505, 355),
           QString());
}

void RunTests::pictureActionsHaveShortcutsAndMenu() {
  TViewWindow& view = panel_->Draw3D();
  QCOMPARE(view.SaveAction->shortcut(), QKeySequence(QKeySequence::Save));
  QCOMPARE(view.CopyAction->shortcut(), QKeySequence(QKeySequence::Copy));
  // With this policy Qt builds the context menu from the widget's own actions, so both must be
  // added to the view itself.
  QCOMPARE(view.contextMenuPolicy(), Qt::ActionsContextMenu);
  QVERIFY(view.actions().contains(view.SaveAction));
  QVERIFY(view.actions().contains(view.CopyAction));

  // Ctrl+S in the view window saves.
  QTemporaryDir folder;
  chosenFile_ = folder.filePath(QStringLiteral("keys.png"));
  view.activateWindow();
  // Shortcuts are matched against the active window, so the key press has to wait for activation.
  QVERIFY(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(QFile::exists(chosenFile_));
}

QTEST_MAIN(RunTests)
#include "run_tests.moc"
