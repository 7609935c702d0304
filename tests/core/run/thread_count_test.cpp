// Whole runs on one thread and on several, compared to the byte: random formulas (also ones that
// fail to evaluate or fault on the way), grids, views, picture windows, lights, colours and
// parameter lines, one run after the other on the same program states, so that what a run leaves
// for the next counts as well. Odd thread counts put the band edges where even ones do not.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "panel_text.h"
#include "recording_host.h"
#include "run/plotter.h"
#include "scene_of.h"

namespace {

// Formulas of r and s from a small grammar, with the operations that go out of their domain
// or overflow now and then.
class TRandomFormulas {
 public:
  explicit TRandomFormulas(unsigned seed) : random_(seed) {}

  std::string Formula(int depth = 0) {
    const int choice = Below(depth >= 3 ? 4 : 14);
    switch (choice) {
      case 0:
        return "r";
      case 1:
        return "s";
      case 2:
        return std::to_string(Below(9) + 1);
      case 3:
        return "0." + std::to_string(Below(99) + 1);
      case 4:
        return "sin(" + Formula(depth + 1) + ")";
      case 5:
        return "cos(" + Formula(depth + 1) + ")";
      case 6:
      case 7:
        return "(" + Formula(depth + 1) + "+" + Formula(depth + 1) + ")";
      case 8:
        return "(" + Formula(depth + 1) + "-" + Formula(depth + 1) + ")";
      case 9:
      case 10:
        return Formula(depth + 1) + "*" + Formula(depth + 1);
      case 11:
        return Formula(depth + 1) + "/(2+cos(" + Formula(depth + 1) + "))";
      case 12:
        return std::array<const char*, 4>{"sqrt(", "ln(", "exp(", "sqr("}[Below(4)] +
               Formula(depth + 1) + ")";
      default:
        return Formula(depth + 1) + "/" + Formula(depth + 1);
    }
  }

  std::string Number(int low, int high) { return std::to_string(low + Below(high - low + 1)); }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  uint8_t Byte() { return static_cast<uint8_t>(Below(256)); }

 private:
  std::mt19937 random_;
};

// A surface that is seen: the torus of the panel's defaults, sometimes with a random term added.
void RandomScene(TRandomFormulas& random, TPanelModel& panel, int trial) {
  panel = TPanelModel();
  const bool torus = trial % 3 == 0;
  SetText(panel.EditRovX, torus ? "sin(r)*(4+2*cos(s))" : "3*" + random.Formula());
  SetText(panel.EditRovY, torus ? "cos(r)*(4+2*cos(s))" : "3*" + random.Formula());
  SetText(panel.EditRovZ, torus ? "2*sin(s)+" + random.Formula() : random.Formula());
  SetText(panel.EditSegm, trial == 1 ? std::to_string(kMaxSegmentCount) : random.Number(1, 90));
  SetText(panel.EditBoundR1, random.Number(-4, 1));
  SetText(panel.EditBoundR2, random.Number(2, 7));
  SetText(panel.EditBoundS1, random.Number(-4, 0));
  SetText(panel.EditBoundS2, random.Number(1, 7));
  SetText(panel.EditAlfaView, random.Number(0, 359));
  SetText(panel.EditBetaView, random.Number(-80, 85));
  SetText(panel.EditD, random.Number(12, 60));
  SetText(panel.EditAlfaLight, random.Number(0, 359));
  SetText(panel.EditBetaLight, random.Number(5, 85));
  const int left = -12 - random.Below(6);
  SetText(panel.EditX1, std::to_string(left));
  SetText(panel.EditX2, std::to_string(left + 12 + random.Below(14)));
  SetText(panel.EditY1, std::to_string(-7 - random.Below(5)));
  SetText(panel.EditY2, std::to_string(4 + random.Below(6)));
  if (trial % 8 == 5) {
    // A corner of the last row and column so far out in x and y that the normal of its quad
    // overflows: the painting faults on the way.
    SetText(panel.EditRovX, "exp(7000*(s-4)+690)+r");
    SetText(panel.EditRovY, "exp(7000*(r-4)+690)+s");
    for (std::string* limit : {&panel.EditBoundR1, &panel.EditBoundS1}) SetText(*limit, "0");
    for (std::string* limit : {&panel.EditBoundR2, &panel.EditBoundS2}) SetText(*limit, "4");
    SetText(panel.EditSegm, random.Number(8, 40));
  }
}

// Everything a run leaves behind and everything it told its host.
struct TRunResult {
  std::vector<uint8_t> canvas;
  std::vector<uint8_t> shadeMap;
  std::vector<TSurfaceQuad> quads;
  int32_t quadCount = 0;
  std::vector<double> fields;
  TRGB workingColour;
  std::vector<TRunEvent> events;
};

TRunResult RunOn(TPlotter& plotter, const TScene& scene) {
  TRecordingHost host;
  plotter.Plocha(scene, host);
  const TDraw3D& d = plotter.Draw3D;
  const TCanvas& canvas = d.Canvas;
  return {{canvas.Bits(), canvas.Bits() + static_cast<size_t>(canvas.Stride()) * canvas.Height()},
          {plotter.ShadeMap.begin(), plotter.ShadeMap.end()},
          // Records past the count are working storage the run never wrote.
          {plotter.Quads.begin(), plotter.Quads.begin() + plotter.QuadCount},
          plotter.QuadCount,
          {plotter.CarryOver().T, d.R, d.S, d.RMin, d.RMax, d.SMin, d.SMax, plotter.Light().Alfa,
           plotter.Light().Beta},
          d.WorkingColour(),
          host.events};
}

// The first record in which two stores differ, compared field by field (the padding of a record
// is not part of it); -1 when none does.
int32_t FirstDifferentRecord(const std::vector<TSurfaceQuad>& a,
                             const std::vector<TSurfaceQuad>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(a[i].V, b[i].V, sizeof(a[i].V)) != 0 ||
        std::bit_cast<uint32_t>(a[i].Dist2) != std::bit_cast<uint32_t>(b[i].Dist2)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void ExpectSameRun(const TRunResult& run, const TRunResult& one, const std::string& what) {
  EXPECT_TRUE(run.canvas == one.canvas) << what << ": canvas";
  EXPECT_TRUE(run.shadeMap == one.shadeMap) << what << ": shade map";
  EXPECT_EQ(FirstDifferentRecord(run.quads, one.quads), -1) << what << ": quad store";
  EXPECT_EQ(run.quadCount, one.quadCount) << what;
  EXPECT_EQ(run.fields, one.fields) << what << ": T, R, S, the grid's limits, light angles";
  EXPECT_EQ(run.workingColour, one.workingColour) << what << ": working colour";
  EXPECT_EQ(run.events, one.events) << what << ": the host's calls and errors";
}

TEST(ThreadCountTest, EveryThreadCountRunsAsOneThreadDoes) {
  std::vector<std::unique_ptr<TPlotter>> plotters;
  for (const int32_t threads : {1, 2, 3, 8})
    plotters.push_back(std::make_unique<TPlotter>(threads));
  TRandomFormulas random(65537);
  TPanelModel panel;
  int drawn = 0;
  for (int trial = 0; trial < 24; ++trial) {
    RandomScene(random, panel, trial);
    const TRGB right{random.Byte(), random.Byte(), random.Byte()};
    const TRGB wrong{random.Byte(), random.Byte(), random.Byte()};
    // Parameter lines on every other run, in the quads' colours or in one of their own, and with
    // exact depth on every other of those, the runs that fault on the way included.
    const TGridLines lines =
        trial % 2 == 0
            ? TGridLines{}
            : TGridLines{1 + trial % 7, trial % 3 == 0 ? std::optional(wrong) : std::nullopt};
    const TPaintMode mode = trial % 4 == 1 ? TPaintMode{TDepthMode::Exact} : TPaintMode{};
    std::vector<TRunResult> runs;
    for (const std::unique_ptr<TPlotter>& plotter : plotters) {
      TScene scene = SceneOf(panel, *plotter);
      scene.RightColor = right;
      scene.WrongColor = wrong;
      scene.GridLines = lines;
      scene.Paint = mode;
      runs.push_back(RunOn(*plotter, scene));
    }
    drawn += runs[0].quadCount > 0 && runs[0].events.back().kind == TRunEvent::Repaint;
    const std::string scene = "trial " + std::to_string(trial) + ": x = " + panel.EditRovX +
                              ", y = " + panel.EditRovY + ", z = " + panel.EditRovZ;
    for (size_t k = 1; k < runs.size(); ++k) {
      ExpectSameRun(runs[k], runs[0],
                    scene + ", " + std::to_string(plotters[k]->Pool.ThreadCount()) + " threads");
    }
  }
  EXPECT_GE(drawn, 12) << "most runs draw a picture";
}

}  // namespace
