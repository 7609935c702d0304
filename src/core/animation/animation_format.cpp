#include "animation/animation_format.h"

#include <cstdio>

namespace {

// The field's length from its '%' and its width; none where no "%[0][width]d" begins there.
struct TField {
  size_t length = 0;
  int32_t width = 0;
  bool zeros = false;
};

// The widest field a name may ask for: wider would only pad with more zeros.
constexpr int32_t kMostFieldWidth = 9;

std::optional<TField> FieldAt(std::string_view path, size_t percent) {
  TField field;
  size_t at = percent + 1;
  if (at < path.size() && path[at] == '0') {
    field.zeros = true;
    ++at;
  }
  while (at < path.size() && path[at] >= '0' && path[at] <= '9') {
    field.width = field.width * 10 + (path[at] - '0');
    if (field.width > kMostFieldWidth) return std::nullopt;
    ++at;
  }
  if (at >= path.size() || path[at] != 'd') return std::nullopt;
  field.length = at + 1 - percent;
  return field;
}

// Where the fields are: at most one may be, beside any "%%".
struct TFields {
  std::optional<size_t> at;
  TField field;
  bool malformed = false;
  std::string literal;  // the name with "%%" as "%" and the field left out; split at `split`
  size_t split = 0;
};

TFields FindFields(std::string_view path) {
  TFields found;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      found.literal += path[i];
      continue;
    }
    if (i + 1 < path.size() && path[i + 1] == '%') {
      found.literal += '%';
      ++i;
      continue;
    }
    const std::optional<TField> field = FieldAt(path, i);
    if (!field || found.at) {
      found.malformed = true;
      return found;
    }
    found.at = i;
    found.field = *field;
    found.split = found.literal.size();
    i += field->length - 1;
  }
  return found;
}

}  // namespace

const char* AnimationSuffix(TAnimationFormat format) {
  switch (format) {
    case TAnimationFormat::Mp4:
      return "mp4";
    case TAnimationFormat::WebM:
      return "webm";
    case TAnimationFormat::Gif:
      return "gif";
    case TAnimationFormat::WebP:
      return "webp";
    case TAnimationFormat::NumberedPictures:
      break;
  }
  return "";
}

bool HasNumberField(std::string_view path) {
  const TFields fields = FindFields(path);
  return fields.at.has_value() || fields.malformed;
}

std::optional<TNumberedName> NumberedNameOf(std::string_view path) {
  const TFields fields = FindFields(path);
  if (!fields.at || fields.malformed) return std::nullopt;
  const std::optional<TPictureFormat> format = PictureFormatOf(path);
  if (!format) return std::nullopt;
  // The suffix must follow the field, so that every frame has a name of its own.
  if (path.rfind('/') != path.npos && path.rfind('/') > *fields.at) return std::nullopt;
  return TNumberedName{fields.literal.substr(0, fields.split), fields.literal.substr(fields.split),
                       fields.field.width, fields.field.zeros, *format};
}

std::string FrameFileName(const TNumberedName& name, int32_t frame) {
  std::string digits = std::to_string(frame);
  if (static_cast<int32_t>(digits.size()) < name.width)
    digits.insert(0, name.width - digits.size(), name.zeros ? '0' : ' ');
  return name.before + digits + name.after;
}

std::optional<TAnimationFormat> AnimationFormatOf(std::string_view path) {
  if (HasNumberField(path)) {
    if (NumberedNameOf(path)) return TAnimationFormat::NumberedPictures;
    return std::nullopt;
  }
  const std::optional<std::string_view> suffix = picture_file::SuffixOf(path);
  if (!suffix) return std::nullopt;
  for (const TAnimationFormat format : kAnimationFileFormats)
    if (picture_file::SameIgnoringCase(*suffix, AnimationSuffix(format))) return format;
  return std::nullopt;
}
