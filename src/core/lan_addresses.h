// The addresses under which other PCs on the same network reach this one.
#pragma once

#include <string>
#include <vector>

namespace tulm {

/// In dotted decimal. Only real, connected adapters count: no virtual ones, no VPNs and none without a gateway.
[[nodiscard]] std::vector<std::string> lan_ipv4_addresses();

}  // namespace tulm
