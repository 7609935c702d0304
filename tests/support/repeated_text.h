// A text of one piece written again and again: formulas of a given length or depth.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string Repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}
