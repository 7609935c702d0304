// The main function of the desktop program's benchmarks: the application on the offscreen
// platform unless QT_QPA_PLATFORM names another, one control panel shown, whose errors end the
// benchmark, and the benchmarks run on it.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

#include "control_panel.h"

// setUp: what the panel gets before it is shown; the panel lives until the benchmarks end.
inline int RunGuiBenchmarks(int argc, char** argv, TControl_Panel*& panel,
                            const std::function<void(TControl_Panel&)>& setUp = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  TControl_Panel controlPanel;
  controlPanel.SetErrorPresenter([](const QString& text) { qFatal("%s", qPrintable(text)); });
  if (setUp) setUp(controlPanel);
  controlPanel.show();
  panel = &controlPanel;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  panel = nullptr;
  return 0;
}
