// The painting order: a quicksort of the distances, guarded against its quadratic worst case.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/run_host.h"
#include "render/bands.h"
#include "render/quads.h"

namespace {

struct TPartition {
  int32_t lowerEnd;    // the lower part is l .. lowerEnd
  int32_t upperStart;  // the upper part is upperStart .. r
};

// The sort looks at nothing but the keys, so records and order entries are sorted alike.
float KeyOf(const TSurfaceQuad& quad) {
  return quad.Dist2;
}
float KeyOf(const TQuadOrderEntry& entry) {
  return entry.Dist2;
}

// One partitioning step: two indices move inwards and exchange whole items until they cross.
// The pivot is the key of the middle item taken as a value before anything moves. The counting
// copy, for tests, adds the key comparisons to *comparisons. StepsFrom goes on from indices i
// and j as the step leaves them after an exchange.
template <bool kCounting, typename TItem>
TPartition StepsFrom(TItem* items, int32_t i, int32_t j, float pivot, int64_t* comparisons) {
  int64_t compared = 0;
  do {
    while ((kCounting && ++compared), KeyOf(items[i]) < pivot) ++i;
    while ((kCounting && ++compared), KeyOf(items[j]) > pivot) --j;
    if (i <= j) {
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (kCounting) *comparisons += compared;
  return {j, i};
}

template <bool kCounting, typename TItem>
TPartition PartitionSteps(TItem* items, int32_t l, int32_t r, int64_t* comparisons) {
  return StepsFrom<kCounting>(items, l, r, KeyOf(items[(l + r) / 2]), comparisons);
}

// --- The same partitioning step without a branch per key. ---
//
// The scans of PartitionSteps stop at the keys that are not below the pivot from the left and
// at those not above it from the right, and the k-th exchange swaps the k-th of each, as long
// as the left one lies before the right one. Neither list depends on an exchange: an exchange
// only moves items that both scans have passed. So blocks of keys are classified ahead, from
// both ends of a range still untouched, into the offsets of those stopping keys, and the
// offsets are paired in order; every pair lies on either side of the untouched range, so each
// is an exchange that PartitionSteps makes, in the same order. When the untouched range is too
// short for a block, PartitionSteps takes over where the last exchange left its indices.

// Keys classified at a time; a partition shorter than kMinBlockPartition goes step by step.
constexpr int32_t kBlock = 32;
constexpr int32_t kMinBlockPartition = 2 * kBlock;

// The offsets, within the kBlock items from `first` on (ascending) or from `last` down, of the
// keys that stop the scan: those not below (not above) the pivot; returns how many there are.
int32_t StopsFromLeft(const TQuadOrderEntry* first, float pivot, uint8_t* offsets) {
  int32_t count = 0;
  for (int32_t k = 0; k < kBlock; ++k) {
    offsets[count] = static_cast<uint8_t>(k);
    count += !(first[k].Dist2 < pivot);
  }
  return count;
}
int32_t StopsFromRight(const TQuadOrderEntry* last, float pivot, uint8_t* offsets) {
  int32_t count = 0;
  for (int32_t k = 0; k < kBlock; ++k) {
    offsets[count] = static_cast<uint8_t>(k);
    count += !(last[-k].Dist2 > pivot);
  }
  return count;
}

// PartitionSteps<false>(items, l, r) to the item.
TPartition PartitionInBlocks(TQuadOrderEntry* items, int32_t l, int32_t r) {
  const float pivot = items[(l + r) / 2].Dist2;
  // The state of PartitionSteps after the exchanges made so far.
  int32_t i = l;
  int32_t j = r;
  // The untouched range, and the stops classified but not yet paired.
  int32_t low = l, high = r;
  uint8_t leftStops[kBlock], rightStops[kBlock];
  int32_t leftBase = 0, rightBase = 0, leftNext = 0, rightNext = 0, leftCount = 0, rightCount = 0;
  for (;;) {
    if (leftNext == leftCount) {
      if (high - low + 1 < kBlock) break;
      leftCount = StopsFromLeft(items + low, pivot, leftStops);
      leftBase = low;
      leftNext = 0;
      low += kBlock;
    }
    if (rightNext == rightCount) {
      if (high - low + 1 < kBlock) break;
      rightCount = StopsFromRight(items + high, pivot, rightStops);
      rightBase = high;
      rightNext = 0;
      high -= kBlock;
    }
    const int32_t pairs = std::min(leftCount - leftNext, rightCount - rightNext);
    for (int32_t k = 0; k < pairs; ++k) {
      i = leftBase + leftStops[leftNext + k];
      j = rightBase - rightStops[rightNext + k];
      std::swap(items[i], items[j]);
    }
    if (pairs > 0) {
      ++i;
      --j;
    }
    leftNext += pairs;
    rightNext += pairs;
  }
  // PartitionSteps from here. Where the last exchange left the indices crossed, the two items
  // it exchanged stop both scans at once, and the step ends there as it would have.
  return StepsFrom<false>(items, i, j, pivot, nullptr);
}

template <typename TItem>
TPartition Partition(TItem* items, int32_t l, int32_t r, int64_t* comparisons) {
  return comparisons ? PartitionSteps<true>(items, l, r, comparisons)
                     : PartitionSteps<false>(items, l, r, nullptr);
}

// The order entries are partitioned in blocks unless the comparisons are counted.
TPartition Partition(TQuadOrderEntry* items, int32_t l, int32_t r, int64_t* comparisons) {
  if (comparisons) return PartitionSteps<true>(items, l, r, comparisons);
  if (r - l + 1 < kMinBlockPartition) return PartitionSteps<false>(items, l, r, nullptr);
  return PartitionInBlocks(items, l, r);
}

// The quicksort as the painting has always ordered the quads, unguarded: the reference twin.
template <typename TItem>
void PlainQuicksort(TItem* items, int32_t l, int32_t r) {
  // The two parts are disjoint, so the order in which they are sorted does not change the result;
  // recursing into the smaller one and looping on the larger keeps the stack below log2(n).
  while (l < r) {
    const TPartition parts = Partition(items, l, r, nullptr);
    if (parts.lowerEnd - l < r - parts.upperStart) {
      PlainQuicksort(items, l, parts.lowerEnd);
      l = parts.upperStart;
    } else {
      PlainQuicksort(items, parts.upperStart, r);
      r = parts.lowerEnd;
    }
  }
}

// The key as an integer in an order of every float: -0 with +0, and every NaN after +infinity.
uint32_t TotalOrderKey(float key) {
  if (std::isnan(key)) return std::numeric_limits<uint32_t>::max();
  if (key == 0.0f) key = 0.0f;
  const uint32_t bits = std::bit_cast<uint32_t>(key);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The order of a part that the quicksort would take too long for: by distance, then by the
// record's index in the store, which is unique, so the result depends on nothing else.
void SortByDistanceAndIndex(TQuadOrderEntry* order, int32_t l, int32_t r, int64_t* comparisons) {
  int64_t compared = 0;
  std::sort(order + l, order + r + 1, [&](const TQuadOrderEntry& a, const TQuadOrderEntry& b) {
    ++compared;
    const uint32_t keyA = TotalOrderKey(a.Dist2);
    const uint32_t keyB = TotalOrderKey(b.Dist2);
    return keyA != keyB ? keyA < keyB : a.Index < b.Index;
  });
  if (comparisons) *comparisons += compared;
}

// Parts larger than this let the host answer the user before they are partitioned.
constexpr int32_t kAnswerUserPartSize = 4096;

// The same quicksort while its partitions stay shallow, so that every order it finishes is the
// plain one. Distances that rise and then fall along the grid make each partition split off
// a few items only; a part still unsorted below depthLeft levels is finished in n log n time.
void GuardedQuicksort(TQuadOrderEntry* order, int32_t l, int32_t r, int32_t depthLeft,
                      const TSortHooks& hooks) {
  while (l < r) {
    if (depthLeft == 0) {
      if (hooks.guardedParts) ++*hooks.guardedParts;
      SortByDistanceAndIndex(order, l, r, hooks.comparisons);
      return;
    }
    --depthLeft;
    if (hooks.host && r - l >= kAnswerUserPartSize) hooks.host->answerUser();
    const TPartition parts = Partition(order, l, r, hooks.comparisons);
    if (parts.lowerEnd - l < r - parts.upperStart) {
      GuardedQuicksort(order, l, parts.lowerEnd, depthLeft, hooks);
      l = parts.upperStart;
    } else {
      GuardedQuicksort(order, parts.upperStart, r, depthLeft, hooks);
      r = parts.lowerEnd;
    }
  }
}

// --- The same sort on several threads. ---
//
// The guarded quicksort of a part depends on nothing but the part and the levels it has left,
// and its two parts are disjoint: each can be sorted by itself, in any order, on any thread. So
// the first levels are partitioned a level at a time, every large part of a level at once, and
// the parts left are then sorted at the same time, each with the levels it has left: the
// partitions, and so the order, are the ones the sort on one thread makes.

// At most this many parts are split off before they are sorted.
constexpr int32_t kMaxSortParts = 256;
// A part this small is sorted as it is, not split further for the threads.
constexpr int32_t kMinSplitPart = 4096;

struct TSortPart {
  int32_t l = 0;
  int32_t r = -1;
  int32_t depthLeft = 0;
  TPartition split{};
  int64_t comparisons = 0;
  int64_t guardedParts = 0;
  int32_t Size() const { return r - l + 1; }
};

using TSortParts = std::array<TSortPart, kMaxSortParts>;

// Splits the large parts level by level; returns how many parts there are then.
int32_t SplitForThreads(TQuadOrderEntry* order, TSortParts& parts, const TBandRunner& bands,
                        const TSortHooks& hooks) {
  int32_t partCount = 1;
  const int32_t splitAbove = std::max(kMinSplitPart, parts[0].Size() / (4 * bands.ThreadCount()));
  for (;;) {
    std::array<int32_t, kMaxSortParts> toSplit;
    int32_t splitCount = 0;
    for (int32_t p = 0; p < partCount; ++p) {
      if (parts[p].Size() > splitAbove && parts[p].depthLeft > 0) toSplit[splitCount++] = p;
    }
    if (splitCount == 0 || partCount + splitCount > kMaxSortParts) return partCount;
    if (hooks.host) hooks.host->answerUser();
    ForEachBandOf(bands, 0, splitCount, 1, [&](int32_t begin, int32_t end) {
      for (int32_t k = begin; k < end; ++k) {
        TSortPart& part = parts[toSplit[k]];
        part.split = Partition(order, part.l, part.r, &part.comparisons);
      }
    });
    for (int32_t k = 0; k < splitCount; ++k) {
      TSortPart& part = parts[toSplit[k]];
      const int32_t depthLeft = part.depthLeft - 1;
      parts[partCount++] = {.l = part.split.upperStart, .r = part.r, .depthLeft = depthLeft};
      part.r = part.split.lowerEnd;
      part.depthLeft = depthLeft;
    }
  }
}

void SortOnThreads(TQuadOrderEntry* order, int32_t l, int32_t r, int32_t depthLimit,
                   const TBandRunner& bands, const TSortHooks& hooks) {
  TSortParts parts;
  parts[0] = {.l = l, .r = r, .depthLeft = depthLimit};
  const int32_t partCount = SplitForThreads(order, parts, bands, hooks);
  // The largest first, so that no thread is left with a large part at the end.
  std::sort(parts.begin(), parts.begin() + partCount,
            [](const TSortPart& a, const TSortPart& b) { return a.Size() > b.Size(); });
  ForEachBandOf(bands, 0, partCount, 1, [&](int32_t begin, int32_t end) {
    for (int32_t p = begin; p < end; ++p) {
      TSortPart& part = parts[p];
      GuardedQuicksort(order, part.l, part.r, part.depthLeft,
                       {nullptr, &part.comparisons, &part.guardedParts});
    }
  });
  for (int32_t p = 0; p < partCount; ++p) {
    if (hooks.comparisons) *hooks.comparisons += parts[p].comparisons;
    if (hooks.guardedParts) *hooks.guardedParts += parts[p].guardedParts;
  }
}

}  // namespace

// A single pivot on random keys goes as deep as a random search tree is high, about
// 3 log2(n) levels; at 2 log2(n) the guard would step in on ordinary surfaces, whose order
// (among equal keys) must stay the plain one. 4 log2(n) keeps those and still bounds the worst
// case to O(n log n): each level costs at most n comparisons.
int32_t SortDepthLimit(int32_t count) {
  return 4 * static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(std::max(count, 1))));
}

void SortQuads(TSurfaceQuad* quads, int32_t l, int32_t r) {
  PlainQuicksort(quads, l, r);
}

void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r, const TSortHooks& hooks) {
  GuardedQuicksort(order, l, r, SortDepthLimit(r - l + 1), hooks);
}

void SortQuadOrder(TQuadOrderEntry* order, int32_t l, int32_t r, const TBandRunner& bands,
                   const TSortHooks& hooks) {
  if (bands.ThreadCount() == 1 || r - l < kMinSplitPart) {
    SortQuadOrder(order, l, r, hooks);
    return;
  }
  SortOnThreads(order, l, r, SortDepthLimit(r - l + 1), bands, hooks);
}
