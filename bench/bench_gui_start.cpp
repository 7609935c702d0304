// Start to finished picture in the desktop program: a click on the control panel's Start button
// until the run has returned with the finished picture on the screen, at the default scene (100
// segments) and the largest grid (447), with the view window's repaints as the program makes
// them. The offscreen platform unless QT_QPA_PLATFORM names another (xcb on an X server):
//
//   build/release/bench/bench_gui_start
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/release/bench/bench_gui_start
//
// Compare with the whole process of penumbrix-render on the same grid:
//   hyperfine -N --warmup 3 'build/release/src/cli/penumbrix-render --segm 447 -o x.png'
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "control_panel.h"
#include "gui_bench_main.h"
#include "run/plotter.h"
#include "view_window.h"

namespace {

// Counts the paint events of the canvas.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int64_t count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

TControl_Panel* panel = nullptr;

void BM_StartToFinishedPicture(benchmark::State& state) {
  panel->EditBox(&TPanelModel::EditSegm)->setText(QString::number(state.range(0)));
  panel->startButton->click();  // the first run touches the stores' pages
  TPaintCounter paints(panel->ViewWindow().canvasView);
  for (auto _ : state) panel->startButton->click();
  state.counters["repaints/run"] =
      benchmark::Counter(static_cast<double>(paints.count), benchmark::Counter::kAvgIterations);
  state.counters["quads"] = panel->Plotter().QuadCount;
}

BENCHMARK(BM_StartToFinishedPicture)
    ->Arg(100)
    ->Arg(447)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return RunGuiBenchmarks(argc, argv, panel);
}
