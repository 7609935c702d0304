#include "render/quads.h"

#include <gtest/gtest.h>

#include <functional>

#include <bit>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/fp_fault.h"
#include "base/types.h"
#include "canvas_support.h"
#include "recording_host.h"
#include "render/draw3d.h"
#include "threaded_bands.h"

namespace {

constexpr TRGB kRight{200, 200, 255};
constexpr TRGB kWrong{255, 255, 200};
constexpr TRGB kBlack{0, 0, 0};

// A record that knows where it came from: its original index is kept in corner 3.
TSurfaceQuad KeyedQuad(float key, int32_t id) {
  TSurfaceQuad quad;
  quad.Dist2 = key;
  quad.V[3].x = id;
  return quad;
}

std::vector<TSurfaceQuad> QuadsWithKeys(const std::vector<float>& keys) {
  std::vector<TSurfaceQuad> quads;
  for (size_t i = 0; i < keys.size(); ++i) quads.push_back(KeyedQuad(keys[i], i));
  return quads;
}

std::vector<int32_t> IdsOf(const std::vector<TSurfaceQuad>& quads) {
  std::vector<int32_t> ids;
  for (const TSurfaceQuad& quad : quads) ids.push_back(static_cast<int32_t>(quad.V[3].x));
  return ids;
}

// The quicksort exactly as the program describes it, recursing into both parts.
template <typename Less, typename Greater>
void ReferenceQuicksort(std::vector<int32_t>& items, int32_t l, int32_t r, Less less,
                        Greater greater) {
  int32_t i = l;
  int32_t j = r;
  const int32_t pivot = items[(l + r) / 2];
  do {
    while (less(items[i], pivot)) ++i;
    while (greater(items[j], pivot)) --j;
    if (i <= j) {
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) ReferenceQuicksort(items, l, j, less, greater);
  if (i < r) ReferenceQuicksort(items, i, r, less, greater);
}

// The order of record ids the described procedure leaves for these keys.
std::vector<int32_t> ReferenceOrder(const std::vector<float>& keys) {
  std::vector<int32_t> ids(keys.size());
  std::iota(ids.begin(), ids.end(), 0);
  if (keys.empty()) return ids;
  ReferenceQuicksort(
      ids, 0, static_cast<int32_t>(ids.size()) - 1,
      [&](int32_t a, int32_t b) { return keys[a] < keys[b]; },
      [&](int32_t a, int32_t b) { return keys[a] > keys[b]; });
  return ids;
}

// Keys that drive the quicksort into its most lopsided partitions: McIlroy's adversary fixes
// the keys only as the comparisons of the reference procedure need them.
std::vector<float> AdversaryKeys(int32_t n) {
  const int32_t gas = n;
  std::vector<int32_t> value(n, gas);
  int32_t solid = 0;
  int32_t candidate = 0;
  auto compare = [&](int32_t a, int32_t b) {
    if (value[a] == gas && value[b] == gas) value[a == candidate ? a : b] = solid++;
    if (value[a] == gas) {
      candidate = a;
    } else if (value[b] == gas) {
      candidate = b;
    }
    return value[a] - value[b];
  };
  std::vector<int32_t> items(n);
  std::iota(items.begin(), items.end(), 0);
  ReferenceQuicksort(
      items, 0, n - 1, [&](int32_t a, int32_t b) { return compare(a, b) < 0; },
      [&](int32_t a, int32_t b) { return compare(a, b) > 0; });
  return std::vector<float>(value.begin(), value.end());
}

// The order entries of the painting sort into the order of the records.
std::vector<int32_t> OrderOfEntries(const std::vector<float>& keys) {
  std::vector<TQuadOrderEntry> order;
  for (size_t i = 0; i < keys.size(); ++i) order.push_back({keys[i], static_cast<int32_t>(i)});
  SortQuadOrder(order.data(), 0, static_cast<int32_t>(order.size()) - 1);
  std::vector<int32_t> ids;
  for (const TQuadOrderEntry& entry : order) ids.push_back(entry.Index);
  return ids;
}

void ExpectSortedLikeReference(const std::vector<float>& keys, const char* what) {
  EXPECT_EQ(OrderOfEntries(keys), ReferenceOrder(keys)) << what << ", order entries";
  std::vector<TSurfaceQuad> quads = QuadsWithKeys(keys);
  SortQuads(quads.data(), 0, static_cast<int32_t>(quads.size()) - 1);
  EXPECT_EQ(IdsOf(quads), ReferenceOrder(keys)) << what << ", " << keys.size() << " keys";
  for (const TSurfaceQuad& quad : quads) {
    ASSERT_EQ(quad.Dist2, keys[static_cast<int32_t>(quad.V[3].x)]) << "records stay whole";
  }
}

TEST(SortQuads, LeavesTheOrderOfTheDescribedQuicksort) {
  std::mt19937 random(20050101);
  for (int32_t n : {1, 2, 3, 7, 100, 1000, 30000}) {
    std::vector<float> ties(n), wide(n), ascending(n), descending(n), equal(n, 4.0f);
    std::uniform_int_distribution<int> fewKeys(0, 4);
    std::uniform_real_distribution<float> anyKey(0.0f, 1000.0f);
    for (int32_t i = 0; i < n; ++i) {
      ties[i] = static_cast<float>(fewKeys(random));
      wide[i] = anyKey(random);
      ascending[i] = static_cast<float>(i / 3);
      descending[i] = static_cast<float>(n - i / 2);
    }
    ExpectSortedLikeReference(ties, "five distinct keys");
    ExpectSortedLikeReference(wide, "random keys");
    ExpectSortedLikeReference(ascending, "ascending with ties");
    ExpectSortedLikeReference(descending, "descending with ties");
    ExpectSortedLikeReference(equal, "all equal");
  }
}

TEST(SortQuads, LopsidedPartitionsStillGiveTheDescribedOrder) {
  for (int32_t n : {50, 3001}) {
    const std::vector<float> keys = AdversaryKeys(n);
    ExpectSortedLikeReference(keys, "adversary");
    std::vector<float> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TSurfaceQuad> quads = QuadsWithKeys(keys);
    SortQuads(quads.data(), 0, n - 1);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(quads[i].Dist2, sorted[i]);
  }
}

TEST(SortQuads, KeysThatAreNotNumbersStillEndTheScansInsideTheRange) {
  // Every comparison with a NaN is false, so a NaN stops both scans like a key equal to the
  // pivot; the order is still the described one, and no scan leaves the range.
  std::mt19937 random(99);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int32_t n : {2, 5, 64, 1000}) {
    std::vector<float> keys(n);
    for (float& key : keys) {
      const int k = kind(random);
      key = k == 0 ? NAN : k == 1 ? INFINITY : k == 2 ? -INFINITY : static_cast<float>(k);
    }
    std::vector<TSurfaceQuad> quads = QuadsWithKeys(keys);
    SortQuads(quads.data(), 0, n - 1);
    EXPECT_EQ(IdsOf(quads), ReferenceOrder(keys)) << n << " keys";
    EXPECT_EQ(OrderOfEntries(keys), ReferenceOrder(keys)) << n << " keys, order entries";
  }
}

// Distances that rise and then fall along the grid, each twice: the middle pivot splits off two
// items per partition, so the plain quicksort takes about n * n / 4 comparisons.
std::vector<float> OrganPipeKeys(int32_t n) {
  std::vector<float> keys(n);
  for (int32_t i = 0; i < n; ++i) keys[i] = static_cast<float>(1000 + std::min(i, n - 1 - i));
  return keys;
}

struct TGuardedSort {
  std::vector<TQuadOrderEntry> order;
  int64_t comparisons = 0;
  int64_t guardedParts = 0;
};

TGuardedSort SortGuarded(const std::vector<float>& keys) {
  TGuardedSort sort;
  for (size_t i = 0; i < keys.size(); ++i) sort.order.push_back({keys[i], static_cast<int32_t>(i)});
  SortQuadOrder(sort.order.data(), 0, static_cast<int32_t>(keys.size()) - 1,
                {nullptr, &sort.comparisons, &sort.guardedParts});
  return sort;
}

TEST(SortQuadOrder, FinishesTheOrganPipeInNLogNComparisons) {
  const int32_t n = 100000;
  const TGuardedSort sort = SortGuarded(OrganPipeKeys(n));
  EXPECT_GT(sort.guardedParts, 0);
  // Generous for n log n (about 1.7 million here), far below the plain sort's 2.5 billion.
  EXPECT_LT(sort.comparisons, 8 * int64_t{n} * std::bit_width(static_cast<uint32_t>(n)));
  for (int32_t i = 1; i < n; ++i) {
    const TQuadOrderEntry& a = sort.order[i - 1];
    const TQuadOrderEntry& b = sort.order[i];
    ASSERT_TRUE(a.Dist2 < b.Dist2 || (a.Dist2 == b.Dist2 && a.Index < b.Index)) << i;
  }
}

TEST(SortQuadOrder, GivesThePlainOrderOnInputsThatDoNotReachTheGuard) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> anyKey(0.0f, 1e6f);
  std::uniform_int_distribution<int> fewKeys(0, 9);
  for (int32_t n : {2, 17, 1000, 65536}) {
    const std::vector<std::pair<const char*, std::function<float(int32_t)>>> shapes = {
        {"random", [&](int32_t) { return anyKey(random); }},
        {"few distinct", [&](int32_t) { return static_cast<float>(fewKeys(random)); }},
        {"ascending", [](int32_t i) { return static_cast<float>(i); }},
        {"descending", [n](int32_t i) { return static_cast<float>(n - i); }},
        {"sawtooth", [](int32_t i) { return static_cast<float>(i % 97); }},
        {"not numbers among them",
         [&](int32_t) {
           const int k = fewKeys(random);
           return k == 0 ? NAN : k == 1 ? INFINITY : static_cast<float>(k);
         }},
    };
    for (const auto& [shape, key] : shapes) {
      std::vector<float> keys(n);
      for (int32_t i = 0; i < n; ++i) keys[i] = key(i);
      const TGuardedSort sort = SortGuarded(keys);
      ASSERT_EQ(sort.guardedParts, 0) << shape << ", " << n << " keys";
      std::vector<int32_t> ids;
      for (const TQuadOrderEntry& entry : sort.order) ids.push_back(entry.Index);
      EXPECT_EQ(ids, ReferenceOrder(keys)) << shape << ", " << n << " keys";
    }
  }
}

// The painting order's sort, whose large partitions classify blocks of keys at a time, against
// the same sort counting its comparisons, which partitions step by step, on sizes about the
// block sizes and keys with many ties, runs, NaNs, infinities and zeros of both signs: every
// order to the item.
TEST(SortQuadOrder, PartitionsInBlocksAsThePlainQuicksortDoes) {
  std::mt19937 random(1618);
  const float special[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1.0f};
  for (int32_t trial = 0; trial < 1000; ++trial) {
    const int32_t n = trial < 800 ? 250 + trial % 400 : 1 + static_cast<int32_t>(random() % 20000);
    const int32_t distinct = 1 + static_cast<int32_t>(random() % (trial % 3 == 0 ? 4 : 100000));
    const int32_t shape = static_cast<int32_t>(random() % 4);
    std::vector<float> keys(n);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t value = shape == 0   ? static_cast<int32_t>(random() % distinct)
                            : shape == 1 ? i % distinct
                            : shape == 2 ? (n - i) / 7
                                         : static_cast<int32_t>(i / 64 % 2 ? random() % 3 : i);
      keys[i] = static_cast<float>(value);
      if (random() % 50 == 0) keys[i] = special[random() % std::size(special)];
    }
    std::vector<int32_t> stepByStep;
    for (const TQuadOrderEntry& entry : SortGuarded(keys).order) stepByStep.push_back(entry.Index);
    ASSERT_EQ(OrderOfEntries(keys), stepByStep) << "trial " << trial << ", " << n << " keys";
  }
}

// The runners the painting order and the painting are checked on: one thread, and several whose
// bands run at the same time in no fixed order.
const std::array<const TBandRunner*, 4>& Runners() {
  static const TSequentialBands one;
  static const TThreadedBands two(2), three(3), eight(8);
  static const std::array<const TBandRunner*, 4> runners{&one, &two, &three, &eight};
  return runners;
}

TEST(SortQuadOrder, EveryThreadCountGivesTheOrderAndTheCountsOfOneThread) {
  std::mt19937 random(31337);
  std::uniform_real_distribution<float> anyKey(0.0f, 1e6f);
  std::uniform_int_distribution<int> fewKeys(0, 9);
  for (int32_t n : {4097, 30000, 200001}) {
    const std::vector<std::pair<const char*, std::vector<float>>> shapes = {
        {"random",
         [&] {
           std::vector<float> keys(n);
           for (float& key : keys) key = anyKey(random);
           return keys;
         }()},
        {"few distinct, not numbers among them",
         [&] {
           std::vector<float> keys(n);
           for (float& key : keys) {
             const int k = fewKeys(random);
             key = k == 0 ? NAN : static_cast<float>(k);
           }
           return keys;
         }()},
        {"organ pipe, finished by the guard", OrganPipeKeys(n)},
        {"adversary", AdversaryKeys(std::min(n, 30000))},
    };
    for (const auto& [shape, keys] : shapes) {
      const TGuardedSort expected = SortGuarded(keys);
      for (const TBandRunner* bands : Runners()) {
        TGuardedSort sort;
        for (size_t i = 0; i < keys.size(); ++i) {
          sort.order.push_back({keys[i], static_cast<int32_t>(i)});
        }
        SortQuadOrder(sort.order.data(), 0, static_cast<int32_t>(keys.size()) - 1, *bands,
                      {nullptr, &sort.comparisons, &sort.guardedParts});
        ASSERT_EQ(std::memcmp(sort.order.data(), expected.order.data(),
                              keys.size() * sizeof(TQuadOrderEntry)),
                  0)
            << shape << ", " << n << " keys, " << bands->ThreadCount() << " threads";
        EXPECT_EQ(sort.comparisons, expected.comparisons) << shape;
        EXPECT_EQ(sort.guardedParts, expected.guardedParts) << shape;
      }
    }
  }
}

TEST(SortQuads, KeysThreeOneTwoUseTheMiddleKeyAsPivot) {
  std::vector<TSurfaceQuad> quads = QuadsWithKeys({3, 1, 2});
  SortQuads(quads.data(), 0, 2);
  EXPECT_EQ(IdsOf(quads), (std::vector<int32_t>{1, 2, 0}));
}

TEST(SortQuads, TouchesNothingOutsideItsRange) {
  std::vector<TSurfaceQuad> quads = QuadsWithKeys({9, 5, 4, 3, 0});
  SortQuads(quads.data() + 1, 0, 2);  // records 1..3 only
  EXPECT_EQ(IdsOf(quads), (std::vector<int32_t>{0, 3, 2, 1, 4}));
  SortQuads(quads.data(), 0, -1);  // an empty range (no quads stored) reads nothing
  SortQuads(quads.data() + 4, 0, 0);
  EXPECT_EQ(IdsOf(quads), (std::vector<int32_t>{0, 3, 2, 1, 4}));
}

// Painting with no perspective: the matrix maps (x, y, z) to picture coordinates (x, y), so
// the z of the corners changes only the shading.
class PaintQuadsTest : public ::testing::Test {
 protected:
  void UseCanvas(int32_t width, int32_t height, double xMin, double xMax, double yMin,
                 double yMax) {
    draw3d.Canvas.SetSize(width, height);
    draw3d.Camera.SetWindow(xMin, xMax, yMin, yMax, width, height);
    draw3d.Camera.ProjMode = TProjection::None;
    draw3d.Camera.E1x = 1;
    draw3d.Camera.E2y = 1;
  }

  TRGB Pixel(int32_t x, int32_t y) const { return draw3d.Canvas.GetPixel({x, y}); }

  TDraw3D draw3d;
  TRecordingHost host;
};

// The unit square in the plane z = 0; the front winding has its normal along -z.
TSurfaceQuad Square(double low, double high, bool front, float key = 0.0f) {
  TSurfaceQuad quad;
  quad.V[0] = {low, low, 0};
  quad.V[1] = {low, high, 0};
  quad.V[2] = {high, high, 0};
  quad.V[3] = {high, low, 0};
  if (!front) std::swap(quad.V[1], quad.V[3]);
  quad.Dist2 = key;
  return quad;
}

TEST_F(PaintQuadsTest, ColourFollowsTheSideAndTheLightCosine) {
  struct Case {
    const char* what;
    TVector3 eye;
    TVector3 light;
    bool degenerate;
    TRGB expected;
  };
  // (0.866, 0, +-0.5) is at a cosine just above 0.5 from the normal (0, 0, -+1).
  const Case cases[] = {
      {"both cosines 1", {0.5, 0.5, -5}, {0, 0, -1}, false, kRight},
      {"light cosine 0.5", {0.5, 0.5, -5}, {0.866, 0, -0.5}, false, {100, 100, 127}},
      {"both cosines negative", {0.5, 0.5, 5}, {0.866, 0, 0.5}, false, {127, 127, 100}},
      {"front seen, back lit", {0.5, 0.5, -5}, {0, 0, 1}, false, kBlack},
      {"back seen, front lit", {0.5, 0.5, 5}, {0, 0, -1}, false, kBlack},
      {"eye in the plane, front lit", {5, 1, 0}, {0, 0, -1}, false, kWrong},
      {"eye in the plane, back lit", {5, 1, 0}, {0, 0, 1}, false, kWrong},
      {"light in the plane", {0.5, 0.5, -5}, {1, 0, 0}, false, kBlack},
      {"two equal corners", {0.5, 0.5, -5}, {0, 0, -1}, true, kBlack},
  };
  for (const Case& c : cases) {
    UseCanvas(20, 20, -0.5, 1.5, -0.5, 1.5);
    draw3d.Camera.Eye = c.eye;
    draw3d.Light = c.light;
    TSurfaceQuad quad = Square(0, 1, true);
    if (c.degenerate) quad.V[1] = quad.V[0];
    EXPECT_EQ(QuadColour(quad, c.eye, c.light, kRight, kWrong), c.expected) << c.what;
    PaintQuads(draw3d, &quad, 1, kRight, kWrong, host);
    EXPECT_EQ(draw3d.WorkingColour(), c.expected) << c.what;
    EXPECT_EQ(Pixel(12, 12), c.expected) << c.what;  // inside the second triangle
  }
}

TEST(QuadColour, ChannelsTruncateTheExactProductEvenWhereItsDoubleIsAnInteger) {
  // The light (2, 2, -1) has length 3: the light cosine is 1/3 rounded down, and 3, 6 and 9
  // times it fall just below 1, 2 and 3, where their doubles round up to the integers.
  const TSurfaceQuad quad = Square(0, 1, true);
  EXPECT_EQ(QuadColour(quad, {0.5, 0.5, -5}, {2, 2, -1}, TRGB{3, 6, 9}, kWrong), (TRGB{0, 1, 2}));
}

// A colour or the fault that ended it.
struct TColourOutcome {
  TRGB colour;
  std::optional<TFaultKind> fault;
  bool operator==(const TColourOutcome&) const = default;
};

template <typename Colour>
TColourOutcome OutcomeOf(const Colour& colour) {
  try {
    return {colour(), std::nullopt};
  } catch (const FloatingPointFault& fault) {
    return {{}, fault.kind()};
  }
}

// The shading with the light's length computed once against QuadColour itself, on quads,
// eyes and lights of every scale: near the bounds where the sign of the cosine towards the
// eye needs the length, with normals too short to have a direction, eyes in the plane or on
// a corner, edges and lengths that overflow, corners that are not numbers, and lights whose
// length is too short or cannot be stored.
TEST(QuadColour, TheLightingOnceGivesTheColoursAndFaultsOfThePlainShading) {
  std::mt19937_64 random(271828);
  const double scales[] = {1e-170, 1e-60, 1e-50, 1e-26, 1e-24, 1e-12, 1,     1e3,
                           1e50,   1e99,  1e100, 1e101, 1e150, 1e154, 1e300, 1e308};
  const double leans[] = {0, 5e-324, 1e-320, 1e-310, 1e-200, 1e-100, 1e-30};
  const double sides[] = {1, 1e-50, 1e50, 1e150};
  const auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const auto near = [&](TVector3 p, double scale) {
    return TVector3{p.x + scale * unit(random), p.y + scale * unit(random),
                    p.z + scale * unit(random)};
  };
  const TRGB colours[] = {kRight, kWrong, {255, 255, 255}, {0, 7, 128}};
  for (int32_t trial = 0; trial < 200000; ++trial) {
    const TVector3 base = near({}, pick(scales));
    TSurfaceQuad quad;
    const double edge = pick(scales);
    for (TVector3& corner : quad.V) corner = near(base, edge);
    if (trial % 4 == 0) {
      // A square whose normal leans from the z axis by next to nothing, seen from far off
      // along the plane: cosines towards the eye that round to zero or to a subnormal.
      const double lean = pick(leans), side = pick(sides);
      quad.V[0] = {0, 0, lean * unit(random)};
      quad.V[1] = {0, side, lean * unit(random)};
      quad.V[2] = {side, side, lean * unit(random)};
      quad.V[3] = {side, 0, lean * unit(random)};
    }
    if (random() % 8 == 0) quad.V[random() % 4] = quad.V[random() % 4];
    if (random() % 64 == 0) quad.V[random() % 4].y = std::nan("");
    TVector3 eye = near(quad.V[1], pick(scales));
    if (trial % 4 == 0) eye.z = random() % 2 ? quad.V[1].z : pick(leans) * unit(random);
    if (random() % 16 == 0) eye = quad.V[1];
    TVector3 light = near({}, pick(scales));
    if (random() % 16 == 0) light = {};
    const TRGB right = pick(colours), wrong = pick(colours);
    const TQuadLighting lighting = LightingOf(eye, light);
    const TColourOutcome plain =
        OutcomeOf([&] { return QuadColour(quad, eye, light, right, wrong); });
    const TColourOutcome once = OutcomeOf([&] { return QuadColour(quad, lighting, right, wrong); });
    ASSERT_EQ(once, plain) << "trial " << trial;
  }
}

// The side alone against the side of SideAndLightOf, with its faults, for normals and lights
// from far below to far above the lengths whose dot product could overflow.
TEST(QuadColour, TheEyeSideAloneIsTheSideOfTheSideAndLight) {
  std::mt19937_64 random(314159);
  const double scales[] = {0, 1e-170, 1e-26, 1e-24, 1, 1e99, 1e100, 1e101, 1e154, 1e200, 1e308};
  const auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const auto near = [&](TVector3 p, double scale) {
    return TVector3{p.x + scale * unit(random), p.y + scale * unit(random),
                    p.z + scale * unit(random)};
  };
  using TSideOutcome = std::pair<int32_t, std::optional<TFaultKind>>;
  const auto outcomeOf = [](const auto& side) -> TSideOutcome {
    try {
      return {side(), std::nullopt};
    } catch (const FloatingPointFault& fault) {
      return {0, fault.kind()};
    }
  };
  for (int32_t trial = 0; trial < 100000; ++trial) {
    const TVector3 point = near({}, pick(scales));
    const TVector3 normal = near({}, pick(scales));
    const TQuadLighting lighting = LightingOf(near(point, pick(scales)), near({}, pick(scales)));
    ASSERT_EQ(outcomeOf([&] { return EyeSideOf(point, normal, lighting); }),
              outcomeOf([&] { return SideAndLightOf(point, normal, lighting).eyeSide; }))
        << "trial " << trial;
  }
}

TEST_F(PaintQuadsTest, TheColoursAreTheOnesPassedIn) {
  UseCanvas(20, 20, -0.5, 1.5, -0.5, 1.5);
  draw3d.Camera.Eye = {0.5, 0.5, -5};
  draw3d.Light = {0, 0, -1};
  // Painted from the last index down: the large back first, the small front over it.
  const TSurfaceQuad quads[] = {Square(0.3, 0.7, true), Square(0, 1, false)};
  PaintQuads(draw3d, quads, 2, TRGB{10, 20, 30}, TRGB{40, 50, 60}, host);
  EXPECT_EQ(Pixel(10, 10), (TRGB{10, 20, 30}));
  EXPECT_EQ(Pixel(6, 10), (TRGB{40, 50, 60}));
}

TEST_F(PaintQuadsTest, FarthestIsPaintedFirstAfterSorting) {
  UseCanvas(20, 20, -0.5, 1.5, -0.5, 1.5);
  draw3d.Camera.Eye = {0.5, 0.5, -5};
  draw3d.Light = {0, 0, -1};
  // Keys 3, 1, 2: the nearest quad is the smallest, the middle one shows its back.
  std::vector<TSurfaceQuad> quads = {Square(0, 1, true, 3), Square(0.4, 0.6, true, 1),
                                     Square(0.2, 0.8, false, 2)};
  SortQuads(quads.data(), 0, 2);
  ASSERT_EQ(quads[0].Dist2, 1);
  ASSERT_EQ(quads[2].Dist2, 3);
  PaintQuads(draw3d, quads.data(), 3, kRight, kWrong, host);
  EXPECT_EQ(Pixel(10, 10), kRight);  // key 1, painted last
  EXPECT_EQ(Pixel(8, 10), kWrong);   // key 2
  EXPECT_EQ(Pixel(6, 10), kRight);   // key 3, painted first
  EXPECT_EQ(Pixel(1, 1), kWhite);
}

TEST_F(PaintQuadsTest, RepaintsAfterEveryHundredthIndexAndTheLast) {
  // Quad i covers pixel (i, 2) alone, so the painted pixels count the quads painted so far.
  constexpr int32_t kWidth = 260;
  UseCanvas(kWidth, 3, 0, kWidth, 0, 3);
  draw3d.Camera.Eye = {0, 0, -10};
  draw3d.Light = {0, 0, -1};
  for (int32_t count : {1, 250}) {
    draw3d.Canvas.Fill(kWhite);
    std::vector<TSurfaceQuad> quads;
    for (int32_t i = 0; i < count; ++i) {
      TSurfaceQuad quad;
      quad.V[0] = {i + 0.1, 1.2, 0};
      quad.V[1] = {i + 0.1, 1.3, 0};
      quad.V[2] = {i + 0.3, 1.3, 0};
      quad.V[3] = {i + 0.3, 1.2, 0};
      quads.push_back(quad);
    }
    std::vector<int32_t> paintedAtRepaint;
    TRecordingHost counting;
    counting.onRepaint = [&] {
      int32_t painted = 0;
      for (int32_t x = 0; x < kWidth; ++x) painted += Pixel(x, 2) == kRight;
      paintedAtRepaint.push_back(painted);
    };
    PaintQuads(draw3d, quads.data(), count, kRight, kWrong, counting);
    const std::vector<int32_t> expected =
        count == 1 ? std::vector<int32_t>{1} : std::vector<int32_t>{50, 150, 250};
    EXPECT_EQ(paintedAtRepaint, expected) << count << " quads";
    EXPECT_EQ(counting.events.size(), expected.size()) << "nothing but repaints";
  }
}

// A grid of a wavy surface whose neighbours share corners as the sampling leaves them (bit for
// bit, and one of them off by a rounding), keys with ties, a quad with a corner in the plane of
// the eye (it cannot be projected) and quads reaching off the canvas.
std::vector<TSurfaceQuad> WavyGrid(TVector3 eye) {
  constexpr int32_t kColumns = 37, kRows = 29;
  std::vector<TSurfaceQuad> quads;
  const auto surface = [](double r, double s) { return TVector3{r, s, std::sin(r) * std::cos(s)}; };
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t column = 0; column < kColumns; ++column) {
      const double r = -9 + 0.5 * row, s = -12 + 0.6 * column;
      TSurfaceQuad quad;
      quad.V[0] = surface(r, s);
      quad.V[1] = surface(r, s + 0.6);
      quad.V[2] = surface(r + 0.5, s + 0.6);
      quad.V[3] = surface(r + 0.5, s);
      // Few distinct keys, so the order of equal keys matters.
      quad.Dist2 = static_cast<float>(std::floor(r * r + s * s) / 8);
      quads.push_back(quad);
    }
  }
  quads[40].V[0].x = std::nextafter(quads[40].V[0].x, 0.0);
  quads[500].V[2] = eye;
  return quads;
}

// What SortAndPaintQuads leaves, or SortQuads and PaintQuads: the canvas, the host's calls, the
// sorted records, the working colour and the fault that ended the painting, if one did.
struct TPainting {
  std::vector<uint8_t> canvas;
  std::vector<TRunEvent> events;
  std::vector<TSurfaceQuad> sorted;
  TRGB workingColour;
  std::optional<TFaultKind> fault;
};

void ExpectSamePainting(const TPainting& painting, const TPainting& reference,
                        const std::string& what) {
  EXPECT_TRUE(painting.canvas == reference.canvas) << what;
  EXPECT_EQ(painting.events, reference.events) << what;
  ASSERT_EQ(painting.sorted.size(), reference.sorted.size()) << what;
  for (size_t i = 0; i < reference.sorted.size(); ++i) {
    const TSurfaceQuad& a = painting.sorted[i];
    const TSurfaceQuad& b = reference.sorted[i];
    ASSERT_TRUE(std::memcmp(a.V, b.V, sizeof(a.V)) == 0 &&
                std::bit_cast<uint32_t>(a.Dist2) == std::bit_cast<uint32_t>(b.Dist2))
        << what << ": record " << i;
  }
  EXPECT_EQ(painting.workingColour, reference.workingColour) << what;
  EXPECT_EQ(painting.fault, reference.fault) << what;
}

class SortAndPaintTest : public ::testing::Test {
 protected:
  SortAndPaintTest() {
    for (TDraw3D* d : {&reference, &draw3d}) {
      d->Canvas.SetSize(kTestCanvasWidth, kTestCanvasHeight);
      d->Camera.SetWindow(-12, 7, -7, 6.3, kTestCanvasWidth, kTestCanvasHeight);
      d->Camera.SetView(10, 30, 25);
      d->Light = {0.6, 0.0, 0.8};
    }
  }

  static std::vector<uint8_t> Bytes(const TCanvas& canvas) {
    return {canvas.Bits(), canvas.Bits() + static_cast<size_t>(canvas.Stride()) * canvas.Height()};
  }

  // SortQuads over a copy, then PaintQuads; the sorted copy as far as the painting got: from
  // the first position in the painting's order whose colour faults down, the records the store
  // had.
  TPainting SortThenPaint(const std::vector<TSurfaceQuad>& quads, const TSurfaceQuad& untouched) {
    std::vector<TSurfaceQuad> sorted = quads;
    const int32_t count = static_cast<int32_t>(quads.size());
    SortQuads(sorted.data(), 0, count - 1);
    TPainting painting;
    TRecordingHost host;
    reference.Canvas.Fill(kWhite);
    reference.SetWorkingColour(kStartColour);
    try {
      PaintQuads(reference, sorted.data(), count, kRight, kWrong, host);
    } catch (const FloatingPointFault& fault) {
      painting.fault = fault.kind();
    }
    painting.sorted = sorted;
    int32_t fault = count - 1;
    while (painting.fault && !ColourFaults(sorted[fault])) --fault;
    for (int32_t i = 0; painting.fault && i <= fault; ++i) painting.sorted[i] = untouched;
    painting.canvas = Bytes(reference.Canvas);
    painting.events = host.events;
    painting.workingColour = reference.WorkingColour();
    return painting;
  }

  bool ColourFaults(const TSurfaceQuad& quad) const {
    try {
      QuadColour(quad, reference.Camera.Eye, reference.Light, kRight, kWrong);
    } catch (const FloatingPointFault&) {
      return true;
    }
    return false;
  }

  TPainting SortAndPaint(const std::vector<TSurfaceQuad>& quads, const TBandRunner& bands,
                         const TSurfaceQuad& untouched) {
    const size_t n = quads.size();
    std::vector<TScreenPoint> pixels(4 * n);
    std::vector<TQuadOrderEntry> order(n);
    std::vector<TRGB> colours(n);
    std::vector<TRowSpan> rows(n);
    std::vector<TScreenPoint> orderedPixels(4 * n);
    TPainting painting;
    painting.sorted.assign(n, untouched);
    TRecordingHost host;
    draw3d.Canvas.Fill(kWhite);
    draw3d.SetWorkingColour(kStartColour);
    try {
      SortAndPaintQuads(draw3d, quads.data(), static_cast<int32_t>(n), kRight, kWrong, host, bands,
                        {pixels.data(), order.data(), painting.sorted.data(), colours.data(),
                         rows.data(), orderedPixels.data()});
    } catch (const FloatingPointFault& fault) {
      painting.fault = fault.kind();
    }
    painting.canvas = Bytes(draw3d.Canvas);
    painting.events = host.events;
    painting.workingColour = draw3d.WorkingColour();
    return painting;
  }

  static constexpr TRGB kStartColour{1, 2, 3};
  TDraw3D reference, draw3d;
};

// The run's sort and painting against SortQuads followed by PaintQuads, in perspective, on one
// thread and on several.
TEST_F(SortAndPaintTest, GivesThePictureRepaintsAndRecordsOfSortingThenPainting) {
  const std::vector<TSurfaceQuad> quads = WavyGrid(reference.Camera.Eye);
  const TPainting expected = SortThenPaint(quads, {});
  ASSERT_FALSE(expected.fault);
  for (const TBandRunner* bands : Runners()) {
    ExpectSamePainting(SortAndPaint(quads, *bands, {}), expected,
                       std::to_string(bands->ThreadCount()) + " threads");
  }
}

// A colour that faults ends the painting where painting in order meets it: the quads before it
// are painted, copied and repainted after, the working colour is the last one painted, and the
// records from the fault down are not copied.
TEST_F(SortAndPaintTest, AColourThatFaultsEndsThePaintingWhereTheOrderMeetsIt) {
  std::vector<TSurfaceQuad> quads = WavyGrid(reference.Camera.Eye);
  // Corners so far apart that their difference overflows: the colour faults, the pixels are off
  // the canvas. Keys among the others, and once the farthest of all.
  for (const int32_t q : {77, 640, 901}) {
    quads[q].V[1] = {1e308, 0, 0};
    quads[q].V[2] = {-1e308, 0, 0};
  }
  TSurfaceQuad untouched;
  untouched.Dist2 = -1;
  for (const bool farthest : {false, true}) {
    quads[901].Dist2 = farthest ? 1e30f : quads[900].Dist2;
    const TPainting expected = SortThenPaint(quads, untouched);
    ASSERT_EQ(expected.fault, TFaultKind::Overflow);
    for (const TBandRunner* bands : Runners()) {
      ExpectSamePainting(SortAndPaint(quads, *bands, untouched), expected,
                         std::to_string(bands->ThreadCount()) + " threads, the farthest " +
                             (farthest ? "faults" : "paints"));
    }
  }
}

}  // namespace
