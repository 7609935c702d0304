#include "run/frame_renderer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/fp_fault.h"
#include "base/x87.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "run/run_errors.h"

namespace {

// How many frames may be drawn ahead of the one being taken, per plotter: enough that a
// plotter never waits for the taker while another frame is slow.
constexpr int32_t kFramesAheadPerPlotter = 2;
// How often a wait for a frame looks at the stop flag.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// A run's first error with its details; its warnings go to the shared taker.
class TFrameHost : public TQuietRunHost {
 public:
  explicit TFrameHost(const std::function<void(const std::string&)>& warn) : warn_(warn) {}
  void showErrorDetails(const TRunError& error) override {
    if (details_.empty()) details_ = FormatRunError(error);
    showError(error.message);
  }
  void showWarning(const std::string& text) override { warn_(text); }
  std::string ErrorLine() const { return details_.empty() ? error() : details_; }

 private:
  const std::function<void(const std::string&)>& warn_;
  std::string details_;
};

// A drawn frame waiting for its turn: its pixels packed row after row, or its error.
struct TFrameSlot {
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0;
  std::string error;
  bool ready = false;
};

void CopyPicture(const TCanvas& picture, TFrameSlot& slot) {
  slot.width = picture.Width();
  slot.height = picture.Height();
  const size_t rowBytes = 3 * static_cast<size_t>(slot.width);
  slot.pixels.resize(rowBytes * slot.height);
  for (int32_t y = 0; y < slot.height; ++y) {
    std::copy_n(picture.Bits() + static_cast<size_t>(y) * picture.Stride(), rowBytes,
                slot.pixels.data() + y * rowBytes);
  }
}

// The frames of one Render call, shared by the drawing threads and the taker.
class TFrameQueue {
 public:
  TFrameQueue(std::span<const int32_t> frames, int32_t window) : frames_(frames), slots_(window) {}

  // The next position to draw, once the window allows it; none when all are claimed or the
  // drawing ends.
  std::optional<size_t> Claim() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || claimed_ < taken_ + slots_.size(); });
    if (ended_ || claimed_ >= frames_.size()) return std::nullopt;
    return claimed_++;
  }
  int32_t FrameAt(size_t position) const { return frames_[position]; }
  TFrameSlot& SlotOf(size_t position) { return slots_[position % slots_.size()]; }
  void MarkReady(size_t position) {
    {
      std::lock_guard lock(mutex_);
      SlotOf(position).ready = true;
    }
    changed_.notify_all();
  }
  // Waits for the position's frame; false when the stop flag was set first.
  bool WaitFor(size_t position, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop.load()) return false;
      if (SlotOf(position).ready) return true;
      changed_.wait_for(lock, kStopPoll);
    }
  }
  void Release(size_t position) {
    {
      std::lock_guard lock(mutex_);
      SlotOf(position).ready = false;
      ++taken_;
    }
    changed_.notify_all();
  }
  void End() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  size_t Size() const { return frames_.size(); }

 private:
  std::span<const int32_t> frames_;
  std::vector<TFrameSlot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t claimed_ = 0, taken_ = 0;
  bool ended_ = false;
};

// Draws one frame as its still: a run from the state a new program starts from.
void DrawFrame(TPlotter& plotter, const TScene& scene, const TAnimation& animation, int32_t frame,
               const std::function<void(const std::string&)>& warn, TFrameSlot& slot) {
  TFrameHost host(warn);
  slot.error.clear();
  try {
    const TScene frameScene = FrameScene(scene, animation, frame, plotter);
    plotter.SetCarryOver(TCarryOver{});
    plotter.Plocha(frameScene, host);
  } catch (const FloatingPointFault& fault) {
    slot.error = FormatRunError(BoxFaultError(fault, scene.Panel, kTopLimitReadings, nullptr));
  }
  if (slot.error.empty()) slot.error = host.ErrorLine();
  if (!slot.error.empty()) {
    slot.error = "frame " + std::to_string(frame) + ": " + slot.error;
    return;
  }
  CopyPicture(plotter.Picture(), slot);
}

}  // namespace

TScene FrameScene(const TScene& scene, const TAnimation& animation, int32_t frame,
                  TPlotter& plotter) {
  TScene frameScene = scene;
  frameScene.Panel = FramePanel(animation, scene.Panel, frame);
  plotter.SetY2(frameScene.Panel, scene.ClientWidth, scene.ClientHeight);
  return frameScene;
}

TFrameRenderer::TFrameRenderer(int32_t threadCount, int32_t mostFrames)
    : takerPool_(threadCount, TPoolStart::OnDemand) {
  const int32_t threads = takerPool_.ThreadCount();
  const int32_t plotters = std::clamp(mostFrames, 1, threads);
  for (int32_t i = 0; i < plotters; ++i) {
    // The threads left over go to the first plotters' runs.
    const int32_t own = threads / plotters + (i < threads % plotters ? 1 : 0);
    plotters_.push_back(std::make_unique<TPlotter>(own));
  }
}

TFrameRenderer::~TFrameRenderer() = default;

const TBandRunner& TFrameRenderer::TakerBands() {
  takerPool_.Start();
  return takerPool_;
}

std::optional<std::string> TFrameRenderer::SetPictureSize(const TScene& scene) {
  for (const auto& plotter : plotters_) {
    if (auto error =
            plotter->SetPictureSize({scene.ClientWidth, scene.ClientHeight, scene.Antialias}))
      return error;
  }
  return std::nullopt;
}

TFramesResult TFrameRenderer::Render(const TScene& scene, const TAnimation& animation,
                                     std::span<const int32_t> frames, const TFrameTaker& take,
                                     const TWarningTaker& warn, const std::atomic<bool>& stop) {
  TFrameQueue queue(frames, kFramesAheadPerPlotter * PlotterCount());
  std::mutex warningMutex;
  const std::function<void(const std::string&)> sharedWarn = [&](const std::string& text) {
    std::lock_guard lock(warningMutex);
    warn(text);
  };
  // Every drawing thread computes with the control words of the thread that asks.
  const TFloatingPointControl control = CurrentFloatingPointControl();
  std::vector<std::thread> threads;
  for (const auto& plotter : plotters_) {
    threads.emplace_back([&, &plotter = *plotter] {
      ApplyFloatingPointControl(control);
      while (const std::optional<size_t> position = queue.Claim()) {
        DrawFrame(plotter, scene, animation, queue.FrameAt(*position), sharedWarn,
                  queue.SlotOf(*position));
        queue.MarkReady(*position);
      }
    });
  }
  TFramesResult result;
  for (size_t position = 0; position < queue.Size(); ++position) {
    if (!queue.WaitFor(position, stop)) {
      result.Stopped = true;
      break;
    }
    const TFrameSlot& slot = queue.SlotOf(position);
    if (!slot.error.empty()) {
      result.Error = slot.error;
      break;
    }
    const TPixelRows pixels{slot.pixels.data(), slot.width, slot.height, 3 * slot.width};
    if (!take(queue.FrameAt(position), pixels)) {
      result.Stopped = true;
      break;
    }
    ++result.Delivered;
    queue.Release(position);
  }
  queue.End();
  for (std::thread& thread : threads) thread.join();
  return result;
}
