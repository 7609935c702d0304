// The picture as the program starts with it: the view window's client size, the canvas a little
// larger than it, the two colours; and the file formats a picture is written in, by suffix.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/types.h"

// The view window's client area, from which the top limit of the picture window follows.
inline constexpr int32_t kClientWidth = 500;
inline constexpr int32_t kClientHeight = 350;

// The canvas is this much wider and taller than the client area, so that a thin margin of the
// picture stays hidden.
inline constexpr int32_t kCanvasMargin = 5;
inline constexpr int32_t kCanvasWidth = kClientWidth + kCanvasMargin;
inline constexpr int32_t kCanvasHeight = kClientHeight + kCanvasMargin;
// The view window shows the canvas from this column and row on.
inline constexpr int32_t kCanvasInset = 2;

// The side of the surface the normals point to and one set of floor tiles; the other side and
// the other tiles.
inline constexpr TRGB kDefaultRightColor{200, 200, 255};
inline constexpr TRGB kDefaultWrongColor{255, 255, 200};

enum class TPictureFormat { Png, Bmp, Ppm };

// Every format a picture is written in, the default first.
inline constexpr std::array<TPictureFormat, 3> kPictureFormats{
    TPictureFormat::Png, TPictureFormat::Bmp, TPictureFormat::Ppm};
inline constexpr TPictureFormat kDefaultPictureFormat = kPictureFormats.front();

// The file suffix of a format, without the dot; the picture writers know the format by it too.
constexpr const char* PictureSuffix(TPictureFormat format) {
  switch (format) {
    case TPictureFormat::Bmp:
      return "bmp";
    case TPictureFormat::Ppm:
      return "ppm";
    case TPictureFormat::Png:
      break;
  }
  return "png";
}

namespace picture_file {
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}
}  // namespace picture_file

// The format a file suffix names, without the dot and with case ignored; none for any other.
constexpr std::optional<TPictureFormat> PictureFormatOfSuffix(std::string_view suffix) {
  for (const TPictureFormat format : kPictureFormats) {
    if (picture_file::SameIgnoringCase(suffix, PictureSuffix(format))) return format;
  }
  return std::nullopt;
}
