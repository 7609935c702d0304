// The run's stores: zeroed memory reads zero also where freed memory is handed out again, and a
// store that cannot be sized is refused.
#include "base/reserved_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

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

}  // namespace
