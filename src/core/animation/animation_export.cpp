/*
 * Renders the frames of an animation and puts them either in one animation file or in numbered
 * pictures, as the output's format says. Both paths go through one loop that hands each drawn
 * frame to a write callback, counts the successes and reports progress. The callback either writes
 * a picture or feeds a writer that is opened at the first frame. Write errors travel in a string
 * apart from the renderer's own result, so the exporters can tell an output failure from a run
 * error or a stop.
 */
#include "animation/animation_export.h"

#include <numeric>

#include "base/safe_file.h"

namespace {

// The count must not be negative, since the cast to size_t would make it huge. A count of 4 gives
// 0, 1, 2, 3.
std::vector<int32_t> EveryFrame(int32_t count) {
  std::vector<int32_t> frames(static_cast<size_t>(count));
  std::iota(frames.begin(), frames.end(), 0);
  return frames;
}

// What was written of numbered pictures, for the message of a failure.
std::string WrittenPictures(const TNumberedName& name, int32_t written) {
  // Frames count from 0, so the last one written is written - 1: with 3 written, the text says
  // frames 0 to 2.
  if (written == 0) return "no frame was written";
  if (written == 1) return "frame 0 was written (" + FrameFileName(name, 0) + ")";
  return "frames 0 to " + std::to_string(written - 1) + " were written (" + FrameFileName(name, 0) +
         " to " + FrameFileName(name, written - 1) + ")";
}

// Writes one frame; the message when it cannot.
using TFrameWrite = std::function<std::optional<std::string>(int32_t frame, const TPixelRows&)>;

// Every frame drawn and written in order, counted as it is; the first write's failure stops the
// drawing and is kept in writeError.
TFramesResult WriteEveryFrame(TFrameRenderer& renderer, const TScene& scene,
                              const TAnimation& animation, const TFrameWrite& write,
                              const TWarningTaker& warn, const TExportProgress& progress,
                              const std::atomic<bool>& stop, int32_t& written,
                              std::string& writeError) {
  const TFrameTaker take = [&](int32_t frame, const TPixelRows& pixels) {
    // Returning false ends the rendering; the failed frame is not counted, so written covers only
    // complete frames.
    if (auto error = write(frame, pixels)) {
      writeError = *error;
      return false;
    }
    progress(++written, animation.Frames);
    return true;
  };
  const std::vector<int32_t> frames = EveryFrame(animation.Frames);
  return renderer.Render(scene, animation, frames, take, warn, stop);
}

TExportResult ExportPictures(TFrameRenderer& renderer, const TScene& scene,
                             const TAnimation& animation, const TAnimationOutput& output,
                             const TWarningTaker& warn, const TExportProgress& progress,
                             const std::atomic<bool>& stop) {
  // The dereference needs a path that NumberedNameOf accepts, which holds when the format came
  // from AnimationFormatOf for this same path.
  const TNumberedName name = *NumberedNameOf(output.Path);
  std::string writeError;
  int32_t written = 0;
  // Only PNG files are compressed, on threads of their own beside the drawing ones.
  const TSequentialBands inOrder;
  const TBandRunner& bands = name.format == TPictureFormat::Png ? renderer.TakerBands() : inOrder;
  const TFrameWrite write = [&](int32_t frame, const TPixelRows& pixels) {
    return WritePicture(FrameFileName(name, frame), name.format, pixels, bands);
  };
  const TFramesResult result =
      WriteEveryFrame(renderer, scene, animation, write, warn, progress, stop, written, writeError);
  TExportResult exported;
  // The write error is looked at first, because the taker's refusal is what ended the rendering
  // then. RunError stays false for it, as the scene is not at fault.
  if (!writeError.empty()) {
    exported.Error = writeError + "; " + WrittenPictures(name, written);
  } else if (!result.Error.empty()) {
    exported.Error = result.Error + "; " + WrittenPictures(name, written);
    exported.RunError = true;
  } else if (result.Stopped) {
    exported.Error = "interrupted; " + WrittenPictures(name, written);
    exported.Interrupted = true;
  }
  return exported;
}

// The frames a GIF's palette is made from, drawn first.
struct TSample {
  // Owns the copied pixels that rows points into, so it must live as long as rows is used.
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<TPixelRows> rows;
};

TFramesResult DrawSample(TFrameRenderer& renderer, const TScene& scene, const TAnimation& animation,
                         const TWarningTaker& warn, const std::atomic<bool>& stop,
                         TSample& sample) {
  const std::vector<int32_t> frames = PaletteSampleFrames(animation.Frames);
  const TFrameTaker keep = [&](int32_t, const TPixelRows& pixels) {
    // The pixels are copied so that the sample does not depend on the renderer's buffer after the
    // taker returns. The size is stride times height: a stride of 2400 and a height of 600 give
    // 1440000 bytes.
    sample.bytes.emplace_back(pixels.bits,
                              pixels.bits + static_cast<size_t>(pixels.stride) * pixels.height);
    sample.rows.push_back({sample.bytes.back().data(), pixels.width, pixels.height, pixels.stride});
    return true;
  };
  sample.bytes.reserve(frames.size());
  return renderer.Render(scene, animation, frames, keep, warn, stop);
}

// Meant for a result that was stopped or has an error; when both hold, the message is
// "interrupted".
TExportResult Failed(const TFramesResult& result) {
  TExportResult exported;
  exported.Interrupted = result.Stopped;
  exported.RunError = !result.Error.empty();
  exported.Error = result.Stopped ? "interrupted" : result.Error;
  return exported;
}

TExportResult ExportFile(TFrameRenderer& renderer, const TScene& scene, const TAnimation& animation,
                         const TAnimationOutput& output, const TWarningTaker& warn,
                         const TExportProgress& progress, const std::atomic<bool>& stop) {
  TPendingFile file;
  // Opened before any drawing, so that an unusable target fails without the cost of rendering.
  if (auto error = TPendingFile::Open(output.Path, file)) return {*error};
  TSample sample;
  if (output.Format == TAnimationFormat::Gif) {
    // A separate pass that finishes before the main one: the sampled frames are drawn again there,
    // and no progress is reported here.
    const TFramesResult drawn = DrawSample(renderer, scene, animation, warn, stop, sample);
    if (drawn.Stopped || !drawn.Error.empty()) return Failed(drawn);
  }
  // The size of the first frame's picture is every frame's.
  std::unique_ptr<TAnimationWriter> writer;
  std::string writeError;
  int32_t written = 0;
  const TFrameWrite write = [&](int32_t, const TPixelRows& pixels) -> std::optional<std::string> {
    // The writer needs the picture's size, which is known only once a frame arrives, so the first
    // call opens it. For formats other than GIF sample.rows is empty.
    if (!writer) {
      const TAnimationSettings settings{pixels.width, pixels.height,  animation.FramesPerSecond,
                                        output.Crf,   output.Quality, output.Chroma};
      TOpenedWriter opened =
          OpenAnimationWriter(output.Format, file.TemporaryPath(), settings, sample.rows);
      if (!opened.writer) return opened.error;
      writer = std::move(opened.writer);
    }
    return writer->AddFrame(pixels);
  };
  const TFramesResult result =
      WriteEveryFrame(renderer, scene, animation, write, warn, progress, stop, written, writeError);
  // The file is finished only after every step before it succeeded; a failure here joins the write
  // errors and is reported the same way.
  if (writeError.empty() && result.Error.empty() && !result.Stopped && writer) {
    if (auto error = writer->Finish()) writeError = *error;
  }
  // The writer is destroyed before Commit puts the temporary file in place, and on the failure
  // paths before the pending file goes.
  writer.reset();
  if (!writeError.empty()) return {CannotWriteText(output.Path, writeError)};
  if (result.Stopped || !result.Error.empty()) return Failed(result);
  // Reached only without an error or a stop; each earlier return leaves the file uncommitted.
  if (auto error = file.Commit()) return {*error};
  return {};
}

}  // namespace

// For numbered pictures each frame's name is tried in turn and the first refusal is returned: a
// frameCount of 3 checks frames 0, 1 and 2.
std::string OutputRefusal(const TAnimationOutput& output, int32_t frameCount) {
  if (output.Format != TAnimationFormat::NumberedPictures)
    return WriteRefusal(output.Path).value_or("");
  const TNumberedName name = *NumberedNameOf(output.Path);
  for (int32_t frame = 0; frame < frameCount; ++frame)
    if (auto refusal = WriteRefusal(FrameFileName(name, frame))) return *refusal;
  return {};
}

TExportResult ExportAnimation(TFrameRenderer& renderer, const TScene& scene,
                              const TAnimation& animation, const TAnimationOutput& output,
                              const TWarningTaker& warn, const TExportProgress& progress,
                              const std::atomic<bool>& stop) {
  if (output.Format == TAnimationFormat::NumberedPictures)
    return ExportPictures(renderer, scene, animation, output, warn, progress, stop);
  return ExportFile(renderer, scene, animation, output, warn, progress, stop);
}
