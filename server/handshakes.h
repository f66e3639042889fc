// Which TLS handshakes the server begins. Each costs it a key exchange and a signature, and costs nothing to a client
// that replays a greeting it recorded once, so a few networks could otherwise keep the server's one thread busy.
#pragma once

#include "base/time.h"
#include "server/addresses.h"
#include "server/limits.h"

namespace tulm::server {

/// Holds each network, and each IPv6 site, to its rate of new connections over TLS. A connection that either would
/// exceed counts against neither, so a network that is refused does not use up its site's allowance.
class HandshakeRate {
public:
    explicit HandshakeRate(const Limits& limits);

    /// Counts a handshake from `origin`, unless its network or its site has begun too many of late.
    [[nodiscard]] bool allow(const Origin& origin, Instant now);
    /// Frees the memory of the networks and sites that have their whole burst again.
    void forget_rested(Instant now);

private:
    RateLimiter<Network> per_network_;
    RateLimiter<Network> per_site_;
};

}  // namespace tulm::server
