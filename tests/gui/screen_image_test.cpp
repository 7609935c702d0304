// The canvas as the screen takes it: every pixel as Qt's own conversion gives it, on any number
// of threads, with the rectangle of what changed; and the view, which paints only that
// rectangle and keeps the last finished picture aside while another one is shown.
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>
#include <memory>
#include <random>
#include <vector>

#include "base/band_runner.h"
#include "render/canvas.h"
#include "run/thread_pool.h"
#include "screen_image.h"
#include "view_window.h"

namespace {

QImage ImageOf(const TCanvas& canvas) {
  return QImage(canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride(),
                QImage::Format_BGR888);
}

void FillAtRandom(TCanvas& canvas, uint32_t seed) {
  std::mt19937 random(seed);
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    for (int32_t x = 0; x < canvas.Width(); ++x) {
      const uint32_t bits = random();
      canvas.PutPixel({x, y}, TRGB{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                   static_cast<uint8_t>(bits >> 16)});
    }
  }
}

// Records the rectangles the widget is asked to paint.
class TPaintRects : public QObject {
 public:
  explicit TPaintRects(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRect> rects;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
};

}  // namespace

class ScreenImageTests : public QObject {
  Q_OBJECT

 private slots:
  void everyPixelAsQtConvertsIt_data();
  void everyPixelAsQtConvertsIt();
  void theChangedRectangleHoldsExactlyTheChanges();
  void theViewPaintsWhatChangedAndKeepsTheFinishedPicture();
};

// Widths whose rows need no padding (4), need it (5, 505) and one pixel, each on one thread and
// on more threads than some pictures have rows.
void ScreenImageTests::everyPixelAsQtConvertsIt_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("threads");
  for (const int threads : {1, 3, 15}) {
    for (const QSize size : {QSize(1, 1), QSize(4, 3), QSize(5, 2), QSize(505, 355)}) {
      QTest::addRow("%dx%d, %d threads", size.width(), size.height(), threads)
          << size.width() << size.height() << threads;
    }
  }
}

void ScreenImageTests::everyPixelAsQtConvertsIt() {
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, threads);
  TCanvas canvas;
  canvas.SetSize(width, height);
  FillAtRandom(canvas, static_cast<uint32_t>(width * 7919 + height));
  const TThreadPool pool(threads);
  QImage screen = ScreenImageFor(canvas);
  screen.fill(0u);  // no pixel of the screen's layout is 0: each is opaque
  QCOMPARE(CopyCanvasToScreenImage(canvas, screen, pool), QRect(0, 0, width, height));
  QCOMPARE(screen, ImageOf(canvas).convertToFormat(QImage::Format_RGB32));
  QCOMPARE(CopyCanvasToScreenImage(canvas, screen, pool), QRect());
}

void ScreenImageTests::theChangedRectangleHoldsExactlyTheChanges() {
  TCanvas canvas;
  canvas.SetSize(64, 40);
  const TThreadPool pool(4);
  QImage screen = ScreenImageFor(canvas);
  CopyCanvasToScreenImage(canvas, screen, pool);
  // Two pixels in different bands of rows: the rectangle spans both and no more.
  canvas.PutPixel({50, 3}, TRGB{1, 2, 3});
  canvas.PutPixel({7, 36}, TRGB{4, 5, 6});
  QCOMPARE(CopyCanvasToScreenImage(canvas, screen, pool), QRect(QPoint(7, 3), QPoint(50, 36)));
  // The last pixel of the last row, read as one load that reaches into the slack.
  canvas.PutPixel({63, 39}, TRGB{7, 8, 9});
  QCOMPARE(CopyCanvasToScreenImage(canvas, screen, pool), QRect(63, 39, 1, 1));
  QCOMPARE(screen.pixel(63, 39), qRgb(7, 8, 9));
  QCOMPARE(screen, ImageOf(canvas).convertToFormat(QImage::Format_RGB32));
}

void ScreenImageTests::theViewPaintsWhatChangedAndKeepsTheFinishedPicture() {
  TCanvas canvas;
  canvas.SetSize(40, 30);
  FillAtRandom(canvas, 1);
  const TSequentialBands bands;
  TCanvasView view(canvas, bands, nullptr);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.KeepFinishedPicture();
  const QImage finished = ImageOf(canvas).copy();
  TPaintRects paints(&view);

  // A run paints over it: only the changed pixels are painted, and Save still gives the
  // finished picture. (A grab paints too.)
  canvas.PutPixel({12, 20}, TRGB{200, 100, 50});
  view.ShowCanvasNow();
  QCOMPARE(paints.rects, std::vector<QRect>{QRect(12, 20, 1, 1)});
  view.ShowCanvasNow();  // nothing changed: nothing is painted
  QCOMPARE(paints.rects.size(), size_t{1});
  QCOMPARE(view.grab().toImage().pixel(12, 20), qRgb(200, 100, 50));
  QCOMPARE(view.LastFinishedPicture(), std::optional<QImage>(finished));

  // The run fails: the finished picture shows dimmed, as it was.
  view.DimLastPicture();
  QVERIFY(view.Dimmed());
  QCOMPARE(view.LastFinishedPicture(), std::optional<QImage>(finished));

  // The next run finishes: the whole view is painted undimmed, and its picture is kept.
  canvas.PutPixel({0, 0}, TRGB{1, 1, 1});
  paints.rects.clear();
  view.KeepFinishedPicture();
  QVERIFY(!view.Dimmed());
  QCOMPARE(paints.rects, std::vector<QRect>{view.rect()});
  QCOMPARE(view.LastFinishedPicture(), std::optional<QImage>(ImageOf(canvas)));
  QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_BGR888), ImageOf(canvas));
  // What the window's backing store holds, which the screen shows: rows copied into it directly.
  const QImage backing = view.screen()->grabWindow(view.winId()).toImage();
  QCOMPARE(backing.convertToFormat(QImage::Format_BGR888), ImageOf(canvas));
}

QTEST_MAIN(ScreenImageTests)
#include "screen_image_test.moc"
