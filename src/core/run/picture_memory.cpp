/*
 * Adds up the bytes a picture size takes and turns a size beyond the limits into a message. The
 * refusal and its text use the same sum, so the figure shown is the one that was compared.
 */
#include "run/picture_memory.h"

#include "render/canvas.h"
#include "render/shadow_floor.h"

size_t ShadeMapEntries(const TPictureSize& size) {
  return static_cast<size_t>(size.CanvasWidth() + kShadeMapMargin) *
         static_cast<size_t>(size.CanvasHeight() + kShadeMapMargin);
}

uint64_t PictureMemoryNeed(const TPictureSize& size) {
  const uint64_t picture = TCanvas::BytesFor(size.PictureWidth(), size.PictureHeight());
  const uint64_t averaged = size.Antialias > 1 ? picture : 0;
  return TCanvas::BytesFor(size.CanvasWidth(), size.CanvasHeight()) + ShadeMapEntries(size) +
         averaged + picture;
}

std::string ApproximateBytes(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kTenthsPerGiB = 10 * 1024;
  const auto tenthsOf = [bytes](uint64_t unit) {
    // Quotient and remainder are multiplied apart so that a large count does not overflow. One
    // byte over 1.5 MiB gives 10 + 6 = 16 tenths, written "1.6 MiB".
    return (bytes / unit * 10) + (bytes % unit * 10 + unit - 1) / unit;
  };
  uint64_t tenths = tenthsOf(kMiB);
  const char* unit = " MiB";
  // Compared after rounding: one byte less than 1 GiB rounds up to 10240 tenths of a MiB and so is
  // written "1.0 GiB".
  if (tenths >= kTenthsPerGiB) {
    tenths = tenthsOf(kMiB * 1024);
    unit = " GiB";
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + unit;
}

std::string NotEnoughMemoryMessage(const TPictureSize& size) {
  return "not enough memory for a picture of " + std::to_string(size.CanvasWidth()) + " x " +
         std::to_string(size.CanvasHeight()) + " pixels (about " +
         ApproximateBytes(PictureMemoryNeed(size)) + ")";
}

std::optional<std::string> PictureMemoryRefusal(const TPictureSize& size,
                                                const TMemoryLimits& limits) {
  if (FitsInMemory(PictureMemoryNeed(size), limits)) return std::nullopt;
  return NotEnoughMemoryMessage(size);
}
