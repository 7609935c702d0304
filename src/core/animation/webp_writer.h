// The writer of animated WebP files.
#pragma once

#include "animation/animation_writer.h"

TOpenedWriter OpenWebPWriter(const std::string& path, const TAnimationSettings& settings);
