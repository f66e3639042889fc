// Which TLS handshakes the server begins. Each costs it a key exchange and a signature, and costs nothing to a client
// that replays a greeting it recorded once, so a few networks could otherwise keep the server's thread busy.
#pragma once

#include "server/limits.h"
#include "server/origin_limiter.h"
#include "server/rate_limiter.h"

namespace tulm::server {

/// Holds each network, and each IPv6 site, to its rate of new connections over TLS.
using HandshakeRate = OriginLimiter<>;

[[nodiscard]] inline HandshakeRate handshake_rate(const Limits& limits) {
    return {limits.handshakes_per_network, limits.handshakes_per_site, MAX_REMEMBERED, MAX_REMEMBERED};
}

}  // namespace tulm::server
