// The text forms in which Windows hands a new process its arguments and its environment.
#pragma once

#include <string>

#include "platform/process.h"

namespace tulm::platform::win {

/// Quoted, where that is needed, by the rules with which programs split their command line.
[[nodiscard]] std::string quote_argument(std::string_view argument);
[[nodiscard]] std::wstring command_line(const Command& command);
/// This process's environment with the command's variables on top.
[[nodiscard]] std::wstring environment_block(const Command& command);

}  // namespace tulm::platform::win
