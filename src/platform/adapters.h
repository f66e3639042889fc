// This PC's network adapters, as far as IPv4 goes.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"

namespace tulm::platform {

struct NetworkAdapter {
    std::string description;
    bool is_ethernet_or_wifi = false;
    bool is_up = false;
    bool has_gateway = false;
    std::vector<ByteArray<4>> addresses;
};

/// In the system's order; empty if the list cannot be read.
[[nodiscard]] std::vector<NetworkAdapter> network_adapters();

}  // namespace tulm::platform
