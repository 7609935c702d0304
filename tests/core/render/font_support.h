// The font the tests of text draw with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/text.h"

// The default family's font; none, with the reason given as a failure of the test, where it
// cannot be had.
inline std::unique_ptr<TFont> LoadDefaultFont() {
  const TFontLookup lookup = FindDefaultFont();
  if (!lookup.file) {
    ADD_FAILURE() << lookup.error;
    return nullptr;
  }
  std::string error;
  std::unique_ptr<TFont> font = TFont::Load(*lookup.file, error);
  if (font == nullptr) ADD_FAILURE() << error;
  return font;
}
