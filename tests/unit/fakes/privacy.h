// What the people in front of the tests' PC see, and whether their keyboard and mouse work.
#pragma once

#include <optional>

#include "base/guarded.h"
#include "platform/privacy.h"

namespace tulm::fakes {

struct Privacy {
    /// None while the cover is hidden.
    std::optional<platform::Notice> cover;
    int input_locks = 0;

    bool refuses_hooks = false;
};

[[nodiscard]] Guarded<Privacy>& privacy();

}  // namespace tulm::fakes
