// How the quads are painted: which of two overlapping fragments a pixel shows, and whether the
// brightness is one per quad or follows the surface's normal from point to point. The plain
// mode, painter's order with flat shading, is the program's picture as it has always been.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TDepthMode : uint8_t {
  PainterOrder,  // whole quads, far to near: the nearer quad covers the farther
  Exact,         // a depth test at every pixel, so that crossings are exact to the pixel
};

enum class TShading : uint8_t {
  Flat,    // one brightness per quad, from its normal
  Smooth,  // the brightness of each corner's normal, interpolated across the quad
};

struct TPaintMode {
  TDepthMode depth = TDepthMode::PainterOrder;
  TShading shading = TShading::Flat;

  bool IsPlain() const { return depth == TDepthMode::PainterOrder && shading == TShading::Flat; }
  friend bool operator==(const TPaintMode&, const TPaintMode&) = default;
};

// The names options and scene files give the modes, the default first.
template <typename TMode>
struct TModeName {
  std::string_view name;
  TMode mode;
};
inline constexpr std::array<TModeName<TDepthMode>, 2> kDepthModeNames{{
    {"painter", TDepthMode::PainterOrder},
    {"exact", TDepthMode::Exact},
}};
inline constexpr std::array<TModeName<TShading>, 2> kShadingNames{{
    {"flat", TShading::Flat},
    {"smooth", TShading::Smooth},
}};

template <typename TMode, size_t N>
constexpr std::string_view NameOfMode(const std::array<TModeName<TMode>, N>& names, TMode mode) {
  for (const TModeName<TMode>& entry : names)
    if (entry.mode == mode) return entry.name;
  return names[0].name;
}

template <typename TMode, size_t N>
constexpr std::optional<TMode> ModeOfName(const std::array<TModeName<TMode>, N>& names,
                                          std::string_view name) {
  for (const TModeName<TMode>& entry : names)
    if (entry.name == name) return entry.mode;
  return std::nullopt;
}

// The names as a sentence lists them: "painter or exact".
template <typename TMode, size_t N>
std::string ModeNameList(const std::array<TModeName<TMode>, N>& names) {
  std::string list;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += names[i].name;
  }
  return list;
}
