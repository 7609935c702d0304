// A run host that writes down everything the run asks of it, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/run_host.h"
#include "run/quiet_run_host.h"

struct TRunEvent {
  enum Kind { Progress, ShowProgress, ShowViewWindow, Repaint, Dispatch, Error };
  Kind kind;
  int value = 0;     // the progress, or 1/0 for showing/hiding the gauge
  std::string text;  // the error text
};

class TRecordingHost : public RunHost {
 public:
  void setProgress(int percent) override { events.push_back({TRunEvent::Progress, percent, {}}); }
  void showProgress(bool visible) override {
    events.push_back({TRunEvent::ShowProgress, visible ? 1 : 0, {}});
  }
  void showViewWindow() override { events.push_back({TRunEvent::ShowViewWindow, 0, {}}); }
  void repaint() override { events.push_back({TRunEvent::Repaint, 0, {}}); }
  void dispatchPendingEvents() override {
    events.push_back({TRunEvent::Dispatch, 0, {}});
    if (onDispatch) onDispatch();
  }
  void showError(const std::string& text) override {
    events.push_back({TRunEvent::Error, 0, text});
  }

  int Count(TRunEvent::Kind kind) const {
    int count = 0;
    for (const TRunEvent& event : events) count += event.kind == kind;
    return count;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const TRunEvent& event : events) {
      if (event.kind == TRunEvent::Error) errors.push_back(event.text);
    }
    return errors;
  }

  std::vector<TRunEvent> events;
  std::function<void()> onDispatch;  // a click that arrives while the run lets events through
};

// A host that does nothing, for runs whose events do not matter.
using TSilentHost = TQuietRunHost;
