// The picture follows the view window's size once a resize has settled, and the antialias
// factor of the view window's menu.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "../support/fake_memory_limits.h"
#include "antialias_menu.h"
#include "base/decimal.h"
#include "control_panel.h"
#include "gui_test_support.h"
#include "picture_size_follower.h"
#include "program_menus.h"
#include "run/picture_memory.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "run/window_framing.h"
#include "scene_menu.h"
#include "scene_of.h"
#include "view_window.h"

namespace {

QImage ImageOf(const TCanvas& canvas) {
  return QImage(canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride(),
                QImage::Format_BGR888);
}

// The core's own picture of the panel's texts at the size, the top limit following its aspect.
std::unique_ptr<TPlotter> RenderAtSize(TPanelModel panel, const TPictureSize& size,
                                       TPaintMode mode = {}, const TGridLines& lines = {}) {
  auto plotter = std::make_unique<TPlotter>();
  if (const auto error = plotter->SetPictureSize(size)) qFatal("%s", error->c_str());
  if (const auto error = plotter->SetPaintMode(mode)) qFatal("%s", error->c_str());
  if (const auto error = plotter->SetGridLines(lines)) qFatal("%s", error->c_str());
  plotter->SetY2(panel, size.ClientWidth, size.ClientHeight);
  TQuietRunHost host;
  plotter->Plocha(SceneOf(panel, *plotter), host);
  return plotter;
}

}  // namespace

Q_DECLARE_METATYPE(TPictureSize)

class PictureSizeTests : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void aResizeRedrawsAtTheNewSizeOnceItHasSettled();
  void aDragIsFollowedOnlyToItsLastSize();
  void withoutAPictureTheCanvasFollowsWhite();
  void aResizeDuringARunWaitsForItsEnd();
  void theSizeStaysWithinItsLimits();
  void aResizeKeepsTheFramingAndARestoreGivesItBack();
  void aLimitSetAtAnotherSizeBecomesTheFraming_data();
  void aLimitSetAtAnotherSizeBecomesTheFraming();
  void antialiasMenuOffersEachFactorOnce();
  void antialiasDrawsFinerAndShowsAndSavesTheAveragedPicture();
  void antialiasShowsTheRunAsItPaints();
  void thePaintingModesOfTheMenuDrawAgainInTheMode();
  void theParameterLinesOfTheMenuDrawAgainWithThem();
  void scenesCarryTheParameterLines();
  void aSizeThatCannotBeHadIsRefusedAndThePictureStays_data();
  void aSizeThatCannotBeHadIsRefusedAndThePictureStays();

 private:
  TViewWindow& View() { return panel_->ViewWindow(); }
  TPlotter& Plotter() { return panel_->Plotter(); }
  void ResizeAndSettle(int width, int height);
  // The picture window as the run reads it from the boxes.
  TPictureWindow WindowOfBoxes() const {
    const auto read = [this](std::string TPanelModel::*field) {
      return TextToLimit(panel_->EditBox(field)->text().toStdString());
    };
    return {read(&TPanelModel::EditX1), read(&TPanelModel::EditX2), read(&TPanelModel::EditY1),
            read(&TPanelModel::EditY2)};
  }
  QStringList BoxTexts() const {
    QStringList texts;
    for (const TEditBoxInfo& box : kEditBoxes) texts << panel_->EditBox(box.field)->text();
    return texts;
  }

  std::unique_ptr<TControl_Panel> panel_;
  QStringList errors_;
  QString chosenFile_;
};

void PictureSizeTests::init() {
  errors_.clear();
  panel_ = std::make_unique<TControl_Panel>();
  panel_->SetErrorPresenter([this](const QString& text) { errors_ << text; });
  View().SetFileChooser([this] { return chosenFile_; });
  panel_->show();
  QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
}

void PictureSizeTests::cleanup() {
  panel_.reset();
}

void PictureSizeTests::ResizeAndSettle(int width, int height) {
  View().ResizeCanvasArea(QSize(width, height));
  QTRY_COMPARE(View().CanvasAreaSize(), QSize(width, height));
  QTRY_COMPARE(Plotter().PictureSize().ClientWidth, width);
  QTRY_VERIFY(!Plotter().IsRunning());
}

void PictureSizeTests::aResizeRedrawsAtTheNewSizeOnceItHasSettled() {
  panel_->startButton->click();
  ResizeAndSettle(700, 400);
  QCOMPARE(View().canvasView->size(), QSize(705, 405));
  // The wider aspect keeps the window's height and widens it about its centre.
  QCOMPARE(panel_->EditBox(&TPanelModel::EditY1)->text(), QStringLiteral("-7"));
  QCOMPARE(panel_->EditBox(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
  QVERIFY(panel_->EditBox(&TPanelModel::EditX1)->text().toDouble() < -12);
  const std::unique_ptr<TPlotter> expected = RenderAtSize(panel_->ReadPanel(), {700, 400, 1});
  QCOMPARE(CanvasDifference(Plotter().Draw3D, expected->Draw3D), QString());
  QCOMPARE(ClientAreaDifference(View().grab().toImage(), 0, 0, expected->Draw3D), QString());
  QVERIFY(errors_.isEmpty());
}

void PictureSizeTests::aDragIsFollowedOnlyToItsLastSize() {
  panel_->startButton->click();
  for (int width = 520; width <= 600; width += 20) {
    View().ResizeCanvasArea(QSize(width, 300));
    QCoreApplication::processEvents();
  }
  // Well within the settling time of the last resize the picture is still the one drawn.
  QCOMPARE(Plotter().PictureSize(), TPictureSize{});
  ResizeAndSettle(600, 300);
  QCOMPARE(Plotter().Draw3D.Canvas.Width(), 605);
}

void PictureSizeTests::withoutAPictureTheCanvasFollowsWhite() {
  ResizeAndSettle(300, 200);
  QCOMPARE(Plotter().Draw3D.Canvas.Height(), 205);
  QCOMPARE(Plotter().QuadCount, 0);
  QVERIFY(CanvasIsWhite(Plotter().Draw3D));
  QCOMPARE(panel_->EditBox(&TPanelModel::EditY2)->text(), QStringLiteral("6.30"));
}

void PictureSizeTests::aResizeDuringARunWaitsForItsEnd() {
  // A run long enough that the settling time ends while it lets events through.
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("300"));
  bool resized = false;
  std::vector<int32_t> widthsDuringTheRun;
  QTimer poll;
  poll.setInterval(0);
  connect(&poll, &QTimer::timeout, [&] {
    if (!Plotter().IsRunning()) return;
    if (!resized) {
      View().ResizeCanvasArea(QSize(640, 480));
      // Follows at once, without waiting for the resize to settle: it must wait for the run.
      panel_->PictureSize().SetAntialias(1);
      resized = true;
    }
    widthsDuringTheRun.push_back(Plotter().Draw3D.Canvas.Width());
  });
  poll.start();
  panel_->startButton->click();
  poll.stop();
  QVERIFY(resized);
  for (const int32_t width : widthsDuringTheRun) QCOMPARE(width, kCanvasWidth);
  // Then it is drawn again at the new size.
  ResizeAndSettle(640, 480);
  const std::unique_ptr<TPlotter> expected = RenderAtSize(panel_->ReadPanel(), {640, 480, 1});
  QCOMPARE(CanvasDifference(Plotter().Draw3D, expected->Draw3D), QString());
}

void PictureSizeTests::theSizeStaysWithinItsLimits() {
  View().ResizeCanvasArea(QSize(30, 20));
  QTRY_COMPARE(Plotter().PictureSize().ClientWidth, kMinClientWidth);
  QCOMPARE(Plotter().PictureSize().ClientHeight, kMinClientHeight);
}

// At every size the boxes show a window that holds the one framed, centred; the same size gives
// the same window however it was reached, and the framed size gives back the texts and the
// picture.
void PictureSizeTests::aResizeKeepsTheFramingAndARestoreGivesItBack() {
  panel_->startButton->click();
  const QStringList framedTexts = BoxTexts();
  const TPictureWindow framed = WindowOfBoxes();
  const QImage framedPicture = View().canvasView->CanvasImage().copy();
  QStringList wideTexts;
  for (const QSize size : {QSize(1200, 400), QSize(400, 700), QSize(1200, 400)}) {
    ResizeAndSettle(size.width(), size.height());
    const TPictureWindow shown = WindowOfBoxes();
    QVERIFY(shown.X1 <= framed.X1 && shown.X2 >= framed.X2);
    QVERIFY(shown.Y1 <= framed.Y1 && shown.Y2 >= framed.Y2);
    QVERIFY(std::abs((shown.X1 + shown.X2) - (framed.X1 + framed.X2)) < 1e-9);
    QVERIFY(std::abs((shown.Y1 + shown.Y2) - (framed.Y1 + framed.Y2)) <= 0.02);
    if (size.width() == 1200 && wideTexts.isEmpty()) wideTexts = BoxTexts();
  }
  QCOMPARE(BoxTexts(), wideTexts);
  const std::unique_ptr<TPlotter> wide = RenderAtSize(panel_->ReadPanel(), {1200, 400, 1});
  QCOMPARE(CanvasDifference(Plotter().Draw3D, wide->Draw3D), QString());

  ResizeAndSettle(kClientWidth, kClientHeight);
  QCOMPARE(BoxTexts(), framedTexts);
  QCOMPARE(View().canvasView->CanvasImage(), framedPicture);
  QVERIFY(errors_.isEmpty());
}

void PictureSizeTests::aLimitSetAtAnotherSizeBecomesTheFraming_data() {
  QTest::addColumn<bool>("left");
  QTest::newRow("the box left") << true;
  QTest::newRow("the focus still in the box") << false;
}

// A limit typed while the window shows a framed window starts a framing of its own, its top
// limit following it at the size it was typed at, even where the box has not been left.
void PictureSizeTests::aLimitSetAtAnotherSizeBecomesTheFraming() {
  QFETCH(bool, left);
  ResizeAndSettle(1000, 350);
  QLineEdit* leftLimit = panel_->EditBox(&TPanelModel::EditX1);
  leftLimit->setText(QStringLiteral("-20"));
  if (left) panel_->SetY2();  // as leaving the box does
  TPictureWindow typed = WindowOfBoxes();
  typed.Y2 = WrittenTopLimit(typed.X1, typed.X2, typed.Y1, 1000, 350);
  const QString right = panel_->EditBox(&TPanelModel::EditX2)->text();
  // The narrower aspect keeps the typed window's width, as typed.
  ResizeAndSettle(kClientWidth, kClientHeight);
  QCOMPARE(leftLimit->text(), QStringLiteral("-20"));
  QCOMPARE(panel_->EditBox(&TPanelModel::EditX2)->text(), right);
  QVERIFY(WindowOfBoxes().Y1 <= typed.Y1 && WindowOfBoxes().Y2 >= typed.Y2);
  ResizeAndSettle(1000, 350);
  QCOMPARE(WindowOfBoxes(), typed);
}

void PictureSizeTests::antialiasMenuOffersEachFactorOnce() {
  QMenu menu;
  std::vector<int32_t> chosen;
  QMenu* submenu = AddAntialiasMenu(menu, 3, [&](int32_t factor) { chosen.push_back(factor); });
  QCOMPARE(submenu->title(), QStringLiteral("Antialias"));
  QCOMPARE(menu.actions().size(), 1);
  QCOMPARE(menu.actions()[0]->menu(), submenu);
  const QList<QAction*> entries = submenu->actions();
  QCOMPARE(entries.size(), 4);
  QStringList texts, checked;
  for (QAction* entry : entries) {
    QVERIFY(entry->isCheckable());
    texts << entry->text();
    if (entry->isChecked()) checked << entry->text();
  }
  QCOMPARE(texts, (QStringList{"1x", "2x", "3x", "4x"}));
  QCOMPARE(checked, QStringList{"3x"});
  entries[1]->trigger();
  QVERIFY(entries[1]->isChecked());
  QVERIFY(!entries[2]->isChecked());
  QCOMPARE(chosen, std::vector<int32_t>{2});
}

void PictureSizeTests::antialiasDrawsFinerAndShowsAndSavesTheAveragedPicture() {
  panel_->startButton->click();
  panel_->PictureSize().SetAntialias(2);
  QTRY_VERIFY(!Plotter().IsRunning());
  QCOMPARE(Plotter().Draw3D.Canvas.Width(), 2 * kCanvasWidth);
  const std::unique_ptr<TPlotter> expected = RenderAtSize(TPanelModel{}, {500, 350, 2});
  QCOMPARE(View().canvasView->CanvasImage(), ImageOf(expected->Picture()));
  QTemporaryDir folder;
  chosenFile_ = folder.filePath(QStringLiteral("smooth.png"));
  View().saveAction->trigger();
  const QImage saved(chosenFile_);
  QCOMPARE(saved.size(), kCanvasSize);
  QCOMPARE(saved.convertToFormat(QImage::Format_BGR888), ImageOf(expected->Picture()));
  // Back to 1: the plain picture.
  panel_->PictureSize().SetAntialias(1);
  QTRY_VERIFY(!Plotter().IsRunning());
  const std::unique_ptr<TPlotter> plain = RenderReference(TPanelModel{});
  QCOMPARE(CanvasDifference(Plotter().Draw3D, plain->Draw3D), QString());
  QCOMPARE(View().canvasView->CanvasImage(), ImageOf(plain->Draw3D.Canvas));
}

// Whether an image holds a pixel other than white.
bool HasPainting(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    }
  }
  return false;
}

// Counts the frames the canvas view paints during a run that show something painted.
class TPaintedFrames : public QObject {
 public:
  TPaintedFrames(TCanvasView& view, const TPlotter& plotter) : view_(view), plotter_(plotter) {
    view.installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && plotter_.IsRunning() && HasPainting(view_.CanvasImage()))
      ++count;
    return false;
  }

 private:
  TCanvasView& view_;
  const TPlotter& plotter_;
};

// With antialiasing the view follows the painting as it does without: the frames shown while
// the run is in progress hold the averaged picture painted so far, not only the last one.
void PictureSizeTests::antialiasShowsTheRunAsItPaints() {
  panel_->PictureSize().SetAntialias(2);
  QTRY_VERIFY(!Plotter().IsRunning());
  QVERIFY(!HasPainting(View().canvasView->CanvasImage()));
  panel_->SetRepaintInterval(std::chrono::nanoseconds(0));
  TPaintedFrames frames(*View().canvasView, Plotter());
  panel_->startButton->click();
  QTRY_VERIFY(!Plotter().IsRunning());
  QVERIFY2(frames.count >= 2, qPrintable(QString::number(frames.count)));
}

void PictureSizeTests::aSizeThatCannotBeHadIsRefusedAndThePictureStays_data() {
  QTest::addColumn<bool>("byAntialias");
  QTest::addColumn<TPictureSize>("refused");
  QTest::newRow("antialias 4x") << true << TPictureSize{500, 350, 4};
  QTest::newRow("a larger window") << false << TPictureSize{900, 700, 1};
}

// Choosing a depth or a shading draws the picture on show again in it, as the core draws it.
void PictureSizeTests::thePaintingModesOfTheMenuDrawAgainInTheMode() {
  InstallProgramMenus(*panel_);
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("40"));
  panel_->startButton->click();
  QTRY_VERIFY(!Plotter().IsRunning());
  TPanelModel texts = panel_->ReadPanel();
  for (const char* entry : {"DepthExact", "ShadingSmooth", "DepthPainter"}) {
    QAction* action = View().viewMenu->findChild<QAction*>(QString::fromUtf8(entry));
    QVERIFY2(action != nullptr, entry);
    action->trigger();
    QTRY_VERIFY(!Plotter().IsRunning());
    QVERIFY(action->isChecked());
  }
  const TPaintMode smooth{TDepthMode::PainterOrder, TShading::Smooth};
  QVERIFY(Plotter().PaintMode() == smooth);
  const std::unique_ptr<TPlotter> expected = RenderAtSize(texts, {500, 350, 1}, smooth);
  QCOMPARE(View().canvasView->CanvasImage(), ImageOf(expected->Picture()));
  QVERIFY(View().canvasView->CanvasImage() !=
          ImageOf(RenderAtSize(texts, {500, 350, 1})->Picture()));
}

// Choosing a spacing of parameter lines draws the picture on show again with them, as the core
// draws it, and Off draws it without.
void PictureSizeTests::theParameterLinesOfTheMenuDrawAgainWithThem() {
  InstallProgramMenus(*panel_);
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("40"));
  panel_->startButton->click();
  QTRY_VERIFY(!Plotter().IsRunning());
  const TPanelModel texts = panel_->ReadPanel();
  QAction* every5 = View().viewMenu->findChild<QAction*>(QStringLiteral("GridLines5"));
  QAction* off = View().viewMenu->findChild<QAction*>(QStringLiteral("GridLines0"));
  QVERIFY(every5 != nullptr && off != nullptr);
  QVERIFY(off->isChecked());
  every5->trigger();
  QTRY_VERIFY(!Plotter().IsRunning());
  QVERIFY(every5->isChecked() && !off->isChecked());
  QCOMPARE(Plotter().GridLines(), (TGridLines{5, std::nullopt}));
  const QImage plain = ImageOf(RenderAtSize(texts, {500, 350, 1})->Picture()).copy();
  QCOMPARE(View().canvasView->CanvasImage(),
           ImageOf(RenderAtSize(texts, {500, 350, 1}, {}, {5, std::nullopt})->Picture()).copy());
  QVERIFY(View().canvasView->CanvasImage() != plain);
  off->trigger();
  QTRY_VERIFY(!Plotter().IsRunning());
  QCOMPARE(View().canvasView->CanvasImage(), plain);
}

// A scene's lines and their colour go to the program and its menu, where a spacing without an
// entry leaves none checked, and come back into the scenes it saves and copies.
void PictureSizeTests::scenesCarryTheParameterLines() {
  TSceneMenu& scenes = *InstallProgramMenus(*panel_);
  const QList<QAction*> entries =
      View().viewMenu->findChild<QMenu*>(QStringLiteral("GridLinesMenu"))->actions();
  const TGridLines lines[] = {{5, TRGB{1, 2, 3}}, {7, std::nullopt}, {0, std::nullopt}};
  for (const TGridLines& given : lines) {
    TScene scene;
    scene.GridLines = given;
    scenes.ApplyScene(scene);
    QCOMPARE(Plotter().GridLines(), given);
    QCOMPARE(scenes.CurrentScene().GridLines, given);
    for (QAction* entry : entries) {
      const bool named = entry->objectName() == QStringLiteral("GridLines%1").arg(given.every);
      QCOMPARE(entry->isChecked(), named);
    }
  }
}

// The error box tells the size refused; the picture, its size, factor and texts stay as they were.
void PictureSizeTests::aSizeThatCannotBeHadIsRefusedAndThePictureStays() {
  QFETCH(bool, byAntialias);
  QFETCH(TPictureSize, refused);
  InstallProgramMenus(*panel_);
  panel_->EditBox(&TPanelModel::EditSegm)->setText(QStringLiteral("40"));
  panel_->startButton->click();
  QTRY_VERIFY(!Plotter().IsRunning());
  const QImage shown = View().canvasView->CanvasImage().copy();
  const QStringList texts = BoxTexts();
  // Room for the default picture (1.2 MiB) and not for either of the others.
  const TFakeMemoryLimits limits({.Available = 2u << 20});
  QAction* finest = View().viewMenu->findChild<QAction*>(QStringLiteral("Antialias4"));
  QVERIFY(finest != nullptr);
  if (byAntialias) {
    finest->trigger();
  } else {
    View().ResizeCanvasArea(QSize(refused.ClientWidth, refused.ClientHeight));
  }
  QTRY_COMPARE(errors_, QStringList{QString::fromStdString(NotEnoughMemoryMessage(refused))});
  QCOMPARE(Plotter().PictureSize(), TPictureSize{});
  QCOMPARE(panel_->PictureSize().Antialias(), 1);
  QVERIFY(!finest->isChecked());
  QVERIFY(View().viewMenu->findChild<QAction*>(QStringLiteral("Antialias1"))->isChecked());
  QCOMPARE(View().canvasView->CanvasImage(), shown);
  QCOMPARE(BoxTexts(), texts);
  QCOMPARE(ImageOf(Plotter().Picture()), shown);
}

QTEST_MAIN(PictureSizeTests)
#include "picture_size_test.moc"
