#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The folder part of a name, ending in a slash: "./" for a name without one.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsOneFile(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// As many links as the system follows in one name before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

// The name a chain of links ends at, which need not exist; the name itself where it is no link.
std::string EndOfLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    if (size < 0 || static_cast<size_t>(size) == sizeof target) break;
    const std::string next(target, static_cast<size_t>(size));
    path = next.starts_with('/') ? next : FolderOf(path) + next;
  }
  return path;
}

}  // namespace

std::string SystemErrorText(int error) {
  // Not strerror, whose text follows the locale: every message of the program is English.
  const char* description = strerrordesc_np(error);
  return description ? std::string(description) : "error " + std::to_string(error);
}

std::optional<std::string> NotARegularFileReason(mode_t mode) {
  // A folder reads as the system says it, as it did before any kind was checked.
  if (S_ISDIR(mode)) return SystemErrorText(EISDIR);
  const char* kind = nullptr;
  if (S_ISFIFO(mode)) kind = "a FIFO";
  if (S_ISCHR(mode)) kind = "a character device";
  if (S_ISBLK(mode)) kind = "a block device";
  if (S_ISSOCK(mode)) kind = "a socket";
  if (kind == nullptr) return std::nullopt;
  return std::string("not a regular file (") + kind + ")";
}

TFileText ReadRegularFile(const std::string& path, size_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (file < 0) {
    // A socket, or a device without its driver, cannot be opened at all; its kind says why.
    const int error = errno;
    if (error == ENXIO && stat(path.c_str(), &info) == 0) {
      if (auto refusal = NotARegularFileReason(info.st_mode)) return {std::nullopt, *refusal};
    }
    return {std::nullopt, SystemErrorText(error)};
  }
  std::optional<std::string> refusal;
  if (fstat(file, &info) != 0) {
    refusal = SystemErrorText(errno);
  } else {
    refusal = NotARegularFileReason(info.st_mode);
  }
  if (refusal) {
    close(file);
    return {std::nullopt, *refusal};
  }
  // One byte beyond the limit tells a file that is too large; the size fstat gives may be
  // out of date, or 0 for the files of /proc.
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while (text.size() <= maxBytes) {
    count = read(file, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  const int error = errno;
  close(file);
  if (count < 0) return {std::nullopt, SystemErrorText(error)};
  if (text.size() > maxBytes) {
    return {std::nullopt, "larger than " + std::to_string(maxBytes) + " bytes"};
  }
  return {std::move(text), {}};
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat firstInfo, secondInfo;
  const bool firstExists = stat(first.c_str(), &firstInfo) == 0;
  const bool secondExists = stat(second.c_str(), &secondInfo) == 0;
  if (firstExists || secondExists)
    return firstExists && secondExists && IsOneFile(firstInfo, secondInfo);
  // A link to a missing file is where the file would be made.
  const std::string firstEnd = EndOfLinks(first), secondEnd = EndOfLinks(second);
  if (NameOf(firstEnd) != NameOf(secondEnd)) return false;
  return stat(FolderOf(firstEnd).c_str(), &firstInfo) == 0 &&
         stat(FolderOf(secondEnd).c_str(), &secondInfo) == 0 && IsOneFile(firstInfo, secondInfo);
}
