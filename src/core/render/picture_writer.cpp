/*
 * Encodes the canvas rows as a complete BMP, PPM or PNG file in memory and passes the bytes to
 * WriteFileSafely. BMP and PPM are laid out by hand; PNG goes through libspng in a fixed order, in
 * which StartPng configures the context and opens the encoding, EncodePngRows feeds it the rows
 * and EncodePng collects the buffer. The canvas stores blue first, so PPM and PNG swap the bytes
 * of each pixel while BMP copies them unchanged. Only the PNG path reports encoding errors, which
 * WritePicture turns into a message naming the file.
 */
#include "render/picture_writer.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/safe_file.h"

namespace {

// 100 dots per inch, which the pictures have always said.
constexpr uint32_t kDotsPerMetre = 3937;

// PNG settings chosen by measurement on the default picture and the 446-segment one: the Sub
// filter on every row with zlib level 4 makes files of the size that adaptive filtering at level
// 6 makes, in about a third of the time.
constexpr int kPngFilters = SPNG_FILTER_CHOICE_SUB;
constexpr int kPngCompressionLevel = 4;
constexpr int kPngStrategy = Z_DEFAULT_STRATEGY;

// The colour bytes alone, without any padding that the stride includes.
size_t RgbRowSize(const TPixelRows& pixels) {
  return static_cast<size_t>(pixels.width) * 3;
}

// The row must lie in 0 .. height - 1. Both factors are widened first, since the offset into a
// large canvas can exceed 32 bits.
const uint8_t* RowAt(const TPixelRows& pixels, int32_t row) {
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

// Shifting makes the result independent of the machine's byte order: 3937 is 0x0F61, so four bytes
// come out as 61 0F 00 00.
void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> EncodeBmp(const TPixelRows& pixels) {
  constexpr uint32_t kHeadersSize = 14 + 40;
  // BMP rows are padded to a multiple of four bytes. At width 5, 15 bytes become (15 + 3) with the
  // low two bits cleared, 16; at width 4, 12 stay 12.
  const size_t rowSize = (RgbRowSize(pixels) + 3) & ~size_t{3};
  const auto imageSize = static_cast<uint32_t>(rowSize * static_cast<size_t>(pixels.height));
  std::vector<uint8_t> out{'B', 'M'};
  out.reserve(kHeadersSize + imageSize);
  AppendLittleEndian(out, kHeadersSize + imageSize, 4);
  AppendLittleEndian(out, 0, 4);  // reserved
  // The offset of the pixel rows, which follow the two headers directly.
  AppendLittleEndian(out, kHeadersSize, 4);
  AppendLittleEndian(out, 40, 4);  // size of the information header
  AppendLittleEndian(out, static_cast<uint32_t>(pixels.width), 4);
  AppendLittleEndian(out, static_cast<uint32_t>(pixels.height), 4);  // positive: bottom row first
  AppendLittleEndian(out, 1, 2);                                     // planes
  AppendLittleEndian(out, 24, 2);                                    // bits per pixel
  AppendLittleEndian(out, 0, 4);                                     // no compression
  AppendLittleEndian(out, imageSize, 4);
  AppendLittleEndian(out, kDotsPerMetre, 4);
  AppendLittleEndian(out, kDotsPerMetre, 4);
  AppendLittleEndian(out, 0, 4);  // colours used
  AppendLittleEndian(out, 0, 4);  // important colours
  // Walked backwards because the canvas has its top row first and the positive height announces
  // the bottom one first.
  for (int32_t row = pixels.height - 1; row >= 0; --row) {
    const uint8_t* bgr = RowAt(pixels, row);
    out.insert(out.end(), bgr, bgr + RgbRowSize(pixels));
    out.resize(out.size() + rowSize - RgbRowSize(pixels), 0);
  }
  return out;
}

std::vector<uint8_t> EncodePpm(const TPixelRows& pixels) {
  char header[48];
  // The length returned leaves out the terminating zero, so the pixels start right after the last
  // newline, where PPM expects them: at byte 15 for a 640 x 480 picture.
  const int headerSize =
      std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", pixels.width, pixels.height);
  std::vector<uint8_t> out(headerSize + RgbRowSize(pixels) * static_cast<size_t>(pixels.height));
  std::copy(header, header + headerSize, out.begin());
  for (int32_t row = 0; row < pixels.height; ++row)
    CopyRowAsRgb(pixels, row,
                 out.data() + headerSize + RgbRowSize(pixels) * static_cast<size_t>(row));
  return out;
}

using TSpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

int StartPng(spng_ctx* context, const TPixelRows& pixels) {
  spng_ihdr header = {};
  header.width = static_cast<uint32_t>(pixels.width);
  header.height = static_cast<uint32_t>(pixels.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_phys density = {kDotsPerMetre, kDotsPerMetre, 1};  // unit 1: the metre
  // From here on each step runs only if those before it succeeded, so the first error is the one
  // returned. The options and header must be in place before the encoding starts.
  int error = spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
  if (!error) error = spng_set_option(context, SPNG_FILTER_CHOICE, kPngFilters);
  if (!error) error = spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, kPngCompressionLevel);
  if (!error) error = spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, kPngStrategy);
  if (!error) error = spng_set_ihdr(context, &header);
  if (!error) error = spng_set_phys(context, &density);
  if (!error) {
    // Progressive encoding takes no pixels here, hence the null pointer and zero size; they follow
    // through spng_encode_row. The finalize flag has the library complete the file after the last
    // row.
    error = spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG,
                              SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  }
  return error;
}

// Row by row, each turned from blue, green, red into red, green, blue on the way.
int EncodePngRows(spng_ctx* context, const TPixelRows& pixels) {
  std::vector<uint8_t> rgb(RgbRowSize(pixels));
  int error = 0;
  for (int32_t row = 0; row < pixels.height && !error; ++row) {
    CopyRowAsRgb(pixels, row, rgb.data());
    error = spng_encode_row(context, rgb.data(), rgb.size());
  }
  // The library answers the last row with SPNG_EOI, the end of the image, which is success here.
  return error == SPNG_EOI ? 0 : error;
}

TEncodedPicture EncodePng(const TPixelRows& pixels) {
  const TSpngContext context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!context) return {{}, spng_strerror(SPNG_EMEM)};
  int error = StartPng(context.get(), pixels);
  if (!error) error = EncodePngRows(context.get(), pixels);
  size_t size = 0;
  // The buffer passes to the caller and comes from malloc, so std::free releases it. After an
  // earlier error the call is skipped, which keeps that error's code for the message.
  const std::unique_ptr<void, decltype(&std::free)> buffer(
      error ? nullptr : spng_get_png_buffer(context.get(), &size, &error), std::free);
  if (!buffer) return {{}, spng_strerror(error)};
  const auto* bytes = static_cast<const uint8_t*>(buffer.get());
  return {std::vector<uint8_t>(bytes, bytes + size), std::nullopt};
}

}  // namespace

TEncodedPicture EncodePicture(TPictureFormat format, const TPixelRows& pixels) {
  switch (format) {
    case TPictureFormat::Bmp:
      return {EncodeBmp(pixels), std::nullopt};
    case TPictureFormat::Ppm:
      return {EncodePpm(pixels), std::nullopt};
    case TPictureFormat::Png:
      break;
  }
  return EncodePng(pixels);
}

std::optional<std::string> WritePicture(const std::string& path, TPictureFormat format,
                                        const TPixelRows& pixels) {
  const TEncodedPicture picture = EncodePicture(format, pixels);
  // A failed encoding returns here, before any write to the path begins.
  if (picture.error) return CannotWriteText(path, *picture.error);
  return WriteFileSafely(path, picture.bytes);
}
