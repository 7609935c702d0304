// A test with a folder of its own for the renderer's output.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "../support/temporary_folder.h"
#include "cli_runner.h"

// A picture file as Qt decodes it, in 8-bit RGB: a reader independent of the renderer's writers.
inline QImage LoadAsRgb(const std::string& path) {
  return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB888);
}

class CliTest : public TemporaryFolderTest {
 protected:
  TCliResult Run(const std::vector<std::string>& arguments) const {
    return RunRenderer(arguments, folder);
  }
  TCliResult RunWithOutputTo(const std::filesystem::path& standardOutput,
                             const std::vector<std::string>& arguments) const {
    return RunRenderer(arguments, folder, standardOutput);
  }
};
