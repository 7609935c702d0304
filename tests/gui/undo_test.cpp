// Undo and redo of the scene: every kind of change taken back and done again, byte for byte; a
// new change after undoing; the steps kept; a box's own text undo; focus changes that change
// nothing; the framing through a resize; the title's mark.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "control_panel.h"
#include "gui_test_support.h"
#include "program_menus.h"
#include "scene_history.h"
#include "scene_menu.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

// Two surfaces with colours, definitions and modes of their own.
const char* const kTwoSurfaces =
    "definitions = ['a = 3']\n"
    "x = 'a*cos(r)*cos(s)'\ny = 'a*sin(r)*cos(s)'\nz = 'a*sin(s)'\n"
    "r1 = '0'\nr2 = '2*PI'\ns1 = '-PI/2'\ns2 = 'PI/2'\nsegm = '30'\n"
    "right-color = [224, 80, 80]\nwrong-color = [80, 170, 255]\nshading = 'smooth'\n"
    "grid-lines = 5\n"
    "[[surface]]\nname = 'plane'\nx = 'r'\ny = 's'\nz = '0.3*r'\nr1 = '-4'\nr2 = '4'\n"
    "s1 = '-4'\ns2 = '4'\nsegm = '10'\n";

// What the panel and the view window show of a scene.
struct TShown {
  QStringList texts;     // the edit boxes, the definitions and the surface's name
  QStringList surfaces;  // the list's captions, with + for a drawn surface
  QColor right, wrong;   // the swatches
  QImage picture;
};

}  // namespace

// QtTest runs each private slot as a test, apart from the three it knows by name. Every test works
// on a new panel built by init(), and drives it as a user would: clicks, keys, mouse events and
// menu actions. The changes land in the history, and Shown() snapshots what the panel and the view
// window display, so that a state after an undo or redo can be compared with the one recorded
// before.
class UndoTests : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before all tests, while init() and cleanup() run around each one.
  void initTestCase();
  void init();
  void cleanup();

  void undoingEveryKindOfChangeGivesBackTheStartAndRedoTheEnd();
  void aNewChangeAfterUndoingLeavesNothingToRedo();
  void theLatestStepsAreKept();
  void ctrlZInABoxWithTypedTextUndoesTheText();
  void aFocusChangeThatChangesNothingIsNoStep();
  void undoAfterAResizeShowsTheFramingAtTheNewSize();
  void theTitleMarkFollowsUndoAndRedoInTheViewWindow();

 private:
  // A box is named by the panel model field it edits, so a test needs no widget names.
  QLineEdit* Box(std::string TPanelModel::*field) const { return panel_->EditBox(field); }
  QWidget* Canvas() const { return panel_->ViewWindow().canvasView; }
  // Looks the action up by its object name, not its caption. The name must exist under the view
  // menu, since the callers trigger the result without testing it for null.
  QAction* MenuEntry(const QString& name) const {
    return panel_->ViewWindow().viewMenu->findChild<QAction*>(name);
  }
  QString WriteFile(const QString& name, const QByteArray& text) const;
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button);
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);
  void ChooseRightColor(const QColor& color);
  void Settle();
  TShown Shown() const;
  void ExpectShown(const TShown& expected, const QString& state);
  void ActivatePanel();

  // Shared by all the tests, for both the settings and the scene files. It is declared before
  // panel_, so it is removed only after the panel is gone.
  QTemporaryDir folder_;
  std::unique_ptr<TControl_Panel> panel_;
  TSceneMenu* scenes_ = nullptr;
  // A child of the panel, so it is valid only until cleanup() resets panel_.
  TSceneHistory* history_ = nullptr;
  // Error texts from both the panel and the scene menu. Only init() empties it, so an error at any
  // step of a test fails the next ExpectShown().
  QStringList errors_;
};

void UndoTests::initTestCase() {
  // Opened scenes join a recent list of the test's own.
  QVERIFY(folder_.isValid());
  QCoreApplication::setOrganizationName(QStringLiteral("PenumbrixTests"));
  // Has to come before the first QSettings object is made, because setPath() does not affect
  // existing ones.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.filePath("settings"));
}

void UndoTests::init() {
  errors_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  // With this the error texts are gathered for ExpectShown() to check, and no message has to be
  // answered by hand.
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  scenes_ = InstallProgramMenus(*panel_);
  scenes_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  history_ = panel_->findChild<TSceneHistory*>();
  // When this fails QtTest does not run the test itself, so the tests may use history_ without
  // checking it.
  QVERIFY(history_);
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(&panel_->ViewWindow()));
}

void UndoTests::cleanup() {
  // The panel goes first, so that anything it may save while closing is cleared as well and the
  // next test starts with empty settings.
  panel_.reset();
  QSettings().clear();
}

QString UndoTests::WriteFile(const QString& name, const QByteArray& text) const {
  const QString path = folder_.filePath(name);
  // The file is closed, and so flushed, when it goes out of scope on return; the caller can open
  // the path at once. WriteOnly empties an existing file, so two tests may use the same name.
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text);
  return path;
}

void UndoTests::Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
  // Follows Qt's convention: the held buttons are those after the event, so a release holds none,
  // and a move reports its button here but not as the one that caused the event.
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), Canvas()->mapToGlobal(QPointF(at)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  // Delivered straight to the canvas and handled before this returns; the real pointer plays no
  // part.
  QApplication::sendEvent(Canvas(), &event);
}

// Several runs draw the drag as it goes.
void UndoTests::Drag(QPoint from, QPoint to, Qt::MouseButton button) {
  Mouse(QEvent::MouseButtonPress, from, button);
  for (int i = 1; i <= 4; ++i) {
    // Multiplying before dividing makes the last move land exactly on the end point. From
    // (100,100) to (180,60) the moves go to (120,90), (140,80), (160,70) and (180,60).
    Mouse(QEvent::MouseMove, from + (to - from) * i / 4, button);
    Settle();
  }
  Mouse(QEvent::MouseButtonRelease, to, button);
}

void UndoTests::ChooseRightColor(const QColor& color) {
  // Stands in for the colour dialog, answering at once. The colour is captured by value because
  // the chooser stays installed after this function returns.
  panel_->SetColorChooser([color](const QColor&) { return color; });
  panel_->rightColorButton->click();
}

void UndoTests::Settle() {
  // Runs the event loop until both hold, since a change may still wait in the steering while no
  // run is under way. On a timeout the failure is recorded and only this helper returns.
  QTRY_VERIFY(panel_->Steering().Idle() && !panel_->Plotter().IsRunning());
}

TShown UndoTests::Shown() const {
  TShown shown;
  // The texts are compared by position: the edit boxes in the order of kEditBoxes, then the
  // definitions, then the surface's name.
  for (const TEditBoxInfo& box : kEditBoxes) shown.texts << Box(box.field)->text();
  shown.texts << panel_->definitionsBox->toPlainText() << panel_->surfaceNameBox->toPlainText();
  for (int i = 0; i < panel_->surfacesList->count(); ++i) {
    const QListWidgetItem* item = panel_->surfacesList->item(i);
    // The mark makes hiding a surface visible in the comparison even though its caption stays the
    // same.
    shown.surfaces << item->text() + (item->checkState() == Qt::Checked ? "+" : "");
  }
  shown.right = panel_->rightSwatch->Color();
  shown.wrong = panel_->wrongSwatch->Color();
  shown.picture = panel_->ViewWindow().PictureToGive();
  return shown;
}

void UndoTests::ExpectShown(const TShown& expected, const QString& state) {
  // An undo or redo may start a run, and the picture is final only once that has ended.
  Settle();
  const TShown shown = Shown();
  QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
  QVERIFY2(shown.texts == expected.texts,
           qPrintable(state + ": " + shown.texts.join(' ') + " | " + expected.texts.join(' ')));
  QVERIFY2(shown.surfaces == expected.surfaces, qPrintable(state));
  QVERIFY2(shown.right == expected.right && shown.wrong == expected.wrong, qPrintable(state));
  // QImage compares by content, so a single differing pixel fails. The picture comes last, so that
  // a wrong text or colour is reported as such first.
  QVERIFY2(shown.picture == expected.picture, qPrintable(state + ": the picture differs"));
}

void UndoTests::ActivatePanel() {
  // Focus changes and typed keys reach a box as they would for a user only while its window is the
  // active one.
  panel_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(panel_.get()));
}

// Each change is one step; after each undo and each redo the panel and the picture are as they
// were then.
void UndoTests::undoingEveryKindOfChangeGivesBackTheStartAndRedoTheEnd() {
  ActivatePanel();
  panel_->startButton->click();
  QList<TShown> states{Shown()};
  QStringList names{"the start"};
  // Settles before recording, so that the snapshot holds the finished picture. states and names
  // grow together and share their indices.
  const auto step = [&](const char* name) {
    Settle();
    states << Shown();
    names << QString::fromLatin1(name);
  };

  QLineEdit* segments = Box(&TPanelModel::EditSegm);
  segments->setFocus(Qt::MouseFocusReason);
  // With everything selected, the typed 40 replaces the old number instead of joining it.
  segments->selectAll();
  QTest::keyClicks(segments, QStringLiteral("40"));
  QTest::keyClick(segments, Qt::Key_Return);
  step("typing 40 segments and Return");
  Drag(QPoint(100, 100), QPoint(180, 60));
  step("a drag");
  Drag(QPoint(200, 150), QPoint(150, 120), Qt::MiddleButton);
  step("a middle drag of the picture window");
  panel_->Steering().TurnByKey(QPoint(1, 0), false);
  step("an arrow key");
  panel_->fitButton->click();
  step("Fit");
  QVERIFY(scenes_->OpenScene(WriteFile("two.toml", kTwoSurfaces)));
  step("Open Scene");
  ChooseRightColor(QColor(20, 200, 90));
  step("a colour");
  QMenu* gallery = panel_->ViewWindow().viewMenu->findChild<QMenu*>("GalleryMenu");
  QVERIFY(gallery);
  for (QAction* entry : gallery->actions()) {
    // Matched by the visible caption, so a change of that caption has to be made here too.
    if (entry->text() == QStringLiteral("Sphere and plane")) entry->trigger();
  }
  step("the gallery's sphere and plane");
  panel_->duplicateSurfaceButton->click();
  // Draws the scene with the copy. Duplicate and this click must make one step together, as must
  // hiding the surface and its click below, because the loop that follows allows one undo for each
  // recorded state.
  panel_->startButton->click();
  step("Duplicate");
  panel_->surfacesList->item(0)->setCheckState(Qt::Unchecked);
  panel_->startButton->click();
  step("the first surface hidden");
  MenuEntry(QStringLiteral("DepthPainter"))->trigger();
  step("painter's order");
  MenuEntry(QStringLiteral("Antialias2"))->trigger();
  step("antialias 2x");
  QVERIFY(!history_->CanRedo());

  // Starts at the state before the last. With the start and twelve changes there are 13 states, so
  // the undos lead to states 11 down to 0. The index must be signed for the loop to end after 0.
  for (qsizetype i = states.size() - 2; i >= 0; --i) {
    QVERIFY(history_->undoAction->isEnabled());
    history_->undoAction->trigger();
    ExpectShown(states[i], QStringLiteral("undone to ") + names[i]);
  }
  // Twelve undos have used up the history, which shows that no change made more than one step.
  QVERIFY(!history_->CanUndo());
  QVERIFY(!history_->undoAction->isEnabled());
  for (qsizetype i = 1; i < states.size(); ++i) {
    QVERIFY(history_->redoAction->isEnabled());
    history_->redoAction->trigger();
    ExpectShown(states[i], QStringLiteral("redone to ") + names[i]);
  }
  QVERIFY(!history_->redoAction->isEnabled());
}

void UndoTests::aNewChangeAfterUndoingLeavesNothingToRedo() {
  ChooseRightColor(QColor(1, 2, 3));
  ChooseRightColor(QColor(4, 5, 6));
  history_->Undo();
  history_->Undo();
  QVERIFY(history_->redoAction->isEnabled());
  ChooseRightColor(QColor(7, 8, 9));
  // The new colour drops both undone steps, not just the nearest one.
  QVERIFY(!history_->CanRedo());
  QVERIFY(!history_->redoAction->isEnabled());
  // With nothing to redo this must change nothing.
  history_->Redo();
  QCOMPARE(panel_->rightSwatch->Color(), QColor(7, 8, 9));
  history_->Undo();
  // One undo leads to the default colour and not to (1, 2, 3), as the new change was made from the
  // start.
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kDefaultRightColor));
}

// Beyond the steps kept the oldest are let go.
void UndoTests::theLatestStepsAreKept() {
  constexpr int kChanges = static_cast<int>(TSceneHistory::kKeptSteps) + 10;
  static_assert(TSceneHistory::kKeptSteps >= 100);
  // The red value carries the number of the change, so the number of changes must not exceed 255,
  // the largest value QColor takes.
  for (int i = 1; i <= kChanges; ++i) ChooseRightColor(QColor(i, 0, 0));
  for (size_t i = 0; i < TSceneHistory::kKeptSteps; ++i) {
    QVERIFY(history_->CanUndo());
    history_->Undo();
  }
  QVERIFY(!history_->CanUndo());
  // If 100 steps were kept, 110 changes would be made, and 100 undos would lead back to the colour
  // of change 10. The default colour is out of reach by then.
  QCOMPARE(panel_->rightSwatch->Color(), QColor(kChanges - TSceneHistory::kKeptSteps, 0, 0));
}

// Ctrl+Z is the box's while it holds text typed since the focus came, then the scene's; Redo is
// the box's while it has undone.
void UndoTests::ctrlZInABoxWithTypedTextUndoesTheText() {
  ActivatePanel();
  const QColor chosen(30, 60, 90);
  // A step of the scene made before any typing: an undo that wrongly reached the scene would show
  // in the swatch.
  ChooseRightColor(chosen);
  QLineEdit* box = Box(&TPanelModel::EditBoundS2);
  box->setFocus(Qt::MouseFocusReason);
  // Puts the cursor at the end without selecting, so that the 5 is added to 6.28 and gives 6.285.
  box->end(false);
  QTest::keyClicks(box, QStringLiteral("5"));
  QCOMPARE(box->text(), QStringLiteral("6.285"));

  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box->text(), QStringLiteral("6.28"));
  QCOMPARE(panel_->rightSwatch->Color(), chosen);
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(box->text(), QStringLiteral("6.285"));
  QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);  // nothing more to redo in the box
  QCOMPARE(box->text(), QStringLiteral("6.285"));
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(box->text(), QStringLiteral("6.28"));
  QCOMPARE(panel_->rightSwatch->Color(), chosen);

  // The box has no typed text left to undo, so the same keys now reach the scene.
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(panel_->rightSwatch->Color(), ToQColor(kDefaultRightColor));
  QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(panel_->rightSwatch->Color(), chosen);
  // The redo went to the scene, whose step was undone last; the 5 undone in the box has not come
  // back.
  QCOMPARE(box->text(), QStringLiteral("6.28"));

  // The definitions are a box of their own kind with the same rule.
  panel_->ShowDefinitions(true);
  panel_->definitionsBox->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(panel_->definitionsBox, QStringLiteral("a = 1"));
  QTest::keyClick(panel_->definitionsBox, Qt::Key_Z, Qt::ControlModifier);
  // Text typed in one go is undone in one go, and the scene's colour step stays in place.
  QCOMPARE(panel_->definitionsBox->toPlainText(), QString());
  QCOMPARE(panel_->rightSwatch->Color(), chosen);
}

// A step is taken as the focus leaves an edited box, once.
void UndoTests::aFocusChangeThatChangesNothingIsNoStep() {
  ActivatePanel();
  QLineEdit* angle = Box(&TPanelModel::EditAlfaView);
  QLineEdit* light = Box(&TPanelModel::EditAlfaLight);
  // Passing through boxes that were not edited must leave the history empty.
  angle->setFocus(Qt::TabFocusReason);
  light->setFocus(Qt::TabFocusReason);
  panel_->surfacesList->setFocus(Qt::TabFocusReason);
  QVERIFY(!history_->CanUndo());

  angle->setFocus(Qt::TabFocusReason);
  angle->selectAll();
  QTest::keyClicks(angle, QStringLiteral("45"));
  QVERIFY(history_->undoAction->isEnabled());  // the edit, to be taken
  // Leaving the box takes the step. Going back to it and on to the button adds none, so the single
  // undo below gives back 10 and leaves nothing more to undo.
  light->setFocus(Qt::TabFocusReason);
  angle->setFocus(Qt::TabFocusReason);
  panel_->startButton->setFocus(Qt::TabFocusReason);
  history_->Undo();
  QCOMPARE(angle->text(), QStringLiteral("10"));
  QVERIFY(!history_->CanUndo());
  history_->Redo();
  QCOMPARE(angle->text(), QStringLiteral("45"));
}

// The step before a resize is given back framed for the window's present size, as the resize
// framed it, and the resize itself is no step.
void UndoTests::undoAfterAResizeShowsTheFramingAtTheNewSize() {
  TViewWindow& view = panel_->ViewWindow();
  const auto resize = [&view, this](QSize size) {
    view.ResizeCanvasArea(size);
    // Waits for the plotter to take the new width before settling, because everything may still be
    // idle just after the resize is asked for.
    QTRY_COMPARE(panel_->Plotter().PictureSize().ClientWidth, size.width());
    Settle();
  };
  panel_->startButton->click();
  const TShown start = Shown();
  panel_->fitButton->click();
  Settle();
  const TShown fitted = Shown();

  resize(QSize(700, 350));
  history_->Undo();
  Settle();
  // Fit was the only step; had the resize been one, there would be something left to undo here.
  QVERIFY(!history_->CanUndo());
  // Wider, the window keeps the default's height and centre.
  QVERIFY(Box(&TPanelModel::EditX1)->text().toDouble() < -12);
  QCOMPARE(Box(&TPanelModel::EditY1)->text(), QStringLiteral("-7"));
  QCOMPARE(Box(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
  // Back at the first size the texts and the picture must match exactly, so the detour through
  // another size may leave no rounding behind.
  resize(kClientSize);
  ExpectShown(start, QStringLiteral("the start, back at its size"));

  resize(QSize(700, 350));
  // The redo, too, is made at the other size, and is compared only after the window has its first
  // size again.
  history_->Redo();
  resize(kClientSize);
  ExpectShown(fitted, QStringLiteral("the fitted window, back at its size"));
}

void UndoTests::theTitleMarkFollowsUndoAndRedoInTheViewWindow() {
  TViewWindow& view = panel_->ViewWindow();
  QVERIFY(scenes_->OpenScene(WriteFile("two.toml", kTwoSurfaces)));
  ChooseRightColor(QColor(1, 2, 3));
  QVERIFY(view.isWindowModified());
  view.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&view));
  // Sent to the view window and not to the panel: the shortcuts have to work there as well.
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
  // The mark depends on whether the scene is as it was opened, so undoing the only change clears
  // it and redoing sets it again.
  QVERIFY(!view.isWindowModified());
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(view.isWindowModified());
  QCOMPARE(panel_->rightSwatch->Color(), QColor(1, 2, 3));
}

// Makes the QApplication and runs the slots. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(UndoTests)
#include "undo_test.moc"
