// Where the rendezvous and relay server is: as built in, or as the environment says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace tulm {

/// `OSKATULM_SERVER` as it stands, or the built-in URL.
[[nodiscard]] std::string relay_server_url();

/// Where to connect when the URL itself fails. Only the built-in URL has such an address.
[[nodiscard]] std::optional<platform::Endpoint> fallback_address_for(std::string_view url);

/// "host:port" texts of the servers that tell a UDP socket its public address. `OSKATULM_UDP` replaces them.
[[nodiscard]] std::vector<std::string> udp_rendezvous_servers();

}  // namespace tulm
