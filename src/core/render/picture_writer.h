// The picture files of the canvas: PNG, BMP and PPM, each written through the safe file writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/band_runner.h"
#include "render/picture_format.h"

// 100 dots per inch, which the pictures have always said.
inline constexpr uint32_t kPictureDotsPerMetre = 3937;

// The canvas as a picture: 24-bit rows of blue, green, red bytes, row 0 at the top, `stride`
// bytes from the start of one row to the start of the next.
struct TPixelRows {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

// The bytes of a picture file, or the message that says why they could not be made.
struct TEncodedPicture {
  std::vector<uint8_t> bytes;
  std::optional<std::string> error;
};

// PNG: 8-bit RGB without alpha, compressed on the bands' threads (render/png_encoding.h), the
// same file for every number of threads. BMP: 24-bit, bottom-up, uncompressed. PPM: binary P6.
// The PNG and the BMP say 100 dots per inch.
TEncodedPicture EncodePicture(TPictureFormat format, const TPixelRows& pixels,
                              const TBandRunner& bands);

// Encodes the picture and writes it safely to `path`; the message of any failure names the
// file: "cannot write 'PATH': No space left on device".
std::optional<std::string> WritePicture(const std::string& path, TPictureFormat format,
                                        const TPixelRows& pixels, const TBandRunner& bands);
