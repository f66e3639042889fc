// The clipboard of the tests' PC.
#pragma once

#include <optional>
#include <string>

#include "base/guarded.h"

namespace tulm::fakes {

struct ClipboardState {
    std::optional<std::string> text;
    bool refuses_writes = false;
    /// Lets a test wait until a poll has seen a change.
    size_t reads = 0;
};

[[nodiscard]] Guarded<ClipboardState>& clipboard();

}  // namespace tulm::fakes
