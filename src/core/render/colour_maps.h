// The colour maps that colour a surface by a value: each a table of 256 colours from the low end
// of the value's range to the high end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"

enum class TColourMap : uint8_t { Viridis, Cividis, Plasma, Inferno, Magma, Coolwarm, Gray };

// The maps by name, in the order of TColourMap, as options, scene files and menus write them.
inline constexpr std::array<std::string_view, 7> kColourMapNames = {
    "viridis", "cividis", "plasma", "inferno", "magma", "coolwarm", "gray"};

inline constexpr int32_t kColourMapEntries = 256;

// The closed range of values that a map spans, low below high.
struct TValueRange {
  double low = 0.0;
  double high = 1.0;
  friend bool operator==(const TValueRange&, const TValueRange&) = default;
};

std::string_view ColourMapName(TColourMap map);
std::optional<TColourMap> ColourMapNamed(std::string_view name);
// The names as a sentence lists them: "viridis, cividis, ... or gray".
std::string ColourMapNameList();

// The map's entry `index` (0 .. kColourMapEntries - 1), each published channel rounded to the
// nearest byte.
TRGB ColourMapEntry(TColourMap map, int32_t index);

// The colour at the position `t` of the map, 0 its low end and 1 its high end: the entry
// floor(256 t), the last one from t = 1 on and the first one below 0 and for NaN.
TRGB MapColour(TColourMap map, double t);
