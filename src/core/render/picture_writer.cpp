/*
 * Turns the canvas's rows into the bytes of one picture file and hands them to the safe file
 * writer. WritePicture calls EncodePicture, which builds BMP and PPM here on the calling thread
 * and passes PNG to EncodePng with the band runner. The whole file is held in memory before
 * anything is written, so an encoding error returns before the path is touched.
 */
#include "render/picture_writer.h"

#include <algorithm>
#include <cstdio>

#include "base/safe_file.h"
#include "render/png_encoding.h"

namespace {

size_t RgbRowSize(const TPixelRows& pixels) {
  return static_cast<size_t>(pixels.width) * 3;
}

const uint8_t* RowAt(const TPixelRows& pixels, int32_t row) {
  // Both factors are widened first, so the offset of a row in a large canvas is not computed in 32
  // bits.
  return pixels.bits + static_cast<size_t>(row) * static_cast<size_t>(pixels.stride);
}

// Copies a canvas row in red, green, blue order.
void CopyRowAsRgb(const TPixelRows& pixels, int32_t row, uint8_t* rgb) {
  const uint8_t* bgr = RowAt(pixels, row);
  for (int32_t x = 0; x < pixels.width; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
  // Lowest byte first: 3937 is 0x0F61, so with four bytes it gives 61 0F 00 00.
  for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> EncodeBmp(const TPixelRows& pixels) {
  constexpr uint32_t kHeadersSize = 14 + 40;
  // BMP rows are padded to a multiple of four bytes: at width 5, 15 bytes become 16, at width 4
  // the 12 stay 12.
  const size_t rowSize = (RgbRowSize(pixels) + 3) & ~size_t{3};
  const auto imageSize = static_cast<uint32_t>(rowSize * static_cast<size_t>(pixels.height));
  std::vector<uint8_t> out{'B', 'M'};
  out.reserve(kHeadersSize + imageSize);
  AppendLittleEndian(out, kHeadersSize + imageSize, 4);
  AppendLittleEndian(out, 0, 4);  // reserved
  AppendLittleEndian(out, kHeadersSize, 4);
  AppendLittleEndian(out, 40, 4);  // size of the information header
  AppendLittleEndian(out, static_cast<uint32_t>(pixels.width), 4);
  AppendLittleEndian(out, static_cast<uint32_t>(pixels.height), 4);  // positive: bottom row first
  AppendLittleEndian(out, 1, 2);                                     // planes
  AppendLittleEndian(out, 24, 2);                                    // bits per pixel
  AppendLittleEndian(out, 0, 4);                                     // no compression
  AppendLittleEndian(out, imageSize, 4);
  AppendLittleEndian(out, kPictureDotsPerMetre, 4);
  AppendLittleEndian(out, kPictureDotsPerMetre, 4);
  AppendLittleEndian(out, 0, 4);  // colours used
  AppendLittleEndian(out, 0, 4);  // important colours
  for (int32_t row = pixels.height - 1; row >= 0; --row) {
    const uint8_t* bgr = RowAt(pixels, row);
    // The canvas already has BMP's blue, green, red order, so the row is copied as it is, without
    // the stride's extra bytes.
    out.insert(out.end(), bgr, bgr + RgbRowSize(pixels));
    out.resize(out.size() + rowSize - RgbRowSize(pixels), 0);
  }
  return out;
}

std::vector<uint8_t> EncodePpm(const TPixelRows& pixels) {
  char header[48];
  const int headerSize =
      std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", pixels.width, pixels.height);
  // headerSize leaves out the terminating zero, so the first pixel follows the header's last
  // newline directly; PPM rows have no padding.
  std::vector<uint8_t> out(headerSize + RgbRowSize(pixels) * static_cast<size_t>(pixels.height));
  std::copy(header, header + headerSize, out.begin());
  for (int32_t row = 0; row < pixels.height; ++row)
    CopyRowAsRgb(pixels, row,
                 out.data() + headerSize + RgbRowSize(pixels) * static_cast<size_t>(row));
  return out;
}

}  // namespace

TEncodedPicture EncodePicture(TPictureFormat format, const TPixelRows& pixels,
                              const TBandRunner& bands) {
  switch (format) {
    case TPictureFormat::Bmp:
      return {EncodeBmp(pixels), std::nullopt};
    case TPictureFormat::Ppm:
      return {EncodePpm(pixels), std::nullopt};
    case TPictureFormat::Png:
      break;
  }
  TEncodedPicture picture;
  // The bytes are filled in place, and an error is passed on without the path, which WritePicture
  // adds.
  picture.error = EncodePng(pixels, bands, picture.bytes);
  return picture;
}

std::optional<std::string> WritePicture(const std::string& path, TPictureFormat format,
                                        const TPixelRows& pixels, const TBandRunner& bands) {
  const TEncodedPicture picture = EncodePicture(format, pixels, bands);
  if (picture.error) return CannotWriteText(path, *picture.error);
  return WriteFileSafely(path, picture.bytes);
}
