#include "render/picture_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "temporary_folder.h"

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
  ASSERT_EQ(WritePicture(path, GetParam().format, TCanvasRows(picture).View()), std::nullopt);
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
  const std::vector<uint8_t> bmp = EncodePicture(TPictureFormat::Bmp, rows).bytes;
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
  const std::vector<uint8_t> ppm = EncodePicture(TPictureFormat::Ppm, rows).bytes;
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 11), "P6\n5 3\n255\n");
  EXPECT_EQ(ppm.size(), 11u + 45u);
}

class PictureFileTest : public TemporaryFolderTest {};

TEST_F(PictureFileTest, SaysWhyAPictureWasNotWritten) {
  const TRgbPicture picture = SmallPicture();
  const std::string path = PathOf("missing/picture.png");
  EXPECT_EQ(WritePicture(path, TPictureFormat::Png, TCanvasRows(picture).View()),
            "cannot write '" + path + "': No such file or directory");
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
