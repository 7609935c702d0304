// A reading of a TOML text's structure alone, taken before the TOML library sees the text: how
// deep its keys, table headers, arrays and inline tables nest, and where each key is written.
// The library descends once per level of a dotted key or a table header without a limit of its
// own, so a file of a few kilobytes (a.a.a.… = 1) would exhaust the stack; this reading refuses
// such a file first, in one pass without recursion beyond the limit.
//
// Only what TOML reads as structure counts: dots and brackets inside strings (basic, literal,
// multi-line), comments and quoted keys do not. The reading follows TOML 1.0 as far as the text
// is well formed and stops where it is not; the library then reports the fault there.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The deepest nesting a scene may have, counted in levels: each part of a dotted key or a table
// header, the elements of each array, and the table of each element of an array of tables. Scene
// keys lie at the top level, so any real scene is far from it.
inline constexpr int kMaxTomlNesting = 32;

// The longest value outside quotes: a number, a boolean or a date and time. The TOML library
// looks ahead at most 127 characters into such a value and can step back further than it kept
// (a date with underscores and a time after a space); no scene needs more than a few dozen.
inline constexpr size_t kMaxTomlBareValue = 100;

// A key as written, where it starts: 1-based line, and column in characters, as the TOML
// library counts them. A table header's place is that of its opening bracket.
struct TTomlKeyPlace {
  size_t line = 0, column = 0;
  std::string_view text;  // the key path as written: "a.b", "\"segm\""
};

struct TTomlStructure {
  std::optional<size_t> tooDeepLine;       // the line where the nesting first passes the limit
  std::optional<size_t> tooLongValueLine;  // the line of a value outside quotes that is too long
  std::vector<TTomlKeyPlace> keys;         // every key read, in the order of the text
};

TTomlStructure ReadTomlStructure(std::string_view text);

// The last key written at or before the place (line, column): the key that a fault the library
// reports there is about. None when no key is written before it.
std::optional<std::string_view> KeyWrittenAt(const TTomlStructure& structure, size_t line,
                                             size_t column);
