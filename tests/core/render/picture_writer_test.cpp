#include "render/picture_writer.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "render/png_encoding.h"
#include "temporary_folder.h"
#include "threaded_bands.h"

namespace {

// Pixels as an independent reader sees them: rows of red, green, blue bytes.
struct TRgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
};

bool operator==(const TRgbPicture& a, const TRgbPicture& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

std::ostream& operator<<(std::ostream& out, const TRgbPicture& picture) {
  return out << picture.width << " x " << picture.height << " pixels";
}

// The picture laid out as the canvas holds it: blue, green, red, rows padded to 4 bytes. The
// padding is not zero, so that a writer that copies it shows.
class TCanvasRows {
 public:
  explicit TCanvasRows(const TRgbPicture& picture)
      : width_(picture.width), height_(picture.height), stride_((picture.width * 3 + 3) & ~3) {
    bits_.assign(static_cast<size_t>(stride_) * height_, 0xA5);
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        for (int32_t channel = 0; channel < 3; ++channel)
          bits_[y * stride_ + x * 3 + channel] = picture.rgb[(y * width_ + x) * 3 + 2 - channel];
  }
  TPixelRows View() const { return {bits_.data(), width_, height_, stride_}; }

 private:
  int32_t width_, height_, stride_;
  std::vector<uint8_t> bits_;
};

// Reads a picture file with ImageMagick, whose convert writes it out as binary PPM.
TRgbPicture DecodeWithImageMagick(const std::string& path) {
  const std::string command = "convert '" + path + "' -depth 8 ppm:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  TRgbPicture picture;
  if (pipe == nullptr) return picture;
  if (std::fscanf(pipe, "P6 %d %d 255", &picture.width, &picture.height) == 2 &&
      std::fgetc(pipe) == '\n') {
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    picture.rgb.resize(std::fread(picture.rgb.data(), 1, picture.rgb.size(), pipe));
  }
  pclose(pipe);
  return picture;
}

// 5 x 3: an odd width, so every row is padded, and a different colour in every pixel.
TRgbPicture SmallPicture() {
  TRgbPicture picture{5, 3, {}};
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      picture.rgb.insert(picture.rgb.end(),
                         {static_cast<uint8_t>(50 * x + y), static_cast<uint8_t>(255 - 60 * y - x),
                          static_cast<uint8_t>(17 * x * y + 3)});
  return picture;
}

// The default scene, 505 x 355, as the program has always drawn it.
TRgbPicture DefaultScenePicture() {
  return DecodeWithImageMagick(std::string(PENUMBRIX_TEST_DATA) + "/golden-default.png");
}

struct TWriterCase {
  const char* name;
  TPictureFormat format;
  const char* suffix;
  TRgbPicture (*picture)();
};

std::ostream& operator<<(std::ostream& out, const TWriterCase& writerCase) {
  return out << writerCase.name;
}

class PictureWriterTest : public TemporaryFolderTest,
                          public testing::WithParamInterface<TWriterCase> {};

TEST_P(PictureWriterTest, AnotherReaderSeesTheCanvasPixels) {
  const TRgbPicture picture = GetParam().picture();
  ASSERT_FALSE(picture.rgb.empty()) << "ImageMagick's convert is needed (scripts/setup)";
  const std::string path = PathOf(std::string("picture") + GetParam().suffix);
  ASSERT_EQ(WritePicture(path, GetParam().format, TCanvasRows(picture).View(), TSequentialBands{}),
            std::nullopt);
  EXPECT_EQ(DecodeWithImageMagick(path), picture);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureWriterTest,
    testing::Values(
        TWriterCase{"PngSmall", TPictureFormat::Png, ".png", SmallPicture},
        TWriterCase{"BmpSmall", TPictureFormat::Bmp, ".bmp", SmallPicture},
        TWriterCase{"PpmSmall", TPictureFormat::Ppm, ".ppm", SmallPicture},
        TWriterCase{"PngDefaultScene", TPictureFormat::Png, ".png", DefaultScenePicture},
        TWriterCase{"BmpDefaultScene", TPictureFormat::Bmp, ".bmp", DefaultScenePicture},
        TWriterCase{"PpmDefaultScene", TPictureFormat::Ppm, ".ppm", DefaultScenePicture}),
    [](const testing::TestParamInfo<TWriterCase>& info) { return std::string(info.param.name); });

// The headers and zero padding the pictures have always had, so that files other than PNG stay
// byte for byte.
TEST(PictureHeaderTest, BmpAndPpmBeginAsBefore) {
  const TCanvasRows canvas(SmallPicture());
  const TPixelRows rows = canvas.View();
  const TSequentialBands bands;
  const std::vector<uint8_t> bmp = EncodePicture(TPictureFormat::Bmp, rows, bands).bytes;
  // clang-format off
  const std::vector<uint8_t> bmpHeader = {
      'B', 'M', 102, 0, 0, 0,               // file size
      0, 0, 0, 0,                           // reserved
      54, 0, 0, 0,                          // where the pixels start
      40, 0, 0, 0,                          // size of the information header
      5, 0, 0, 0, 3, 0, 0, 0,               // width, height: bottom row first
      1, 0, 24, 0,                          // planes, bits per pixel
      0, 0, 0, 0, 48, 0, 0, 0,              // no compression, size of the pixels
      0x61, 0x0f, 0, 0, 0x61, 0x0f, 0, 0,   // 3937 dots per metre across and down
      0, 0, 0, 0, 0, 0, 0, 0};              // colours used and important
  // clang-format on
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin(), bmp.begin() + 54), bmpHeader);
  ASSERT_EQ(bmp.size(), 54u + 3 * 16);
  for (size_t row = 0; row < 3; ++row)
    EXPECT_EQ(bmp[54 + row * 16 + 15], 0) << "padding of row " << row;
  const std::vector<uint8_t> ppm = EncodePicture(TPictureFormat::Ppm, rows, bands).bytes;
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 11), "P6\n5 3\n255\n");
  EXPECT_EQ(ppm.size(), 11u + 45u);
}

class PictureFileTest : public TemporaryFolderTest {};

TEST_F(PictureFileTest, SaysWhyAPictureWasNotWritten) {
  const TRgbPicture picture = SmallPicture();
  const std::string path = PathOf("missing/picture.png");
  EXPECT_EQ(
      WritePicture(path, TPictureFormat::Png, TCanvasRows(picture).View(), TSequentialBands{}),
      "cannot write '" + path + "': No such file or directory");
}

// Reads a PNG file in this process with libspng's decoder, which checks every CRC and the
// stream's checksum.
TRgbPicture DecodeWithSpng(const std::vector<uint8_t>& file) {
  TRgbPicture picture;
  spng_ctx* context = spng_ctx_new(0);
  spng_ihdr header = {};
  size_t size = 0;
  if (spng_set_png_buffer(context, file.data(), file.size()) == 0 &&
      spng_get_ihdr(context, &header) == 0 &&
      spng_decoded_image_size(context, SPNG_FMT_RGB8, &size) == 0) {
    picture.rgb.resize(size);
    if (spng_decode_image(context, picture.rgb.data(), size, SPNG_FMT_RGB8, 0) == 0) {
      picture.width = static_cast<int32_t>(header.width);
      picture.height = static_cast<int32_t>(header.height);
    } else {
      picture.rgb.clear();
    }
  }
  spng_ctx_free(context);
  return picture;
}

// pngcheck's verdict on the file's chunks and stream: empty when it finds no fault.
std::string PngcheckFaults(const std::string& path) {
  const std::string command = "pngcheck -q '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "pngcheck cannot be started";
  std::string output;
  for (int c; (c = std::fgetc(pipe)) != EOF;) output += static_cast<char>(c);
  const int status = pclose(pipe);
  return status == 0 ? "" : output.empty() ? "pngcheck is needed (scripts/setup)" : output;
}

// Rows that repeat every few rows under noise, so that the deflate blocks refer back across
// their borders, and pixels that do not repeat, so that some do not compress.
TRgbPicture PatternedNoise(int32_t width, int32_t height) {
  std::mt19937 random(static_cast<uint32_t>(width * 7919 + height));
  std::uniform_int_distribution<int> byte(0, 255);
  TRgbPicture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t channel = 0; channel < 3; ++channel) {
        const int pattern = (x % 61) * 3 + (y * 7 % 23) * 11 + channel * 40;
        picture.rgb.push_back(static_cast<uint8_t>(x % 5 == 4 ? byte(random) : pattern));
      }
  return picture;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

struct TPngCase {
  const char* name;
  int32_t width, height;
  int32_t leastBlocks;
};

std::ostream& operator<<(std::ostream& out, const TPngCase& pngCase) {
  return out << pngCase.name;
}

class PngBlockTest : public TemporaryFolderTest, public testing::WithParamInterface<TPngCase> {};

// Every thread count makes the same file, and two readers other than the writer see the
// canvas's pixels in it.
TEST_P(PngBlockTest, EveryThreadCountWritesOneFileThatReadersDecodeToTheCanvas) {
  const TPngCase& c = GetParam();
  const int32_t rowsPerBlock = PngRowsPerBlock(c.width);
  ASSERT_GE((c.height + rowsPerBlock - 1) / rowsPerBlock, c.leastBlocks) << "blocks of the case";
  const TRgbPicture picture = PatternedNoise(c.width, c.height);
  const TCanvasRows canvas(picture);
  const TEncodedPicture oneThread =
      EncodePicture(TPictureFormat::Png, canvas.View(), TSequentialBands{});
  ASSERT_EQ(oneThread.error, std::nullopt);
  for (const int32_t threads : {2, 3, 15}) {
    const TEncodedPicture threaded =
        EncodePicture(TPictureFormat::Png, canvas.View(), TThreadedBands(threads));
    EXPECT_TRUE(threaded.bytes == oneThread.bytes) << threads << " threads";
  }
  EXPECT_EQ(DecodeWithSpng(oneThread.bytes), picture);
  const std::string path = PathOf("blocks.png");
  WriteBytes(path, oneThread.bytes);
  EXPECT_EQ(DecodeWithImageMagick(path), picture)
      << "ImageMagick's convert is needed (scripts/setup)";
  EXPECT_EQ(PngcheckFaults(path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PngBlockTest,
    testing::Values(TPngCase{"OnePixel", 1, 1, 1}, TPngCase{"OddWidth", 5, 3, 1},
                    // Rows 23 apart repeat: within 32 KB of each other at this width.
                    TPngCase{"ManyBlocks", 301, 1300, 8},
                    // Blocks of three rows, each with the end of the row before as its
                    // dictionary: a row is longer than the 32 KB a block refers back to.
                    TPngCase{"WideRows", 16000, 12, 4}),
    [](const testing::TestParamInfo<TPngCase>& info) { return std::string(info.param.name); });

TEST(PngBlockTest, APictureWithoutPixelsIsRefusedWithTheReason) {
  const uint8_t pixel[3] = {1, 2, 3};
  const TSequentialBands bands;
  EXPECT_EQ(EncodePicture(TPictureFormat::Png, {pixel, 0, 1, 3}, bands).error,
            "invalid image width");
  EXPECT_EQ(EncodePicture(TPictureFormat::Png, {pixel, 1, 0, 3}, bands).error,
            "invalid image height");
}

TEST(PictureFormatTest, FollowsTheSuffix) {
  struct TSuffixCase {
    const char* path;
    std::optional<TPictureFormat> format;
  };
  const TSuffixCase cases[] = {
      {"a.png", TPictureFormat::Png},     {"A.PNG", TPictureFormat::Png},
      {"x/y.Bmp", TPictureFormat::Bmp},   {"p.ppm", TPictureFormat::Ppm},
      {"a.tar.PpM", TPictureFormat::Ppm}, {".bmp", TPictureFormat::Bmp},
      {"\xe9.bmp", TPictureFormat::Bmp},  {"a.jpg", std::nullopt},
      {"picture", std::nullopt},          {"picture.", std::nullopt},
      {"x.bmp/picture", std::nullopt},    {"a.pngx", std::nullopt},
  };
  for (const TSuffixCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PictureFormatOf(c.path), c.format);
    EXPECT_EQ(PictureFormatOrDefault(c.path), c.format.value_or(TPictureFormat::Png));
  }
}

}  // namespace
