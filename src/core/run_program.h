// Running another program to its end.
#pragma once

#include <string>

#include "base/error.h"
#include "platform/process.h"

namespace tulm {

/// Runs one of Windows' own tools without a window, and returns its exit code.
Result<int> run_hidden(platform::SystemTool tool, std::vector<std::string> arguments);

/// What the program wrote to its standard output, whatever its exit code.
[[nodiscard]] Result<std::string> output_of(platform::Command command);

}  // namespace tulm
