// Text on the canvas: UTF-8 strings shaped with HarfBuzz and drawn with glyphs that FreeType
// renders from a real font file, blended onto the canvas's colours with a halo of the background
// around every glyph, so that a label reads over the chequered floor and over a surface.
//
// The font is a file: the same file gives the same pixels on every machine. FindDefaultFont asks
// fontconfig for DejaVu Sans and refuses whatever else fontconfig would offer in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "render/canvas.h"

// The family the program draws its text in, unless a font file is given.
inline constexpr std::string_view kDefaultFontFamily = "DejaVu Sans";

// The file of the default family's regular face, or the message that says it is missing.
struct TFontLookup {
  std::optional<std::string> file;
  std::string error;
};
TFontLookup FindDefaultFont();

// The sizes of the default picture's text in pixels, enlarged with the picture: labels, the
// title, and the halo about every glyph.
inline constexpr int32_t kLabelPixels = 11;
inline constexpr int32_t kTitlePixels = 15;
inline constexpr int32_t kHaloPixels = 1;

// Which point of the text's box lies at the position given.
enum class THorizontalAnchor : uint8_t { Left, Centre, Right };
enum class TVerticalAnchor : uint8_t { Top, Middle, Bottom };
struct TTextAnchor {
  THorizontalAnchor horizontal = THorizontalAnchor::Left;
  TVerticalAnchor vertical = TVerticalAnchor::Top;
};

// How a text is drawn: the font's size in pixels of the canvas (its em square), the colours, and
// the halo's reach in pixels (0: none).
struct TTextStyle {
  int32_t pixelSize = 12;
  TRGB colour{0, 0, 0};
  TRGB halo = kWhite;
  int32_t haloPixels = 1;
};

// The box a text covers, in pixels from its pen origin: left..right columns, top..bottom rows
// (top above the baseline, so negative), the halo not counted. Empty text: all zero.
struct TTextExtent {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// A font face loaded from a file, with its glyph cache: each text is shaped and its glyphs
// rendered (by glyph, size and fraction of a pixel) on its first use at a size, which allocates;
// measuring or drawing it again allocates nothing. The cache starts afresh past some thousands
// of texts. Not thread-safe: one per run.
class TFont {
 public:
  // The face of the file, or the message that says why it cannot be used.
  static std::unique_ptr<TFont> Load(const std::string& file, std::string& error);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::string& File() const { return file_; }
  // The box that DrawText covers for the text at the size; invalid UTF-8 is drawn as the
  // replacement glyph.
  TTextExtent Measure(std::string_view utf8, int32_t pixelSize);
  // Draws the text with the anchor's point of its box at (x, y), clipped at the canvas edge.
  void DrawText(TCanvas& canvas, std::string_view utf8, double x, double y, TTextAnchor anchor,
                const TTextStyle& style);

  struct TImpl;

 private:
  TFont(std::string file, std::unique_ptr<TImpl> impl);
  std::string file_;
  std::unique_ptr<TImpl> impl_;
};
