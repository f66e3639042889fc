// The command line: picks the one role that this process plays, and turns its outcome into output and an exit code.
#pragma once

#include <span>
#include <string>

namespace tulm {

/// `arguments` is without the program's path. Returns the exit code.
[[nodiscard]] int main_dispatch(std::span<const std::string> arguments);

}  // namespace tulm
