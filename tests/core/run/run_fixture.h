// A fresh program state, its panel and a recording host, with helpers to look at the canvas.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "panel_text.h"
#include "recording_host.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"

class RunTest : public testing::Test {
 protected:
  TRGB Pixel(int32_t column, int32_t row) const {
    return plotter->Draw3D.Canvas.GetPixel({column, row});
  }

  bool CanvasIsWhite() const {
    const TCanvas& canvas = plotter->Draw3D.Canvas;
    for (int32_t row = 0; row < canvas.Height(); ++row) {
      for (int32_t column = 0; column < canvas.Width(); ++column) {
        if (!(Pixel(column, row) == kWhite)) return false;
      }
    }
    return true;
  }

  // The run ended before drawing: white canvas shown, gauge visible at 0, one error box.
  void ExpectEndedBeforeDrawing(std::string_view error) const {
    EXPECT_EQ(host.Errors(), std::vector<std::string>{std::string(error)});
    EXPECT_TRUE(CanvasIsWhite());
    EXPECT_EQ(host.Count(TRunEvent::ShowViewWindow), 1);
    EXPECT_EQ(host.Count(TRunEvent::Repaint), 0);
    ASSERT_GE(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].kind, TRunEvent::Progress);
    EXPECT_EQ(host.events[0].value, 0);
    EXPECT_EQ(host.events[1].kind, TRunEvent::ShowProgress);
    EXPECT_EQ(host.events[1].value, 1);
    EXPECT_EQ(host.Count(TRunEvent::Progress), 1);
    EXPECT_EQ(host.Count(TRunEvent::ShowProgress), 1);
    EXPECT_FALSE(plotter->IsRunning());
  }

  // The parameter grid: the segment count and the limits of r and s.
  void SetGrid(std::string_view segments, std::string_view r1, std::string_view r2,
               std::string_view s1, std::string_view s2) {
    SetText(panel.EditSegm, segments);
    SetText(panel.EditBoundR1, r1);
    SetText(panel.EditBoundR2, r2);
    SetText(panel.EditBoundS1, s1);
    SetText(panel.EditBoundS2, s2);
  }

  // The panel with the formulas x = r, y = s, z = 0, so corners show their parameters.
  void UseParameterFormulas() {
    SetText(panel.EditRovX, "r");
    SetText(panel.EditRovY, "s");
    SetText(panel.EditRovZ, "0");
  }

  std::unique_ptr<TPlotter> plotter = std::make_unique<TPlotter>();
  TPanelModel panel;
  TRecordingHost host;
};
