// Text from outside the program, such as the keys and texts of a scene file, file names and
// option values, as a message shows it: a terminal must not take any of it as a command, and
// nothing in it may end the message early.
#pragma once

#include <string>
#include <string_view>

// The text with every control character (C0, DEL and C1) and every byte that is not part of a
// well-formed UTF-8 character written as an escape: "\n", "\r", "\t", or "\x1b" for the rest,
// one escape per byte. Everything else, other languages' letters included, stands as it is.
std::string PrintableText(std::string_view text);

// Whether every byte is part of a well-formed UTF-8 character.
bool IsUtf8(std::string_view text);
