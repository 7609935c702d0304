// The memory a picture size takes, and the refusal of a size that this process cannot have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/memory_limits.h"
#include "run/picture_size.h"

// The shade map of a picture size: kShadeMapMargin columns and rows more than the canvas.
size_t ShadeMapEntries(const TPictureSize& size);

// Every byte the size allocates: the canvas drawn on, its shade map, the averaged picture where
// the canvas is finer, and the picture once more for the file encoded from it in memory.
uint64_t PictureMemoryNeed(const TPictureSize& size);

// A number of bytes as "12.6 MiB" or "1.1 GiB": one decimal, rounded up, so that the figure is
// never less than the bytes; in GiB from 1024.0 MiB on.
std::string ApproximateBytes(uint64_t bytes);

// "not enough memory for a picture of W x H pixels (about 1.1 GiB)", W x H the canvas drawn on.
std::string NotEnoughMemoryMessage(const TPictureSize& size);

// The message when the size needs more than the limits allow; none when it fits.
std::optional<std::string> PictureMemoryRefusal(const TPictureSize& size,
                                                const TMemoryLimits& limits);

// The stores of a run that do not depend on the picture could not be had.
inline constexpr std::string_view kNotEnoughMemoryForStores =
    "not enough memory for the stores of the largest grid";
