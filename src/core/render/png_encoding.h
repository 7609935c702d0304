// PNG files of the canvas, compressed on the run's threads. The rows are cut into blocks of a
// size chosen from the picture's width alone; each block is deflated on its own, with the 32 KB
// before it as its dictionary, and the blocks are joined into the one zlib stream of the file.
// The file is therefore the same for every number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/band_runner.h"

struct TPixelRows;

// The rows of the picture in each deflate block (the last block may have fewer).
int32_t PngRowsPerBlock(int32_t width);

// 8-bit RGB without alpha, the Sub filter on every row, 100 dots per inch. The file's bytes, or
// the message that says why they could not be made.
std::optional<std::string> EncodePng(const TPixelRows& pixels, const TBandRunner& bands,
                                     std::vector<uint8_t>& file);
