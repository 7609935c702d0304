// A test with a folder of its own for the renderer's output.
#pragma once

#include <string>
#include <vector>

#include "../support/temporary_folder.h"
#include "cli_runner.h"

class CliTest : public TemporaryFolderTest {
 protected:
  TCliResult Run(const std::vector<std::string>& arguments) const {
    return RunRenderer(arguments, folder);
  }
};
