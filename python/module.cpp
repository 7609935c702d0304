// penumbrix._core: the scene, the rendering run, Fit and the mesh for Python. The package
// around it (penumbrix/__init__.py) turns keyword arguments into the renderer's options, so
// that a scene is read exactly as penumbrix-render reads the same options, and a picture is the
// one the renderer writes: the same steps before the run, and each run from the state a new
// process starts from.
#include <pybind11/numpy.h>
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "animation/animation_export.h"
#include "base/decimal.h"
#include "base/fp_fault.h"
#include "base/x87.h"
#include "render/axes.h"
#include "render/colour_maps.h"
#include "render/mesh_writer.h"
#include "render/picture_writer.h"
#include "render_options.h"
#include "run/animation_plan.h"
#include "run/colour_by.h"
#include "run/fit.h"
#include "run/frame_renderer.h"
#include "run/mesh_export.h"
#include "run/picture_memory.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "run/run_errors.h"
#include "run/scene.h"

namespace py = pybind11;

namespace {

// A run's error on its way to Python, where it becomes a FormulaError.
struct TRunFailure {
  TRunError error;
};
// Memory for a picture that the process cannot have, told as MemoryError with the message.
struct TMemoryShortage {
  std::string message;
};

// The host of a run from Python: the first error with its details, and the warnings.
class TModuleHost : public TQuietRunHost {
 public:
  void showErrorDetails(const TRunError& error) override {
    if (!first_) first_ = error;
    showError(error.message);
  }
  void showWarning(const std::string& text) override { warnings_.push_back(text); }
  // Throws the first error, when the run had one.
  void ThrowFailure() const {
    if (first_) throw TRunFailure{*first_};
    if (!error().empty()) throw TRunFailure{PlainRunError(error())};
  }
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  std::optional<TRunError> first_;
  std::vector<std::string> warnings_;
};

// Plotters are large (their stores are sized for the largest grid) and a run reuses one
// without allocating, so the ones that are not drawing are kept for the next render, per
// thread count. Two renders at once each take a plotter of their own.
class TPlotterShelf {
 public:
  std::unique_ptr<TPlotter> Take(int32_t threadCount) {
    {
      const std::lock_guard lock(mutex_);
      for (auto kept = idle_.begin(); kept != idle_.end(); ++kept) {
        if (kept->first != threadCount) continue;
        std::unique_ptr<TPlotter> plotter = std::move(kept->second);
        idle_.erase(kept);
        return plotter;
      }
    }
    return std::make_unique<TPlotter>(threadCount);
  }
  void Give(int32_t threadCount, std::unique_ptr<TPlotter> plotter) {
    const std::lock_guard lock(mutex_);
    if (idle_.size() < kMostIdle) idle_.emplace_back(threadCount, std::move(plotter));
  }

 private:
  static constexpr size_t kMostIdle = 4;
  std::mutex mutex_;
  std::vector<std::pair<int32_t, std::unique_ptr<TPlotter>>> idle_;
};

TPlotterShelf& Shelf() {
  static TPlotterShelf* shelf = new TPlotterShelf;  // kept past the interpreter's end
  return *shelf;
}

// The control words a new process starts with, on the calling thread for as long as the guard
// lives: a library loaded into Python may have changed the thread's.
class TNewProcessControl {
 public:
  TNewProcessControl() : callersControl_(CurrentFloatingPointControl()) {
    ApplyFloatingPointControl(kNewProcessControl);
  }
  ~TNewProcessControl() { ApplyFloatingPointControl(callersControl_); }
  TNewProcessControl(const TNewProcessControl&) = delete;
  TNewProcessControl& operator=(const TNewProcessControl&) = delete;

 private:
  // Extended precision, round to nearest, every fault masked; the SSE unit alike.
  static constexpr TFloatingPointControl kNewProcessControl{0x037f, 0x1f80};
  TFloatingPointControl callersControl_;
};

// A plotter for one call, set up as penumbrix-render sets up its own: a new process's control
// words and no carry-over from an earlier run.
class TPlotterLease {
 public:
  explicit TPlotterLease(int32_t threadCount)
      : threadCount_(threadCount), plotter_(Shelf().Take(threadCount)) {
    plotter_->SetCarryOver(TCarryOver{});
  }
  // And the scene's picture size, for a call that samples or draws.
  TPlotterLease(int32_t threadCount, const TScene& scene) : TPlotterLease(threadCount) {
    if (const auto error =
            plotter_->SetPictureSize({scene.ClientWidth, scene.ClientHeight, scene.Antialias}))
      throw TMemoryShortage{*error};
  }
  ~TPlotterLease() { Shelf().Give(threadCount_, std::move(plotter_)); }
  TPlotterLease(const TPlotterLease&) = delete;
  TPlotterLease& operator=(const TPlotterLease&) = delete;
  TPlotter& operator*() const { return *plotter_; }
  TPlotter* operator->() const { return plotter_.get(); }

 private:
  TNewProcessControl control_;  // set before the plotter draws, put back after it is given back
  int32_t threadCount_;
  std::unique_ptr<TPlotter> plotter_;
};

// The top-limit rule as the renderer applies it before a run; its fault as the renderer tells it.
void ApplyTopLimitRule(TPlotter& plotter, const TScene& scene, TPanelModel& panel) {
  try {
    plotter.SetY2(panel, scene.ClientWidth, scene.ClientHeight);
  } catch (const FloatingPointFault& fault) {
    throw TRunFailure{BoxFaultError(fault, panel, kTopLimitReadings, nullptr)};
  }
}

void WarnInPython(const std::vector<std::string>& warnings) {
  for (const std::string& text : warnings)
    if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) throw py::error_already_set();
}

// A file that cannot be read or written, with the message that names it and the reason.
[[noreturn]] void RaiseOSError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// A picture as numpy's rows of red, green and blue bytes, kept in a buffer that the array owns.
struct TRgbPicture {
  std::vector<uint8_t> bytes;
  int32_t width = 0, height = 0;
};

TRgbPicture RgbOf(const TPixelRows& rows) {
  TRgbPicture picture{std::vector<uint8_t>(static_cast<size_t>(rows.width) * rows.height * 3),
                      rows.width, rows.height};
  uint8_t* out = picture.bytes.data();
  for (int32_t row = 0; row < rows.height; ++row) {
    const uint8_t* bgr = rows.bits + static_cast<ptrdiff_t>(row) * rows.stride;
    for (int32_t column = 0; column < rows.width; ++column, bgr += 3, out += 3) {
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
  }
  return picture;
}

TRgbPicture RgbOf(const TCanvas& canvas) {
  return RgbOf(TPixelRows{canvas.Bits(), canvas.Width(), canvas.Height(), canvas.Stride()});
}

py::array_t<uint8_t> ToArray(TRgbPicture picture) {
  auto* owned = new std::vector<uint8_t>(std::move(picture.bytes));
  py::capsule free(owned, [](void* bytes) { delete static_cast<std::vector<uint8_t>*>(bytes); });
  return py::array_t<uint8_t>({picture.height, picture.width, 3}, owned->data(), free);
}

// The renderer's still: the top-limit rule, then the run of the scene with those texts.
TRgbPicture RenderScene(const TScene& scene, int32_t threadCount, TModuleHost& host) {
  TPlotterLease plotter(threadCount, scene);
  TScene drawn = scene;
  ApplyTopLimitRule(*plotter, scene, drawn.Panel);
  plotter->Plocha(drawn, host);
  host.ThrowFailure();
  return RgbOf(plotter->Picture());
}

py::array_t<uint8_t> Render(const TScene& scene, int32_t threadCount) {
  TModuleHost host;
  TRgbPicture picture;
  {
    py::gil_scoped_release released;
    picture = RenderScene(scene, threadCount, host);
  }
  WarnInPython(host.Warnings());
  return ToArray(std::move(picture));
}

// The animation of the scene with the values that move, each as --animate reads it
// ("alfa-view=10..370", "a=0..3"); ValueError with the message where one cannot be read or moves
// nothing in the scene.
TAnimation AnimationOf(const TScene& scene, const std::vector<std::string>& moving, int32_t frames,
                       double framesPerSecond, bool loop) {
  TAnimation animation{{}, frames, framesPerSecond, loop};
  for (const std::string& text : moving) {
    TMovingValueResult read = ParseMovingValue(text);
    if (!read.Value) throw py::value_error(read.Error);
    animation.Moving.push_back(std::move(*read.Value));
  }
  if (std::string problem = AnimationProblem(animation, scene.Panel); !problem.empty())
    throw py::value_error(problem);
  return animation;
}

// The texts --animate reads back for what moves.
std::vector<std::string> MovingTexts(const TAnimation& animation) {
  std::vector<std::string> texts;
  for (const TMovingValue& value : animation.Moving) texts.push_back(MovingValueText(value));
  return texts;
}

// The warnings of the drawing threads, each once, told in Python by the thread that holds the GIL.
class TWarningList {
 public:
  void Add(const std::string& text) {
    const std::lock_guard lock(mutex_);
    if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.push_back(text);
  }
  void WarnNew() {
    std::vector<std::string> fresh;
    {
      const std::lock_guard lock(mutex_);
      fresh.assign(texts_.begin() + static_cast<ptrdiff_t>(told_), texts_.end());
      told_ = texts_.size();
    }
    WarnInPython(fresh);
  }
  TWarningTaker Taker() {
    return [this](const std::string& text) { Add(text); };
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
  size_t told_ = 0;
};

// A frame renderer for the animation, its pictures sized for the scene.
std::unique_ptr<TFrameRenderer> FrameRendererFor(const TScene& scene, int32_t frames,
                                                 int32_t threadCount) {
  std::unique_ptr<TFrameRenderer> renderer;
  try {
    renderer = std::make_unique<TFrameRenderer>(threadCount, frames);
  } catch (const std::bad_alloc&) {
    throw TMemoryShortage{std::string(kNotEnoughMemoryForStores)};
  }
  if (const auto error = renderer->SetPictureSize(scene)) throw TMemoryShortage{*error};
  return renderer;
}

// The frames of an animation as an iterator of pictures. Each call that finds none waiting draws
// the next few, as many as there are plotters and twice that, at once and without the GIL.
class TFrameStream {
 public:
  TFrameStream(TScene scene, TAnimation animation, int32_t threadCount)
      : scene_(std::move(scene)), animation_(std::move(animation)), threadCount_(threadCount) {}

  py::array_t<uint8_t> Next() {
    if (waiting_.empty()) DrawAhead();
    if (waiting_.empty()) throw py::stop_iteration();
    TRgbPicture picture = std::move(waiting_.front());
    waiting_.pop_front();
    return ToArray(std::move(picture));
  }
  int32_t Length() const { return animation_.Frames; }

 private:
  static constexpr int32_t kBatchesPerPlotter = 2;

  void DrawAhead() {
    if (next_ >= animation_.Frames) return;
    TFramesResult result;
    {
      py::gil_scoped_release released;
      const TNewProcessControl control;
      if (!renderer_) renderer_ = FrameRendererFor(scene_, animation_.Frames, threadCount_);
      const int32_t end =
          std::min(animation_.Frames, next_ + renderer_->PlotterCount() * kBatchesPerPlotter);
      std::vector<int32_t> frames;
      for (int32_t frame = next_; frame < end; ++frame) frames.push_back(frame);
      const std::atomic<bool> stop{false};
      result = renderer_->Render(
          scene_, animation_, frames,
          [&](int32_t, const TPixelRows& pixels) {
            waiting_.push_back(RgbOf(pixels));
            return true;
          },
          warnings_.Taker(), stop);
      next_ = end;
    }
    warnings_.WarnNew();
    if (!result.Error.empty()) {
      next_ = animation_.Frames;
      waiting_.clear();
      throw TRunFailure{PlainRunError(result.Error)};
    }
  }

  TScene scene_;
  TAnimation animation_;
  int32_t threadCount_;
  std::unique_ptr<TFrameRenderer> renderer_;
  std::deque<TRgbPicture> waiting_;
  int32_t next_ = 0;
  TWarningList warnings_;
};

// Installed, the module is <prefix>/<PENUMBRIX_PYTHON_DIR>/penumbrix/_core...so, and the encoders
// are under the same prefix, where the programs' place would not find them.
void LookForEncodersUnderOwnPrefix() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LookForEncodersUnderOwnPrefix), &info) == 0 ||
      info.dli_fname == nullptr)
    return;
  std::error_code ignored;
  const std::filesystem::path own = std::filesystem::canonical(info.dli_fname, ignored);
  const std::string folder = own.parent_path().parent_path().string();
  const std::string tail = "/" + std::string(PENUMBRIX_PYTHON_DIR);
  if (folder.ends_with(tail)) LookForEncodersUnder(folder.substr(0, folder.size() - tail.size()));
}

// The formats of numbered pictures and animation files by the name, as -o reads them; ValueError
// for another name.
TAnimationFormat AnimationFormatOfPath(const std::string& path) {
  const std::optional<TAnimationFormat> format = AnimationFormatOf(path);
  if (!format) {
    throw py::value_error("cannot write an animation named '" + path + "' (use a " +
                          AnimationFileSuffixes() +
                          " file, or numbered pictures such as 'frames/x-%04d.png')");
  }
  return *format;
}

// The renderer's animation to a file or numbered pictures. A file that cannot be written is an
// OSError; a run's error a FormulaError, and no part of the file is left.
void SaveAnimationFile(const TScene& scene, const TAnimation& animation, const std::string& path,
                       std::optional<int32_t> crf, std::optional<int32_t> quality,
                       int32_t threadCount) {
  const TAnimationOutput output{path, AnimationFormatOfPath(path), crf, quality, TChroma::Full};
  if (std::string refusal = OutputRefusal(output, animation.Frames); !refusal.empty())
    RaiseOSError(refusal);
  TWarningList warnings;
  TExportResult result;
  {
    py::gil_scoped_release released;
    const TNewProcessControl control;
    const std::unique_ptr<TFrameRenderer> renderer =
        FrameRendererFor(scene, animation.Frames, threadCount);
    const std::atomic<bool> stop{false};
    result = ExportAnimation(
        *renderer, scene, animation, output, warnings.Taker(), [](int32_t, int32_t) {}, stop);
  }
  warnings.WarnNew();
  if (result.Error.empty()) return;
  if (result.RunError) throw TRunFailure{PlainRunError(result.Error)};
  RaiseOSError(result.Error);
}

// An (H, W, 3) array of uint8 as the writers' blue, green and red rows.
std::vector<uint8_t> BgrRowsOf(const py::array_t<uint8_t, py::array::c_style>& rgb) {
  if (rgb.ndim() != 3 || rgb.shape(2) != 3)
    throw py::value_error("a picture is an array of shape (height, width, 3)");
  std::vector<uint8_t> bgr(static_cast<size_t>(rgb.size()));
  const uint8_t* in = rgb.data();
  for (size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = in[i + 2];
    bgr[i + 1] = in[i + 1];
    bgr[i + 2] = in[i];
  }
  return bgr;
}

// Pictures given to the module are compressed on one thread per core, which start at the first
// PNG and stay for the interpreter's life.
const TBandRunner& EncodingBands() {
  static TThreadPool* pool = new TThreadPool(0);  // kept past the interpreter's end
  return *pool;
}

TPixelRows RowsOf(const std::vector<uint8_t>& bgr, const py::array& rgb) {
  const auto width = static_cast<int32_t>(rgb.shape(1));
  return {bgr.data(), width, static_cast<int32_t>(rgb.shape(0)), width * 3};
}

TPictureFormat FormatOfPath(const std::string& path) {
  const std::optional<TPictureFormat> format = PictureFormatOf(path);
  if (!format)
    throw py::value_error("cannot write a picture named '" + path + "' (use .png, .bmp or .ppm)");
  return *format;
}

py::bytes EncodePng(const py::array_t<uint8_t, py::array::c_style>& rgb) {
  const std::vector<uint8_t> bgr = BgrRowsOf(rgb);
  const TEncodedPicture encoded =
      EncodePicture(TPictureFormat::Png, RowsOf(bgr, rgb), EncodingBands());
  if (encoded.error) throw py::value_error(*encoded.error);
  return {reinterpret_cast<const char*>(encoded.bytes.data()), encoded.bytes.size()};
}

void WritePictureFile(const py::array_t<uint8_t, py::array::c_style>& rgb,
                      const std::string& path) {
  const TPictureFormat format = FormatOfPath(path);
  const std::vector<uint8_t> bgr = BgrRowsOf(rgb);
  const TSequentialBands inOrder;
  const TBandRunner& bands = format == TPictureFormat::Png ? EncodingBands() : inOrder;
  if (const auto error = WritePicture(path, format, RowsOf(bgr, rgb), bands)) {
    RaiseOSError(*error);
  }
}

// The options of penumbrix-render as the scene; the message of the first that cannot be read.
TScene SceneOfArguments(const std::vector<std::string>& arguments) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const TParsedOptions parsed = ParseRenderOptions(views);
  if (!parsed.Options) throw py::value_error(parsed.Error);
  const TRenderOptions& options = *parsed.Options;
  TScene scene = SceneOfOptions(options, options.Panel);
  // The top limit the renderer would compute, so that a saved scene is the one --save-scene
  // writes; where its rule faults, the text stays and the render tells the fault.
  TPlotterLease plotter(1);
  try {
    plotter->SetY2(scene.Panel, scene.ClientWidth, scene.ClientHeight);
  } catch (const FloatingPointFault&) {
  }
  return scene;
}

TScene SceneOfText(const std::string& text) {
  const TSceneResult parsed = ParseScene(text);
  if (!parsed.Scene) throw py::value_error(parsed.Error);
  if (!parsed.ValueFault.empty()) throw py::value_error(parsed.ValueFault);
  return *parsed.Scene;
}

// A scene file as penumbrix-render --scene reads it: a file that cannot be read is an OSError,
// a text that is no scene a ValueError.
TScene LoadSceneFile(const std::string& path) {
  const TSceneResult loaded = LoadScene(path);
  if (!loaded.Scene) {
    if (loaded.Error.starts_with("cannot read")) {
      RaiseOSError(loaded.Error);
    }
    throw py::value_error(loaded.Error);
  }
  if (!loaded.ValueFault.empty()) throw py::value_error(loaded.ValueFault);
  return *loaded.Scene;
}

void SaveSceneFile(const TScene& scene, const std::string& path) {
  if (const auto error = SaveScene(path, scene)) {
    RaiseOSError(*error);
  }
}

// The renderer's --fit: the window fitted for the scene's size, as a new scene.
TScene FitScene(const TScene& scene, int32_t threadCount) {
  TModuleHost host;
  TScene fitted = scene;
  {
    py::gil_scoped_release released;
    TPlotterLease plotter(threadCount, scene);
    if (!FitPictureWindow(*plotter, fitted.Panel, scene.ClientWidth, scene.ClientHeight, host,
                          FitRoomOf(scene)))
      host.ThrowFailure();
  }
  WarnInPython(host.Warnings());
  return fitted;
}

// The renderer's --mesh: the surface sampled once the top-limit rule has been applied.
TMesh MeshOfScene(const TScene& scene, int32_t threadCount) {
  TModuleHost host;
  std::optional<TMesh> mesh;
  {
    py::gil_scoped_release released;
    TPlotterLease plotter(threadCount, scene);
    TPanelModel panel = scene.Panel;
    ApplyTopLimitRule(*plotter, scene, panel);
    mesh = SampleMesh(*plotter, panel, host);
    if (!mesh) host.ThrowFailure();
  }
  WarnInPython(host.Warnings());
  return std::move(*mesh);
}

template <typename T, size_t Columns>
py::array_t<T> TableOf(size_t rows, const auto& cell) {
  py::array_t<T> table({rows, Columns});
  auto out = table.template mutable_unchecked<2>();
  for (size_t row = 0; row < rows; ++row)
    for (size_t column = 0; column < Columns; ++column) out(row, column) = cell(row, column);
  return table;
}

double Coordinate(const TVector3& v, size_t axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// vertices (N, 3), faces (M, 3) into vertices and normals, normals (N, 3), and the parameters
// (r, s) of each face's corners (M, 3, 2), or None where the mesh has none.
py::tuple MeshArrays(const TMesh& mesh) {
  const auto& triangles = mesh.Triangles;
  const auto vertices = TableOf<double, 3>(mesh.Positions.size(), [&](size_t i, size_t axis) {
    return Coordinate(mesh.Positions[i], axis);
  });
  const auto normals = TableOf<double, 3>(mesh.Normals.size(), [&](size_t i, size_t axis) {
    return Coordinate(mesh.Normals[i], axis);
  });
  const auto faces = TableOf<int32_t, 3>(
      triangles.size(), [&](size_t i, size_t corner) { return triangles[i].Vertex[corner]; });
  py::object uv = py::none();
  if (!mesh.Parameters.empty()) {
    py::array_t<double> corners({triangles.size(), size_t{3}, size_t{2}});
    auto out = corners.mutable_unchecked<3>();
    for (size_t i = 0; i < triangles.size(); ++i) {
      for (size_t corner = 0; corner < 3; ++corner) {
        const TParameterPoint& p = mesh.Parameters[triangles[i].Parameter[corner]];
        out(i, corner, 0) = p.r;
        out(i, corner, 1) = p.s;
      }
    }
    uv = std::move(corners);
  }
  return py::make_tuple(vertices, faces, normals, uv);
}

void SaveMeshFile(const TScene& scene, const std::string& path, int32_t threadCount) {
  const std::optional<TMeshFormat> format = MeshFormatOf(path);
  if (!format)
    throw py::value_error("cannot write a mesh named '" + path + "' (use .obj, .stl or .ply)");
  const TMesh mesh = MeshOfScene(scene, threadCount);
  if (const auto error = WriteMesh(path, *format, mesh)) {
    RaiseOSError(*error);
  }
}

std::string ColorText(const TRGB& color) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (const uint8_t channel : {color.R, color.G, color.B}) {
    text += kDigits[channel >> 4];
    text += kDigits[channel & 15];
  }
  return text;
}

py::object OptionalColor(const std::optional<TRGB>& color) {
  return color ? py::object(py::str(ColorText(*color))) : py::object(py::none());
}

py::object OptionalText(const std::string& text) {
  return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

// The range a value's map spans as the texts of its two ends; None for the values' own.
py::object RangeTexts(const std::optional<TValueRange>& range) {
  if (!range) return py::none();
  return py::make_tuple(FormatShortest(range->low), FormatShortest(range->high));
}

py::dict SurfaceValues(const TSurfaceTexts& s) {
  py::dict values;
  values["x"] = s.EditRovX;
  values["y"] = s.EditRovY;
  values["z"] = s.EditRovZ;
  values["r"] = py::make_tuple(s.EditBoundR1, s.EditBoundR2);
  values["s"] = py::make_tuple(s.EditBoundS1, s.EditBoundS2);
  values["segments"] = s.EditSegm;
  values["right_color"] = ColorText(s.RightColor);
  values["wrong_color"] = ColorText(s.WrongColor);
  values["name"] = s.Name;
  values["visible"] = s.Visible;
  values["swap_sides"] = s.SwapSides;
  values["color_by"] = OptionalText(s.ColourBy.Value);
  values["colormap"] = std::string(ColourMapName(s.ColourBy.Map));
  values["color_range"] = RangeTexts(s.ColourBy.Range);
  values["color_by_both_sides"] = s.ColourBy.BothSides;
  return values;
}

// The first surface, whose texts are the panel's own boxes and whose colours the scene's, as the
// surfaces after it are kept.
TSurfaceTexts FirstSurfaceOf(const TScene& scene) {
  return FirstSurfaceOf(scene.Panel, scene.RightColor, scene.WrongColor);
}

// The axes, their names, the title, its font and whether colour bars are drawn.
void AddAnnotationValues(const TScene& scene, py::dict& values) {
  const TAnnotations& annotations = scene.Annotations;
  values["axes"] = std::string(NameOfMode(kAxesNames, annotations.axes));
  values["xlabel"] = annotations.names[0];
  values["ylabel"] = annotations.names[1];
  values["zlabel"] = annotations.names[2];
  values["title"] = OptionalText(annotations.title);
  values["font"] = OptionalText(annotations.fontFile);
  values["colorbar"] = scene.ColourBars;
}

// The scene's values under the keywords of Scene(): every box as its text, the colours as
// "#rrggbb", and the surfaces, the first one included, each with its own keywords.
py::dict SceneValues(const TScene& scene) {
  const TPanelModel& p = scene.Panel;
  py::dict values;
  values["view"] = py::make_tuple(p.EditAlfaView, p.EditBetaView);
  values["distance"] = p.EditD;
  values["light"] = py::make_tuple(p.EditAlfaLight, p.EditBetaLight);
  values["window"] = py::make_tuple(p.EditX1, p.EditX2, p.EditY1);
  values["top"] = p.EditY2;
  values["definitions"] = p.Definitions;
  values["size"] = py::make_tuple(scene.ClientWidth, scene.ClientHeight);
  values["antialias"] = scene.Antialias;
  values["depth"] = std::string(NameOfMode(kDepthModeNames, scene.Paint.depth));
  values["shading"] = std::string(NameOfMode(kShadingNames, scene.Paint.shading));
  values["floor_colors"] = scene.FloorColors
                               ? py::object(py::make_tuple(ColorText((*scene.FloorColors)[0]),
                                                           ColorText((*scene.FloorColors)[1])))
                               : py::object(py::none());
  values["grid_lines"] = scene.GridLines.every;
  values["grid_color"] = OptionalColor(scene.GridLines.colour);
  AddAnnotationValues(scene, values);
  py::list surfaces;
  surfaces.append(SurfaceValues(FirstSurfaceOf(scene)));
  for (const TSurfaceTexts& surface : p.MoreSurfaces) surfaces.append(SurfaceValues(surface));
  values["surfaces"] = surfaces;
  return values;
}

std::string NumberText(double value) {
  if (!std::isfinite(value)) throw py::value_error("a box holds a finite number");
  return FormatReadingBack(value);
}

py::object OptionalCount(int value) {
  return value == 0 ? py::object(py::none()) : py::object(py::int_(value));
}

// FormulaError(ValueError), made here so that the run's errors reach Python with their fields.
PyObject* formulaErrorType = nullptr;

void RaiseFormulaError(const TRunError& error) {
  py::object type = py::reinterpret_borrow<py::object>(formulaErrorType);
  py::object raised = type(FormatRunError(error));
  raised.attr("message") = error.message;
  raised.attr("gloss") = OptionalText(error.gloss);
  raised.attr("formula") = OptionalText(error.formula);
  raised.attr("column") = OptionalCount(error.column);
  raised.attr("point") =
      error.point ? py::object(py::make_tuple(error.point->r, error.point->s)) : py::none();
  raised.attr("line") = OptionalCount(error.line);
  raised.attr("hint") = OptionalText(error.hint);
  raised.attr("box") = OptionalText(error.box);
  raised.attr("surface") = OptionalCount(static_cast<int>(error.surface));
  PyErr_SetObject(formulaErrorType, raised.ptr());
}

constexpr const char* kFormulaErrorDoc =
    "A formula, grid or arithmetic error of a render, fit or mesh.\n\n"
    "str(error) is the error in one line with its details. Attributes (None where unknown):\n"
    "message: the program's own text (Czech for a formula's fault); gloss: it in English;\n"
    "formula: 'x(r,s)', 'y(r,s)' or 'z(r,s)'; column: where the formula does not compile,\n"
    "1-based; point: (r, s) where it was evaluated; line: the definition's line; hint: what\n"
    "to type instead; box: the edit box at fault; surface: the surface, 1 for the first, in a\n"
    "scene of several.";

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled part of penumbrix; use the package penumbrix.";
  m.attr("__version__") = PENUMBRIX_VERSION;
  LookForEncodersUnderOwnPrefix();
  formulaErrorType = PyErr_NewExceptionWithDoc("penumbrix.FormulaError", kFormulaErrorDoc,
                                               PyExc_ValueError, nullptr);
  m.attr("FormulaError") = py::handle(formulaErrorType);
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const TRunFailure& failure) {
      RaiseFormulaError(failure.error);
    } catch (const TMemoryShortage& shortage) {
      PyErr_SetString(PyExc_MemoryError, shortage.message.c_str());
    }
  });

  py::class_<TScene>(m, "SceneData", "A scene's values, as a scene file holds them.")
      .def(py::self == py::self);  // NOLINT
  m.def("scene_of_arguments", &SceneOfArguments, py::arg("arguments"));
  m.def("scene_of_text", &SceneOfText, py::arg("text"));
  m.def("scene_text", &SceneToText, py::arg("scene"));
  m.def("load_scene", &LoadSceneFile, py::arg("path"));
  m.def("save_scene", &SaveSceneFile, py::arg("scene"), py::arg("path"));
  m.def("command_line", &SceneToCommandLine, py::arg("scene"));
  m.def("scene_values", &SceneValues, py::arg("scene"));
  m.def("render", &Render, py::arg("scene"), py::arg("threads"));
  m.def("fit", &FitScene, py::arg("scene"), py::arg("threads"));
  m.def(
      "mesh",
      [](const TScene& scene, int32_t threads) { return MeshArrays(MeshOfScene(scene, threads)); },
      py::arg("scene"), py::arg("threads"));
  m.def("save_mesh", &SaveMeshFile, py::arg("scene"), py::arg("path"), py::arg("threads"));
  m.def("encode_png", &EncodePng, py::arg("picture"));
  m.def("write_picture", &WritePictureFile, py::arg("picture"), py::arg("path"));
  m.def("number_text", &NumberText, py::arg("value"));
  m.attr("most_frames") = kMaxFrameCount;
  m.attr("most_frames_per_second") = kMaxFramesPerSecond;
  m.attr("most_crf") = py::make_tuple(kMostH264Crf, kMostVp9Crf);
  m.attr("most_quality") = kMostWebPQuality;
  m.def("animation_of", &AnimationOf, py::arg("scene"), py::arg("moving"), py::arg("frames"),
        py::arg("frames_per_second"), py::arg("loop"));
  m.def("scene_animation", [](const TScene& scene) {
    return py::make_tuple(py::cast(MovingTexts(scene.Animation)), scene.Animation.Frames,
                          scene.Animation.FramesPerSecond, scene.Animation.Loop);
  });
  py::class_<TAnimation>(m, "AnimationData", "What moves, over how many frames, at what rate.");
  py::class_<TFrameStream>(m, "Frames", "The frames of an animation, drawn a few at a time.")
      .def(py::init<TScene, TAnimation, int32_t>(), py::arg("scene"), py::arg("animation"),
           py::arg("threads"))
      .def("__iter__", [](TFrameStream& frames) -> TFrameStream& { return frames; })
      .def("__next__", &TFrameStream::Next)
      .def("__len__", &TFrameStream::Length);
  m.def("save_animation", &SaveAnimationFile, py::arg("scene"), py::arg("animation"),
        py::arg("path"), py::arg("crf"), py::arg("quality"), py::arg("threads"));
}
