#include "animation/animation_writer.h"

#include <dlfcn.h>

#include <filesystem>

#include "animation/encoders_module.h"

// The encoders link FFmpeg's and libwebp's libraries, which with theirs are some hundred and fifty
// shared objects: loaded with every program, they would cost a still picture several times its
// run. They live in a module of their own, loaded when the first animation file is opened.
namespace {

struct TEncoders {
  TOpenEncoderFunction open = nullptr;
  std::string error;
};

// The file of the program or module this code is linked into.
std::filesystem::path OwnFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&OwnFile), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code ignored;
  return std::filesystem::canonical(info.dli_fname, ignored);
}

// The prefix LookForEncodersUnder named; empty: none.
std::filesystem::path& ExtraPrefix() {
  static std::filesystem::path prefix;
  return prefix;
}

// Where the module is looked for: under that prefix, beside the installed programs, then in the
// build tree for a program of the build tree, then where it is installed.

std::vector<std::filesystem::path> ModuleCandidates() {
  std::vector<std::filesystem::path> candidates;
  if (!ExtraPrefix().empty()) candidates.push_back(ExtraPrefix() / PENUMBRIX_ENCODERS_RELATIVE);
  const std::filesystem::path own = OwnFile();
  if (!own.empty()) {
    candidates.push_back(own.parent_path().parent_path() / PENUMBRIX_ENCODERS_RELATIVE);
    const std::string ownText = own.string();
    const std::string buildRoot = PENUMBRIX_BUILD_ROOT;
    if (ownText.starts_with(buildRoot + "/")) candidates.emplace_back(PENUMBRIX_ENCODERS_BUILT);
  }
  candidates.emplace_back(PENUMBRIX_ENCODERS_INSTALLED);
  return candidates;
}

TEncoders LoadEncoders() {
  TEncoders encoders;
  for (const std::filesystem::path& candidate : ModuleCandidates()) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(candidate, ignored)) continue;
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      encoders.error = dlerror();
      continue;
    }
    encoders.open = reinterpret_cast<TOpenEncoderFunction>(dlsym(module, kOpenEncoderSymbol));
    if (encoders.open != nullptr) return encoders;
    encoders.error = "the module has no encoders";
  }
  if (encoders.error.empty()) encoders.error = "the module of the encoders is not installed";
  return encoders;
}

const TEncoders& Encoders() {
  static const TEncoders encoders = LoadEncoders();
  return encoders;
}

}  // namespace

void LookForEncodersUnder(std::filesystem::path prefix) {
  ExtraPrefix() = std::move(prefix);
}

TOpenedWriter OpenAnimationWriter(TAnimationFormat format, const std::string& path,
                                  const TAnimationSettings& settings,
                                  std::span<const TPixelRows> paletteSample) {
  const TEncoders& encoders = Encoders();
  if (encoders.open == nullptr) return {nullptr, "cannot load the encoders: " + encoders.error};
  TOpenedWriter opened;
  encoders.open(format, path, settings, paletteSample, opened);
  return opened;
}
