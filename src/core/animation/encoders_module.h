// The one entry of the encoders module (libpenumbrix-encoders.so), which the program loads when
// it first writes an animation file: OpenAnimationWriter calls it.
#pragma once

#include <span>
#include <string>

#include "animation/animation_writer.h"

using TOpenEncoderFunction = void (*)(TAnimationFormat format, const std::string& path,
                                      const TAnimationSettings& settings,
                                      std::span<const TPixelRows> paletteSample,
                                      TOpenedWriter& opened);

inline constexpr const char* kOpenEncoderSymbol = "PenumbrixOpenEncoder";
