// Writing a file so that nothing is ever lost or half-written: the bytes go to a hidden file
// beside the target, are flushed to the disk, and then replace the target in one step.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Writes `bytes` as the file at `path`, a name taken byte for byte (no text encoding is assumed).
// A new file gets the mode any newly created file gets (0666 less the umask); a file that is
// replaced keeps its mode, and a link is followed so that the file it names is replaced. On
// failure the file at `path` is exactly as it was, no temporary file is left, and the result is
// the message that says why, such as "cannot write 'PATH': No space left on device".
std::optional<std::string> WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes);

// "cannot write 'PATH': REASON", the form of every message about a file that was not written.
std::string CannotWriteText(const std::string& path, const std::string& reason);

// Makes a write beyond the process's file-size limit (ulimit -f) fail with "File too large"
// instead of ending the process with SIGXFSZ. Called once at start.
void ReportFileSizeLimitAsError();
