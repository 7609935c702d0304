#include "run/plotter.h"

#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/block_average.h"
#include "render/shadow_floor.h"
#include "run/sampling.h"

namespace {

// The light point lies this far from the origin, in the light direction.
constexpr double kLightDist = 30.0;

// Room for every message of the formula engine, so that reporting one allocates nothing.
constexpr size_t kErrorTextCapacity = 128;

// Room for the encoded text of any formula of the panel, so that compiling allocates nothing.
constexpr size_t kFormulaCapacity = 1024;

// The shade map of a canvas of that size.
size_t ShadeMapEntries(int32_t canvasWidth, int32_t canvasHeight) {
  return static_cast<size_t>(canvasWidth + kShadeMapMargin) * (canvasHeight + kShadeMapMargin);
}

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
      ShadeMap(ShadeMapEntries(kCanvasWidth, kCanvasHeight), TStoreStart::Zeroed),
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
    if (!PrepareRun(panel, host) || !SampleSurface(host)) return;
    CastShadowAndFloor(host);
    PaintSurface(host);
    FinishPicture(host);
  } catch (const FloatingPointFault& fault) {
    host.showError(fault.what());
  }
}

bool TPlotter::SampleWithoutPicture(const TPanelModel& panel, RunHost& host) {
  if (running_) return false;
  TRunInProgress inProgress(running_);
  try {
    return PrepareSurface(ReadParameters(panel), host) && SampleSurface(host);
  } catch (const FloatingPointFault& fault) {
    host.showError(fault.what());
    return false;
  }
}

void TPlotter::SetPictureSize(const TPictureSize& size) {
  if (size == pictureSize_) return;
  pictureSize_ = size;
  Draw3D.Canvas.SetSize(size.CanvasWidth(), size.CanvasHeight());
  // The old map goes before the new one is taken, so that the two are never held at once.
  ShadeMap = TReservedStore<uint8_t>(0);
  ShadeMap = TReservedStore<uint8_t>(ShadeMapEntries(size.CanvasWidth(), size.CanvasHeight()),
                                     TStoreStart::Zeroed);
  if (size.Antialias > 1) {
    picture_.SetSize(size.PictureWidth(), size.PictureHeight());
  } else {
    picture_.SetSize(0, 0);
  }
}

void TPlotter::SetY2(TPanelModel& panel, int32_t clientWidth, int32_t clientHeight) {
  TDraw3D& d = Draw3D;
  d.XMin = TextToNumber(panel.EditX1);
  d.XMax = TextToNumber(panel.EditX2);
  d.YMin = TextToNumber(panel.EditY1);
  // A minimised view window has no width; the limits above stay stored, EditY2 keeps its text.
  if (clientWidth == 0) RaiseDivisionByZero();
  const long double height = clientHeight;
  const long double width = clientWidth;
  const long double yMax = height * (static_cast<long double>(d.XMax) - d.XMin) / width + d.YMin;
  d.YMax = StoreDouble(yMax);
  panel.EditY2 = FormatFixed2(d.YMax);
}

TPlotter::TFormulaTexts TPlotter::ReadParameters(const TPanelModel& panel) {
  TDraw3D& d = Draw3D;
  d.XMin = TextToLimit(panel.EditX1);
  d.XMax = TextToLimit(panel.EditX2);
  d.YMin = TextToLimit(panel.EditY1);
  // The top limit is the two-decimal text SetY2 wrote last, not a fresh computation.
  d.YMax = TextToLimit(panel.EditY2);
  d.RMin = TextToLimit(panel.EditBoundR1);
  d.RMax = TextToLimit(panel.EditBoundR2);
  d.SMin = TextToLimit(panel.EditBoundS1);
  d.SMax = TextToLimit(panel.EditBoundS2);
  d.AlfaView = TextToNumber(panel.EditAlfaView);
  d.BetaView = TextToNumber(panel.EditBetaView);
  d.CenterDist = TextToNumber(panel.EditD);
  const TFormulaTexts formulas{panel.EditRovX, panel.EditRovY, panel.EditRovZ};
  d.AlfaLight = TextToNumber(panel.EditAlfaLight);
  d.BetaLight = TextToNumber(panel.EditBetaLight);
  SegmentCount = TextToWholeNumber(panel.EditSegm);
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
  // Checked before the steps are divided out, so that 0 segments is not a division by zero.
  if (SegmentCount < 1) return ReportError(kBadSegmentCount, host);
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
  const std::string_view texts[] = {formulas.x, formulas.y, formulas.z};
  TPostfixProgram* programs[] = {&ProgramX, &ProgramY, &ProgramZ};
  for (int k = 0; k < 3; ++k) {
    CompileExpression(texts[k], errorText_, *programs[k], encodedFormula_);
    if (!errorText_.empty()) {
      host.showError(errorText_);
      return false;
    }
  }
  return true;
}

bool TPlotter::SampleSurface(RunHost& host) {
  if (SampleQuads(Draw3D, {ProgramX, ProgramY, ProgramZ, variables_}, Quads.data(),
                  upperEdgeR_.data(), kQuadStoreSize, QuadCount, errorText_, sampling_, Pool,
                  &host)) {
    return true;
  }
  host.showError(errorText_);
  return false;
}

void TPlotter::CastShadowAndFloor(RunHost& host) {
  const TCanvas& canvas = Draw3D.Canvas;
  const TShadeMap shadeMap{ShadeMap.data(), canvas.Width() + kShadeMapMargin,
                           canvas.Height() + kShadeMapMargin};
  // The pixel-sized steps follow the width: the top-limit rule keeps the pixels square, so with
  // the same limits the picture is the default one enlarged by the ratio of the widths.
  const TPixelScale scale{pictureSize_.Antialias * pictureSize_.ClientWidth, kClientWidth};
  ShadowAndFloor(Draw3D, Quads.data(), QuadCount, LightPoint, shadeMap, RightColor, WrongColor,
                 host, Pool, {cornerPixels_.data(), rowSpans_.data()}, scale);
}

void TPlotter::PaintSurface(RunHost& host) {
  SortAndPaintQuads(Draw3D, Quads.data(), QuadCount, RightColor, WrongColor, host, Pool,
                    {cornerPixels_.data(), paintOrder_.data(), sortedQuads_.data(),
                     quadColours_.data(), rowSpans_.data(), orderedPixels_.data()});
  // The sorted records become the store, as if they had been sorted in place.
  Quads.swap(sortedQuads_);
}

void TPlotter::FinishPicture(RunHost& host) {
  if (pictureSize_.Antialias == 1) return;
  AverageBlocks(Draw3D.Canvas, pictureSize_.Antialias, picture_, Pool);
  host.repaint();
}

bool TPlotter::ReportError(std::string_view text, RunHost& host) {
  host.showError(std::string(text));
  return false;
}
