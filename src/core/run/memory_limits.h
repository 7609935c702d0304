// How much memory this process can still have. The system maps memory lazily: an allocation can
// succeed and the process be killed later, when a page is first touched, where nothing can catch
// it. So a large store is compared with these figures before it is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TMemoryLimits {
  // The soft address-space limit (RLIMIT_AS) less the address space the process already holds:
  // what counts against that limit is every mapping, also the stores about to be replaced.
  std::optional<uint64_t> AddressSpaceLeft = std::nullopt;
  // The smallest memory.max of the process's control group and the groups above it (cgroup v2).
  // The group's page cache can be reclaimed, so the whole limit is the figure.
  std::optional<uint64_t> GroupLimit = std::nullopt;
  // MemAvailable of /proc/meminfo: what the system can give without swapping.
  std::optional<uint64_t> Available = std::nullopt;
};

// The most a new store may take: three quarters of the smallest figure known, leaving room for
// what the process takes besides (the picture's file, the window system, the libraries). None
// when no figure is known.
std::optional<uint64_t> MemoryAllowance(const TMemoryLimits& limits);
bool FitsInMemory(uint64_t bytes, const TMemoryLimits& limits);

// The figures as the system gives them now.
TMemoryLimits SystemMemoryLimits();

// The figures through the source in force: the system's unless a test has set another.
TMemoryLimits CurrentMemoryLimits();
using TMemoryLimitsSource = TMemoryLimits (*)();
// Sets the source (nullptr: the system's) and returns the one it replaces.
TMemoryLimitsSource SetMemoryLimitsSource(TMemoryLimitsSource source);

// The readings of the system's files, each from the file's whole text.
// The group's path in the unified hierarchy, from /proc/self/cgroup (its line "0::PATH").
std::optional<std::string> UnifiedGroupPath(std::string_view procSelfCgroup);
// A memory.max: a number of bytes, or "max" for none.
std::optional<uint64_t> ReadGroupLimit(std::string_view memoryMax);
// MemAvailable in bytes, from /proc/meminfo (given there in kB).
std::optional<uint64_t> ReadMemAvailable(std::string_view meminfo);
