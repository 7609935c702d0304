// Writing a file so that nothing is ever lost or half-written: the bytes go to a hidden file
// beside the target, are flushed to the disk, and then replace the target in one step.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Writes `bytes` as the file at `path`, a name taken byte for byte (no text encoding is assumed).
// A new file gets the mode any newly created file gets (0666 less the umask); a file that is
// replaced keeps its mode. A link, or a chain of links, to a regular file is followed: that file
// is replaced in its own folder and the links stay. Only a regular file is replaced: a folder, a
// device, a FIFO or a socket, named or linked to, is refused ("not a regular file (a character
// device)"), and so is a link to a missing file, since a file is only ever made at a name the
// user gave. On failure the file at `path` is exactly as it was, nothing is made beside it, no
// temporary file is left, and the result is the message that says why, such as
// "cannot write 'PATH': No space left on device".
std::optional<std::string> WriteFileSafely(const std::string& path, std::span<const uint8_t> bytes);

// Why nothing may be written at `path` under the rules above ("cannot write 'PATH': not a
// regular file (a FIFO)"); none where a file may be written or replaced there.
std::optional<std::string> WriteRefusal(const std::string& path);

// A file written in pieces under the same rules: the bytes go to a hidden temporary beside the
// target, which Commit flushes and renames over the target. Until then the target is as it
// was; a pending file that is not committed removes its temporary when it is destroyed, or
// when Discard is called, which may be called from a signal handler's path of exit.
class TPendingFile {
 public:
  // Refuses what WriteFileSafely refuses, and creates the temporary; the message when either
  // fails.
  static std::optional<std::string> Open(const std::string& path, TPendingFile& file);
  TPendingFile() = default;
  ~TPendingFile() { Discard(); }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // The temporary's name, for a writer that opens it by name; empty before Open.
  const std::string& TemporaryPath() const { return temporary_; }
  // Its descriptor, open for writing.
  int Descriptor() const { return fd_; }
  // Flushes the temporary and puts it in place of the target; the message when that fails,
  // and then nothing is left beside the target.
  std::optional<std::string> Commit();
  void Discard();

 private:
  std::string path_, target_, temporary_;
  int fd_ = -1;
};

// "cannot write 'PATH': REASON", the form of every message about a file that was not written.
std::string CannotWriteText(const std::string& path, const std::string& reason);

// Makes a write beyond the process's file-size limit (ulimit -f) fail with "File too large"
// instead of ending the process with SIGXFSZ. Called once at start.
void ReportFileSizeLimitAsError();
