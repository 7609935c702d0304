// The state the program keeps for its whole life, and the rendering run that Start performs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_host.h"
#include "base/types.h"
#include "expr/expression.h"
#include "render/draw3d.h"
#include "render/quads.h"
#include "render/shadow_floor.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/thread_pool.h"

class TPlotter {
 public:
  // Allocates every store once and sizes the canvas to kCanvasWidth x kCanvasHeight.
  // threadCount: the threads of the run's pool, 0 for one per core. Every picture is the same
  // for every thread count.
  explicit TPlotter(int32_t threadCount = 0);

  TThreadPool Pool;
  TDraw3D Draw3D;
  std::vector<TSurfaceQuad> Quads;  // kQuadStoreSize records
  int32_t QuadCount = 0;
  TPostfixProgram ProgramX, ProgramY, ProgramZ;
  std::vector<uint8_t> ShadeMap;  // kShadeMapColumns x kShadeMapRows, column after column
  TRGB RightColor = kDefaultRightColor;
  TRGB WrongColor = kDefaultWrongColor;
  int32_t SegmentCount = 0;
  TVector3 LightPoint;  // the point 30 units from the origin towards the light, set by each run

  // The rendering run on the panel's texts. A call that arrives while a run is in progress
  // (through the host's event dispatch) is ignored. Formula errors, a grid that would not end or
  // fit the store, and arithmetic faults are shown through host.showError and end the run.
  void Plocha(const TPanelModel& panel, RunHost& host);
  bool IsRunning() const { return running_; }

  // The top-limit rule: stores XMin, XMax and YMin from the panel's texts, computes YMax so that
  // the picture window keeps the aspect of a view window's client area of the given size, and
  // writes it with two decimals into EditY2. A client width of 0 raises the division-by-zero
  // fault after the three limits are stored; EditY2 then keeps its text.
  void SetY2(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight);

  // What the formulas' variables read: R, S and the Var* fields of Draw3D.
  const TFormulaVariables& FormulaVariables() const { return variables_; }

  // --- The steps of the run, in the order Plocha takes them (public for the benchmark). ---
  // The formula texts as read from the panel; they point into the panel's strings.
  struct TFormulaTexts {
    std::string_view x, y, z;
  };
  // Reads every edit box into the view state and SegmentCount; returns the formula texts.
  TFormulaTexts ReadParameters(const TPanelModel& panel);
  // Everything up to the sampling: gauge, parameters, white canvas, window, camera, light,
  // steps, the grid check and the three compilations. False when an error has been shown.
  bool PrepareRun(const TPanelModel& panel, RunHost& host);
  // Samples the grid into Quads; false when an evaluation error has been shown.
  bool SampleSurface(RunHost& host);
  // The shadow and floor pass over the stored quads.
  void CastShadowAndFloor(RunHost& host);
  // Sorts the stored quads by distance and paints them, farthest first.
  void PaintSurface(RunHost& host);

 private:
  void SetLight();
  void SetSteps();
  bool CompileFormulas(const TFormulaTexts& formulas, RunHost& host);
  bool ReportError(std::string_view text, RunHost& host);

  bool running_ = false;
  TFormulaVariables variables_;     // bound to Draw3D's fields once
  std::string encodedFormula_;      // the formula being compiled, encoded, reserved once
  std::string errorText_;           // the formula engine's error text, reserved once
  std::vector<double> upperEdgeR_;  // the sampling's record of the row before, one per column
  std::vector<TScreenPoint> cornerPixels_;  // the passes' pixels, four per record
  std::vector<TRowSpan> rowSpans_ = std::vector<TRowSpan>(kQuadStoreSize);  // their rows
  std::vector<TRGB> quadColours_ = std::vector<TRGB>(kQuadStoreSize);  // the painting's colours
  std::vector<TScreenPoint> orderedPixels_ =                           // and pixels, in its order
      std::vector<TScreenPoint>(4 * static_cast<size_t>(kQuadStoreSize));
  std::vector<TQuadOrderEntry> paintOrder_;  // the painting's order, one entry per record
  std::vector<TSurfaceQuad> sortedQuads_;    // the painting's sorted records, swapped with Quads
};
