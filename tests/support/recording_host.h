// A run host that writes down everything a run or a pass asks of it, in order, and can look at
// the canvas whenever it is repainted or let a click through whenever events are dispatched.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/run_host.h"
#include "run/quiet_run_host.h"

struct TRunEvent {
  enum Kind { Progress, ShowProgress, ShowViewWindow, Repaint, Dispatch, Error };
  Kind kind;
  int value = 0;          // the progress, or 1/0 for showing/hiding the gauge
  std::string text = {};  // the error text

  bool operator==(const TRunEvent&) const = default;
};

class TRecordingHost : public RunHost {
 public:
  void setProgress(int percent) override { events.push_back({TRunEvent::Progress, percent}); }
  void showProgress(bool visible) override {
    events.push_back({TRunEvent::ShowProgress, visible ? 1 : 0});
  }
  void showViewWindow() override { events.push_back({TRunEvent::ShowViewWindow}); }
  void repaint() override {
    events.push_back({TRunEvent::Repaint});
    if (onRepaint) onRepaint();
  }
  void dispatchPendingEvents() override {
    events.push_back({TRunEvent::Dispatch});
    if (onDispatch) onDispatch();
  }
  bool showsTheCanvasAsItGoes() const override { return showsCanvas; }
  void showError(const std::string& text) override {
    events.push_back({TRunEvent::Error, 0, text});
  }
  // The details are kept apart; the message is recorded as an Error event as before.
  void showErrorDetails(const TRunError& error) override {
    details.push_back(error);
    showError(error.message);
  }
  void showWarning(const std::string& text) override { warnings.push_back(text); }

  // The events of one kind, in order.
  std::vector<TRunEvent> Only(TRunEvent::Kind kind) const {
    std::vector<TRunEvent> result;
    for (const TRunEvent& event : events)
      if (event.kind == kind) result.push_back(event);
    return result;
  }
  int Count(TRunEvent::Kind kind) const { return static_cast<int>(Only(kind).size()); }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const TRunEvent& event : Only(TRunEvent::Error)) errors.push_back(event.text);
    return errors;
  }

  std::vector<TRunEvent> events;
  std::vector<TRunError> details;     // of each error, in order
  std::vector<std::string> warnings;  // in order
  std::function<void()> onRepaint;    // looks at the canvas as the screen would show it
  std::function<void()> onDispatch;   // a click that arrives while the run lets events through
  bool showsCanvas = true;            // whether the host shows the canvas at the repaints
};

// A host that does nothing, for runs whose events do not matter.
using TSilentHost = TQuietRunHost;
