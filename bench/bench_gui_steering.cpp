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
// (pictures/s is the rate a hand that moves without pause sees), in parts: to_run_ms until the
// run is called, run_to_paint_ms the run with the copy for the screen, paint_ms the paint event,
// after_paint_ms the rest (the window's flush, what follows the end of a run). BM_RunAlone: the
// same run on the same plotter and canvas with no window, the share of a picture the run itself
// takes. BM_CopyForScreen: the copy of a changed picture for the screen, part of run_to_paint_ms.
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
#include "screen_image.h"
#include "view_steering.h"
#include "view_window.h"

namespace {

TControl_Panel* panel = nullptr;

// The moments of a frame, in ns from the mouse event: when the run it asks for is called (the
// steering's queued call), and when the canvas's paint event begins and has drawn.
class TFrameClock : public QObject {
 public:
  TFrameClock(QObject* steering, QWidget* canvas) : steering_(steering) {
    steering->installEventFilter(this);
    canvas->installEventFilter(this);
  }
  void Start() { clock_.start(); }
  int64_t paints = 0;
  qint64 runCalled = 0;
  qint64 paintBegun = 0;
  qint64 painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == steering_ && event->type() == QEvent::MetaCall) {
      runCalled = clock_.nsecsElapsed();
      return false;
    }
    if (watched == steering_ || event->type() != QEvent::Paint) return false;
    paintBegun = clock_.nsecsElapsed();
    static_cast<QObject*>(watched)->event(event);  // the canvas view's own painting
    painted = clock_.nsecsElapsed();
    ++paints;
    return true;
  }

 private:
  QObject* steering_;
  QElapsedTimer clock_;
};

// Sums of the parts of the frames, in ms.
struct TFrameParts {
  double toRun = 0;
  double runToPaint = 0;
  double paint = 0;
  double afterPaint = 0;

  void Add(const TFrameClock& clock, qint64 frameEnd) {
    toRun += static_cast<double>(clock.runCalled) * 1e-6;
    runToPaint += static_cast<double>(clock.paintBegun - clock.runCalled) * 1e-6;
    paint += static_cast<double>(clock.painted - clock.paintBegun) * 1e-6;
    afterPaint += static_cast<double>(frameEnd - clock.painted) * 1e-6;
  }
  void Report(benchmark::State& state) const {
    const auto perFrame = [](double sum) {
      return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
    };
    state.counters["to_run_ms"] = perFrame(toRun);
    state.counters["run_to_paint_ms"] = perFrame(runToPaint);
    state.counters["paint_ms"] = perFrame(paint);
    state.counters["after_paint_ms"] = perFrame(afterPaint);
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
  TFrameClock clock(&panel->Steering(), panel->ViewWindow().canvasView);
  const QPoint press(200, 200);
  SendMouse(QEvent::MouseButtonPress, press);
  int64_t move = 0;
  TFrameParts parts;
  QElapsedTimer frame;
  for (auto _ : state) {
    const int64_t before = clock.paints;
    clock.Start();
    frame.start();
    SendMouse(QEvent::MouseMove, MoveNumber(move++, press));
    while (clock.paints == before) QApplication::processEvents();
    parts.Add(clock, frame.nsecsElapsed());
  }
  SendMouse(QEvent::MouseButtonRelease, MoveNumber(move, press));
  while (!panel->Steering().Idle()) QApplication::processEvents();
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  parts.Report(state);
}

void BM_RunAlone(benchmark::State& state) {
  SizeCanvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const TScene scene = panel->SceneToDraw();
  TQuietRunHost host;
  for (auto _ : state) panel->Plotter().Plocha(scene, host);
}

// The copy of a finished picture for the screen, the picture changing every time: it turns
// between the run's picture and the same one a grey pixel darker.
void BM_CopyForScreen(benchmark::State& state) {
  SizeCanvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TCanvas turned = panel->Plotter().Picture();
  for (int32_t y = 0; y < turned.Height(); ++y) {
    uint8_t* row = turned.ScanLine(y);
    for (int32_t i = 0; i < 3 * turned.Width(); ++i) row[i] ^= 1;
  }
  const TCanvas& picture = panel->Plotter().Picture();
  QImage screen = ScreenImageFor(picture);
  bool even = false;
  for (auto _ : state) {
    even = !even;
    benchmark::DoNotOptimize(
        CopyCanvasToScreenImage(even ? picture : turned, screen, panel->Plotter().Pool));
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({1920, 1080})->Args({3840, 2160});
  benchmark->ArgNames({"width", "height"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_DragToPicture)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_RunAlone)->Apply(Sizes)->MeasureProcessCPUTime();
BENCHMARK(BM_CopyForScreen)->Apply(Sizes)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv, panel,
                          [](TControl_Panel& program) { InstallProgramMenus(program); });
}
