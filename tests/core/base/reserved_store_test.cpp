// The run's stores: zeroed memory reads zero also where freed memory is handed out again, a
// store that cannot be sized is refused, and only the huge pages a run fills are asked for.
#include "base/reserved_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include "render/quads.h"
#include "render/shadow_floor.h"

namespace {

// The default picture's shade map.
constexpr size_t kShadeMapSize =
    static_cast<size_t>(505 + kShadeMapMargin) * (355 + kShadeMapMargin);

TEST(ReservedStore, AZeroedStoreReadsZeroWhereAnotherWasWrittenBefore) {
  for (int round = 0; round < 3; ++round) {
    TReservedStore<uint8_t> written(kShadeMapSize);
    std::fill(written.begin(), written.end(), uint8_t{0xA5});
  }
  const TReservedStore<uint8_t> zeroed(kShadeMapSize, TStoreStart::Zeroed);
  ASSERT_EQ(zeroed.size(), kShadeMapSize);
  EXPECT_TRUE(std::all_of(zeroed.begin(), zeroed.end(), [](uint8_t b) { return b == 0; }));
}

TEST(ReservedStore, ACountBeyondTheAddressSpaceIsRefused) {
  const size_t count = std::numeric_limits<size_t>::max() / sizeof(TSurfaceQuad) + 1;
  EXPECT_THROW(TReservedStore<TSurfaceQuad> store(count), std::bad_alloc);
  EXPECT_THROW(TReservedStore<TSurfaceQuad> store(count, TStoreStart::Zeroed), std::bad_alloc);
  EXPECT_EQ(TReservedStore<TSurfaceQuad>(0).data(), nullptr);
}

// The bytes of [begin, begin + bytes) in mappings that the system was asked to map in huge
// pages, from the process's memory map.
size_t AdvisedBytesIn(const void* begin, size_t bytes) {
  const auto low = reinterpret_cast<uintptr_t>(begin), high = low + bytes;
  std::ifstream smaps("/proc/self/smaps");
  size_t advised = 0;
  uintptr_t start = 0, end = 0;
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream fields(line);
    uintptr_t from = 0, to = 0;
    char dash = 0;
    if (fields >> std::hex >> from >> dash >> to && dash == '-') {
      start = from;  // a mapping's first line: its range
      end = to;
    } else if (line.starts_with("VmFlags:") && (line + " ").find(" hg ") != std::string::npos &&
               start < high && end > low) {
      advised += std::min(end, high) - std::max(start, low);
    }
  }
  return advised;
}

TEST(ReservedStore, OnlyTheHugePagesThatARunFillsAreAdvised) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
    GTEST_SKIP() << "the system has no huge pages";
  }
  constexpr size_t kHugePage = size_t{2} << 20;
  TReservedStore<uint8_t> store(3 * kHugePage + 100);
  store.AdviseHugePagesFor(kHugePage - 1);
  EXPECT_EQ(AdvisedBytesIn(store.data(), store.size()), 0u);
  store.AdviseHugePagesFor(2 * kHugePage + kHugePage / 2);
  EXPECT_EQ(AdvisedBytesIn(store.data(), store.size()), 2 * kHugePage);
  store.AdviseHugePagesFor(store.size());
  EXPECT_EQ(AdvisedBytesIn(store.data(), store.size()), 3 * kHugePage);
}

}  // namespace
