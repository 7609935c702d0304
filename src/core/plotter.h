// The state the program keeps for its whole life, and the rendering run that Start performs.
#pragma once

#include <cstdint>
#include <vector>

#include "draw3d.h"
#include "expr/expression.h"
#include "panel_model.h"
#include "render/quads.h"
#include "run_host.h"
#include "types.h"

inline constexpr int32_t kCanvasWidth = 505;
inline constexpr int32_t kCanvasHeight = 355;
inline constexpr int32_t kShadeMapColumns = 511;
inline constexpr int32_t kShadeMapRows = 361;

class TPlotter {
 public:
  // Allocates every store once and sizes the canvas to 505 x 355.
  TPlotter();

  TDraw3D Draw3D;
  std::vector<TSurfaceQuad> Quads;  // kQuadStoreSize records
  int32_t QuadCount = 0;
  TPostfixProgram ProgramX, ProgramY, ProgramZ;
  std::vector<uint8_t> ShadeMap;  // column after column: entry (x, y) at x * 361 + y
  TRGB RightColor{200, 200, 255};
  TRGB WrongColor{255, 255, 200};
  int32_t SegmentCount = 0;

  // The rendering run on the panel's texts. A call that arrives while a run is in progress
  // (through the host's event dispatch) is ignored.
  void Plocha(const TPanelModel& panel, RunHost& host);
  bool IsRunning() const { return running_; }

 private:
  bool running_ = false;
};
