// What a picture size needs, what the process can have, and the refusal of a size beyond it,
// which leaves the plotter's picture as it was.
#include "run/memory_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "canvas_pixels.h"
#include "fake_memory_limits.h"
#include "run/picture_memory.h"
#include "run/plotter.h"
#include "run/quiet_run_host.h"
#include "scene_of.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(MemoryLimits, TheAllowanceIsThreeQuartersOfTheSmallestFigureKnown) {
  struct Case {
    const char* name;
    TMemoryLimits limits;
    std::optional<uint64_t> allowance;
  };
  for (const Case& c : std::vector<Case>{
           {"none known", {}, std::nullopt},
           {"address space smallest", {400 * kMiB, 800 * kMiB, 1000 * kMiB}, 300 * kMiB},
           {"group smallest", {800 * kMiB, 400 * kMiB, 1000 * kMiB}, 300 * kMiB},
           {"available smallest", {1000 * kMiB, 800 * kMiB, 400 * kMiB}, 300 * kMiB},
           {"only the group known", {std::nullopt, 400 * kMiB, std::nullopt}, 300 * kMiB},
           {"no address space left", {0, 800 * kMiB, 1000 * kMiB}, 0},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MemoryAllowance(c.limits), c.allowance);
    // The allowance itself fits, a byte more does not; with no figure anything fits.
    const uint64_t edge = c.allowance.value_or(UINT64_MAX - 1);
    EXPECT_TRUE(FitsInMemory(edge, c.limits));
    EXPECT_EQ(FitsInMemory(edge + 1, c.limits), !c.allowance);
  }
}

TEST(MemoryLimits, TheSystemFilesAreRead) {
  // The unified hierarchy's line, also among the lines of older hierarchies.
  EXPECT_EQ(UnifiedGroupPath("0::/user.slice/app.scope\n"), "/user.slice/app.scope");
  EXPECT_EQ(UnifiedGroupPath("4:memory:/x\n0::/\n"), "");
  EXPECT_EQ(UnifiedGroupPath("4:memory:/x\n1:cpu:/\n"), std::nullopt);
  EXPECT_EQ(UnifiedGroupPath(""), std::nullopt);
  EXPECT_EQ(ReadGroupLimit("536870912\n"), 536870912u);
  EXPECT_EQ(ReadGroupLimit("max\n"), std::nullopt);
  EXPECT_EQ(ReadGroupLimit(""), std::nullopt);
  EXPECT_EQ(ReadMemAvailable("MemTotal:  2048 kB\nMemFree:  100 kB\nMemAvailable:    1500 kB\n"),
            1500u * 1024);
  EXPECT_EQ(ReadMemAvailable("MemTotal:  2048 kB\n"), std::nullopt);
  EXPECT_EQ(ReadMemAvailable("XMemAvailable: 5 kB\n"), std::nullopt);
}

// Runs the check in a child, which may lower its limits without touching the test's: its exit
// status, 0 when the check holds, and -1 when the child did not exit (a signal, an abort).
int StatusOfChild(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Under an address-space limit 64 MiB above what the process holds, the figure is what is left
// of those 64 MiB.
TEST(MemoryLimits, TheAddressSpaceLeftUnderALimit) {
  if (IsAddressSanitized()) GTEST_SKIP() << "the sanitizer holds address space of its own";
  EXPECT_EQ(StatusOfChild([] {
              const long pageBytes = sysconf(_SC_PAGESIZE);
              long pages = 0;
              if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
              }
              rlimit limit{};
              getrlimit(RLIMIT_AS, &limit);
              limit.rlim_cur = static_cast<rlim_t>(pages * pageBytes) + 64 * kMiB;
              if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;
              const std::optional<uint64_t> left = SystemMemoryLimits().AddressSpaceLeft;
              return left && *left > 32 * kMiB && *left <= 64 * kMiB ? 0 : 1;
            }),
            0);
}

TEST(PictureMemory, TheNeedAndTheMessage) {
  // The largest canvas: its rows, its shade map, and the averaged picture twice.
  const uint64_t largest = uint64_t{16384} * 3 * 16384 + 64 + uint64_t{16390} * 16390 +
                           2 * (uint64_t{4096} * 3 * 4096 + 64);
  EXPECT_EQ(PictureMemoryNeed({4091, 4091, 4}), largest);
  EXPECT_EQ(NotEnoughMemoryMessage({4091, 4091, 4}),
            "not enough memory for a picture of 16384 x 16384 pixels (about 1.1 GiB)");
  // The default: rows of 505 pixels padded to 1516 bytes, and the canvas once more for its file.
  EXPECT_EQ(PictureMemoryNeed({}), 2 * (1516u * 355 + 64) + 511u * 361);
  EXPECT_EQ(NotEnoughMemoryMessage({}),
            "not enough memory for a picture of 505 x 355 pixels (about 1.3 MiB)");
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{0, "0.0 MiB"},
                                         {1, "0.1 MiB"},
                                         {kMiB, "1.0 MiB"},
                                         {kMiB + 1, "1.1 MiB"},
                                         {10239 * kMiB / 10, "1023.9 MiB"},
                                         {10239 * kMiB / 10 + 1, "1.0 GiB"},
                                         {1024 * kMiB, "1.0 GiB"},
                                         {1024 * kMiB + 1, "1.1 GiB"},
                                         {20 * 1024 * kMiB, "20.0 GiB"}}) {
    EXPECT_EQ(ApproximateBytes(c.bytes), c.text) << c.bytes;
  }
}

TEST(PictureMemory, ASizeBeyondTheLimitsChangesNothing) {
  TPlotter plotter(1);
  TPanelModel panel;
  TQuietRunHost host;
  plotter.Plocha(SceneOf(panel, plotter), host);
  const auto pixels = PixelsOf(plotter.Picture());
  const uint8_t* bits = plotter.Draw3D.Canvas.Bits();
  // Room for the default picture and a little more, not for one twice as fine.
  const TFakeMemoryLimits limits({.Available = 4 * kMiB});
  const TPictureSize finer{500, 350, 2};
  EXPECT_EQ(plotter.SetPictureSize(finer), NotEnoughMemoryMessage(finer));
  EXPECT_EQ(plotter.PictureSize(), TPictureSize{});
  EXPECT_EQ(plotter.Draw3D.Canvas.Bits(), bits);
  EXPECT_EQ(PixelsOf(plotter.Picture()), pixels);
  EXPECT_EQ(plotter.ShadeMap.size(), ShadeMapEntries({}));
  // The size in force is kept without asking; one that fits is taken.
  const TFakeMemoryLimits none({.Available = 0});
  EXPECT_EQ(plotter.SetPictureSize({}), std::nullopt);
  const TFakeMemoryLimits enough({.Available = 16 * kMiB});
  EXPECT_EQ(plotter.SetPictureSize(finer), std::nullopt);
  EXPECT_EQ(plotter.PictureSize(), finer);
}

// Memory that cannot be had although the limits allow it is told the same way.
TEST(PictureMemory, AStoreThatCannotBeHadChangesNothing) {
  if (IsAddressSanitized()) GTEST_SKIP() << "the sanitizer holds address space of its own";
  // Made before the fork, so that the child starts no threads of its own.
  TPlotter plotter(1);
  const TFakeMemoryLimits unknown({});
  EXPECT_EQ(StatusOfChild([&plotter] {
              rlimit limit{};
              getrlimit(RLIMIT_AS, &limit);
              limit.rlim_cur = 0;  // below what the process holds: every new mapping fails
              if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
              const TPictureSize largest{4091, 4091, 4};
              const bool refused =
                  plotter.SetPictureSize(largest) == NotEnoughMemoryMessage(largest);
              return refused && plotter.PictureSize() == TPictureSize{} &&
                             plotter.Draw3D.Canvas.Width() == kCanvasWidth
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
