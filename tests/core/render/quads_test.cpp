#include "render/quads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "base/types.h"
#include "canvas_support.h"
#include "recording_host.h"
#include "render/draw3d.h"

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

// The run's sort and painting against SortQuads followed by PaintQuads, in perspective: a grid
// of a wavy surface whose neighbours share corners as the sampling leaves them (bit for bit,
// and one of them off by a rounding), keys with ties, a quad with a corner in the plane of the
// eye (it cannot be projected) and quads reaching off the canvas.
TEST(SortAndPaintQuads, GivesThePictureRepaintsAndRecordsOfSortingThenPainting) {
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
  TDraw3D reference, draw3d;
  for (TDraw3D* d : {&reference, &draw3d}) {
    d->Canvas.SetSize(kTestCanvasWidth, kTestCanvasHeight);
    d->Camera.SetWindow(-12, 7, -7, 6.3, kTestCanvasWidth, kTestCanvasHeight);
    d->Camera.SetView(10, 30, 25);
    d->Light = {0.6, 0.0, 0.8};
  }
  quads[500].V[2] = reference.Camera.Eye;

  const int32_t count = static_cast<int32_t>(quads.size());
  std::vector<TSurfaceQuad> sorted = quads;
  TRecordingHost referenceHost;
  SortQuads(sorted.data(), 0, count - 1);
  PaintQuads(reference, sorted.data(), count, kRight, kWrong, referenceHost);

  std::vector<TScreenPoint> pixels(4 * quads.size());
  std::vector<TQuadOrderEntry> order(quads.size());
  std::vector<TSurfaceQuad> sortedByRun(quads.size());
  TRecordingHost host;
  SortAndPaintQuads(draw3d, quads.data(), count, kRight, kWrong, host,
                    {pixels.data(), order.data(), sortedByRun.data()});

  const size_t canvasBytes = static_cast<size_t>(draw3d.Canvas.Stride()) * draw3d.Canvas.Height();
  EXPECT_EQ(std::memcmp(draw3d.Canvas.Bits(), reference.Canvas.Bits(), canvasBytes), 0);
  EXPECT_EQ(host.events, referenceHost.events);
  EXPECT_EQ(std::memcmp(sortedByRun.data(), sorted.data(), sizeof(TSurfaceQuad) * quads.size()), 0);
  EXPECT_EQ(draw3d.WorkingColour(), reference.WorkingColour());
}

}  // namespace
