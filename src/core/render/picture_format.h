// The file formats a picture is written in, and how a file name's suffix names them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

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
// The text after the last dot of a file name's last component; none for a name without one.
constexpr std::optional<std::string_view> SuffixOf(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == path.npos || path.find('/', dot) != path.npos) return std::nullopt;
  return path.substr(dot + 1);
}
}  // namespace picture_file

// The format a file suffix names, without the dot and with case ignored; none for any other.
constexpr std::optional<TPictureFormat> PictureFormatOfSuffix(std::string_view suffix) {
  for (const TPictureFormat format : kPictureFormats) {
    if (picture_file::SameIgnoringCase(suffix, PictureSuffix(format))) return format;
  }
  return std::nullopt;
}

// The format a file name's suffix names (the text after the last dot of its last component,
// case ignored); none for any other suffix and for a name without one.
constexpr std::optional<TPictureFormat> PictureFormatOf(std::string_view path) {
  const std::optional<std::string_view> suffix = picture_file::SuffixOf(path);
  if (!suffix) return std::nullopt;
  return PictureFormatOfSuffix(*suffix);
}

// The format a name chosen in a dialog is saved in: the default unless its suffix names another.
constexpr TPictureFormat PictureFormatOrDefault(std::string_view path) {
  return PictureFormatOf(path).value_or(kDefaultPictureFormat);
}
