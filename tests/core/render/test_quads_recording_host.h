// A host for the painting and the shadow pass that records every call, and can look at the
// canvas whenever it is repainted.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/run_host.h"

struct TRecordedCall {
  enum Kind { Progress, ShowProgress, ShowViewWindow, Repaint, Dispatch, Error } kind;
  int value = 0;  // the percentage, or 1/0 for shown/hidden

  bool operator==(const TRecordedCall&) const = default;
};

class RecordingHost : public RunHost {
 public:
  void setProgress(int percent) override { calls.push_back({TRecordedCall::Progress, percent}); }
  void showProgress(bool visible) override {
    calls.push_back({TRecordedCall::ShowProgress, visible ? 1 : 0});
  }
  void showViewWindow() override { calls.push_back({TRecordedCall::ShowViewWindow}); }
  void repaint() override {
    calls.push_back({TRecordedCall::Repaint});
    if (onRepaint) onRepaint();
  }
  void dispatchPendingEvents() override { calls.push_back({TRecordedCall::Dispatch}); }
  void showError(const std::string& text) override {
    calls.push_back({TRecordedCall::Error});
    errors.push_back(text);
  }

  // The calls of one kind, in order.
  std::vector<TRecordedCall> Only(TRecordedCall::Kind kind) const {
    std::vector<TRecordedCall> result;
    for (const TRecordedCall& call : calls)
      if (call.kind == kind) result.push_back(call);
    return result;
  }

  std::vector<TRecordedCall> calls;
  std::vector<std::string> errors;
  std::function<void()> onRepaint;
};
