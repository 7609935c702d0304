// The writers of the formats FFmpeg's libraries encode: MP4, WebM and GIF.
#pragma once

#include "animation/animation_writer.h"

TOpenedWriter OpenFfmpegWriter(TAnimationFormat format, const std::string& path,
                               const TAnimationSettings& settings,
                               std::span<const TPixelRows> paletteSample);
