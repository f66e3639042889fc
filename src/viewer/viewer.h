// The `connect` command: one process, one remote PC, one window.
#pragma once

#include <string_view>

#include "base/error.h"

namespace tulm {

/// Opens the window only once the other PC has admitted this one, and returns when the window has closed.
[[nodiscard]] Result<> connect_and_view(std::string_view target, std::string_view password);

}  // namespace tulm
