// Steering in the desktop program: a drag over the view window, move by move, each timed from
// the mouse event to the paint event that has drawn the picture it asked for, with the program's
// menus installed as the program has them and the canvas at full HD and at 4K, at the default
// grid. The moves go back and forth along a line, so that every one turns the view. The offscreen
// platform unless QT_QPA_PLATFORM names another (xcb on an X server as large as the window):
//
//   build/release/bench/bench_gui_steering --benchmark_repetitions=5
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 3840x2200x24"
//       build/release/bench/bench_gui_steering --benchmark_repetitions=5   (one line)
//
// BM_DragToPicture: a move until control comes back to the event loop with the picture painted
// (pictures/s is the rate a hand that moves without pause sees); its counter to_painted_ms is
// the part until the paint event has drawn it. BM_RunAlone: the same run on the same plotter
// and canvas with no window, the share of a picture the run itself takes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <chrono>
#include <cstdint>

#include "control_panel.h"
#include "gui_bench_main.h"
#include "program_menus.h"
#include "run/picture_defaults.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

TControl_Panel* panel = nullptr;

// Lets the canvas paint and notes when the paint event has drawn.
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  int64_t paints = 0;
  QElapsedTimer clock;
  qint64 paintedAt = 0;  // ns on the clock
  qint64 painting = 0;   // ns in the paint events

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const qint64 start = clock.nsecsElapsed();
    static_cast<QObject*>(watched)->event(event);  // the canvas view's own painting
    paintedAt = clock.nsecsElapsed();
    painting += paintedAt - start;
    ++paints;
    return true;
  }
};

void SendMouse(QEvent::Type type, QPoint at) {
  QWidget* canvas = panel->ViewWindow().canvasView;
  const bool moving = type == QEvent::MouseMove;
  const bool released = type == QEvent::MouseButtonRelease;
  QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)),
                    moving ? Qt::NoButton : Qt::LeftButton,
                    released ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &event);
}

// The view window sized so that its canvas has the size, the picture drawn at it once.
void SizeCanvas(int width, int height) {
  TViewWindow& view = panel->ViewWindow();
  view.ResizeCanvasArea(QSize(width - kCanvasMargin, height - kCanvasMargin));
  const TCanvas& picture = panel->Plotter().Picture();
  while (picture.Width() != width || picture.Height() != height || !panel->Steering().Idle()) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  panel->startButton->click();
}

// A back-and-forth of 40 pixels to either side of the press.
QPoint MoveNumber(int64_t move, QPoint press) {
  constexpr int64_t kHalfStroke = 40;
  const int64_t phase = move % (4 * kHalfStroke);
  const int64_t offset = phase < 2 * kHalfStroke ? phase - kHalfStroke : 3 * kHalfStroke - phase;
  return press + QPoint(static_cast<int>(offset) + (offset >= 0 ? 1 : 0), 0);
}

void BM_DragToPicture(benchmark::State& state) {
  SizeCanvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TPaintWatch watch(panel->ViewWindow().canvasView);
  const QPoint press(200, 200);
  SendMouse(QEvent::MouseButtonPress, press);
  int64_t move = 0;
  double toPainted = 0;
  for (auto _ : state) {
    const int64_t before = watch.paints;
    watch.clock.start();
    SendMouse(QEvent::MouseMove, MoveNumber(move++, press));
    while (watch.paints == before) QApplication::processEvents();
    toPainted += static_cast<double>(watch.paintedAt) * 1e-6;
  }
  SendMouse(QEvent::MouseButtonRelease, MoveNumber(move, press));
  while (!panel->Steering().Idle()) QApplication::processEvents();
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["to_painted_ms"] =
      benchmark::Counter(toPainted, benchmark::Counter::kAvgIterations);
  state.counters["paint_ms"] = benchmark::Counter(static_cast<double>(watch.painting) * 1e-6,
                                                  benchmark::Counter::kAvgIterations);
}

void BM_RunAlone(benchmark::State& state) {
  SizeCanvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TScene scene = panel->SceneToDraw();
  TQuietRunHost host;
  for (auto _ : state) panel->Plotter().Plocha(scene, host);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1920, 1080})->Args({3840, 2160});
  benchmark->ArgNames({"width", "height"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DragToPicture)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_RunAlone)->Apply(Sizes)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv, panel,
                          [](TControl_Panel& program) { InstallProgramMenus(program); });
}
