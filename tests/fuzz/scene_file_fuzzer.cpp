// Any text as a scene file, up to the largest file a scene may be. Reading it never crashes or
// hangs, and where it gives a scene, the scene saved and read again is the same scene, down to
// every byte of every text. Where the reading of the structure refuses a text as nested too
// deep, the TOML library agrees that it is: it refuses the text, or the table it reads nests
// deeper than the limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "run/checked_toml.h"
#include "run/scene.h"
#include "run/toml_structure.h"

namespace {

// The library itself descends once per level, so only texts of a few levels at most per byte
// are handed to it whole; a deeper one is refused before it in the program as well.
constexpr size_t kLargestTextForTheLibrary = 4096;

int Depth(const toml::node& node) {
  int deepest = 0;
  if (const toml::table* table = node.as_table()) {
    for (const auto& [key, value] : *table) deepest = std::max(deepest, Depth(value));
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& value : *array) deepest = std::max(deepest, Depth(value));
  }
  return 1 + deepest;
}

void CheckTheLibraryFindsItDeep(std::string_view text) {
  if (text.size() > kLargestTextForTheLibrary) return;
  try {
    const toml::table table = toml::parse(text);
    int deepest = 0;
    for (const auto& [key, value] : table) deepest = std::max(deepest, Depth(value));
    FuzzCheck(deepest > kMaxTomlNesting, "a text refused as too deep nests no deeper than allowed");
  } catch (const toml::parse_error&) {
  } catch (const TTomlCheckFailure&) {
  }
}

void CheckTheSceneReadsBack(const TSceneResult& parsed) {
  const TSceneResult again = ParseScene(SceneToText(*parsed.Scene));
  FuzzCheck(again.Scene.has_value(), "a saved scene reads back");
  FuzzCheck(*again.Scene == *parsed.Scene, "a saved scene reads back as it was");
  FuzzCheck(again.ValueFault.empty() == parsed.ValueFault.empty(),
            "a saved scene keeps its faulty box values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TTomlStructure structure = ReadTomlStructure(text);
  if (structure.tooDeepLine && !structure.tooLongValueLine) CheckTheLibraryFindsItDeep(text);
  const TSceneResult parsed = ParseScene(text);
  FuzzCheck(parsed.Scene.has_value() == parsed.Error.empty(), "a scene or a message");
  if (parsed.Scene) CheckTheSceneReadsBack(parsed);
  return 0;
}
