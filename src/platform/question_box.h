// A yes-or-no question to the person at this PC, from a process that may have no window.
#pragma once

#include <string_view>

namespace tulm::platform {

/// Shows it in front of all other windows and waits. True only for Yes.
[[nodiscard]] bool question_box(std::string_view caption, std::string_view text);

}  // namespace tulm::platform
