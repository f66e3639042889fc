// The system's dialog for choosing files to open.
#pragma once

#include <string_view>
#include <vector>

#include "base/path.h"

namespace tulm::platform {

/// Lets the user choose any number of files, in a dialog over the calling thread's active window, and blocks until
/// it closes. Cancelling gives no files.
std::vector<Path> pick_files(std::string_view title);

}  // namespace tulm::platform
