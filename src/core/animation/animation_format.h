// The files an animation is written as, and how a file name names them: by its suffix, or, with
// a printf-style field such as "%04d" in it, as one numbered picture per frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/picture_format.h"

enum class TAnimationFormat { Mp4, WebM, Gif, WebP, NumberedPictures };

// The formats of one file, in the order messages list them.
inline constexpr std::array<TAnimationFormat, 4> kAnimationFileFormats{
    TAnimationFormat::Mp4, TAnimationFormat::WebM, TAnimationFormat::Gif, TAnimationFormat::WebP};

const char* AnimationSuffix(TAnimationFormat format);

// A name of numbered pictures: the text before and after its one field, the field's width and
// whether it is padded with zeros, and the pictures' format by the suffix after it.
struct TNumberedName {
  std::string before, after;
  int32_t width = 0;
  bool zeros = false;
  TPictureFormat format = kDefaultPictureFormat;
};

// The name's one "%d" field (also "%4d", "%04d"; "%%" is a "%"), where it has one and ends in a
// picture's suffix; none otherwise.
std::optional<TNumberedName> NumberedNameOf(std::string_view path);
// Whether the name has a "%...d" field at all, right or not.
bool HasNumberField(std::string_view path);
// The name of frame k's picture.
std::string FrameFileName(const TNumberedName& name, int32_t frame);

// The format the name asks for: a file's suffix, case ignored, or numbered pictures; none for any
// other name.
std::optional<TAnimationFormat> AnimationFormatOf(std::string_view path);
