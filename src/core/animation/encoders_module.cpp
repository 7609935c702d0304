/*
 * Hands WebP to libwebp's writer and the other formats to FFmpeg's.
 */
#include "animation/encoders_module.h"

#include "animation/ffmpeg_writers.h"
#include "animation/webp_writer.h"

// C linkage keeps the name unmangled, so that dlsym finds it as kOpenEncoderSymbol.
extern "C" __attribute__((visibility("default"))) void PenumbrixOpenEncoder(
    TAnimationFormat format, const std::string& path, const TAnimationSettings& settings,
    std::span<const TPixelRows> paletteSample, TOpenedWriter& opened) {
  opened = format == TAnimationFormat::WebP
               ? OpenWebPWriter(path, settings)
               : OpenFfmpegWriter(format, path, settings, paletteSample);
}
