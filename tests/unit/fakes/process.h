// Children are real processes. A test puts shell scripts in the place of the programs that the product starts.
#pragma once

#include <string_view>

#include "platform/process.h"

namespace tulm::fakes {

/// Makes `path` a program that runs `script` with /bin/sh. A command's `raw_tail` arrives as the last argument.
void install_program(const Path& path, std::string_view script);
/// The same for one of Windows' tools, in the fake system's Windows folder.
void install_tool(platform::SystemTool tool, std::string_view script);

}  // namespace tulm::fakes
