// Writes an edit box's text. (Assigning a literal straight to the string member makes GCC 12
// at -O3 report a false -Wrestrict overlap; building the string first does not.)
#pragma once

#include <string>
#include <string_view>

inline void SetText(std::string& box, std::string_view text) {
  box = std::string(text);
}
