#include "run/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

TMemoryLimitsSource limitsSource = nullptr;

// The whole text of a file; empty when it cannot be read. The files of /proc tell no size, so
// they are read to their end.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The decimal number at the start of the text, after any blanks.
std::optional<uint64_t> LeadingNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + start) return std::nullopt;
  return value;
}

std::optional<uint64_t> Smaller(std::optional<uint64_t> a, std::optional<uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<uint64_t> SystemAddressSpaceLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // The first figure of statm is the address space held, in pages; unknown counts as none.
  const uint64_t pages = LeadingNumber(FileText("/proc/self/statm")).value_or(0);
  const uint64_t held = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return limit.rlim_cur > held ? limit.rlim_cur - held : 0;
}

// A group's limit binds the groups below it too, so every group up to the root counts.
std::optional<uint64_t> SystemGroupLimit() {
  std::optional<std::string> path = UnifiedGroupPath(FileText("/proc/self/cgroup"));
  if (!path) return std::nullopt;
  std::optional<uint64_t> smallest;
  while (true) {
    smallest =
        Smaller(smallest, ReadGroupLimit(FileText("/sys/fs/cgroup" + *path + "/memory.max")));
    const size_t slash = path->find_last_of('/');
    if (path->empty() || slash == std::string::npos) break;
    path->resize(slash);
  }
  return smallest;
}

}  // namespace

std::optional<uint64_t> MemoryAllowance(const TMemoryLimits& limits) {
  const std::optional<uint64_t> smallest =
      Smaller(Smaller(limits.AddressSpaceLeft, limits.GroupLimit), limits.Available);
  if (!smallest) return std::nullopt;
  return *smallest / 4 * 3;
}

bool FitsInMemory(uint64_t bytes, const TMemoryLimits& limits) {
  const std::optional<uint64_t> allowance = MemoryAllowance(limits);
  return !allowance || bytes <= *allowance;
}

TMemoryLimits SystemMemoryLimits() {
  return {.AddressSpaceLeft = SystemAddressSpaceLeft(),
          .GroupLimit = SystemGroupLimit(),
          .Available = ReadMemAvailable(FileText("/proc/meminfo"))};
}

TMemoryLimits CurrentMemoryLimits() {
  return limitsSource != nullptr ? limitsSource() : SystemMemoryLimits();
}

TMemoryLimitsSource SetMemoryLimitsSource(TMemoryLimitsSource source) {
  return std::exchange(limitsSource, source);
}

std::optional<std::string> UnifiedGroupPath(std::string_view procSelfCgroup) {
  constexpr std::string_view kUnified = "0::";
  size_t line = 0;
  while (line < procSelfCgroup.size()) {
    const size_t end = std::min(procSelfCgroup.find('\n', line), procSelfCgroup.size());
    const std::string_view text = procSelfCgroup.substr(line, end - line);
    if (text.starts_with(kUnified) && text.size() > kUnified.size() &&
        text[kUnified.size()] == '/') {
      std::string path(text.substr(kUnified.size()));
      // The root's files are the same folder without a trailing slash.
      if (path == "/") path.clear();
      return path;
    }
    line = end + 1;
  }
  return std::nullopt;
}

std::optional<uint64_t> ReadGroupLimit(std::string_view memoryMax) {
  return LeadingNumber(memoryMax);
}

std::optional<uint64_t> ReadMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  const size_t at = meminfo.find(kKey);
  if (at == std::string_view::npos || (at > 0 && meminfo[at - 1] != '\n')) return std::nullopt;
  const std::optional<uint64_t> kilobytes = LeadingNumber(meminfo.substr(at + kKey.size()));
  if (!kilobytes) return std::nullopt;
  return *kilobytes * 1024;
}
