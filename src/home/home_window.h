// The window that the program shows when it is started without a command.
#pragma once

#include "base/error.h"

namespace tulm {

/// Returns when the user has closed the window. Fails when the host or the window could not start.
Result<> run_home_window(bool minimized);

}  // namespace tulm
