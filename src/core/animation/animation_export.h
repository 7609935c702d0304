// Writing an animation: its frames drawn several at once and handed in order to the writer of
// the file's format, or written one numbered picture per frame. A file is written beside its
// target and put in place only when it is whole, so that a failed or stopped animation leaves
// no half file under the target's name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "animation/animation_writer.h"
#include "run/frame_renderer.h"

struct TAnimationOutput {
  std::string Path;  // a file, or numbered pictures ("frames/torus-%04d.png")
  TAnimationFormat Format = TAnimationFormat::Mp4;
  std::optional<int32_t> Crf, Quality;  // see TAnimationSettings
  TChroma Chroma = TChroma::Full;
};

// How the animation went: written, failed with a message, or stopped by the flag. A message about
// numbered pictures names those that were written.
struct TExportResult {
  std::string Error;
  bool Interrupted = false;
  bool RunError = false;  // the error is a run's (a formula, a grid), not the file's
};

// Called after each frame is written, with how many are and how many there are in all.
using TExportProgress = std::function<void(int32_t written, int32_t total)>;

// Empty where every name the output would write may be written (WriteRefusal); else the message.
std::string OutputRefusal(const TAnimationOutput& output, int32_t frameCount);

TExportResult ExportAnimation(TFrameRenderer& renderer, const TScene& scene,
                              const TAnimation& animation, const TAnimationOutput& output,
                              const TWarningTaker& warn, const TExportProgress& progress,
                              const std::atomic<bool>& stop);
