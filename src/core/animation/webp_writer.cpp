// Animated WebP through libwebp's animation encoder.
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "animation/webp_writer.h"
#include "base/regular_file.h"

namespace {

struct TEncoderFreer {
  void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

// How hard the lossless encoder tries, 0 to 9: a low level, since an animation has many frames
// and the encoder's time, not the file's size, is what a user waits for.
constexpr int kLosslessLevel = 1;

// Collects the whole animation in libwebp's encoder: AddFrame only hands it pictures, and the file
// at the path is first opened in Finish, once the animation is assembled. Open must have succeeded
// before either is called.
class TWebPWriter : public TAnimationWriter {
 public:
  std::optional<std::string> Open(const std::string& path, const TAnimationSettings& settings) {
    path_ = path;
    settings_ = settings;
    WebPAnimEncoderOptions options;
    // Both calls compare the version of the headers with that of the library and fail when they do
    // not match.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_))
      return std::string("the WebP library is not the one the program was built with");
    options.anim_params.loop_count = 0;  // again and again
    encoder_.reset(WebPAnimEncoderNew(settings.width, settings.height, &options));
    if (!encoder_) return std::string("not enough memory for the WebP encoder");
    // WebPConfigInit leaves a lossy configuration, so a given quality only has to be filled in;
    // without one the preset switches to lossless.
    if (settings.quality) {
      config_.quality = static_cast<float>(*settings.quality);
    } else if (!WebPConfigLosslessPreset(&config_, kLosslessLevel)) {
      return std::string("cannot set up the WebP encoder");
    }
    return std::nullopt;
  }

  std::optional<std::string> AddFrame(const TPixelRows& frame) override {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return std::string("cannot set up the WebP encoder");
    picture.width = frame.width;
    picture.height = frame.height;
    // Imports the pixels as ARGB instead of YUV, whose conversion would lose colour even in
    // lossless mode.
    picture.use_argb = 1;
    const bool imported = WebPPictureImportBGR(&picture, frame.bits, frame.stride) != 0;
    const bool added =
        imported && WebPAnimEncoderAdd(encoder_.get(), &picture, Timestamp(frameCount_), &config_);
    // Freed before the result is looked at, so that a failed frame leaks nothing either.
    WebPPictureFree(&picture);
    if (!added)
      return "cannot encode a frame: " + std::string(WebPAnimEncoderGetError(encoder_.get()));
    ++frameCount_;
    return std::nullopt;
  }

  std::optional<std::string> Finish() override {
    WebPData data;
    WebPDataInit(&data);
    // The null frame marks the end, and its timestamp gives the last frame its duration: after
    // three frames at 30 per second it is 100 ms.
    if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, Timestamp(frameCount_), nullptr) ||
        !WebPAnimEncoderAssemble(encoder_.get(), &data)) {
      return "cannot finish the file: " + std::string(WebPAnimEncoderGetError(encoder_.get()));
    }
    std::optional<std::string> error = WriteAll(data.bytes, data.size);
    WebPDataClear(&data);
    return error;
  }

 private:
  // When the frame begins, in milliseconds.
  int Timestamp(int64_t frame) const {
    // Rounded from the frame's index, not summed from rounded delays, so that errors do not add
    // up: 30 frames per second begin at 0, 33, 67 and 100.
    return static_cast<int>(std::llround(1000.0 * frame / settings_.framesPerSecond));
  }

  std::optional<std::string> WriteAll(const uint8_t* bytes, size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return SystemErrorText(errno);
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // Kept here because fclose may change errno. The close is checked too, since buffered bytes
    // may reach the disk only then.
    const int error = errno;
    if (std::fclose(file) != 0 || !written) return SystemErrorText(written ? errno : error);
    return std::nullopt;
  }

  std::string path_;
  TAnimationSettings settings_;
  WebPConfig config_;
  std::unique_ptr<WebPAnimEncoder, TEncoderFreer> encoder_;
  int64_t frameCount_ = 0;
};

}  // namespace

TOpenedWriter OpenWebPWriter(const std::string& path, const TAnimationSettings& settings) {
  auto writer = std::make_unique<TWebPWriter>();
  if (auto error = writer->Open(path, settings)) return {nullptr, *error};
  return {std::move(writer), {}};
}
