// Learning how a UDP socket appears from the internet, by asking a server that echoes the address it sees.
#pragma once

#include <optional>

#include "net/sockets.h"

namespace tulm {

/// Asks the `udp_rendezvous_servers` in up to three rounds. None if no usable answer came by then or by the deadline.
Task<std::optional<platform::Endpoint>> query_public_address(Udp::socket& socket, Instant deadline,
                                                             Duration round_length = 700ms);

}  // namespace tulm
