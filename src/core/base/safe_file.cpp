#include "base/safe_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "base/regular_file.h"

namespace {

// The longest name a folder entry may have on the file systems of Linux.
constexpr size_t kNameMax = 255;
// The temporary's name is "." + the target's name + "." + kRandomLetters letters.
constexpr size_t kRandomLetters = 6;
constexpr size_t kTargetNameMax = kNameMax - kRandomLetters - 2;
// A name already taken is tried again with other letters, this many times in all.
constexpr int kNameAttempts = 100;

std::string ErrorText(const std::string& path, int error) {
  return CannotWriteText(path, SystemErrorText(error));
}

// The file to replace, or the reason nothing may be written.
struct TTarget {
  std::string Path;
  std::optional<std::string> Refusal;
};

// The name itself, or for a link the regular file its chain of links ends at, so that the link
// stays. Only a regular file is ever replaced: a rename over a device, a FIFO or a socket would
// put a file in its place, and a link to nothing would make a file at a name the user never gave.
TTarget FileToReplace(const std::string& path) {
  struct stat info;
  // A name that is not there is a new file; any other failure shows when the file is made.
  if (lstat(path.c_str(), &info) != 0) return {path, std::nullopt};
  if (!S_ISLNK(info.st_mode)) return {path, NotARegularFileReason(info.st_mode)};
  if (stat(path.c_str(), &info) != 0) {
    return {path, errno == ENOENT ? "a symbolic link to a missing file" : SystemErrorText(errno)};
  }
  if (auto refusal = NotARegularFileReason(info.st_mode)) return {path, std::move(refusal)};
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {path, SystemErrorText(errno)};
  std::string target(resolved);
  std::free(resolved);
  return {std::move(target), std::nullopt};
}

std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

std::string RandomLetters() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t random[kRandomLetters] = {};
  // Too few random bytes only make a taken name likelier, which the caller retries.
  if (getrandom(random, sizeof random, 0) < 0) random[0] = static_cast<uint8_t>(getpid());
  std::string letters;
  for (uint8_t byte : random) letters += kLetters[byte % (sizeof kLetters - 1)];
  return letters;
}

// Creates a new file beside the target under a hidden name of its own. Mode 0666 lets the umask
// and the folder's default permissions apply, as they do to any file the user creates.
int CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(folder.size(), kTargetNameMax);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = folder + "." + name + "." + RandomLetters();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EEXIST && errno != EINTR)) return fd;
  }
  return -1;
}

// Each of these returns 0 or the errno of the failure.
int WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

int Flush(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A file that is replaced keeps its mode.
int TakeModeOf(const std::string& target, int fd) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0 && fchmod(fd, info.st_mode & 07777) != 0) return errno;
  return 0;
}

int FillTemporary(int fd, const std::string& target, std::span<const uint8_t> bytes) {
  if (const int error = TakeModeOf(target, fd)) return error;
  if (const int error = WriteAll(fd, bytes)) return error;
  return Flush(fd);
}

// Makes the rename itself last through a crash; a folder that cannot be flushed is no error.
void FlushFolderOf(const std::string& target) {
  const std::string folder = FolderOf(target);
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Flush(fd);
  close(fd);
}

// The file to write in place of `path`, or why nothing may be written there.
TTarget WritableTarget(const std::string& path) {
  TTarget target = FileToReplace(path);
  if (target.Refusal) {
    target.Refusal = CannotWriteText(path, *target.Refusal);
  } else if (faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    // A file the user may not write stays as it is, although its folder would allow replacing
    // it.
    target.Refusal = ErrorText(path, errno);
  }
  return target;
}

}  // namespace

std::optional<std::string> WriteRefusal(const std::string& path) {
  return WritableTarget(path).Refusal;
}

std::optional<std::string> TPendingFile::Open(const std::string& path, TPendingFile& file) {
  file.Discard();
  TTarget target = WritableTarget(path);
  if (target.Refusal) return target.Refusal;
  std::string temporary;
  const int fd = CreateTemporary(target.Path, temporary);
  if (fd < 0) return ErrorText(path, errno);
  if (const int error = TakeModeOf(target.Path, fd)) {
    close(fd);
    unlink(temporary.c_str());
    return ErrorText(path, error);
  }
  file.path_ = path;
  file.target_ = std::move(target.Path);
  file.temporary_ = std::move(temporary);
  file.fd_ = fd;
  return std::nullopt;
}

std::optional<std::string> TPendingFile::Commit() {
  int error = Flush(fd_);
  if (close(fd_) != 0 && errno != EINTR && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return ErrorText(path_, error);
  }
  temporary_.clear();
  FlushFolderOf(target_);
  return std::nullopt;
}

void TPendingFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

std::optional<std::string> WriteFileSafely(const std::string& path,
                                           std::span<const uint8_t> bytes) {
  const auto [target, refusal] = WritableTarget(path);
  if (refusal) return refusal;
  std::string temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) return ErrorText(path, errno);
  int error = FillTemporary(fd, target, bytes);
  // Linux releases the descriptor even when close is interrupted.
  if (close(fd) != 0 && errno != EINTR && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return ErrorText(path, error);
  }
  FlushFolderOf(target);
  return std::nullopt;
}

std::string CannotWriteText(const std::string& path, const std::string& reason) {
  return "cannot write '" + path + "': " + reason;
}

void ReportFileSizeLimitAsError() {
  std::signal(SIGXFSZ, SIG_IGN);
}
