#include "run/plotter.h"

#include <new>

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/block_average.h"
#include "render/interpolated_painting.h"
#include "render/shadow_floor.h"
#include "run/box_reading.h"
#include "run/picture_memory.h"
#include "run/run_errors.h"
#include "run/sampling.h"

namespace {

// The light point lies this far from the origin, in the light direction.
constexpr double kLightDist = 30.0;

// Room for every message of the formula engine, so that reporting one allocates nothing.
constexpr size_t kErrorTextCapacity = 128;

// Room for the encoded text of any formula of the panel, so that compiling allocates nothing.
constexpr size_t kFormulaCapacity = 1024;

// The formula variables R, S, T, K, N, X, Y, Z read the view state's fields.
TFormulaVariables VariablesOf(const TDraw3D& d) {
  return {.R = &d.R,
          .S = &d.S,
          .T = &d.VarT,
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

std::string TooManyQuadsMessage(int64_t needed) {
  return "the surfaces need " + std::to_string(needed) + " quads in all, more than the " +
         std::to_string(kQuadStoreSize) + " that one picture holds";
}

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

TPlotter::TPlotter(int32_t threadCount)
    : Pool(threadCount),
      Quads(kQuadStoreSize),
      ShadeMap(ShadeMapEntries(TPictureSize{}), TStoreStart::Zeroed),
      upperEdgeR_(kQuadStoreSize),
      cornerPixels_(4 * static_cast<size_t>(kQuadStoreSize)),
      paintOrder_(kQuadStoreSize),
      sortedQuads_(kQuadStoreSize) {
  Draw3D.Canvas.SetSize(kCanvasWidth, kCanvasHeight);
  variables_ = VariablesOf(Draw3D);
  errorText_.reserve(kErrorTextCapacity);
  encodedFormula_.reserve(kFormulaCapacity);
}

void TPlotter::Plocha(const TPanelModel& panel, RunHost& host) {
  // A Start clicked while the floor pass lets events through would nest a second run.
  if (running_) return;
  TRunInProgress inProgress(running_);
  try {
    if (!PrepareRun(panel, host) || !SampleSurface(host) || !SampleMoreSurfaces(panel, host))
      return;
    CastShadowAndFloor(host);
    PaintSurface(host);
    FinishPicture(host);
  } catch (const FloatingPointFault& fault) {
    host.showErrorDetails(BoxFaultError(fault, panel, kValueBoxes, &Draw3D));
  }
}

bool TPlotter::SampleWithoutPicture(const TPanelModel& panel, RunHost& host) {
  if (running_) return false;
  TRunInProgress inProgress(running_);
  try {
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
    if (size.Antialias > 1) picture.SetSize(size.PictureWidth(), size.PictureHeight());
    Draw3D.Canvas = std::move(canvas);
    ShadeMap.swap(shadeMap);
    picture_ = std::move(picture);
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryMessage(size);
  }
  pictureSize_ = size;
  if (!paintMode_.IsPlain()) {
    try {
      SizeDepthBuffer();
    } catch (const std::bad_alloc&) {
      paintMode_ = {};
      return NotEnoughMemoryMessage(size);
    }
  }
  return std::nullopt;
}

void TPlotter::SizeDepthBuffer() {
  const TCanvas& canvas = Draw3D.Canvas;
  if (depth_.Width() != canvas.Width() || depth_.Height() != canvas.Height())
    depth_.SetSize(canvas.Width(), canvas.Height());
}

std::optional<std::string> TPlotter::SetPaintMode(TPaintMode mode) {
  if (mode.IsPlain()) {
    paintMode_ = mode;
    return std::nullopt;
  }
  try {
    if (depthVertices_.size() == 0) {
      const size_t corners = 4 * static_cast<size_t>(kQuadStoreSize);
      TReservedStore<TDepthVertex> vertices(corners);
      TReservedStore<TDepthVertex> orderedVertices(corners);
      TReservedStore<TVector3> normals(corners);
      TReservedStore<TGridPointNormal> points(SmoothNormalsPointCapacity(kQuadStoreSize));
      TReservedStore<int32_t> table(SmoothNormalsTableCapacity(kQuadStoreSize));
      depthVertices_.swap(vertices);
      orderedVertices_.swap(orderedVertices);
      cornerNormals_.swap(normals);
      normalPoints_.swap(points);
      normalTable_.swap(table);
    }
    SizeDepthBuffer();
  } catch (const std::bad_alloc&) {
    return NotEnoughMemoryMessage(pictureSize_);
  }
  paintMode_ = mode;
  return std::nullopt;
}

std::optional<std::string> TPlotter::SetGridLines(const TGridLines& lines) {
  if (lines.On() && gridEdges_.size() == 0) {
    try {
      TReservedStore<TQuadEdges> edges(kQuadStoreSize);
      gridEdges_.swap(edges);
    } catch (const std::bad_alloc&) {
      return NotEnoughMemoryMessage(pictureSize_);
    }
  }
  gridLines_ = lines;
  return std::nullopt;
}

void TPlotter::SetY2(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight) {
  TDraw3D& d = Draw3D;
  ReadScope(panel);
  const auto readNumber = [this](const std::string& text) {
    return TakeBoxValue(
        ReadBox(text, TBoxKind::Number, encodedFormula_, errorText_, boxProgram_, &scope_));
  };
  d.XMin = readNumber(panel.EditX1);
  d.XMax = readNumber(panel.EditX2);
  d.YMin = readNumber(panel.EditY1);
  // A minimised view window has no width; the limits above stay stored, EditY2 keeps its text.
  if (clientWidth == 0) RaiseDivisionByZero();
  const long double height = clientHeight;
  const long double width = clientWidth;
  const long double yMax = height * (static_cast<long double>(d.XMax) - d.XMin) / width + d.YMin;
  d.YMax = StoreDouble(yMax);
  panel.EditY2 = FormatFixed2(d.YMax);
}

void TPlotter::ReadScope(const TPanelModel& panel) {
  definitions_ = ReadDefinitions(panel.Definitions, scope_);
}

TPlotter::TFormulaTexts TPlotter::ReadParameters(const TPanelModel& panel) {
  TDraw3D& d = Draw3D;
  ReadScope(panel);
  // A constant formula in a box is compiled through the texts the formulas take later, which are
  // reserved: reading the boxes allocates nothing.
  const auto read = [this, &panel](std::string TPanelModel::*box) {
    return TakeBoxValue(
        ReadBox(panel.*box, *BoxKindOf(box), encodedFormula_, errorText_, boxProgram_, &scope_));
  };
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
  d.AlfaLight = read(&TPanelModel::EditAlfaLight);
  d.BetaLight = read(&TPanelModel::EditBetaLight);
  SegmentCount = static_cast<int32_t>(read(&TPanelModel::EditSegm));
  surfaceVisible_ = panel.SurfaceVisible;
  surfaceLabel_.clear();
  surfaceNumber_ = 0;
  moreColours_ = {};
  if (!panel.MoreSurfaces.empty()) {
    surfaceLabel_ = SurfaceLabel(1, panel.SurfaceName);
    surfaceNumber_ = 1;
  }
  return formulas;
}

bool TPlotter::PrepareRun(const TPanelModel& panel, RunHost& host) {
  host.setProgress(0);
  host.showProgress(true);
  const TFormulaTexts formulas = ReadParameters(panel);
  TDraw3D& d = Draw3D;
  d.Canvas.Fill(kWhite);
  picture_.Fill(kWhite);
  host.showViewWindow();
  d.Camera.SetWindow(d.XMin, d.XMax, d.YMin, d.YMax, d.Canvas.Width(), d.Canvas.Height());
  if (pictureSize_.Antialias > 1) d.Camera.CentreOnBlocks(pictureSize_.Antialias);
  return PrepareSurface(formulas, host);
}

bool TPlotter::PrepareSurface(const TFormulaTexts& formulas, RunHost& host) {
  TDraw3D& d = Draw3D;
  d.Camera.SetView(d.AlfaView, d.BetaView, d.CenterDist);
  SetLight();
  if (!surfaceVisible_) {
    if (!definitions_.fault) return true;
    host.showErrorDetails(DefinitionError(*definitions_.fault));
    return false;
  }
  // Checked before the steps are divided out, so that 0 segments is not a division by zero.
  if (SegmentCount < 1) return ReportError(kBadSegmentCount, host, &TPanelModel::EditSegm);
  SetSteps();
  const std::string_view gridProblem = CheckGrid(Draw3D, SegmentCount, kQuadStoreSize);
  if (!gridProblem.empty()) return ReportError(gridProblem, host);
  return CompileFormulas(formulas, host);
}

// The light angles are converted in place: from here to the next run they hold radians.
void TPlotter::SetLight() {
  TDraw3D& d = Draw3D;
  d.AlfaLight = StoreDouble(DegreesToRadians(d.AlfaLight));
  d.BetaLight = StoreDouble(DegreesToRadians(d.BetaLight));
  const long double cosBeta = ProcessorCos(d.BetaLight);
  d.Light.x = static_cast<double>(cosBeta * ProcessorCos(d.AlfaLight));
  d.Light.y = static_cast<double>(cosBeta * ProcessorSin(d.AlfaLight));
  d.Light.z = static_cast<double>(ProcessorSin(d.BetaLight));
  LightPoint.x = static_cast<double>(kLightDist * static_cast<long double>(d.Light.x));
  LightPoint.y = static_cast<double>(kLightDist * static_cast<long double>(d.Light.y));
  LightPoint.z = static_cast<double>(kLightDist * static_cast<long double>(d.Light.z));
}

void TPlotter::SetSteps() {
  TDraw3D& d = Draw3D;
  const long double segments = SegmentCount;
  d.RStep = static_cast<double>((static_cast<long double>(d.RMax) - d.RMin) / segments);
  d.SStep = static_cast<double>((static_cast<long double>(d.SMax) - d.SMin) / segments);
}

bool TPlotter::CompileFormulas(const TFormulaTexts& formulas, RunHost& host) {
  if (definitions_.fault) {
    host.showErrorDetails(DefinitionError(*definitions_.fault));
    return false;
  }
  const std::string_view texts[] = {formulas.x, formulas.y, formulas.z};
  TPostfixProgram* programs[] = {&ProgramX, &ProgramY, &ProgramZ};
  for (size_t k = 0; k < 3; ++k) {
    try {
      CompileExpression(texts[k], errorText_, *programs[k], encodedFormula_, &scope_);
    } catch (const FloatingPointFault& fault) {
      host.showErrorDetails(OfSurface(CompileError(k, texts[k], fault.what(), &scope_)));
      return false;
    }
    if (!errorText_.empty()) {
      host.showErrorDetails(OfSurface(CompileError(k, texts[k], errorText_, &scope_)));
      return false;
    }
    definitionsRead_[k] = DefinitionsReadBy(encodedFormula_, scope_);
  }
  for (const std::string& warning : definitions_.warnings) host.showWarning(warning);
  WarnOfZeroLetters(Programs(), host);
  return true;
}

bool TPlotter::SampleSurface(RunHost& host) {
  if (!surfaceVisible_) {
    QuadCount = 0;
    return true;
  }
  return SampleGrid(0, QuadCount, host);
}

// The grid of the surface being read into Quads after the `before` records of the surfaces
// before it, counted in `sampled`.
bool TPlotter::SampleGrid(int32_t before, int32_t& sampled, RunHost& host) {
  try {
    if (SampleQuads(Draw3D, SegmentCount, {ProgramX, ProgramY, ProgramZ, variables_},
                    Quads.data() + before, upperEdgeR_.data(), kQuadStoreSize - before, sampled,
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
  ReportEvaluationError(errorText_, host);
  return false;
}

bool TPlotter::SampleMoreSurfaces(const TPanelModel& panel, RunHost& host) {
  moreColours_ = {};
  if (panel.MoreSurfaces.empty()) return true;
  moreColours_.firstEnd = QuadCount;
  for (size_t k = 0; k < panel.MoreSurfaces.size(); ++k) {
    const TSurfaceTexts& surface = panel.MoreSurfaces[k];
    if (!surface.Visible) continue;
    surfaceLabel_ = SurfaceLabel(k + 2, surface.Name);
    surfaceNumber_ = k + 2;
    if (!SampleOneMoreSurface(surface, host)) return false;
    const int32_t n = moreColours_.count++;
    moreColours_.ends[n] = QuadCount;
    moreColours_.right[n] = surface.RightColor;
    moreColours_.wrong[n] = surface.WrongColor;
  }
  surfaceLabel_.clear();
  surfaceNumber_ = 0;
  return true;
}

// A surface after the first, read and sampled as the first is, its quads after the others.
bool TPlotter::SampleOneMoreSurface(const TSurfaceTexts& surface, RunHost& host) {
  TDraw3D& d = Draw3D;
  const auto read = [this](const std::string& text, std::string TPanelModel::*box) {
    return TakeBoxValue(
        ReadBox(text, *BoxKindOf(box), encodedFormula_, errorText_, boxProgram_, &scope_));
  };
  d.RMin = read(surface.EditBoundR1, &TPanelModel::EditBoundR1);
  d.RMax = read(surface.EditBoundR2, &TPanelModel::EditBoundR2);
  d.SMin = read(surface.EditBoundS1, &TPanelModel::EditBoundS1);
  d.SMax = read(surface.EditBoundS2, &TPanelModel::EditBoundS2);
  SegmentCount = static_cast<int32_t>(read(surface.EditSegm, &TPanelModel::EditSegm));
  if (SegmentCount < 1) return ReportError(kBadSegmentCount, host, &TPanelModel::EditSegm);
  SetSteps();
  const std::string_view gridProblem = CheckGrid(d, SegmentCount, kQuadStoreSize);
  if (!gridProblem.empty()) return ReportError(gridProblem, host);
  const int64_t needed = int64_t{QuadCount} + int64_t{SegmentCount} * SegmentCount;
  if (needed > kQuadStoreSize) return ReportError(TooManyQuadsMessage(needed), host);
  if (!CompileFormulas({surface.EditRovX, surface.EditRovY, surface.EditRovZ}, host)) return false;
  int32_t sampled = 0;
  const bool done = SampleGrid(QuadCount, sampled, host);
  QuadCount += sampled;
  return done;
}

TRunError TPlotter::OfSurface(TRunError error) const {
  if (surfaceLabel_.empty()) return error;
  error.formula = error.formula.empty() ? surfaceLabel_ : surfaceLabel_ + ", " + error.formula;
  error.surface = surfaceNumber_;
  return error;
}

// The sampling leaves R and S at the corner where it stopped.
void TPlotter::ReportEvaluationError(std::string_view message, RunHost& host) {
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
  // The pixel-sized steps follow the width: the top-limit rule keeps the pixels square, so with
  // the same limits the picture is the default one enlarged by the ratio of the widths.
  const TPixelScale scale{pictureSize_.Antialias * pictureSize_.ClientWidth, kClientWidth};
  const TRGB& floorRight = FloorColors ? (*FloorColors)[0] : RightColor;
  const TRGB& floorWrong = FloorColors ? (*FloorColors)[1] : WrongColor;
  ShadowAndFloor(Draw3D, Quads.data(), QuadCount, LightPoint, shadeMap, floorRight, floorWrong,
                 host, Pool, {cornerPixels_.data(), rowSpans_.data()}, scale);
}

void TPlotter::PaintSurface(RunHost& host) {
  const TGridLinePainting lines =
      gridLines_.On() ? TGridLinePainting{gridLines_, gridEdges_.data()} : TGridLinePainting{};
  if (paintMode_.IsPlain()) {
    SortAndPaintQuads(Draw3D, Quads.data(), QuadCount, RightColor, WrongColor, host, Pool,
                      {cornerPixels_.data(), paintOrder_.data(), sortedQuads_.data(),
                       quadColours_.data(), rowSpans_.data(), orderedPixels_.data()},
                      moreColours_, lines);
  } else {
    SortAndPaintInterpolated(Draw3D, Quads.data(), QuadCount, RightColor, WrongColor, paintMode_,
                             host, Pool,
                             {paintOrder_.data(),
                              sortedQuads_.data(),
                              depthVertices_.data(),
                              orderedVertices_.data(),
                              quadColours_.data(),
                              rowSpans_.data(),
                              cornerNormals_.data(),
                              {normalPoints_.data(), normalTable_.data(), kQuadStoreSize},
                              &depth_},
                             moreColours_, lines);
  }
  // The sorted records become the store, as if they had been sorted in place.
  Quads.swap(sortedQuads_);
}

void TPlotter::FinishPicture(RunHost& host) {
  if (pictureSize_.Antialias == 1) return;
  AveragePicture();
  host.repaint();
}

void TPlotter::AveragePicture() {
  if (pictureSize_.Antialias > 1)
    AverageBlocks(Draw3D.Canvas, pictureSize_.Antialias, picture_, Pool);
}

bool TPlotter::ReportError(std::string_view text, RunHost& host, std::string TPanelModel::*box) {
  TRunError error = PlainRunError(std::string(text));
  if (box != nullptr) error.box = BoxName(box);
  host.showErrorDetails(OfSurface(std::move(error)));
  return false;
}
