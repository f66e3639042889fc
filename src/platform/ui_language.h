// The language in which Windows speaks to the user.
#pragma once

#include <cstdint>

namespace tulm::platform {

/// A Windows language identifier: the language in its low ten bits, the region above them.
[[nodiscard]] uint16_t ui_language_id();

}  // namespace tulm::platform
