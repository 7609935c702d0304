// The state the program keeps for its whole life, and the rendering run that Start performs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reserved_store.h"
#include "base/run_host.h"
#include "base/types.h"
#include "expr/definitions.h"
#include "expr/expression.h"
#include "render/axes.h"
#include "render/depth_raster.h"
#include "render/draw3d.h"
#include "render/grid_lines.h"
#include "render/light.h"
#include "render/paint_mode.h"
#include "render/quads.h"
#include "render/shadow_floor.h"
#include "render/smooth_normals.h"
#include "run/colour_by.h"
#include "run/panel_model.h"
#include "run/picture_defaults.h"
#include "run/picture_size.h"
#include "run/sampling.h"
#include "run/scene.h"
#include "run/thread_pool.h"

// What one run leaves for the next that a user can observe: the value the formula variable T
// reads, which the shadow pass leaves as the projection of the last corner left it. Nothing else
// of a run reaches the next.
struct TCarryOver {
  double T = 0.0;
};

// The most quads the stores of one plotter grow to: every surface of a scene at its finest grid.
inline constexpr int32_t kMostQuads =
    static_cast<int32_t>(kMaxSurfaces) * kMaxSegmentCount * kMaxSegmentCount;

// The scale of the pixel-sized lengths of the default picture in a picture of the size.
TPixelScale PixelScaleOf(const TPictureSize& size);

class TPlotter {
 public:
  // Allocates every store once without writing to it, and sizes the canvas to kCanvasWidth x
  // kCanvasHeight (the default picture size). A record that no run has written yet is
  // indeterminate.
  // threadCount: the threads of the run's pool, 0 for one per core. Every picture is the same
  // for every thread count. With poolStart OnDemand the pool's workers start at the first run
  // whose work is worth them, which then allocates; smaller runs stay on the calling thread.
  explicit TPlotter(int32_t threadCount = 0, TPoolStart poolStart = TPoolStart::Now);

  TThreadPool Pool;
  TDraw3D Draw3D;
  TReservedStore<TSurfaceQuad> Quads;  // QuadCapacity() records
  int32_t QuadCount = 0;
  TPostfixProgram ProgramX, ProgramY, ProgramZ;
  // kShadeMapMargin columns and rows more than the canvas, row after row. The blur writes
  // only the inner entries and the compositing reads the canvas's: the edges stay zero.
  TReservedStore<uint8_t> ShadeMap;
  int32_t SegmentCount = 0;
  // The rendering run of a scene: its boxes' texts, its surfaces, their colours and the floor's,
  // in its painting mode and with its parameter lines, which take their stores first where they
  // differ from the last run's (a store that cannot be had is told as the run's error). The
  // picture is drawn at the size SetPictureSize set, which the caller keeps to the scene's: a
  // window decides when its picture follows its size. The first surface's colours and the
  // floor's are read from the scene as they are painted, so that a colour the caller changes in
  // it while the run lets events through is painted with. A call that arrives while a run is in
  // progress (through the host's event dispatch) is ignored. Formula errors, a grid that the store
  // cannot hold or whose limits are equal, and arithmetic faults are shown through
  // host.showErrorDetails, with the formula or box at fault where the run knows it, and end the
  // run. Each letter that is always 0 in a formula is told through host.showWarning before the
  // sampling.
  void Plocha(const TScene& scene, RunHost& host);
  bool IsRunning() const { return running_; }

  // The run's preparation and sampling without its picture: Quads hold the surface of the
  // panel's texts under the run's view and light, while the canvas, the gauge and the view
  // window stay as they are. The picture window is not set up, so that an empty one does not
  // stop it. Errors are shown as the run shows them and give false, as does a call while a run
  // is in progress.
  bool SampleWithoutPicture(const TPanelModel& panel, RunHost& host);

  // Sizes the canvas, the shade map and the picture for a drawable size (IsDrawable), only when
  // it differs from the size they have: a run at that size allocates nothing. The canvas is then
  // white and the shade map zero. A size whose memory CurrentMemoryLimits does not allow, or that
  // cannot be had, changes nothing and gives NotEnoughMemoryMessage.
  [[nodiscard]] std::optional<std::string> SetPictureSize(const TPictureSize& size);
  const TPictureSize& PictureSize() const { return pictureSize_; }
  // How the quads are painted, the plain mode (painter's order, flat) by default. Another mode
  // takes its stores here and the depth buffer follows the picture's size, so that a run
  // allocates nothing; memory that cannot be had changes nothing and gives
  // NotEnoughMemoryMessage.
  [[nodiscard]] std::optional<std::string> SetPaintMode(TPaintMode mode);
  TPaintMode PaintMode() const { return paintMode_; }
  // How many quads the stores hold, kQuadStoreSize at first, the grid of one surface at its most.
  // A run whose visible surfaces need more takes larger stores first, up to kMostQuads, as far as
  // the memory limits allow; nothing else changes them.
  int32_t QuadCapacity() const { return quadCapacity_; }
  // Stores for `quads` quads where they hold fewer (the stored quads are then none); the message
  // when the memory cannot be had, and the stores as they were.
  [[nodiscard]] std::optional<std::string> ReserveQuads(int64_t quads);
  // The colour bars of the surfaces that the last run coloured by a value, all of them, of which
  // it drew the first kMaxDrawnColourBars where its scene shows them. They are the plotter's
  // own: the scene of that run may have changed or gone since.
  const TColourBars& ColourBars() const { return colourBars_; }
  // Where the quads of each surface after the first end in Quads, as the last run sampled them.
  const TSurfaceColours& SurfaceRanges() const { return moreColours_; }
  // The parameter lines drawn over the surfaces (render/grid_lines.h), none by default: each
  // grid's edges on them are marked as it is sampled. Lines take their store here, once; memory
  // that cannot be had changes nothing and gives NotEnoughMemoryMessage.
  [[nodiscard]] std::optional<std::string> SetGridLines(const TGridLines& lines);
  const TGridLines& GridLines() const { return gridLines_; }
  // The picture shown and saved: the canvas, or where it is drawn finer, its blocks averaged
  // down at the end of each run (white from the start of a run until then).
  const TCanvas& Picture() const { return pictureSize_.Antialias > 1 ? picture_ : Draw3D.Canvas; }
  // Averages the finer canvas, as far as it is painted, into the picture (nothing with antialias
  // 1), so that a window can show the run's progress. The end of a run does it too.
  void AveragePicture();

  // The top-limit rule: stores XMin, XMax and YMin from the panel's texts, computes YMax so that
  // the picture window keeps the aspect of a view window's client area of the given size, and
  // writes it with two decimals into EditY2. A client width of 0 raises the division-by-zero
  // fault after the three limits are stored; EditY2 then keeps its text.
  void SetY2(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight);

  // What the formulas' variables read: R, S and the Var* fields of Draw3D, and T the carry-over.
  const TFormulaVariables& FormulaVariables() const { return variables_; }
  const TCarryOver& CarryOver() const { return carryOver_; }
  // A new program starts from TCarryOver{}; a run from a given one draws as after a run that left
  // it.
  void SetCarryOver(const TCarryOver& carryOver) { carryOver_ = carryOver; }
  // The light of the last run, derived from its angles.
  const TLight& Light() const { return light_; }

  // --- The steps of the run, in the order Plocha takes them (public for the benchmark). ---
  // The scene's painting mode and parameter lines, and its colours for the steps below, which
  // read them from the scene: it must outlive them. False when a store they need cannot be had,
  // which has been shown.
  bool UseSceneSettings(const TScene& scene, RunHost& host);
  // The formula texts as read from the panel; they point into the panel's strings.
  struct TFormulaTexts {
    std::string_view x, y, z;
  };
  // Reads every edit box into the view state and SegmentCount; returns the formula texts.
  TFormulaTexts ReadParameters(const TPanelModel& panel);
  // Everything up to the sampling: gauge, parameters, white canvas, window, camera, light,
  // steps, the grid check and the three compilations. False when an error has been shown.
  bool PrepareRun(const TPanelModel& panel, RunHost& host);
  // The part of it that the surface depends on: camera, light, steps, the grid check and the
  // compilations.
  bool PrepareSurface(const TFormulaTexts& formulas, RunHost& host);
  // Samples the grid into Quads; false when an evaluation error or an arithmetic fault of the
  // sampling has been shown, with the formula and the point at fault.
  bool SampleSurface(RunHost& host);
  // Samples each visible surface after the first into Quads after those before it, in its own
  // colours; errors are shown as for the first, with the surface named. True without any.
  bool SampleMoreSurfaces(const TPanelModel& panel, RunHost& host);
  // The shadow and floor pass over the stored quads.
  void CastShadowAndFloor(RunHost& host);
  // The axes' parts that the surfaces hide, over the floor: the box's back edges in painter's
  // order (nothing with exact depth, which tests every line against the surfaces instead).
  void DrawAnnotationsBehind();
  // Sorts the stored quads by distance and paints them, farthest first; in painter's order the
  // cross's lines among them.
  void PaintSurface(RunHost& host);
  // The rest of the axes, their numbers and names, and the title, over the surfaces.
  void DrawAnnotationsInFront();
  // The base colour of each quad of the surfaces coloured by a value, over the ranges of their
  // bars, and a warning where there are more bars than are drawn.
  void ColourByValues(RunHost& host);
  // The colour bars at the right of the canvas, where the scene shows them.
  void DrawColourBars();
  // Where the canvas is drawn finer, averages it down into the picture and repaints.
  void FinishPicture(RunHost& host);

 private:
  void SetLight();
  void SetSteps();
  void ReadScope(const TPanelModel& panel);
  bool SampleGrid(int32_t before, int32_t& sampled, RunHost& host);
  bool SampleOneMoreSurface(const TSurfaceTexts& surface, RunHost& host);
  // What the scene's surface `index` (0 for the first) is coloured by, or none.
  const TColourBy* ColourByOfSurface(size_t index) const;
  // The values of the quads [first, first + count) of surface `index`, where it is coloured by
  // one; a formula's is sampled on the same grid. False when an error has been shown.
  bool SampleValues(size_t index, int32_t first, int32_t count, RunHost& host);
  bool SampleValueFormula(const std::string& formula, int32_t first, int32_t count, RunHost& host);
  bool ReportValueError(std::string_view message, RunHost& host);
  std::optional<std::string> TakeValueStores(int32_t capacity);
  // The colour bars the run draws: none where its scene leaves them out.
  int32_t DrawnColourBars() const;
  // The scale of the pixel-sized lengths of the default picture in this one's canvas.
  TPixelScale PixelScale() const;
  // The error with the surface it comes from named, in a scene of several surfaces.
  TRunError OfSurface(TRunError error) const;
  bool CompileFormulas(const TFormulaTexts& formulas, RunHost& host);
  // An error that is no formula's, with the box to correct when the run knows it.
  bool ReportError(std::string_view text, RunHost& host, std::string TPanelModel::*box = nullptr);
  void ReportEvaluationError(std::string_view message, RunHost& host);
  std::array<const TPostfixProgram*, 3> Programs() const;

  void SizeDepthBuffer();
  // The font of the scene's texts, loaded once for as long as the file stays the same; false
  // when it cannot be had, which has been shown.
  bool UseFont(const TScene& scene, RunHost& host);
  TAnnotationPainter AnnotationPainter();
  // Whether the cross's lines are painted among the quads, in painter's order.
  bool CrossAmongQuads() const;
  void TakeModeStores(int32_t capacity);
  // The quads the visible surfaces of the panel need, by their segment boxes as a run reads them.
  int64_t QuadsNeeded(const TPanelModel& panel);
  bool ReserveQuadsFor(const TPanelModel& panel, RunHost& host);
  void StartPoolWhenWorthIt(int64_t quads);
  void AdviseHugePagesFor(int64_t quads);

  bool running_ = false;
  int32_t quadCapacity_ = kQuadStoreSize;
  TCarryOver carryOver_;
  // The scene whose colours the painting steps read: the one UseSceneSettings took, for as long
  // as the run of it lasts; none: the default colours.
  const TScene* colourSource_ = nullptr;
  const TScene& ColourSource() const;
  double lightAlfa_ = 0.0, lightBeta_ = 0.0;  // the light's angles as read, in degrees
  TLight light_;
  TPaintMode paintMode_;
  // "surface 2 (plane)" while a surface of a scene of several is read and sampled; else empty.
  std::string surfaceLabel_;
  size_t surfaceNumber_ = 0;     // the surface surfaceLabel_ names, 1 for the first; 0 for none
  bool surfaceVisible_ = true;   // whether the first surface is drawn
  TSurfaceColours moreColours_;  // the colours of the surfaces after the first
  // The interpolating painting's stores, taken when a mode first needs them.
  TDepthBuffer depth_;
  TReservedStore<TDepthVertex> depthVertices_{0};
  TReservedStore<TDepthVertex> orderedVertices_{0};
  TReservedStore<TVector3> cornerNormals_{0};
  TReservedStore<TGridPointNormal> normalPoints_{0};
  TReservedStore<int32_t> normalTable_{0};
  // The values of the quads of surfaces coloured by one and their colours, taken when a scene
  // first colours by a value; the program of a value's formula and of 0 beside it.
  TReservedStore<double> quadValues_{0};
  TReservedStore<TRGB> valueColours_{0};
  TPostfixProgram valueProgram_, zeroProgram_;
  uint64_t valueDefinitionsRead_ = 0;
  std::array<TColouredSurface, kMaxSurfaces> coloured_{};
  int32_t colouredCount_ = 0;
  TColourBars colourBars_;
  std::vector<TKeyedStroke> crossStrokes_;
  TGridLines gridLines_;
  TAnnotations annotations_;
  std::unique_ptr<TFont> font_;      // the file's, once a scene asks for text
  std::string defaultFontFile_;      // fontconfig's answer, asked once: the lookup allocates
  std::optional<TAxesBox> axesBox_;  // the run's, about the sampled quads
  TReservedStore<TQuadEdges> gridEdges_{0};  // each record's edges on the lines, once taken
  TPictureSize pictureSize_;
  TCanvas picture_;  // the averaged picture; empty while the canvas is drawn at its own size
  TFormulaVariables variables_;                // bound to Draw3D's fields once
  TFormulaScope scope_;                        // the definitions of the panel being read
  TDefinitionsReading definitions_;            // their fault and warnings
  std::array<uint64_t, 3> definitionsRead_{};  // by each formula, as DefinitionsReadBy tells
  std::string encodedFormula_;                 // the formula being compiled, encoded, reserved once
  std::string errorText_;                      // the formula engine's error text, reserved once
  TPostfixProgram boxProgram_;                 // a constant formula of a box being read
  TReservedStore<double> upperEdgeR_;  // the sampling's record of the row before, one per column
  TSamplingWorkspace sampling_{Pool.ThreadCount()};    // one band per thread of the pool
  TReservedStore<TScreenPoint> cornerPixels_;          // the passes' pixels, four per record
  TReservedStore<TRowSpan> rowSpans_{kQuadStoreSize};  // the passes' rows of each record
  TReservedStore<TRGB> quadColours_{kQuadStoreSize};   // the painting's colours
  TReservedStore<TScreenPoint> orderedPixels_{
      4 * static_cast<size_t>(kQuadStoreSize)};  // and pixels, in its order
  TReservedStore<TQuadOrderEntry> paintOrder_;   // the painting's order, one entry per record
  TReservedStore<TSurfaceQuad> sortedQuads_;  // the painting's sorted records, swapped with Quads
};
