// A test with a folder of its own for the renderer's output.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  TCliResult Run(const std::vector<std::string>& arguments) const {
    return RunRenderer(arguments, folder);
  }
  TCliResult RunWithOutputTo(const std::filesystem::path& standardOutput,
                             const std::vector<std::string>& arguments) const {
    return RunRenderer(arguments, folder, standardOutput);
  }
  std::string PathOf(const std::string& name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};
