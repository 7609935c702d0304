/*
 * Keeps one status line on stderr up to date by returning to its start and overwriting it.
 * Update() does the drawing, limited to one redraw per interval, and estimates the time left from
 * the average pace since construction. The destructor erases the line if it was ever drawn.
 */
#include "progress_line.h"

#include <cstdio>

namespace {

constexpr auto kLeastRedrawInterval = std::chrono::milliseconds(100);

std::string TwoDigits(int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

}  // namespace

// 65 gives "1:05" and 3725 gives "1:02:05": minutes are padded only behind hours.
std::string ClockText(int64_t seconds) {
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60;
  const std::string rest = TwoDigits(seconds % 60);
  if (hours > 0) return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + rest;
  return std::to_string(minutes) + ":" + rest;
}

TProgressLine::TProgressLine(bool shown) : shown_(shown), start_(TClock::now()) {}

TProgressLine::~TProgressLine() {
  // The line is cleared, so that what is printed next starts at the left.
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void TProgressLine::Update(int32_t done, int32_t total) {
  if (!shown_) return;
  const TClock::time_point now = TClock::now();
  // The first call passes whatever the time; a skipped update is not drawn later, so the last
  // count may never appear.
  if (drawn_ && now - lastDrawn_ < kLeastRedrawInterval) return;
  lastDrawn_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // 10 of 40 frames after 5 seconds give 5 * 30 / 10 = 15 seconds left; with no frame done there
  // is no pace to divide by.
  const double left = done > 0 ? elapsed * (total - done) / done : 0.0;
  // The closing "\033[K" wipes what a longer previous line left on the right.
  const std::string line = "\rframe " + std::to_string(done) + " of " + std::to_string(total) +
                           ", " + ClockText(static_cast<int64_t>(elapsed)) + " elapsed, " +
                           ClockText(static_cast<int64_t>(left + 0.5)) + " left\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}
