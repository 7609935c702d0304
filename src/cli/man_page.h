// The manual page of penumbrix-render in the man macros of roff, made from the same table of
// options and the same texts as --help.
#pragma once

#include <string>
#include <string_view>

struct TManPageFacts {
  std::string_view version;      // "0.1.0"
  std::string_view sceneFolder;  // where the example scenes are installed
};

std::string RenderManPage(const TManPageFacts& facts);

// The text as roff prints it literally: backslashes, minus signs, quotes and a leading dot escaped.
std::string RoffEscaped(std::string_view text);
