/*
 * Carries a scene from its texts to the finished picture, or only as far as the sampled quads. A
 * run takes the scene's settings, makes room for the quads, reads the boxes, compiles and samples
 * one visible surface after another into Quads, then colours, shadows, paints and annotates what
 * is there. The surfaces share one view state, one set of programs and one segment count, so each
 * is sampled before the next is read. Quad stores stay from run to run and only grow. Steps that
 * can fail show their error through the host and return false; arithmetic faults arrive as
 * exceptions.
 */
#include "run/plotter.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/block_average.h"
#include "render/colour_bar.h"
#include "render/interpolated_painting.h"
#include "render/shadow_floor.h"
#include "run/box_reading.h"
#include "run/memory_limits.h"
#include "run/picture_memory.h"
#include "run/run_errors.h"
#include "run/sampling.h"
#include "run/window_framing.h"

namespace {

// Room for every message of the formula engine, so that reporting one allocates nothing.
constexpr size_t kErrorTextCapacity = 128;

// Room for the encoded text of any formula of the panel, so that compiling allocates nothing.
constexpr size_t kFormulaCapacity = 1024;

// The formula variables R, S, K, N, X, Y, Z read the view state's fields, T the carry-over.
TFormulaVariables VariablesOf(const TDraw3D& d, const TCarryOver& carryOver) {
  // These are addresses, not values: the formulas see whatever the sampling has just written
  // there, and both objects must stay in place for as long as the variables are used.
  return {.R = &d.R,
          .S = &d.S,
          .T = &carryOver.T,
          .K = &d.VarK,
          .N = &d.VarN,
          .X = &d.VarX,
          .Y = &d.VarY,
          .Z = &d.VarZ};
}

// How errors name a surface of a scene of several: "surface 2 (plane)", or "surface 2".
std::string SurfaceLabel(size_t number, const std::string& name) {
  std::string label = "surface " + std::to_string(number);
  if (!name.empty()) label.append(" (").append(name).append(")");
  return label;
}

std::string TooManyQuadsMessage(int64_t needed, int32_t capacity) {
  return "the surfaces need " + std::to_string(needed) + " quads in all, more than the " +
         std::to_string(capacity) + " that one picture holds";
}

// Every byte the stores of a capacity of quads take, with the painting modes', the parameter
// lines' and the values' where they are taken.
uint64_t QuadStoreBytes(int32_t capacity, bool modeStores, bool gridEdges, bool valueStores) {
  const uint64_t quads = static_cast<uint64_t>(capacity);
  // The terms follow the stores that ReserveQuads takes: two of quads, two of four screen points a
  // quad, and one each of the rest. A store added there needs its term here, or the memory check
  // passes over it.
  uint64_t bytes = quads * (2 * sizeof(TSurfaceQuad) + sizeof(double) + 8 * sizeof(TScreenPoint) +
                            sizeof(TRowSpan) + sizeof(TRGB) + sizeof(TQuadOrderEntry));
  if (modeStores) {
    // Each quad has four corners, with a vertex in each of two stores and one normal. The point
    // and table stores are sized by their own functions, as in TakeModeStores.
    bytes += quads * 4 * (2 * sizeof(TDepthVertex) + sizeof(TVector3)) +
             SmoothNormalsPointCapacity(capacity) * sizeof(TGridPointNormal) +
             SmoothNormalsTableCapacity(capacity) * sizeof(int32_t);
  }
  if (gridEdges) bytes += quads * sizeof(TQuadEdges);
  if (valueStores) bytes += quads * (sizeof(double) + sizeof(TRGB));
  return bytes;
}

std::string NotEnoughMemoryForQuads(int64_t quads, uint64_t bytes) {
  return "not enough memory for the " + std::to_string(quads) + " quads of the surfaces (about " +
         ApproximateBytes(bytes) + ")";
}

// Visibility is not looked at: a hidden surface with a value colouring also brings about the value
// stores and, with colour bars on, the font.
bool ColoursByValue(const TPanelModel& panel) {
  if (panel.SurfaceColourBy.On()) return true;
  return std::any_of(panel.MoreSurfaces.begin(), panel.MoreSurfaces.end(),
                     [](const TSurfaceTexts& surface) { return surface.ColourBy.On(); });
}

std::string TooManyBarsWarning(int32_t bars) {
  return "the surfaces are coloured by " + std::to_string(bars) +
         " different values or maps; only the first " + std::to_string(kMaxDrawnColourBars) +
         " colour bars are drawn";
}

// The colours of a plotter that has drawn no scene yet.
const TScene kDefaultScene;

// The scene is the caller's: the run reads its colours only for as long as it lasts.
struct TSceneInUse {
  // Binds the plotter's pointer without setting it; UseSceneSettings does that once the settings
  // are accepted.
  explicit TSceneInUse(const TScene*& source) : source(source) {}
  ~TSceneInUse() { source = nullptr; }
  TSceneInUse(const TSceneInUse&) = delete;
  TSceneInUse& operator=(const TSceneInUse&) = delete;
  const TScene*& source;
};

// Marks a run as in progress for as long as it lasts, however it ends.
class TRunInProgress {
 public:
  explicit TRunInProgress(bool& flag) : flag_(flag) { flag_ = true; }
  ~TRunInProgress() { flag_ = false; }
  TRunInProgress(const TRunInProgress&) = delete;
  TRunInProgress& operator=(const TRunInProgress&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TPlotter::TPlotter(int32_t threadCount, TPoolStart poolStart)
    : Pool(threadCount, poolStart),
      Quads(kQuadStoreSize),
      ShadeMap(ShadeMapEntries(TPictureSize{}), TStoreStart::Zeroed),
      upperEdgeR_(kQuadStoreSize),
      cornerPixels_(4 * static_cast<size_t>(kQuadStoreSize)),
      paintOrder_(kQuadStoreSize),
      sortedQuads_(kQuadStoreSize) {
  Draw3D.Canvas.SetSize(kCanvasWidth, kCanvasHeight);
  variables_ = VariablesOf(Draw3D, carryOver_);
  errorText_.reserve(kErrorTextCapacity);
  encodedFormula_.reserve(kFormulaCapacity);
  // Serves as y and z when a value formula is sampled as x. It reads no definitions, so one
  // compilation lasts for every run.
  CompileExpression("0", errorText_, zeroProgram_);
}

void TPlotter::Plocha(const TScene& scene, RunHost& host) {
  // A Start clicked while the floor pass lets events through would nest a second run.
  if (running_) return;
  TRunInProgress inProgress(running_);
  // Declared before the pointer is set, so that each way out of the run, early return or
  // exception, clears it.
  const TSceneInUse inUse(colourSource_);
  // The settings come first because ReserveQuads tells from the stores already present which
  // optional ones must grow with the quads. A mode switched on after it would have stores of its
  // own moment's capacity only.
  if (!UseSceneSettings(scene, host) || !ReserveQuadsFor(scene.Panel, host)) return;
  const TPanelModel& panel = scene.Panel;
  try {
    // Each of the three has shown its own error before it returns false, so nothing is reported
    // here.
    if (!PrepareRun(panel, host) || !SampleSurface(host) || !SampleMoreSurfaces(panel, host))
      return;
    ColourByValues(host);
    CastShadowAndFloor(host);
    // This also works out axesBox_, which both the painting and the annotations in front read, so
    // it has to come before them.
    DrawAnnotationsBehind();
    PaintSurface(host);
    DrawAnnotationsInFront();
    DrawColourBars();
    FinishPicture(host);
  } catch (const FloatingPointFault& fault) {
    host.showErrorDetails(BoxFaultError(fault, panel, kValueBoxes, &Draw3D));
  }
}

bool TPlotter::UseSceneSettings(const TScene& scene, RunHost& host) {
  std::optional<std::string> refusal;
  // The setters run only on a change, and the first refusal stops the rest. Settings accepted
  // before it stay in force.
  if (scene.Paint != paintMode_) refusal = SetPaintMode(scene.Paint);
  if (!refusal && scene.GridLines != gridLines_) refusal = SetGridLines(scene.GridLines);
  // Once taken, the value stores are kept for later scenes. They start at the present capacity,
  // and ReserveQuads enlarges them together with the quads.
  if (!refusal && quadValues_.size() == 0 && ColoursByValue(scene.Panel))
    refusal = TakeValueStores(quadCapacity_);
  if (refusal) {
    host.showErrorDetails(PlainRunError(*refusal));
    return false;
  }
  if (!UseFont(scene, host)) return false;
  annotations_ = scene.Annotations;
  // Set last, so that a refused scene never becomes the source of colours.
  colourSource_ = &scene;
  return true;
}

bool TPlotter::UseFont(const TScene& scene, RunHost& host) {
  const TAnnotations& annotations = scene.Annotations;
  const bool labelsBars = scene.ColourBars && ColoursByValue(scene.Panel);
  // A scene that writes nothing must not fail for want of a font, so none is looked for.
  if (!annotations.HasText() && !labelsBars) return true;
  // The search for a default font is made at most until it succeeds once; its path is then kept. A
  // scene that names its own file does not need it.
  if (annotations.fontFile.empty() && defaultFontFile_.empty()) {
    const TFontLookup lookup = FindDefaultFont();
    if (!lookup.file) {
      host.showErrorDetails(PlainRunError(lookup.error));
      return false;
    }
    defaultFontFile_ = *lookup.file;
  }
  const std::string& file = annotations.fontFile.empty() ? defaultFontFile_ : annotations.fontFile;
  // The path alone decides, so a repeat run with the same file loads nothing.
  if (font_ != nullptr && font_->File() == file) return true;
  std::string error;
  std::unique_ptr<TFont> font = TFont::Load(file, error);
  if (font == nullptr) {
    host.showErrorDetails(PlainRunError(error));
    return false;
  }
  // The former font is given up only now that the new one has loaded; a failed load leaves it in
  // place.
  font_ = std::move(font);
  return true;
}

const TScene& TPlotter::ColourSource() const {
  // The pointer is null between runs, and the default scene answers then.
  return colourSource_ != nullptr ? *colourSource_ : kDefaultScene;
}

bool TPlotter::SampleWithoutPicture(const TPanelModel& panel, RunHost& host) {
  // A call during a run returns false without showing an error. Otherwise no scene is set here, so
  // ColourByOfSurface gives null and no surface has its values sampled.
  if (running_) return false;
  TRunInProgress inProgress(running_);
  if (!ReserveQuadsFor(panel, host)) return false;
  try {
    // ReadParameters belongs inside the try, since a box whose value faults throws from there.
    return PrepareSurface(ReadParameters(panel), host) && SampleSurface(host) &&
           SampleMoreSurfaces(panel, host);
  } catch (const FloatingPointFault& fault) {
    // The picture window is not set up here, so its limits raise nothing.
    host.showErrorDetails(BoxFaultError(fault, panel, kValueBoxes, nullptr));
    return false;
  }
}

std::optional<std::string> TPlotter::SetPictureSize(const TPictureSize& size) {
  if (size == pictureSize_) return std::nullopt;
  if (auto refusal = PictureMemoryRefusal(size, CurrentMemoryLimits())) return refusal;
  // The new stores are all taken before the old ones go, so that a size that cannot be had
  // leaves the picture as it was; the limits above count the old ones as held.
  try {
    TCanvas canvas, picture;
    canvas.SetSize(size.CanvasWidth(), size.CanvasHeight());
    TReservedStore<uint8_t> shadeMap(ShadeMapEntries(size), TStoreStart::Zeroed);
    // With a factor of 1 the canvas is itself the picture, and picture_ is replaced by a canvas
    // that was never sized.
    if (size.Antialias > 1) picture.SetSize(size.PictureWidth(), size.PictureHeight());
    Draw3D.Canvas = std::move(canvas);
    ShadeMap.swap(shadeMap);
    picture_ = std::move(picture);
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryMessage(size);
  }
  // Recorded only once the stores of that size are in place, because the pixel scale and the
  // averaging rely on the two agreeing.
  pictureSize_ = size;
  // The depth buffer must match the canvas to the pixel, so a mode that uses it has it resized at
  // once.
  if (!paintMode_.IsPlain()) {
    try {
      SizeDepthBuffer();
    } catch (const std::bad_alloc&) {
      // At this point the new size is already in force and stays so, although a message is
      // returned. Only the painting mode falls back to plain, which works without the depth
      // buffer.
      paintMode_ = {};
      return NotEnoughMemoryMessage(size);
    }
  }
  return std::nullopt;
}

void TPlotter::SizeDepthBuffer() {
  const TCanvas& canvas = Draw3D.Canvas;
  // Nothing is allocated when the sides already match, so a change between two modes that are not
  // plain costs no new buffer.
  if (depth_.Width() != canvas.Width() || depth_.Height() != canvas.Height())
    depth_.SetSize(canvas.Width(), canvas.Height());
}

std::optional<std::string> TPlotter::SetPaintMode(TPaintMode mode) {
  if (mode.IsPlain()) {
    // The mode stores are not released, so a later switch back finds them.
    paintMode_ = mode;
    return std::nullopt;
  }
  try {
    // One store answers for all five, as TakeModeStores replaces them together or not at all.
    if (depthVertices_.size() == 0) TakeModeStores(quadCapacity_);
    SizeDepthBuffer();
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryMessage(pictureSize_);
  }
  // Assigned after everything has been taken, so that a refusal leaves the former mode in force.
  paintMode_ = mode;
  return std::nullopt;
}

// All of them are taken before any is replaced, so that memory that cannot be had changes nothing.
void TPlotter::TakeModeStores(int32_t capacity) {
  const size_t corners = 4 * static_cast<size_t>(capacity);
  TReservedStore<TDepthVertex> vertices(corners);
  TReservedStore<TDepthVertex> orderedVertices(corners);
  TReservedStore<TVector3> normals(corners);
  TReservedStore<TGridPointNormal> points(SmoothNormalsPointCapacity(capacity));
  TReservedStore<int32_t> table(SmoothNormalsTableCapacity(capacity));
  depthVertices_.swap(vertices);
  orderedVertices_.swap(orderedVertices);
  cornerNormals_.swap(normals);
  normalPoints_.swap(points);
  normalTable_.swap(table);
}

std::optional<std::string> TPlotter::ReserveQuads(int64_t quads) {
  // The capacity never shrinks: a smaller scene uses the front of the stores and keeps the sampled
  // quads as they are.
  if (quads <= quadCapacity_) return std::nullopt;
  // A larger demand is cut to kMostQuads without a refusal here; SampleOneMoreSurface later
  // compares the running sum with the capacity and reports the surface that no longer fits.
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(quads, kMostQuads));
  // A store that exists must keep pace with the quads even when its setting is off at present,
  // since switching it on again looks only at whether the store is there.
  const bool modeStores = depthVertices_.size() > 0, gridEdges = gridEdges_.size() > 0;
  const bool valueStores = quadValues_.size() > 0;
  const uint64_t bytes = QuadStoreBytes(capacity, modeStores, gridEdges, valueStores);
  if (!FitsInMemory(bytes, CurrentMemoryLimits())) return NotEnoughMemoryForQuads(quads, bytes);
  try {
    const size_t corners = 4 * static_cast<size_t>(capacity);
    TReservedStore<TSurfaceQuad> quadStore(capacity), sorted(capacity);
    TReservedStore<double> upperEdge(capacity);
    TReservedStore<TScreenPoint> pixels(corners), ordered(corners);
    TReservedStore<TRowSpan> spans(capacity);
    TReservedStore<TRGB> colours(capacity);
    TReservedStore<TQuadOrderEntry> order(capacity);
    // Size 0 where the option has never been used, so that the same declarations serve both cases;
    // such a store is not swapped in.
    TReservedStore<TQuadEdges> edges(gridEdges ? capacity : 0);
    TReservedStore<double> values(valueStores ? capacity : 0);
    TReservedStore<TRGB> valueColours(valueStores ? capacity : 0);
    // Last, as it replaces its stores itself once it has them all.
    if (modeStores) TakeModeStores(capacity);
    // Every allocation lies behind, so the swaps replace the whole set together. The old stores go
    // with the locals at the end of the block.
    Quads.swap(quadStore);
    sortedQuads_.swap(sorted);
    upperEdgeR_.swap(upperEdge);
    cornerPixels_.swap(pixels);
    orderedPixels_.swap(ordered);
    rowSpans_.swap(spans);
    quadColours_.swap(colours);
    paintOrder_.swap(order);
    if (gridEdges) gridEdges_.swap(edges);
    if (valueStores) {
      quadValues_.swap(values);
      valueColours_.swap(valueColours);
    }
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryForQuads(quads, bytes);
  }
  quadCapacity_ = capacity;
  // The records of the last grid went with the old stores, so none may be counted any more.
  QuadCount = 0;
  return std::nullopt;
}

int64_t TPlotter::QuadsNeeded(const TPanelModel& panel) {
  // A segment box may hold a formula that reads the definitions, so the scope has to be current
  // before any box is read.
  ReadScope(panel);
  const auto gridQuads = [this](const std::string& segments) -> int64_t {
    try {
      const double count = TakeBoxValue(ReadBox(segments, TBoxKind::WholeNumber, encodedFormula_,
                                                errorText_, boxProgram_, &scope_));
      // 100 segments need 10000 quads, and a second visible surface of 50 brings the sum to 12500.
      // A count out of range, NaN included, adds nothing here; the run reads the box again and
      // reports it.
      return count >= 1 && count <= kMaxSegmentCount ? static_cast<int64_t>(count * count) : 0;
    } catch (const FloatingPointFault&) {
      return 0;  // told by the run, which reads the box again
    }
  };
  int64_t needed = panel.SurfaceVisible ? gridQuads(panel.EditSegm) : 0;
  for (const TSurfaceTexts& surface : panel.MoreSurfaces) {
    if (surface.Visible) needed += gridQuads(surface.EditSegm);
  }
  return needed;
}

bool TPlotter::ReserveQuadsFor(const TPanelModel& panel, RunHost& host) {
  const int64_t quads = QuadsNeeded(panel);
  const std::optional<std::string> refusal = ReserveQuads(quads);
  if (refusal) host.showErrorDetails(PlainRunError(*refusal));
  // Started even after a refusal, while the advice on pages is given only when the stores have
  // grown to suit the count.
  StartPoolWhenWorthIt(quads);
  if (!refusal) AdviseHugePagesFor(quads);
  return !refusal;
}

// The stores a run writes as far as its quads.
void TPlotter::AdviseHugePagesFor(int64_t quads) {
  const auto records = static_cast<size_t>(quads);
  Quads.AdviseHugePagesFor(records);
  sortedQuads_.AdviseHugePagesFor(records);
  cornerPixels_.AdviseHugePagesFor(4 * records);
  orderedPixels_.AdviseHugePagesFor(4 * records);
  rowSpans_.AdviseHugePagesFor(records);
  paintOrder_.AdviseHugePagesFor(records);
  depthVertices_.AdviseHugePagesFor(4 * records);
  orderedVertices_.AdviseHugePagesFor(4 * records);
  cornerNormals_.AdviseHugePagesFor(4 * records);
}

// By measurement, the workers take about as long to start as one thread takes to draw a floor
// of twice the default picture's pixels, and a quad (sampled, shadowed and painted) costs about
// as much as kPixelsPerQuad pixels: less work than that is done sooner on the calling thread.
void TPlotter::StartPoolWhenWorthIt(int64_t quads) {
  constexpr int64_t kPixelsPerQuad = 300;
  constexpr int64_t kWorkWorthThreads = 2 * int64_t{kCanvasWidth} * kCanvasHeight;
  const int64_t pixels = int64_t{Draw3D.Canvas.Width()} * Draw3D.Canvas.Height();
  // The default canvas has 505 x 355 = 179275 pixels and the threshold is 358550, so the quads
  // must make up 179275. A grid of 24 segments (576 quads, 172800) stays on one thread; one of 25
  // (625 quads, 187500) starts the workers.
  if (pixels + kPixelsPerQuad * quads >= kWorkWorthThreads) Pool.Start();
}

std::optional<std::string> TPlotter::SetGridLines(const TGridLines& lines) {
  // The edges are taken when lines are first switched on and kept when they go off. If they cannot
  // be had, the former line setting remains.
  if (lines.On() && gridEdges_.size() == 0) {
    try {
      TReservedStore<TQuadEdges> edges(quadCapacity_);
      gridEdges_.swap(edges);
    } catch (const std::bad_alloc&) {
      return NotEnoughMemoryMessage(pictureSize_);
    }
  }
  gridLines_ = lines;
  return std::nullopt;
}

std::optional<std::string> TPlotter::TakeValueStores(int32_t capacity) {
  try {
    TReservedStore<double> values(capacity);
    TReservedStore<TRGB> colours(capacity);
    // Swapped only when both have been had, so the size of quadValues_ speaks for the pair.
    quadValues_.swap(values);
    valueColours_.swap(colours);
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryMessage(pictureSize_);
  }
  return std::nullopt;
}

void TPlotter::SetY2(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight) {
  TDraw3D& d = Draw3D;
  // The limits may be formulas that read the definitions. Nothing here catches a fault from a box:
  // it passes to the caller, and EditY2 is not rewritten.
  ReadScope(panel);
  const auto readNumber = [this](const std::string& text) {
    return TakeBoxValue(
        ReadBox(text, TBoxKind::Number, encodedFormula_, errorText_, boxProgram_, &scope_));
  };
  d.XMin = readNumber(panel.EditX1);
  d.XMax = readNumber(panel.EditX2);
  d.YMin = readNumber(panel.EditY1);
  // A minimised view window has no width; the limits above stay stored, EditY2 keeps its text.
  d.YMax = TopLimitFor(d.XMin, d.XMax, d.YMin, clientWidth, clientHeight);
  panel.EditY2 = FormatFixed2(d.YMax);
}

void TPlotter::ReadScope(const TPanelModel& panel) {
  // A fault or warning in the definitions is only stored here; PrepareSurface and CompileFormulas
  // report it once a run gets that far.
  definitions_ = ReadDefinitions(panel.Definitions, scope_);
}

TPlotter::TFormulaTexts TPlotter::ReadParameters(const TPanelModel& panel) {
  TDraw3D& d = Draw3D;
  ReadScope(panel);
  // A constant formula in a box is compiled through the texts the formulas take later, which are
  // reserved: reading the boxes allocates nothing.
  const auto read = [this, &panel](std::string TPanelModel::*box) {
    // The kind is dereferenced unchecked, so every box read this way must be one that BoxKindOf
    // knows.
    return TakeBoxValue(
        ReadBox(panel.*box, *BoxKindOf(box), encodedFormula_, errorText_, boxProgram_, &scope_));
  };
  // The first box that faults ends the reading by an exception, so the order of these lines
  // decides which of several bad boxes is reported. The fields before it already hold their new
  // values.
  d.XMin = read(&TPanelModel::EditX1);
  d.XMax = read(&TPanelModel::EditX2);
  d.YMin = read(&TPanelModel::EditY1);
  // The top limit is the two-decimal text SetY2 wrote last, not a fresh computation.
  d.YMax = read(&TPanelModel::EditY2);
  d.RMin = read(&TPanelModel::EditBoundR1);
  d.RMax = read(&TPanelModel::EditBoundR2);
  d.SMin = read(&TPanelModel::EditBoundS1);
  d.SMax = read(&TPanelModel::EditBoundS2);
  d.AlfaView = read(&TPanelModel::EditAlfaView);
  d.BetaView = read(&TPanelModel::EditBetaView);
  d.CenterDist = read(&TPanelModel::EditD);
  const TFormulaTexts formulas{panel.EditRovX, panel.EditRovY, panel.EditRovZ};
  lightAlfa_ = read(&TPanelModel::EditAlfaLight);
  lightBeta_ = read(&TPanelModel::EditBetaLight);
  SegmentCount = static_cast<int32_t>(read(&TPanelModel::EditSegm));
  surfaceVisible_ = panel.SurfaceVisible;
  // What the previous run left about its surfaces is cleared before anything can fail, so that an
  // error is not put down to an old surface and no old colour range is painted.
  surfaceLabel_.clear();
  surfaceNumber_ = 0;
  moreColours_ = {};
  colouredCount_ = 0;
  colourBars_.count = 0;  // the bars keep the room of their texts for the next run's
  // A panel with a single surface gets no label, which makes OfSurface leave its errors as they
  // are.
  if (!panel.MoreSurfaces.empty()) {
    surfaceLabel_ = SurfaceLabel(1, panel.SurfaceName);
    surfaceNumber_ = 1;
  }
  return formulas;
}

bool TPlotter::PrepareRun(const TPanelModel& panel, RunHost& host) {
  host.setProgress(0);
  host.showProgress(true);
  // Read before the canvas is cleared: a box that faults leaves by an exception, and the last
  // picture is still there.
  const TFormulaTexts formulas = ReadParameters(panel);
  TDraw3D& d = Draw3D;
  d.Canvas.Fill(kWhite);
  picture_.Fill(kWhite);
  host.showViewWindow();
  // The window is mapped to the canvas drawn on, so with a finer canvas the camera already works
  // in the fine pixels.
  d.Camera.SetWindow(d.XMin, d.XMax, d.YMin, d.YMax, d.Canvas.Width(), d.Canvas.Height());
  if (pictureSize_.Antialias > 1) d.Camera.CentreOnBlocks(pictureSize_.Antialias);
  return PrepareSurface(formulas, host);
}

bool TPlotter::PrepareSurface(const TFormulaTexts& formulas, RunHost& host) {
  TDraw3D& d = Draw3D;
  d.Camera.SetView(d.AlfaView, d.BetaView, d.CenterDist);
  SetLight();
  // With the first surface hidden, its segments and formulas are not examined at all. The
  // definitions still are, because the surfaces after it read them.
  if (!surfaceVisible_) {
    if (!definitions_.fault) return true;
    host.showErrorDetails(DefinitionError(*definitions_.fault));
    return false;
  }
  // Checked before the steps are divided out, so that 0 segments is not a division by zero.
  if (SegmentCount < 1) return ReportError(kBadSegmentCount, host, &TPanelModel::EditSegm);
  SetSteps();
  // The capacity was reserved from the same boxes before the run; this check keeps the grid within
  // what was actually had.
  const std::string_view gridProblem = CheckGrid(Draw3D, SegmentCount, quadCapacity_);
  if (!gridProblem.empty()) return ReportError(gridProblem, host);
  return CompileFormulas(formulas, host);
}

void TPlotter::SetLight() {
  light_ = LightOfAngles(lightAlfa_, lightBeta_);
  Draw3D.Light = light_.Direction;
}

void TPlotter::SetSteps() {
  TDraw3D& d = Draw3D;
  // Range and quotient are taken in long double and rounded to double once. The default limits of
  // r, 2 to 6.75, over 100 segments give a step of 0.0475.
  const long double segments = SegmentCount;
  d.RStep = static_cast<double>((static_cast<long double>(d.RMax) - d.RMin) / segments);
  d.SStep = static_cast<double>((static_cast<long double>(d.SMax) - d.SMin) / segments);
}

bool TPlotter::CompileFormulas(const TFormulaTexts& formulas, RunHost& host) {
  // Told before any formula is compiled, since a formula that reads a faulty definition would
  // otherwise be blamed for it.
  if (definitions_.fault) {
    host.showErrorDetails(DefinitionError(*definitions_.fault));
    return false;
  }
  const std::string_view texts[] = {formulas.x, formulas.y, formulas.z};
  TPostfixProgram* programs[] = {&ProgramX, &ProgramY, &ProgramZ};
  for (size_t k = 0; k < 3; ++k) {
    try {
      // Failure comes in two ways, an exception for an arithmetic fault and a text in errorText_
      // for the rest; both end as the same kind of error, naming formula k.
      CompileExpression(texts[k], errorText_, *programs[k], encodedFormula_, &scope_);
    } catch (const FloatingPointFault& fault) {
      host.showErrorDetails(OfSurface(CompileError(k, texts[k], fault.what(), &scope_)));
      return false;
    }
    if (!errorText_.empty()) {
      host.showErrorDetails(OfSurface(CompileError(k, texts[k], errorText_, &scope_)));
      return false;
    }
    // Taken at once, because the next formula is encoded into the same text. An evaluation error
    // later uses it to tell which definitions the formula had read.
    definitionsRead_[k] = DefinitionsReadBy(encodedFormula_, scope_);
  }
  for (const std::string& warning : definitions_.warnings) host.showWarning(warning);
  WarnOfZeroLetters(Programs(), host);
  return true;
}

bool TPlotter::SampleSurface(RunHost& host) {
  if (!surfaceVisible_) {
    // The surfaces after it then start at record 0.
    QuadCount = 0;
    return true;
  }
  // QuadCount is passed by reference, so the grid has set it by the time the values are sampled
  // over the same records.
  return SampleGrid(0, QuadCount, host) && SampleValues(0, 0, QuadCount, host);
}

// The grid of the surface being read into Quads after the `before` records of the surfaces
// before it, counted in `sampled`.
bool TPlotter::SampleGrid(int32_t before, int32_t& sampled, RunHost& host) {
  try {
    // Quads are written behind the earlier surfaces and the room is reduced to match, while the
    // upper-edge store is used from its start again for each surface.
    if (SampleQuads(Draw3D, SegmentCount, {ProgramX, ProgramY, ProgramZ, variables_},
                    Quads.data() + before, upperEdgeR_.data(), quadCapacity_ - before, sampled,
                    errorText_, sampling_, Pool, &host)) {
      // The grid's edges on the parameter lines, by its own rows and columns.
      static_assert(kMostGridLineSpacing == kMaxSegmentCount);
      if (gridLines_.On())
        MarkGridLineEdges(gridEdges_.data() + before, SegmentCount, SegmentCount, gridLines_.every);
      return true;
    }
  } catch (const FloatingPointFault& fault) {
    ReportEvaluationError(fault.what(), host);
    return false;
  }
  // Reached when the sampling returned false, with its reason in errorText_ rather than in an
  // exception.
  ReportEvaluationError(errorText_, host);
  return false;
}

bool TPlotter::SampleMoreSurfaces(const TPanelModel& panel, RunHost& host) {
  moreColours_ = {};
  if (panel.MoreSurfaces.empty()) return true;
  // The ranges are ends, not lengths: a first surface of 10000 quads and a second of 2500 give
  // firstEnd 10000 and ends[0] 12500.
  moreColours_.firstEnd = QuadCount;
  for (size_t k = 0; k < panel.MoreSurfaces.size(); ++k) {
    const TSurfaceTexts& surface = panel.MoreSurfaces[k];
    if (!surface.Visible) continue;
    // The number counts hidden surfaces too, while the ranges count only visible ones. With
    // surface 2 hidden, the next is still called surface 3 but takes ends[0].
    surfaceLabel_ = SurfaceLabel(k + 2, surface.Name);
    surfaceNumber_ = k + 2;
    if (!SampleOneMoreSurface(surface, host)) return false;
    const int32_t n = moreColours_.count++;
    moreColours_.ends[n] = QuadCount;
    const TSurfaceColours::TPair sides =
        TSurfaceColours::PaintedSides(surface.RightColor, surface.WrongColor, surface.SwapSides);
    moreColours_.right[n] = sides.right;
    moreColours_.wrong[n] = sides.wrong;
  }
  // Errors raised later in the run belong to no one surface, so the last one's label must not
  // stick to them.
  surfaceLabel_.clear();
  surfaceNumber_ = 0;
  return true;
}

// A surface after the first, read and sampled as the first is, its quads after the others.
bool TPlotter::SampleOneMoreSurface(const TSurfaceTexts& surface, RunHost& host) {
  TDraw3D& d = Draw3D;
  // The surface's text is read with the kind of the panel's box for the same quantity, so both
  // follow the same rules. The scope is the one ReadParameters filled.
  const auto read = [this](const std::string& text, std::string TPanelModel::*box) {
    return TakeBoxValue(
        ReadBox(text, *BoxKindOf(box), encodedFormula_, errorText_, boxProgram_, &scope_));
  };
  // These fields, the segment count and the three programs are the first surface's too. They are
  // overwritten here, which is possible because its quads and values are already complete.
  d.RMin = read(surface.EditBoundR1, &TPanelModel::EditBoundR1);
  d.RMax = read(surface.EditBoundR2, &TPanelModel::EditBoundR2);
  d.SMin = read(surface.EditBoundS1, &TPanelModel::EditBoundS1);
  d.SMax = read(surface.EditBoundS2, &TPanelModel::EditBoundS2);
  SegmentCount = static_cast<int32_t>(read(surface.EditSegm, &TPanelModel::EditSegm));
  if (SegmentCount < 1) return ReportError(kBadSegmentCount, host, &TPanelModel::EditSegm);
  SetSteps();
  const std::string_view gridProblem = CheckGrid(d, SegmentCount, quadCapacity_);
  if (!gridProblem.empty()) return ReportError(gridProblem, host);
  // CheckGrid has looked at this grid alone; here it is added to the quads already stored, in 64
  // bits so that the sum cannot overflow.
  const int64_t needed = int64_t{QuadCount} + int64_t{SegmentCount} * SegmentCount;
  if (needed > quadCapacity_) return ReportError(TooManyQuadsMessage(needed, quadCapacity_), host);
  if (!CompileFormulas({surface.EditRovX, surface.EditRovY, surface.EditRovZ}, host)) return false;
  int32_t sampled = 0;
  const int32_t first = QuadCount;
  const bool done = SampleGrid(first, sampled, host);
  // Added after a failure as well, so that QuadCount takes in whatever the sampling counted.
  QuadCount += sampled;
  // Index 0 is the panel's own surface, so surface 2 has index 1 and is found in MoreSurfaces[0].
  return done && SampleValues(surfaceNumber_ - 1, first, sampled, host);
}

const TColourBy* TPlotter::ColourByOfSurface(size_t index) const {
  if (colourSource_ == nullptr) return nullptr;
  const TPanelModel& panel = colourSource_->Panel;
  // The result points into the caller's scene and is good only during the run. It is null without
  // a scene, for an index past the last surface and for a colouring that is off.
  const TColourBy* colourBy = index == 0 ? &panel.SurfaceColourBy
                              : index <= panel.MoreSurfaces.size()
                                  ? &panel.MoreSurfaces[index - 1].ColourBy
                                  : nullptr;
  return colourBy != nullptr && colourBy->On() ? colourBy : nullptr;
}

bool TPlotter::SampleValues(size_t index, int32_t first, int32_t count, RunHost& host) {
  const TColourBy* colourBy = ColourByOfSurface(index);
  if (colourBy == nullptr || quadValues_.size() == 0) return true;
  // The range is noted for ColourByValues, which turns the values of all coloured surfaces into
  // colours together once the sampling is over.
  coloured_[colouredCount_++] = {colourBy, first, first + count};
  // A value that is simply a coordinate is already in the sampled quads, so no formula has to be
  // evaluated a second time.
  if (const std::optional<int32_t> coordinate = CoordinateOf(colourBy->Value)) {
    CoordinateMeans(Quads.data() + first, count, *coordinate, quadValues_.data() + first);
    return true;
  }
  return SampleValueFormula(colourBy->Value, first, count, host);
}

// The formula is sampled as x on the surface's grid, into the records the painting sorts into
// later, and each quad's value is the mean of its corners' x. R and S are left as the surface's
// own sampling left them.
bool TPlotter::SampleValueFormula(const std::string& formula, int32_t first, int32_t count,
                                  RunHost& host) {
  try {
    CompileExpression(formula, errorText_, valueProgram_, encodedFormula_, &scope_);
  } catch (const FloatingPointFault& fault) {
    host.showErrorDetails(
        OfSurface(ColourValueError(CompileError(0, formula, fault.what(), &scope_))));
    return false;
  }
  if (!errorText_.empty()) {
    host.showErrorDetails(
        OfSurface(ColourValueError(CompileError(0, formula, errorText_, &scope_))));
    return false;
  }
  valueDefinitionsRead_ = DefinitionsReadBy(encodedFormula_, scope_);
  TDraw3D& d = Draw3D;
  // Put back only after success. When the sampling fails, R and S stay at the corner where it
  // stopped, and ReportValueError reads them there.
  const double r = d.R, s = d.S;
  TSurfaceQuad* grid = sortedQuads_.data() + first;
  int32_t sampled = 0;
  bool done = false;
  try {
    done = SampleQuads(d, SegmentCount, {valueProgram_, zeroProgram_, zeroProgram_, variables_},
                       grid, upperEdgeR_.data(), quadCapacity_ - first, sampled, errorText_,
                       sampling_, Pool, &host);
  } catch (const FloatingPointFault& fault) {
    return ReportValueError(fault.what(), host);
  }
  if (!done) return ReportValueError(errorText_, host);
  d.R = r;
  d.S = s;
  // Coordinate 0 is x, where the value was sampled. The grid has the surface's own limits and
  // steps, so record k here belongs to quad k there.
  CoordinateMeans(grid, count, 0, quadValues_.data() + first);
  return true;
}

bool TPlotter::ReportValueError(std::string_view message, RunHost& host) {
  const TPostfixProgram* value = &valueProgram_;
  // EvaluationError expects three programs; giving the value's for each makes the message speak of
  // that formula whichever one it picks.
  host.showErrorDetails(OfSurface(ColourValueError(
      EvaluationError(message, {value, value, value}, variables_, Draw3D.R, Draw3D.S, &scope_,
                      {valueDefinitionsRead_, valueDefinitionsRead_, valueDefinitionsRead_}))));
  return false;
}

void TPlotter::ColourByValues(RunHost& host) {
  ColourBarsOf(coloured_.data(), colouredCount_, quadValues_.data(), valueColours_.data(),
               colourBars_);
  // Without coloured surfaces the value pointer in moreColours_ stays as ReadParameters or
  // SampleMoreSurfaces reset it. The call above still runs, with a count of 0.
  if (colouredCount_ == 0) return;
  const TScene& scene = ColourSource();
  const TPanelModel& panel = scene.Panel;
  moreColours_.valueColours = valueColours_.data();
  moreColours_.firstValueSides = ValueSidesOf(panel.SurfaceColourBy, panel.SurfaceSwapSides);
  int32_t n = 0;
  // The index advances on visible surfaces only, coloured or not, to stay in step with the ends
  // and colours that SampleMoreSurfaces stored.
  for (const TSurfaceTexts& surface : panel.MoreSurfaces) {
    if (surface.Visible)
      moreColours_.valueSides[n++] = ValueSidesOf(surface.ColourBy, surface.SwapSides);
  }
  if (scene.ColourBars && colourBars_.count > kMaxDrawnColourBars)
    host.showWarning(TooManyBarsWarning(colourBars_.count));
}

void TPlotter::DrawColourBars() {
  if (!ColourSource().ColourBars) return;
  TCanvas& canvas = Draw3D.Canvas;
  const TPixelScale scale = PixelScale();
  // The number drawn goes into each bar's place as well as its index, so it has to be settled
  // before the first bar is drawn.
  const int32_t drawn = DrawnColourBars();
  for (int32_t k = 0; k < drawn; ++k) {
    const TColourBar& bar = colourBars_.bars[k];
    DrawColourBar(canvas, ColourBarPlace(canvas.Width(), canvas.Height(), scale, k, drawn), scale,
                  bar.colourBy.Map, bar.range, BarTicks(bar.range), bar.colourBy.Value,
                  font_.get());
  }
}

int32_t TPlotter::DrawnColourBars() const {
  // Shared with AnnotationPainter, so that the annotations leave room for exactly as many bars as
  // are drawn.
  return ColourSource().ColourBars ? std::min(colourBars_.count, kMaxDrawnColourBars) : 0;
}

TPixelScale PixelScaleOf(const TPictureSize& size) {
  // The pixel-sized steps follow the width: the top-limit rule keeps the pixels square, so with
  // the same limits the picture is the default one enlarged by the ratio of the widths.
  return {size.Antialias * size.ClientWidth, kClientWidth};
}

TPixelScale TPlotter::PixelScale() const {
  return PixelScaleOf(pictureSize_);
}

TRunError TPlotter::OfSurface(TRunError error) const {
  if (surfaceLabel_.empty()) return error;
  // An error in x of a named second surface then reads "surface 2 (plane), x"; one that concerns
  // no formula carries the label alone.
  error.formula = error.formula.empty() ? surfaceLabel_ : surfaceLabel_ + ", " + error.formula;
  error.surface = surfaceNumber_;
  return error;
}

// The sampling leaves R and S at the corner where it stopped.
void TPlotter::ReportEvaluationError(std::string_view message, RunHost& host) {
  // Programs() gives the formulas compiled last, which are those of the surface being sampled,
  // since each is sampled before the next is compiled.
  host.showErrorDetails(
      OfSurface(EyeDistanceError(EvaluationError(message, Programs(), variables_, Draw3D.R,
                                                 Draw3D.S, &scope_, definitionsRead_),
                                 Draw3D.CenterDist)));
}

std::array<const TPostfixProgram*, 3> TPlotter::Programs() const {
  return {&ProgramX, &ProgramY, &ProgramZ};
}

void TPlotter::CastShadowAndFloor(RunHost& host) {
  const TCanvas& canvas = Draw3D.Canvas;
  const TShadeMap shadeMap{ShadeMap.data(), canvas.Width() + kShadeMapMargin,
                           canvas.Height() + kShadeMapMargin};
  const TPixelScale scale = PixelScale();
  const TScene& scene = ColourSource();
  // Without floor colours of its own the scene lends the floor the first surface's pair.
  const TRGB& floorRight = scene.FloorColors ? (*scene.FloorColors)[0] : scene.RightColor;
  const TRGB& floorWrong = scene.FloorColors ? (*scene.FloorColors)[1] : scene.WrongColor;
  ShadowAndFloor(Draw3D, Quads.data(), QuadCount, light_, carryOver_.T, shadeMap, floorRight,
                 floorWrong, host, Pool, {cornerPixels_.data(), rowSpans_.data()}, scale);
}

void TPlotter::PaintSurface(RunHost& host) {
  const TGridLinePainting lines =
      gridLines_.On() ? TGridLinePainting{gridLines_, gridEdges_.data()} : TGridLinePainting{};
  // The floor has taken the first surface's colours as they are; only its quads swap them.
  const TScene& scene = ColourSource();
  const TSurfaceColours::TPair first = TSurfaceColours::PaintedSides(
      scene.RightColor, scene.WrongColor, scene.Panel.SurfaceSwapSides);
  // The strokes' store is kept from run to run, so that a repeat run allocates nothing for them.
  std::vector<TKeyedStroke>& strokes = crossStrokes_;
  strokes.clear();
  // In painter's order the axes have no depth buffer to hide them, so their strokes are collected
  // here and handed to the painting, which sets them among the quads.
  if (CrossAmongQuads()) {
    TAnnotationPainter painter = AnnotationPainter();
    painter.strokes = &strokes;
    DrawCrossAxes(painter, *axesBox_, annotations_.names);
  }
  // The plain painting uses the stores of screen points; the other modes use the depth and normal
  // stores, which exist because SetPaintMode takes them before it accepts such a mode.
  if (paintMode_.IsPlain()) {
    SortAndPaintQuads(Draw3D, Quads.data(), QuadCount, first.right, first.wrong, host, Pool,
                      {cornerPixels_.data(), paintOrder_.data(), sortedQuads_.data(),
                       quadColours_.data(), rowSpans_.data(), orderedPixels_.data()},
                      moreColours_, lines, strokes);
  } else {
    SortAndPaintInterpolated(Draw3D, Quads.data(), QuadCount, first.right, first.wrong, paintMode_,
                             host, Pool,
                             {paintOrder_.data(),
                              sortedQuads_.data(),
                              depthVertices_.data(),
                              orderedVertices_.data(),
                              quadColours_.data(),
                              rowSpans_.data(),
                              cornerNormals_.data(),
                              {normalPoints_.data(), normalTable_.data(), quadCapacity_},
                              &depth_},
                             moreColours_, lines, strokes);
  }
  // The sorted records become the store, as if they had been sorted in place.
  Quads.swap(sortedQuads_);
}

TAnnotationPainter TPlotter::AnnotationPainter() {
  // Sizes as in the default picture, enlarged with it as the shadow's blur is.
  const TPixelScale scale = PixelScale();
  constexpr int32_t kLineWidth = 1;
  const int32_t bars = DrawnColourBars();
  // At the smallest window, 64 wide, the scale is 0.128 and a small size could come out as 0, so
  // each is held to at least one pixel.
  const int32_t labelPixels = std::max(ScaledPixels(scale, kLabelPixels), 1);
  // The text ends where the colour bars begin; infinity stands for no limit when there are none.
  const double textRight = bars > 0 ? LeftOfColourBars(Draw3D.Canvas.Width(), scale, bars)
                                    : std::numeric_limits<double>::infinity();
  return {.canvas = Draw3D.Canvas,
          .camera = Draw3D.Camera,
          .font = *font_,
          .lineWidth = std::max(ScaledPixels(scale, kLineWidth), 1),
          .labelPixels = labelPixels,
          .titlePixels = std::max(ScaledPixels(scale, kTitlePixels), 1),
          .haloPixels = std::max(ScaledPixels(scale, kHaloPixels), 1),
          .depth = paintMode_.depth == TDepthMode::Exact ? &depth_ : nullptr,
          .textRight = textRight};
}

bool TPlotter::CrossAmongQuads() const {
  // The answer depends on axesBox_, so it holds only after DrawAnnotationsBehind has run for this
  // picture.
  return axesBox_ && annotations_.axes == TAxesKind::Cross &&
         paintMode_.depth == TDepthMode::PainterOrder;
}

void TPlotter::DrawAnnotationsBehind() {
  // Cleared before any return, so that a run without axes or quads does not find the last
  // picture's box.
  axesBox_.reset();
  if (annotations_.axes == TAxesKind::Off) return;
  if (const std::optional<TBounds> bounds = BoundsOf(Quads.data(), QuadCount))
    axesBox_ = NiceBox(*bounds);
  // The back edges go onto the canvas before the quads, which then cover them. With exact depth
  // this step is left out, and the painter gets the depth buffer instead.
  if (axesBox_ && annotations_.axes == TAxesKind::Box && paintMode_.depth != TDepthMode::Exact)
    DrawBoxBackEdges(AnnotationPainter(), *axesBox_);
}

void TPlotter::DrawAnnotationsInFront() {
  if (!annotations_.HasText()) return;
  TAnnotationPainter painter = AnnotationPainter();
  // The cross's lines have then been painted among the quads, and only the rest of it is still to
  // be drawn.
  painter.linesElsewhere = CrossAmongQuads();
  if (axesBox_ && annotations_.axes == TAxesKind::Box)
    DrawBoxFront(painter, *axesBox_, annotations_.names);
  if (axesBox_ && annotations_.axes == TAxesKind::Cross)
    DrawCrossAxes(painter, *axesBox_, annotations_.names);
  DrawTitle(painter, annotations_.title);
}

void TPlotter::FinishPicture(RunHost& host) {
  // At factor 1 the canvas is the picture and there is nothing left to do.
  if (pictureSize_.Antialias == 1) return;
  AveragePicture();
  // The averaged picture changes only in the step before, so the host is asked to show it again.
  host.repaint();
}

void TPlotter::AveragePicture() {
  // At factor 2 each block of 2 x 2 pixels becomes one, and a canvas of 1010 x 710 gives a picture
  // of 505 x 355.
  if (pictureSize_.Antialias > 1)
    AverageBlocks(Draw3D.Canvas, pictureSize_.Antialias, picture_, Pool);
}

bool TPlotter::ReportError(std::string_view text, RunHost& host, std::string TPanelModel::*box) {
  TRunError error = PlainRunError(std::string(text));
  if (box != nullptr) error.box = BoxName(box);
  host.showErrorDetails(OfSurface(std::move(error)));
  // The result is constant so that a caller can report and fail in a single return statement.
  return false;
}
