// Runs penumbrix-render as its own process and collects what it printed and its exit status.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TCliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the renderer with the arguments, its output going to files in `folder`, or the standard
// output to `standardOutput` (a device such as /dev/full) when one is given; `out` then stays
// empty. The renderer may hold at most `addressSpace` bytes of address space (RLIMIT_AS).
inline TCliResult RunRenderer(const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder,
                              const std::filesystem::path& standardOutput = {},
                              rlim_t addressSpace = RLIM_INFINITY) {
  const std::filesystem::path outPath =
      standardOutput.empty() ? folder / "stdout.txt" : standardOutput;
  const std::filesystem::path errPath = folder / "stderr.txt";
  std::vector<char*> argv;
  std::string program = PENUMBRIX_RENDER;
  argv.push_back(program.data());
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (addressSpace != RLIM_INFINITY) {
      rlimit limit{};
      getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = std::min(addressSpace, limit.rlim_max);
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  TCliResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (standardOutput.empty()) result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  return result;
}
