// The scene that tests and benchmarks draw: a panel's texts at the default colours, in the
// painting mode and with the parameter lines the plotter has, so that the run keeps them.
#pragma once

#include "run/panel_model.h"
#include "run/plotter.h"
#include "run/scene.h"

inline TScene SceneOf(const TPanelModel& panel, const TPlotter& plotter) {
  TScene scene;
  scene.Panel = panel;
  scene.Paint = plotter.PaintMode();
  scene.GridLines = plotter.GridLines();
  return scene;
}
