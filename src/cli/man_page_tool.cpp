// Writes the manual page of penumbrix-render at build time:
//   penumbrix-man-page OUTPUT VERSION SCENE_FOLDER
#include <cstdio>
#include <string>

#include "base/safe_file.h"
#include "man_page.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: penumbrix-man-page OUTPUT VERSION SCENE_FOLDER\n", stderr);
    return 2;
  }
  const std::string page = RenderManPage({argv[2], argv[3]});
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  if (const auto error = WriteFileSafely(argv[1], {bytes, page.size()})) {
    std::fprintf(stderr, "penumbrix-man-page: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
