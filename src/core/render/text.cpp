#include "render/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

// FreeType's 26.6 fixed point: 64 units to the pixel.
constexpr int32_t kUnitsPerPixel = 64;

int32_t RoundUnits(int64_t units) {
  return static_cast<int32_t>((units + kUnitsPerPixel / 2) >> 6);
}

std::string FontconfigString(FcPattern* pattern, const char* key) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// The regular face of the family that fontconfig gives, and the family it belongs to.
struct TMatch {
  std::string family, file;
};

TMatch MatchFamily(std::string_view family) {
  TMatch match;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return match;
  FcPattern* pattern = FcPatternCreate();
  const std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* found = FcFontMatch(config, pattern, &result)) {
    match = {FontconfigString(found, FC_FAMILY), FontconfigString(found, FC_FILE)};
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return match;
}

bool IsReadable(const std::string& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream != nullptr) std::fclose(stream);
  return stream != nullptr;
}

// One glyph's coverage, one byte per pixel, its top-left pixel relative to the whole pixel that
// holds its pen position.
struct TGlyphImage {
  int32_t left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;
};

// A rendered glyph is the same wherever its pen falls, given the pen's fraction of a pixel.
struct TGlyphKey {
  hb_codepoint_t glyph = 0;
  int32_t pixelSize = 0;
  int32_t fractionX = 0, fractionY = 0;  // 26.6 units, 0 .. 63
  friend auto operator<=>(const TGlyphKey&, const TGlyphKey&) = default;
};

// A glyph of a text at the whole pixel of its pen.
struct TPlacedGlyph {
  const TGlyphImage* image = nullptr;
  int32_t x = 0, y = 0;
};

// A shaped and rendered text: its glyphs relative to the pen's start at (0, 0) on the baseline.
struct TLayout {
  std::vector<TPlacedGlyph> glyphs;
  TTextExtent extent;
};

// The texts laid out are kept by their size and their UTF-8, and found again by a view of it.
struct TTextKey {
  int32_t pixelSize = 0;
  std::string utf8;
};
struct TTextKeyView {
  int32_t pixelSize = 0;
  std::string_view utf8;
};
std::pair<int32_t, std::string_view> OrderOf(const TTextKey& key) {
  return {key.pixelSize, key.utf8};
}
std::pair<int32_t, std::string_view> OrderOf(const TTextKeyView& key) {
  return {key.pixelSize, key.utf8};
}
struct TTextOrder {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return OrderOf(a) < OrderOf(b);
  }
};

// Past this many texts kept, the stores start afresh, so that ever new texts (a title that counts
// frames) do not grow them without end.
constexpr size_t kMostKeptTexts = 4096;

uint8_t Blend(uint8_t under, uint8_t over, uint32_t alpha) {
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

TRGB Blend(TRGB under, TRGB over, uint32_t alpha) {
  return {Blend(under.R, over.R, alpha), Blend(under.G, over.G, alpha),
          Blend(under.B, over.B, alpha)};
}

// The coverage of a whole text, `margin` pixels wider on every side for its halo.
struct TMask {
  int32_t left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> values;
  uint8_t& At(int32_t x, int32_t y) { return values[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int32_t x, int32_t y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Into `mask`, whose store is reused from text to text.
void MaskOf(const TLayout& layout, int32_t margin, TMask& mask) {
  mask.left = mask.top = mask.width = mask.rows = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const TPlacedGlyph& placed : layout.glyphs) {
    const TGlyphImage& g = *placed.image;
    if (g.width == 0 || g.rows == 0) continue;
    const int32_t gLeft = placed.x + g.left, gTop = placed.y + g.top;
    left = any ? std::min(left, gLeft) : gLeft;
    top = any ? std::min(top, gTop) : gTop;
    right = any ? std::max(right, gLeft + g.width) : gLeft + g.width;
    bottom = any ? std::max(bottom, gTop + g.rows) : gTop + g.rows;
    any = true;
  }
  if (!any) return;
  mask.left = left - margin;
  mask.top = top - margin;
  mask.width = right - left + 2 * margin;
  mask.rows = bottom - top + 2 * margin;
  mask.values.assign(static_cast<size_t>(mask.width) * mask.rows, 0);
  for (const TPlacedGlyph& placed : layout.glyphs) {
    const TGlyphImage& g = *placed.image;
    const int32_t gLeft = placed.x + g.left - mask.left, gTop = placed.y + g.top - mask.top;
    for (int32_t y = 0; y < g.rows; ++y) {
      for (int32_t x = 0; x < g.width; ++x) {
        uint8_t& value = mask.At(gLeft + x, gTop + y);
        value = std::max(value, g.coverage[static_cast<size_t>(y) * g.width + x]);
      }
    }
  }
}

// The halo: the text's coverage spread over a disc of the reach about each pixel.
// Into `halo`, whose store is reused from text to text.
void HaloOf(const TMask& text, int32_t reach, TMask& halo) {
  halo = text;
  if (reach <= 0) return;
  const int32_t reachSquared = reach * reach + reach;  // the disc with its rim pixels
  for (int32_t y = 0; y < text.rows; ++y) {
    for (int32_t x = 0; x < text.width; ++x) {
      uint8_t most = 0;
      for (int32_t dy = -reach; dy <= reach; ++dy) {
        for (int32_t dx = -reach; dx <= reach; ++dx) {
          const int32_t sx = x + dx, sy = y + dy;
          if (dx * dx + dy * dy > reachSquared || sx < 0 || sy < 0 || sx >= text.width ||
              sy >= text.rows)
            continue;
          most = std::max(most, text.At(sx, sy));
        }
      }
      halo.At(x, y) = most;
    }
  }
}

int32_t AnchorOffset(int32_t low, int32_t high, bool atLow, bool atHigh) {
  if (atLow) return low;
  if (atHigh) return high;
  return low + (high - low) / 2;
}

}  // namespace

TFontLookup FindDefaultFont() {
  const TMatch match = MatchFamily(kDefaultFontFamily);
  const std::string missing = "the font " + std::string(kDefaultFontFamily) +
                              " was not found (install fonts-dejavu-core, or give a font file with "
                              "--font)";
  if (match.file.empty()) return {std::nullopt, missing};
  if (match.family != kDefaultFontFamily)
    return {std::nullopt, missing + "; fontconfig offers " + match.family + " in its place"};
  if (!IsReadable(match.file))
    return {std::nullopt, "the font file '" + match.file + "' cannot be read"};
  return {match.file, {}};
}

struct TFont::TImpl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;
  hb_buffer_t* buffer = nullptr;  // one for every text, reset before each
  int32_t pixelSize = 0;
  // The glyphs rendered and the texts laid out so far, and the masks of the text drawn last,
  // kept so that drawing a text again allocates nothing.
  std::map<TGlyphKey, TGlyphImage> glyphs;
  std::map<TTextKey, TLayout, TTextOrder> texts;
  TMask textMask, haloMask;

  ~TImpl() {
    if (buffer != nullptr) hb_buffer_destroy(buffer);
    if (shaper != nullptr) hb_font_destroy(shaper);
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  void UseSize(int32_t size) {
    size = std::max(size, 1);
    if (size == pixelSize) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    hb_ft_font_changed(shaper);
    pixelSize = size;
  }

  // The glyph drawn with its pen at the fraction (fractionX, fractionY) of a pixel in 26.6
  // units: unhinted outlines at their exact places, so that spacing follows the font's metrics.
  TGlyphImage Render(hb_codepoint_t glyph, int32_t fractionX, int32_t fractionY) {
    TGlyphImage image;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return image;
    FT_Outline_Translate(&face->glyph->outline, fractionX, -fractionY);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return image;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    image.left = face->glyph->bitmap_left;
    image.top = -face->glyph->bitmap_top;
    image.width = static_cast<int32_t>(bitmap.width);
    image.rows = static_cast<int32_t>(bitmap.rows);
    image.coverage.resize(static_cast<size_t>(image.width) * image.rows);
    for (int32_t y = 0; y < image.rows; ++y)
      std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch, image.width,
                  image.coverage.begin() + static_cast<ptrdiff_t>(y) * image.width);
    return image;
  }

  // The glyph with its pen at (penX, penY) in 26.6 units, rendered once for each fraction.
  TPlacedGlyph Place(hb_codepoint_t glyph, int64_t penX, int64_t penY) {
    const int64_t wholeX = penX >> 6, wholeY = penY >> 6;
    const TGlyphKey key{glyph, pixelSize, static_cast<int32_t>(penX - wholeX * kUnitsPerPixel),
                        static_cast<int32_t>(penY - wholeY * kUnitsPerPixel)};
    auto found = glyphs.find(key);
    if (found == glyphs.end())
      found = glyphs.emplace(key, Render(glyph, key.fractionX, key.fractionY)).first;
    return {&found->second, static_cast<int32_t>(wholeX), static_cast<int32_t>(wholeY)};
  }

  TLayout Shape(std::string_view utf8, int32_t size) {
    UseSize(size);
    hb_buffer_reset(buffer);
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0,
                       static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(shaper, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    TLayout layout;
    layout.glyphs.reserve(count);
    int64_t penX = 0, penY = 0;
    for (unsigned int k = 0; k < count; ++k) {
      layout.glyphs.push_back(
          Place(info[k].codepoint, penX + position[k].x_offset, penY - position[k].y_offset));
      penX += position[k].x_advance;
      penY -= position[k].y_advance;
    }
    if (count > 0) {
      const FT_Size_Metrics& metrics = face->size->metrics;
      layout.extent = {0, RoundUnits(penX), -RoundUnits(metrics.ascender),
                       -RoundUnits(metrics.descender)};
    }
    return layout;
  }

  // The text's layout, shaped on its first use and kept; valid until the next call.
  const TLayout& Lay(std::string_view utf8, int32_t size) {
    if (const auto found = texts.find(TTextKeyView{size, utf8}); found != texts.end())
      return found->second;
    if (texts.size() >= kMostKeptTexts) {
      texts.clear();
      glyphs.clear();
    }
    TLayout layout = Shape(utf8, size);
    return texts.emplace(TTextKey{size, std::string(utf8)}, std::move(layout)).first->second;
  }
};

TFont::TFont(std::string file, std::unique_ptr<TImpl> impl)
    : file_(std::move(file)), impl_(std::move(impl)) {}

TFont::~TFont() = default;

std::unique_ptr<TFont> TFont::Load(const std::string& file, std::string& error) {
  auto impl = std::make_unique<TImpl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    error = "the font library cannot be started";
    return nullptr;
  }
  if (FT_New_Face(impl->library, file.c_str(), 0, &impl->face) != 0) {
    error = "cannot read the font '" + file + "': not a font file FreeType reads";
    return nullptr;
  }
  if (!FT_IS_SCALABLE(impl->face)) {
    error = "the font '" + file + "' has no outlines to scale";
    return nullptr;
  }
  impl->shaper = hb_ft_font_create_referenced(impl->face);
  hb_ft_font_set_load_flags(impl->shaper, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  impl->buffer = hb_buffer_create();
  return std::unique_ptr<TFont>(new TFont(file, std::move(impl)));
}

TTextExtent TFont::Measure(std::string_view utf8, int32_t pixelSize) {
  return impl_->Lay(utf8, pixelSize).extent;
}

void TFont::DrawText(TCanvas& canvas, std::string_view utf8, double x, double y, TTextAnchor anchor,
                     const TTextStyle& style) {
  const TLayout& layout = impl_->Lay(utf8, style.pixelSize);
  const TTextExtent& e = layout.extent;
  // The pen's start that puts the anchor's point at (x, y); the pixel (i, j) has its centre at
  // the point (i, j), so its area begins half a pixel before.
  const int32_t dx = AnchorOffset(e.left, e.right, anchor.horizontal == THorizontalAnchor::Left,
                                  anchor.horizontal == THorizontalAnchor::Right);
  const int32_t dy = AnchorOffset(e.top, e.bottom, anchor.vertical == TVerticalAnchor::Top,
                                  anchor.vertical == TVerticalAnchor::Bottom);
  const int32_t originX = static_cast<int32_t>(std::lround(x + 0.5)) - dx;
  const int32_t originY = static_cast<int32_t>(std::lround(y + 0.5)) - dy;
  const int32_t reach = std::max(style.haloPixels, 0);
  TMask& text = impl_->textMask;
  TMask& halo = impl_->haloMask;
  MaskOf(layout, reach, text);
  HaloOf(text, reach, halo);
  for (int32_t my = 0; my < text.rows; ++my) {
    const int32_t row = originY + text.top + my;
    if (row < 0 || row >= canvas.Height()) continue;
    for (int32_t mx = 0; mx < text.width; ++mx) {
      const int32_t column = originX + text.left + mx;
      if (column < 0 || column >= canvas.Width()) continue;
      const uint8_t haloAlpha = halo.At(mx, my), textAlpha = text.At(mx, my);
      if (haloAlpha == 0) continue;
      const TScreenPoint pixel{column, row};
      const TRGB canvasColour = canvas.GetPixel(pixel);
      const TRGB under = reach > 0 ? Blend(canvasColour, style.halo, haloAlpha) : canvasColour;
      canvas.PutPixel(pixel, Blend(under, style.colour, textAlpha));
    }
  }
}
