#include "run/toml_structure.h"

#include <string_view>

namespace {

bool IsBareKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Ends a number, a boolean or a date outside a string.
bool EndsBareValue(char c) {
  return IsSpace(c) || c == '\n' || c == '\r' || c == ',' || c == ']' || c == '}' || c == '#';
}

// A date as a value begins, "1979-05-27": a space may stand between it and its time.
bool IsDate(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-dd";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  return true;
}

// Each Read… function starts at the first character of what it reads and returns false where
// the reading stops: at text that is no TOML, or at a nesting beyond the limit.
class TStructureReader {
 public:
  explicit TStructureReader(std::string_view text) : text_(text) {}

  TTomlStructure Read() {
    for (SkipBlankLinesAndComments(); !AtEnd(); SkipBlankLinesAndComments()) {
      if (!ReadStatement()) break;
    }
    return std::move(result_);
  }

 private:
  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek(size_t ahead = 0) const {
    return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0';
  }

  // Columns count characters: the continuation bytes of UTF-8 add none.
  void Advance(size_t count = 1) {
    for (; count > 0 && !AtEnd(); --count) {
      const char c = text_[position_++];
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column_;
      }
    }
  }

  void SkipSpace() {
    while (IsSpace(Peek())) Advance();
  }

  void SkipComment() {
    while (!AtEnd() && Peek() != '\n') Advance();
  }

  void SkipBlankLinesAndComments() {
    while (!AtEnd()) {
      const char c = Peek();
      if (IsSpace(c) || c == '\n' || c == '\r') {
        Advance();
      } else if (c == '#') {
        SkipComment();
      } else {
        return;
      }
    }
  }

  bool WithinLimit(int depth) {
    if (depth <= kMaxTomlNesting) return true;
    result_.tooDeepLine = line_;
    return false;
  }

  // A statement ends with its line, or a comment and its line, or the text.
  bool EndOfStatement() {
    SkipSpace();
    if (Peek() == '#') SkipComment();
    if (AtEnd()) return true;
    if (Peek() == '\r' && Peek(1) == '\n') Advance();
    if (Peek() != '\n') return false;
    Advance();
    return true;
  }

  bool ReadStatement() {
    if (Peek() == '[') return ReadHeader();
    int depth = 0;
    return ReadKeyValue(headerDepth_, depth) && EndOfStatement();
  }

  // "[a.b]" is two levels; "[[a.b]]" three, with the table of the array's new element.
  bool ReadHeader() {
    const size_t line = line_, column = column_;
    const bool arrayOfTables = Peek(1) == '[';
    Advance(arrayOfTables ? 2 : 1);
    SkipSpace();
    int depth = 0;
    if (!ReadKeyPath(arrayOfTables ? 1 : 0, depth)) return false;
    result_.keys.back().line = line;
    result_.keys.back().column = column;
    if (Peek() != ']' || (arrayOfTables && Peek(1) != ']')) return false;
    Advance(arrayOfTables ? 2 : 1);
    headerDepth_ = depth;
    return EndOfStatement();
  }

  bool ReadKeyValue(int base, int& depth) {
    if (!ReadKeyPath(base, depth)) return false;
    if (Peek() != '=') return false;
    Advance();
    SkipSpace();
    return ReadValue(depth);
  }

  // Dotted parts, each bare or quoted, with space allowed around the dots; the space after the
  // key is read too. `depth` is `base` and one level for each part.
  bool ReadKeyPath(int base, int& depth) {
    const size_t start = position_, line = line_, column = column_;
    size_t end = start;
    for (depth = base;;) {
      if (Peek() == '"' || Peek() == '\'') {
        if (!ReadString()) return false;
      } else if (IsBareKeyCharacter(Peek())) {
        while (IsBareKeyCharacter(Peek())) Advance();
      } else {
        return false;
      }
      if (!WithinLimit(++depth)) return false;
      end = position_;
      SkipSpace();
      if (Peek() != '.') break;
      Advance();
      SkipSpace();
    }
    result_.keys.push_back({line, column, text_.substr(start, end - start)});
    return true;
  }

  // A value at the level of its key; the elements of an array lie one level deeper.
  bool ReadValue(int depth) {
    switch (Peek()) {
      case '"':
      case '\'':
        return ReadString();
      case '[':
        return ReadArray(depth + 1);
      case '{':
        return ReadInlineTable(depth);
      default:
        return ReadBareValue();
    }
  }

  bool ReadArray(int depth) {
    Advance();
    for (;;) {
      SkipBlankLinesAndComments();
      if (Peek() == ']') break;
      if (!WithinLimit(depth) || !ReadValue(depth)) return false;
      SkipBlankLinesAndComments();
      if (Peek() != ',') break;
      Advance();
    }
    if (Peek() != ']') return false;
    Advance();
    return true;
  }

  bool ReadInlineTable(int depth) {
    Advance();
    SkipSpace();
    if (Peek() != '}') {
      for (;;) {
        int keyDepth = 0;
        if (!ReadKeyValue(depth, keyDepth)) return false;
        SkipSpace();
        if (Peek() != ',') break;
        Advance();
        SkipSpace();
      }
    }
    if (Peek() != '}') return false;
    Advance();
    return true;
  }

  // A basic or literal string, on one line or on several; a backslash in a basic string takes
  // the character after it along. A multi-line string may end in one or two quotes of its own
  // just before its closing three.
  bool ReadString() {
    const char quote = Peek();
    const bool multiLine = Peek(1) == quote && Peek(2) == quote;
    Advance(multiLine ? 3 : 1);
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '\n' && !multiLine) return false;
      if (c == '\\' && quote == '"') {
        Advance(2);
        continue;
      }
      if (c != quote) {
        Advance();
      } else if (!multiLine) {
        Advance();
        return true;
      } else if (Peek(1) == quote && Peek(2) == quote) {
        Advance(3);
        for (int extra = 0; extra < 2 && Peek() == quote; ++extra) Advance();
        return true;
      } else {
        Advance();
      }
    }
    return false;
  }

  // A number, a boolean or a date and time: ASCII only.
  bool ReadBareValue() {
    const size_t start = position_;
    while (!AtEnd()) {
      const char c = Peek();
      const bool spaceInDateTime =
          c == ' ' && IsDigit(Peek(1)) && IsDate(text_.substr(start, position_ - start));
      if (EndsBareValue(c) && !spaceInDateTime) break;
      if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20)
        return false;
      if (position_ - start == kMaxTomlBareValue) {
        result_.tooLongValueLine = line_;
        return false;
      }
      Advance();
    }
    return position_ > start;
  }

  std::string_view text_;
  size_t position_ = 0, line_ = 1, column_ = 1;
  int headerDepth_ = 0;
  TTomlStructure result_;
};

}  // namespace

TTomlStructure ReadTomlStructure(std::string_view text) {
  return TStructureReader(text).Read();
}

std::optional<std::string_view> KeyWrittenAt(const TTomlStructure& structure, size_t line,
                                             size_t column) {
  std::optional<std::string_view> found;
  for (const TTomlKeyPlace& key : structure.keys) {
    if (key.line > line || (key.line == line && key.column > column)) break;
    found = key.text;
  }
  return found;
}
