// Two paired PCs look for a way around the server: they swap their public addresses through it, punch holes towards
// each other and try QUIC. Nothing here proves who the peer is; the session's own handshake does that on every path.
#pragma once

#include <algorithm>
#include <optional>

#include "net/direct_link.h"
#include "net/relay_socket.h"

namespace tulm {

struct DirectPathLimits {
    Duration public_address = 3s;
    Duration announcement = 5s;
    Duration quic_connect = 5s;
    Duration quic_accept = 7s;
    Duration decision = 12s;
    /// For the whole talk, whose every wait the peer can draw out to its limit.
    Instant deadline = NEVER;

    /// A wait's own limit, cut short by `deadline`.
    [[nodiscard]] Duration within(Duration wait) const {
        return std::min(wait, std::max(deadline - Clock::now(), Duration::zero()));
    }
};

/// None means the relay. Either way the next binary message on the socket belongs to the session. `OSKATULM_NO_P2P`
/// keeps this side from trying.
Task<std::optional<DirectLink>> try_direct_path(RelaySocket& socket, bool decider, DirectPathLimits limits = {});

}  // namespace tulm
