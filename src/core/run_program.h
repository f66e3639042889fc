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

/// A program that has ended, with all that it wrote, decoded as UTF-8.
struct FinishedProgram {
    int exit_code = 0;
    std::string output;
    std::string errors;
};

/// Waits for the program however long it runs, reading both of its output streams as it goes so that neither fills.
[[nodiscard]] Result<FinishedProgram> run_to_end(platform::Command command);

}  // namespace tulm
