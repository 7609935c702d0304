// The frames of an animation, drawn several at once: each on a plotter of its own, with stores
// of its own and a run that starts as a still's does (no carry-over), and handed on in their
// order to the caller's thread, which encodes one while the next are drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/picture_writer.h"
#include "run/animation_plan.h"
#include "run/scene.h"
#include "run/thread_pool.h"

class TPlotter;

// How the frames went: the first error of a run ("frame 12: ..."), with how many frames were
// handed on before it; or stopped, by the caller's take or its stop flag.
struct TFramesResult {
  std::string Error;
  int32_t Delivered = 0;
  bool Stopped = false;
};

// Receives each frame in order; false stops the drawing.
using TFrameTaker = std::function<bool(int32_t frame, const TPixelRows& pixels)>;
// A warning of a run, from any of the drawing threads, one at a time.
using TWarningTaker = std::function<void(const std::string& text)>;

class TFrameRenderer {
 public:
  // threadCount: the threads in all, 0 for one per core. Frames are drawn side by side on
  // plotters of one thread each, as many as there are threads, but no more than `mostFrames`
  // (a plotter's stores are large); with fewer frames than threads each plotter's run takes
  // several. Every picture is the same for every thread count. Throws std::bad_alloc when the
  // plotters' stores cannot be had.
  TFrameRenderer(int32_t threadCount, int32_t mostFrames);
  ~TFrameRenderer();
  TFrameRenderer(const TFrameRenderer&) = delete;
  TFrameRenderer& operator=(const TFrameRenderer&) = delete;

  // Sizes every plotter's picture for the scene; the message when it cannot be had.
  [[nodiscard]] std::optional<std::string> SetPictureSize(const TScene& scene);

  // Draws the listed frames of the animation of the scene and hands each to `take` on the
  // calling thread in the order of the list. Stops at a run's error, when take gives false, or
  // soon after `stop` is set (the frames being drawn are finished first).
  TFramesResult Render(const TScene& scene, const TAnimation& animation,
                       std::span<const int32_t> frames, const TFrameTaker& take,
                       const TWarningTaker& warn, const std::atomic<bool>& stop);

  int32_t PlotterCount() const { return static_cast<int32_t>(plotters_.size()); }

  // Threads for the work the caller does with the frames it takes, such as compressing their
  // files while the next frames are drawn: as many as the plotters' threads in all, started at
  // the first call.
  const TBandRunner& TakerBands();

 private:
  std::vector<std::unique_ptr<TPlotter>> plotters_;
  TThreadPool takerPool_;
};

// The scene of frame k: its panel's moving texts set, and the top limit by the aspect rule for
// the scene's size, as a still of those texts computes it. A fault of the rule is raised.
TScene FrameScene(const TScene& scene, const TAnimation& animation, int32_t frame,
                  TPlotter& plotter);
