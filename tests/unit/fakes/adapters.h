// The network adapters that the tests' PC has: none, until a test says otherwise.
#pragma once

#include "base/guarded.h"
#include "platform/adapters.h"

namespace tulm::fakes {

inline Guarded<std::vector<platform::NetworkAdapter>> adapters;

}  // namespace tulm::fakes
