// The encoders of the animation files, each the library's own: H.264 in MP4 and VP9 in WebM
// through FFmpeg's libavcodec and libavformat, with libswscale's colour conversion; GIF through
// FFmpeg's palette filters (libavfilter) and its GIF encoder; animated WebP through libwebp's
// animation encoder. The program writes no encoder or container of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "animation/animation_format.h"
#include "render/picture_writer.h"

// The default constant-rate factors, chosen so that a decoded frame of the default scene is
// within 40 dB PSNR of its still (measured in RGB over the turntable's frames): H.264 in 4:4:4
// at 12 gives 40.2 dB at its worst frame, VP9 in 4:4:4 at 14 gives 41 dB.
inline constexpr int32_t kDefaultH264Crf = 12;
inline constexpr int32_t kDefaultVp9Crf = 14;
inline constexpr int32_t kMostH264Crf = 51;
inline constexpr int32_t kMostVp9Crf = 63;
inline constexpr int32_t kMostWebPQuality = 100;

// The colours of a video: every pixel's own (4:4:4, the default), or one colour for each block
// of two by two pixels (4:2:0, which every player plays), which needs even sides: a picture of
// odd sides gets one more column or row, a copy of its own last one.
enum class TChroma { Full, Halved };

struct TAnimationSettings {
  int32_t width = 0, height = 0;  // every frame's size
  double framesPerSecond = 30.0;
  std::optional<int32_t> crf;      // MP4 and WebM; none: the default above
  std::optional<int32_t> quality;  // WebP: lossy at this quality, 0 to 100; none: lossless
  TChroma chroma = TChroma::Full;
};

// The encoders are looked for first under this prefix, for a module installed where the
// programs' place does not say it (the Python module, under lib/python3/...). Called before the
// first animation file is opened.
void LookForEncodersUnder(std::filesystem::path prefix);

class TAnimationWriter {
 public:
  virtual ~TAnimationWriter() = default;
  // Encodes the next frame, which has the size of the settings; the message when it fails.
  virtual std::optional<std::string> AddFrame(const TPixelRows& frame) = 0;
  // Writes what is left and closes the file; the message when it fails.
  virtual std::optional<std::string> Finish() = 0;
};

// A writer of the format into the file at `path`, which it creates or truncates. A GIF takes its
// one palette from the sample frames. The message when the encoder cannot be set up.
struct TOpenedWriter {
  std::unique_ptr<TAnimationWriter> writer;
  std::string error;
};
TOpenedWriter OpenAnimationWriter(TAnimationFormat format, const std::string& path,
                                  const TAnimationSettings& settings,
                                  std::span<const TPixelRows> paletteSample = {});

// The frames a GIF's palette is made from: at most kGifPaletteSample, spread evenly from the
// first.
inline constexpr int32_t kGifPaletteSample = 8;
std::vector<int32_t> PaletteSampleFrames(int32_t frameCount);

// The picture with one more column where its width is odd and one more row where its height is
// odd, each a copy of the last one: even sides for a codec that needs them, without scaling.
struct TEvenPicture {
  std::vector<uint8_t> bytes;
  TPixelRows rows;
};
TEvenPicture PaddedToEvenSides(const TPixelRows& picture);
