// The hoisted sampling on 1, 2, 3 and 8 threads against the plain loop, on random formulas and
// random grids (segment counts 1 to 60, reversed limits, limits at zero of either sign, a store
// smaller than the grid): every stored quad up to and including a failing one, the quad count,
// the error text, the fault, R and S, to the byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "base/fp_fault.h"
#include "random_surface.h"
#include "repeated_text.h"
#include "run/sampling.h"
#include "run_fixture.h"

namespace {

// Formulas of thousands of items, with pieces taken out of each: a shared one hundreds of times,
// an R-only one under a thousand waiting values (it fails where r passes t), and a whole
// program of items reading S only.
std::array<std::string, 3> LongSurface() {
  return {"sin(r*s)" + Repeated("+sin(r*s)*cos(r)", 400),
          Repeated("(s+", 1000) + "sqrt(t-r)" + Repeated(")", 1000),
          "sqr(s" + Repeated("+s", kPostfixProgramSize / 2 - 1) + ")"};
}

struct TSampled {
  bool sampled = false;
  int32_t quadCount = -1;
  std::string error;
  bool faulted = false;
  TFaultKind fault = TFaultKind::Overflow;
  double r = 0.0, s = 0.0;
  std::vector<TSurfaceQuad> quads;
};

// What the quads of the store hold before a sampling.
TSurfaceQuad Unwritten() {
  TSurfaceQuad quad;
  std::memset(static_cast<void*>(&quad), 0xA5, sizeof quad);
  return quad;
}

template <typename Sample>
TSampled SampleWith(TDraw3D& draw3d, int32_t capacity, Sample sample) {
  TSampled result;
  result.quads.assign(capacity, Unwritten());
  std::vector<double> upperEdgeR(capacity, 0.0);
  draw3d.R = -99.0;
  draw3d.S = -99.0;
  try {
    result.sampled = sample(result.quads.data(), upperEdgeR.data(), result.quadCount, result.error);
  } catch (const FloatingPointFault& fault) {
    result.faulted = true;
    result.fault = fault.kind();
  }
  result.r = draw3d.R;
  result.s = draw3d.S;
  return result;
}

bool SameBytes(const void* a, const void* b, size_t size) {
  return std::memcmp(a, b, size) == 0;
}

void ExpectSameSampling(const TSampled& got, const TSampled& plain, const std::string& context) {
  ASSERT_EQ(got.sampled, plain.sampled) << context;
  ASSERT_EQ(got.quadCount, plain.quadCount) << context;
  EXPECT_EQ(got.error, plain.error) << context;
  ASSERT_EQ(got.faulted, plain.faulted) << context;
  if (got.faulted) {
    EXPECT_EQ(got.fault, plain.fault) << context;
  }
  EXPECT_TRUE(SameBytes(&got.r, &plain.r, sizeof(double)))
      << context << ": R " << got.r << " against " << plain.r;
  EXPECT_TRUE(SameBytes(&got.s, &plain.s, sizeof(double)))
      << context << ": S " << got.s << " against " << plain.s;
  // A failing quad keeps the corners stored before the failure.
  const bool failed = !plain.sampled && plain.quadCount < static_cast<int32_t>(plain.quads.size());
  const size_t compared = static_cast<size_t>(plain.quadCount) + (failed ? 1 : 0);
  for (size_t i = 0; i < compared; ++i)
    ASSERT_TRUE(SameBytes(&got.quads[i], &plain.quads[i], sizeof(TSurfaceQuad)))
        << context << ": quad " << i << " of " << plain.quadCount;
}

class BandedSamplingTest : public RunTest {
 protected:
  // A random grid through the panel, with now and then a lower limit of -0 set directly.
  bool PrepareRandomRun(TRandomSurface& source, std::mt19937_64& random) {
    const std::array<std::string, 3> formulas = source.Formulas();
    SetText(panel.EditRovX, formulas[0]);
    SetText(panel.EditRovY, formulas[1]);
    SetText(panel.EditRovZ, formulas[2]);
    const bool farFromZero = source.Below(10) == 0;
    const auto limit = [&] {
      if (source.Below(8) == 0) return std::string("0");
      return farFromZero ? source.Limit(1000.0, 1001.0) : source.Limit(-4.0, 8.0);
    };
    SetGrid(std::to_string(source.Below(60) + 1), limit(), limit(), limit(), limit());
    context = formulas[0] + "; " + formulas[1] + "; " + formulas[2] + "; " + panel.EditSegm +
              " segments, r " + panel.EditBoundR1 + ".." + panel.EditBoundR2 + ", s " +
              panel.EditBoundS1 + ".." + panel.EditBoundS2;
    try {
      if (!plotter->PrepareRun(panel, quiet)) return false;
    } catch (const FloatingPointFault&) {
      return false;
    }
    TDraw3D& d = plotter->Draw3D;
    if (d.RMin == 0.0 && random() % 2 == 0) d.RMin = -0.0;
    if (d.SMin == 0.0 && random() % 2 == 0) d.SMin = -0.0;
    plotter->SetCarryOver({std::uniform_real_distribution<double>(-2.0, 2.0)(random)});
    return true;
  }

  // The formulas on 12 segments, r from 0 to 2 and s from 0 to 1; returns the grid's quads.
  int32_t PrepareTwelveSegments(std::string_view x, std::string_view y, std::string_view z) {
    SetText(panel.EditRovX, x);
    SetText(panel.EditRovY, y);
    SetText(panel.EditRovZ, z);
    SetGrid("12", "0", "2", "0", "1");
    EXPECT_TRUE(plotter->PrepareRun(panel, quiet));
    return GridQuads();
  }

  int32_t GridQuads() const { return plotter->SegmentCount * plotter->SegmentCount; }

  TSurfaceFormulas Formulas() const {
    return {plotter->ProgramX, plotter->ProgramY, plotter->ProgramZ, plotter->FormulaVariables()};
  }

  TSampled Plain(int32_t capacity) {
    return SampleWith(plotter->Draw3D, capacity,
                      [&](TSurfaceQuad* quads, double* edge, int32_t& count, std::string& error) {
                        return SampleQuads(plotter->Draw3D, plotter->SegmentCount, Formulas(),
                                           quads, edge, capacity, count, error);
                      });
  }

  TSampled Hoisted(int32_t capacity, const TBandRunner& runner) {
    return SampleWith(plotter->Draw3D, capacity,
                      [&](TSurfaceQuad* quads, double* edge, int32_t& count, std::string& error) {
                        return SampleQuads(plotter->Draw3D, plotter->SegmentCount, Formulas(),
                                           quads, edge, capacity, count, error, *workspace, runner,
                                           &quiet);
                      });
  }

  TQuietRunHost quiet;
  std::string context;
  std::unique_ptr<TSamplingWorkspace> workspace = std::make_unique<TSamplingWorkspace>(8);
};

TEST_F(BandedSamplingTest, EveryThreadCountStoresWhatThePlainLoopStores) {
  const TSequentialBands oneThread;
  const TThreadPool two(2), three(3), eight(8);
  const TBandRunner* runners[] = {&oneThread, &two, &three, &eight};
  TRandomSurface source(20260318);
  std::mt19937_64 random(5);
  int sampled = 0, failed = 0, faulted = 0, storeFull = 0;
  for (int i = 0; i < 1500; ++i) {
    if (!PrepareRandomRun(source, random)) continue;
    // A store just large enough, and now and then one too small for the grid.
    const int32_t gridQuads = GridQuads();
    const int32_t capacity =
        random() % 10 == 0 ? static_cast<int32_t>(random() % gridQuads) : gridQuads;
    const TSampled plain = Plain(capacity);
    sampled += plain.sampled;
    failed += !plain.sampled && !plain.faulted;
    faulted += plain.faulted;
    storeFull += plain.error == kBadSegmentCount;
    for (const TBandRunner* runner : runners) {
      ExpectSameSampling(Hoisted(capacity, *runner), plain,
                         context + " on " + std::to_string(runner->ThreadCount()) + " threads");
      if (HasFatalFailure()) return;
    }
  }
  // Each way a sampling can end is met often enough to show a difference.
  EXPECT_GT(sampled, 200);
  EXPECT_GT(failed, 200);
  EXPECT_GT(faulted, 30);
  EXPECT_GT(storeFull, 20);
}

// The quads of a band's first row that the row before shares, evaluated again by the band: at
// the row before's parameters, which keep the sign of a zero that compares equal.
TEST_F(BandedSamplingTest, ABandsFirstRowTakesTheRowBeforesCornersAtTheirParameters) {
  const TThreadPool three(3);
  const int32_t capacity = PrepareTwelveSegments("s", "r", "sin(s)+r");
  plotter->Draw3D.SMin = -0.0;
  plotter->Draw3D.RMin = -0.0;
  const TSampled plain = Plain(capacity);
  ASSERT_TRUE(plain.sampled);
  ExpectSameSampling(Hoisted(capacity, three), plain, "zeros of both signs");
}

// A corner of a band's first row that the loop takes over from the row before is evaluated
// again, but R and S stay where the loop leaves them: there the overflow of the sort key of the
// first quad of row 6 (x near 4e21) finds them, on two threads where row 6 begins the second
// band.
TEST_F(BandedSamplingTest, AFaultAtABandsFirstQuadFindsRAndSWhereTheLoopLeftThem) {
  const TThreadPool two(2);
  const int32_t capacity = PrepareTwelveSegments("EXP(r*50)", "s", "0");
  const TSampled plain = Plain(capacity);
  ASSERT_TRUE(plain.faulted);
  ASSERT_EQ(plain.quadCount, 6 * 12);  // 12 rows of 12 quads
  ExpectSameSampling(Hoisted(capacity, two), plain, "the sort key's overflow");
}

// Formulas of thousands of items on one thread and on several, each band with its own copy of
// what remains of them.
TEST_F(BandedSamplingTest, LongFormulasStoreWhatThePlainLoopStores) {
  const TSequentialBands oneThread;
  const TThreadPool three(3);
  const std::array<std::string, 3> formulas = LongSurface();
  const int32_t capacity = PrepareTwelveSegments(formulas[0], formulas[1], formulas[2]);
  // r runs from 0 to 2: y fails in the last rows, or nowhere.
  for (const double t : {1.5, 3.0}) {
    plotter->SetCarryOver({t});
    const TSampled plain = Plain(capacity);
    ASSERT_EQ(plain.sampled, t > 2) << t;
    for (const TBandRunner* runner :
         {static_cast<const TBandRunner*>(&oneThread), static_cast<const TBandRunner*>(&three)})
      ExpectSameSampling(
          Hoisted(capacity, *runner), plain,
          "t = " + std::to_string(t) + " on " + std::to_string(runner->ThreadCount()) + " threads");
  }
}

// Nothing is allocated for any kind of value taken out, nor for a failure in a band, nor for
// formulas of thousands of items.
TEST_F(BandedSamplingTest, HoistedSamplingAllocatesNothing) {
  const TSequentialBands oneThread;
  const TThreadPool three(3);
  const std::array<std::string, 3> surfaces[] = {
      {"sin(r*s)+cos(s)*t", "sin(r*s)*sin(r)+FA(3)", "r*s"},
      {"sin(r)*(4+2*cos(s))", "cos(r)*(4+2*cos(s))", "ln(r-4)"},
      LongSurface()};
  std::vector<TSurfaceQuad> quads(kQuadStoreSize);
  std::vector<double> upperEdgeR(kQuadStoreSize);
  std::string error;
  error.reserve(128);
  for (const auto& formulas : surfaces) {
    SetText(panel.EditRovX, formulas[0]);
    SetText(panel.EditRovY, formulas[1]);
    SetText(panel.EditRovZ, formulas[2]);
    ASSERT_TRUE(plotter->PrepareRun(panel, quiet));
    for (const TBandRunner* runner :
         {static_cast<const TBandRunner*>(&oneThread), static_cast<const TBandRunner*>(&three)}) {
      error.clear();
      int32_t quadCount = 0;
      const long before = AllocationCount();
      SampleQuads(plotter->Draw3D, plotter->SegmentCount, Formulas(), quads.data(),
                  upperEdgeR.data(), kQuadStoreSize, quadCount, error, *workspace, *runner, &quiet);
      EXPECT_EQ(AllocationCount() - before, 0) << formulas[2];
    }
  }
}

// The plotter samples on its own pool, as the plain loop does.
TEST_F(BandedSamplingTest, ThePlotterSamplesOnItsPoolAsThePlainLoop) {
  for (const int32_t threads : {1, 3}) {
    plotter = std::make_unique<TPlotter>(threads);
    SetText(panel.EditRovZ, "sqrt(4-r)");
    ASSERT_TRUE(plotter->PrepareRun(panel, quiet));
    const TSampled plain = Plain(kQuadStoreSize);
    ASSERT_FALSE(plain.sampled);
    EXPECT_FALSE(plotter->SampleSurface(host));
    EXPECT_EQ(host.Errors().back(), plain.error);
    EXPECT_EQ(plotter->QuadCount, plain.quadCount);
    EXPECT_EQ(plotter->Draw3D.R, plain.r);
    EXPECT_EQ(plotter->Draw3D.S, plain.s);
    for (int32_t i = 0; i < plain.quadCount; ++i) {
      const TSurfaceQuad& got = plotter->Quads[i];
      ASSERT_TRUE(SameBytes(got.V, plain.quads[i].V, sizeof got.V) &&
                  SameBytes(&got.Dist2, &plain.quads[i].Dist2, sizeof got.Dist2))
          << threads << " threads, quad " << i;
    }
  }
}

}  // namespace
