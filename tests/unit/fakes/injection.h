// Notes the input that the product injects, instead of acting on it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "platform/injection.h"

namespace tulm::fakes {

/// Lines such as "move 0 65535", "left down", "wheel -120", "key 65 down", "extended key 163 up" and "lock".
[[nodiscard]] Guarded<std::vector<std::string>>& injected();
/// The keys that the system says are down. Only tests put them there: injected keys do not change it.
[[nodiscard]] Guarded<std::set<uint16_t>>& keys_down();
/// The same for the mouse buttons.
[[nodiscard]] Guarded<std::set<platform::InjectedButton>>& buttons_down();

}  // namespace tulm::fakes
