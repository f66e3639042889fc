// A keyboard whose keys go past the newest hook.
#pragma once

#include "platform/keyboard_hook.h"

namespace tulm::fakes {

/// True if a hook swallowed the key.
bool offer_key(const platform::HookedKey& key);
/// How many hooks this process has installed so far.
[[nodiscard]] int hooks_installed();

}  // namespace tulm::fakes
