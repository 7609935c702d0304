// The Animate dialog: its settings are the scene's animation, which Copy as Command writes;
// Preview plays the frames in the boxes and the view; Export writes a file an independent
// reader counts the frames of, and Cancel leaves none.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "animate_dialog.h"
#include "control_panel.h"
#include "gui_test_support.h"
#include "program_menus.h"
#include "scene_menu.h"
#include "view_steering.h"
#include "view_window.h"

// Drives the Animate dialog through the real control panel and its menus, with a new panel for
// each test function and data row. A test sets an animation directly or through the table, then
// plays, exports or copies it, and reads the outcome from the panel's boxes, the clipboard, the
// message label or the files written. Errors the dialog would present are gathered in a list, so a
// test can require that there were none. Playing and exporting depend on the event loop, which
// decides where a test must wait.
class AnimateTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void namesForTheFormats_data();
  void namesForTheFormats();
  void theDialogListsWhatCanMove();
  void copyAsCommandWritesTheAnimation();
  void previewPlaysTheFramesAndCloseRestoresTheTexts();
  void exportWritesTheFramesOfAGif();
  void cancelLeavesNoFile_data();
  void cancelLeavesNoFile();

 private:
  TAnimation Turntable(int32_t frames) const;

  std::unique_ptr<TControl_Panel> panel_;
  TSceneMenu* scenes_ = nullptr;
  TAnimateDialog* dialog_ = nullptr;
  QStringList shown_;
};

// Qt Test calls this before each test function and each data row, and skips that run if a QVERIFY
// here fails. The dialog is looked up among the panel's children, so it must come after the menus
// are installed.
void AnimateTests::init() {
  shown_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  scenes_ = InstallProgramMenus(*panel_);
  dialog_ = panel_->findChild<TAnimateDialog*>();
  QVERIFY(dialog_ != nullptr);
  // Collects the error texts in shown_, which is emptied above because one test object serves all
  // the runs.
  dialog_->SetErrorPresenter([this](const QString& text) { shown_ << text; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
}

// The dialog goes with the panel that is its ancestor, so dialog_ dangles from here until the next
// init sets it again.
void AnimateTests::cleanup() {
  panel_.reset();
}

// The end value is not a frame of its own: with 4 frames the step is (370 - 10) / 4 = 90, giving
// 10, 100, 190 and 280. The angle 370 would show the same view as 10 twice.
TAnimation AnimateTests::Turntable(int32_t frames) const {
  TAnimation animation;
  animation.Moving = {{"alfa-view", 10, 370}};
  animation.Frames = frames;
  return animation;
}

void AnimateTests::namesForTheFormats_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("written");
  // The format travels through the table as an int, which QFETCH reads without the enum being
  // known to Qt's type system.
  const auto format = [](TAnimationFormat f) { return static_cast<int>(f); };
  QTest::newRow("its suffix") << "a.gif" << format(TAnimationFormat::Gif) << "a.gif";
  QTest::newRow("no suffix") << "a" << format(TAnimationFormat::Mp4) << "a.mp4";
  // A suffix of another format is kept and the right one added after it, not put in its place.
  QTest::newRow("another suffix") << "a.gif" << format(TAnimationFormat::WebM) << "a.gif.webm";
  QTest::newRow("numbered") << "f/t.png" << format(TAnimationFormat::NumberedPictures)
                            << "f/t-%04d.png";
  QTest::newRow("numbered, a field")
      << "t%02d.png" << format(TAnimationFormat::NumberedPictures) << "t%02d.png";
}

void AnimateTests::namesForTheFormats() {
  QFETCH(QString, chosen);
  QFETCH(int, format);
  QFETCH(QString, written);
  QCOMPARE(NameForFormat(chosen, static_cast<TAnimationFormat>(format)), written);
}

// The parameters first, then the boxes, each with a proposal: a parameter over its range, a
// horizontal angle a whole turn.
void AnimateTests::theDialogListsWhatCanMove() {
  panel_->SetDefinitions(QStringLiteral("a = 1.5 in 0 .. 3"));
  panel_->ViewWindow().viewMenu->findChild<QAction*>(QStringLiteral("AnimateAction"))->trigger();
  QVERIFY(dialog_->isVisible());
  QTableWidget* table = dialog_->movingTable;
  QCOMPARE(table->rowCount(), 1 + static_cast<int>(kMovableBoxes.size()));
  QCOMPARE(table->item(0, 0)->text(), QStringLiteral("a"));
  QCOMPARE(table->item(0, 1)->text(), QStringLiteral("0"));
  QCOMPARE(table->item(0, 2)->text(), QStringLiteral("3"));
  QCOMPARE(table->item(1, 0)->text(), QStringLiteral("alfa-view"));
  QCOMPARE(table->item(1, 2)->text(), QStringLiteral("370"));
  QVERIFY(dialog_->Animation().Moving.empty());

  table->item(0, 0)->setCheckState(Qt::Checked);
  table->item(1, 0)->setCheckState(Qt::Checked);
  table->item(1, 2)->setText(QStringLiteral("abc"));
  // A ticked row whose number can't be read is left out, with a message, while the other rows
  // still count. The parentheses keep the macro from splitting the braced list at its commas.
  QCOMPARE(dialog_->Animation().Moving, (std::vector<TMovingValue>{{"a", 0, 3}}));
  QVERIFY(!dialog_->messageLabel->text().isEmpty());
  table->item(1, 2)->setText(QStringLiteral("190"));
  dialog_->framesBox->setValue(12);
  dialog_->loopBox->setChecked(true);
  const std::vector<TMovingValue> moving{{"a", 0, 3}, {"alfa-view", 10, 190}};
  QCOMPARE(dialog_->Animation().Moving, moving);
  QCOMPARE(dialog_->Animation().Frames, 12);
  QVERIFY(dialog_->Animation().Loop);
  QCOMPARE(scenes_->CurrentScene().Animation, dialog_->Animation());
}

// The command draws the animation, into a file of the dialog's format.
void AnimateTests::copyAsCommandWritesTheAnimation() {
  dialog_->SetAnimation(Turntable(4));
  dialog_->SetFormat(TAnimationFormat::Gif);
  scenes_->copyCommandAction->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("penumbrix-render --animate alfa-view=10..370 --frames 4 "
                          "-o penumbrix.gif"));
  // The format is still Gif here, so the .png name shows that the format matters only while
  // something moves.
  dialog_->SetAnimation({});
  scenes_->copyCommandAction->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("penumbrix-render -o penumbrix.png"));
}

// Each frame's texts are in the boxes while it shows; closing the dialog gives the boxes back.
void AnimateTests::previewPlaysTheFramesAndCloseRestoresTheTexts() {
  dialog_->show();
  dialog_->SetAnimation(Turntable(4));
  dialog_->Play();
  QVERIFY(dialog_->Playing());
  QCOMPARE(dialog_->previewButton->text(), QStringLiteral("&Pause"));
  QLineEdit* angle = panel_->EditBox(&TPanelModel::EditAlfaView);
  QCOMPARE(angle->text(), QStringLiteral("10"));
  // The frames advance in the event loop, which QTRY_COMPARE runs while it polls. The values must
  // be awaited in playing order, as each stands in the box only while its frame shows.
  QTRY_COMPARE(angle->text(), QStringLiteral("100"));
  QTRY_COMPARE(angle->text(), QStringLiteral("190"));
  dialog_->previewButton->click();
  QVERIFY(!dialog_->Playing());
  // Pausing stops the frames, but a drawing may still be under way; the canvas is looked at only
  // once the steering is idle.
  QTRY_VERIFY(panel_->Steering().Idle());
  QVERIFY(!CanvasIsWhite(panel_->Plotter().Draw3D));
  dialog_->close();
  // Playback was paused just after 190 showed, so this 10 comes from the restoring, not from the
  // first frame.
  QCOMPARE(angle->text(), QStringLiteral("10"));
}

// A small picture of four frames; ImageMagick, which shares no code with the writer, counts them.
void AnimateTests::exportWritesTheFramesOfAGif() {
  const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
  if (identify.isEmpty()) QSKIP("ImageMagick's identify is not installed");
  panel_->ViewWindow().ResizeCanvasArea(QSize(100, 70));
  // The window system may apply a new size later, so the export waits until the canvas area really
  // has it.
  QTRY_COMPARE(panel_->ViewWindow().CanvasAreaSize(), QSize(100, 70));
  dialog_->SetAnimation(Turntable(4));
  dialog_->SetFormat(TAnimationFormat::Gif);
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("turn.gif"));
  // The format's suffix is added to a name without one.
  dialog_->SetFileChooser(
      [&folder](const QString&) { return folder.filePath(QStringLiteral("turn")); });
  dialog_->ExportFromChooser();
  QCOMPARE(shown_, QStringList());
  QVERIFY(QFileInfo::exists(file));
  QProcess reader;
  // The line break in the format gives one line per frame; the empty piece after the last one is
  // dropped when the output is split.
  reader.start(identify, {QStringLiteral("-format"), QStringLiteral("%Wx%H\n"), file});
  QVERIFY(reader.waitForFinished(30000));
  const QStringList frames = QString::fromLatin1(reader.readAllStandardOutput())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One comparison checks both the count and the size: four equal entries, each 5 pixels larger
  // both ways than the 100 by 70 canvas area.
  QCOMPARE(frames, QStringList(4, QStringLiteral("105x75")));
  QVERIFY(dialog_->messageLabel->text().startsWith(QStringLiteral("4 frames written")));
  // Asks about the gauge itself: isVisible would be false for any child of a dialog that isn't
  // open, and this test never shows it.
  QVERIFY(dialog_->gauge->isHidden());
}

void AnimateTests::cancelLeavesNoFile_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("a file") << "turn.mp4";
  QTest::newRow("numbered pictures") << "turn-%03d.png";
}

// Cancel, clicked once the first frame is written, leaves the folder as it was.
void AnimateTests::cancelLeavesNoFile() {
  QFETCH(QString, name);
  dialog_->show();
  dialog_->SetAnimation(Turntable(40));
  QTemporaryDir folder;
  bool gaugeShown = false;
  // Export returns only when it is over, so the click is queued beforehand and lands while Export
  // processes events. Had it processed none, gaugeShown would stay false and the check below would
  // fail.
  QTimer::singleShot(0, dialog_, [this, &gaugeShown] {
    // isVisible needs every ancestor shown too, hence the show() at the start of this test.
    gaugeShown = dialog_->gauge->isVisible() && dialog_->cancelButton->isVisible();
    dialog_->cancelButton->click();
  });
  QVERIFY(!dialog_->Export(folder.filePath(name)));
  QVERIFY(gaugeShown);
  // Cancelling is no error: nothing reaches the presenter, and the outcome stands in the message
  // label.
  QCOMPARE(shown_, QStringList());
  // Lists folders as well as files, so a partly written film, a single numbered picture or a
  // leftover working folder would fail the test.
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  QCOMPARE(dialog_->messageLabel->text(), QStringLiteral("Export cancelled: nothing was written."));
}

QTEST_MAIN(AnimateTests)
#include "animate_test.moc"
