// What takes administrator rights: getting them, and folders that only administrators control.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"

namespace tulm::platform {

/// Asks the user's consent, runs the program hidden and with administrator rights, and returns its exit code.
[[nodiscard]] Result<int> run_as_administrator(const Path& program, std::string_view arguments, Duration time_limit);

/// True for a real folder, not a link, whose owner is the system account or the Administrators group.
[[nodiscard]] Result<bool> is_administrators_folder(const Path& path);

/// A new folder that nobody but those two can open, from its first moment on. Fails if the name is taken.
[[nodiscard]] Result<> create_administrators_folder(const Path& path);

}  // namespace tulm::platform
