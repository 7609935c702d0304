// Tick marks at nice numbers for an axis: Heckbert's loose labelling, with steps of 1, 2 or 5
// times a power of ten giving kFewestTicks to kMostTicks ticks; of those steps, the one whose
// ticks widen the range least. The first tick is at or below the range, the last at or above.
//
// Each tick's value is an integer times a power of ten, kept as such, so that its label is
// written exactly ("0.3", never "0.30000000000000004") with the fewest digits that tell the
// ticks apart: "0", "0.5", "1", "1.5"; "2e6", "2.5e-5" where plain digits would run long.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

inline constexpr int32_t kFewestTicks = 4;
inline constexpr int32_t kMostTicks = 8;

struct TTick {
  double value = 0.0;
  std::string label;
};

// Up to kMostTicks ticks, held in place: working out an axis's ticks allocates nothing, as
// their labels are short enough to stay within their strings.
class TTickList {
 public:
  // A tick past the capacity is left out; NiceTicks never gives one.
  void push_back(TTick tick) {
    if (count_ < items_.size()) items_[count_++] = std::move(tick);
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const TTick* begin() const { return items_.data(); }
  const TTick* end() const { return items_.data() + count_; }
  TTick* begin() { return items_.data(); }
  TTick* end() { return items_.data() + count_; }
  const TTick& front() const { return items_[0]; }
  const TTick& back() const { return items_[count_ - 1]; }
  const TTick& operator[](size_t k) const { return items_[k]; }

 private:
  std::array<TTick, kMostTicks> items_;
  size_t count_ = 0;
};

struct TTicks {
  TTickList ticks;  // ascending; empty where the range is not finite
  // The widened range: the first and last tick.
  double Low() const { return ticks.empty() ? 0.0 : ticks.front().value; }
  double High() const { return ticks.empty() ? 0.0 : ticks.back().value; }
};

// The ticks of the range low .. high (in either order). A range of one value (up to 1e-9 of its
// size) is widened about it: by 1 about 0, else by a tenth of the value's size each way. No
// ticks for a range that is not finite or reaches past 1e300.
TTicks NiceTicks(double low, double high);

// The label of mantissa * 10^exponent as NiceTicks writes it: plain digits ("-0.25", "300"), or
// with a power of ten ("-2.5e-7", "3e6"), which NiceTicks takes for all the ticks of an axis that
// reaches a million or whose step is below 1e-4.
std::string TickLabel(int64_t mantissa, int32_t exponent, bool powerOfTen);
