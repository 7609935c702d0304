// Files that are what their names promise: a reader that takes only regular files, the reason a
// name is another kind of file, and whether two names are one file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

// The English text of a system error whatever the locale: "No such file or directory".
std::string SystemErrorText(int error);

// Nothing for a regular file; else why no file can be read or written there: "Is a directory",
// "not a regular file (a FIFO)", "(a character device)", "(a block device)", "(a socket)".
std::optional<std::string> NotARegularFileReason(mode_t mode);

// A file's bytes, or the reason they were not read.
struct TFileText {
  std::optional<std::string> Text;
  std::string Reason;
};

// Reads the file at `path` (a name taken byte for byte, links followed) when it is a regular
// file of at most `maxBytes` bytes. A FIFO, a device, a socket or a directory is refused with
// its reason without a byte being read, so a FIFO without a writer never blocks and /dev/zero
// is not read; a larger file gives "larger than N bytes".
TFileText ReadRegularFile(const std::string& path, size_t maxBytes);

// Whether both names lead to one file, links followed: the same file where both exist, or,
// where neither does, the same name in the same folder (two outputs that would be one new
// file), a link to a missing file standing for the name it holds.
bool IsSameFile(const std::string& first, const std::string& second);
