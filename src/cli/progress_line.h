// The one line of progress an animation shows on a terminal's standard error: "frame 12 of 60,
// 0:01 elapsed, 0:04 left", redrawn at most ten times a second, and cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class TProgressLine {
 public:
  // Shows nothing where `shown` is false (standard error is no terminal, or --quiet).
  explicit TProgressLine(bool shown);
  ~TProgressLine();
  void Update(int32_t done, int32_t total);

 private:
  using TClock = std::chrono::steady_clock;
  bool shown_;
  bool drawn_ = false;
  TClock::time_point start_, lastDrawn_;
};

// "0:07", "12:03", "1:02:03".
std::string ClockText(int64_t seconds);
