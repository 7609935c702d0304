// Smooth edges: a picture drawn some times finer in each direction is brought down to its own
// size by averaging blocks of pixels.
#pragma once

#include <cstdint>

#include "base/band_runner.h"
#include "render/canvas.h"

// Each pixel of target the mean of the factor x factor block (factor 1 to 4) of source at factor
// times its column and row, channel by channel, rounded to the nearest with halves up; target keeps
// its size, which source covers factor times over. By bands of rows on the runner's threads: the
// sums are whole numbers, so every thread count gives the same bytes.
void AverageBlocks(const TCanvas& source, int32_t factor, TCanvas& target,
                   const TBandRunner& bands);
