// A run host that shows nothing, for making the picture without a window (the command-line
// renderer, the benchmark, tests): it keeps only the first error the run reports.
#pragma once

#include <string>

#include "base/run_host.h"

class TQuietRunHost : public RunHost {
 public:
  void setProgress(int) override {}
  void showProgress(bool) override {}
  void showViewWindow() override {}
  void repaint() override {}
  void dispatchPendingEvents() override {}
  bool showsTheCanvasAsItGoes() const override { return false; }
  void showError(const std::string& text) override {
    if (error_.empty()) error_ = text;
  }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};
