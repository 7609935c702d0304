// The frames' helpers that both the program and its encoders module use.
#include <algorithm>

#include "animation/animation_writer.h"

std::vector<int32_t> PaletteSampleFrames(int32_t frameCount) {
  const int32_t count = std::min(frameCount, kGifPaletteSample);
  std::vector<int32_t> frames;
  // Of 20 frames it picks 0, 2, 5, 7, 10, 12, 15 and 17; of eight or fewer, every one. With no
  // frames the loop does not run, so nothing is divided by zero.
  for (int32_t i = 0; i < count; ++i)
    frames.push_back(static_cast<int32_t>(static_cast<int64_t>(i) * frameCount / count));
  return frames;
}

TEvenPicture PaddedToEvenSides(const TPixelRows& picture) {
  TEvenPicture even;
  const int32_t width = picture.width + picture.width % 2;
  const int32_t height = picture.height + picture.height % 2;
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  even.bytes.resize(rowBytes * height);
  for (int32_t y = 0; y < height; ++y) {
    // The added row reads the last one again: with 5 rows, y = 5 takes row 4.
    const uint8_t* source =
        picture.bits + static_cast<size_t>(std::min(y, picture.height - 1)) * picture.stride;
    uint8_t* row = even.bytes.data() + y * rowBytes;
    std::copy_n(source, 3 * static_cast<size_t>(picture.width), row);
    // The added column repeats the last pixel of the row.
    if (width > picture.width)
      std::copy_n(source + 3 * (picture.width - 1), 3, row + 3 * picture.width);
  }
  // The rows point into the bytes beside them, so they are valid only while that buffer lives.
  even.rows = {even.bytes.data(), width, height, static_cast<int32_t>(rowBytes)};
  return even;
}
