/*
 * Admits a new TLS connection only while its network and its site both have room in their rates.
 * Both are checked before either is used, so a refusal by one costs the other nothing.
 */
#include "server/handshakes.h"

namespace tulm::server {

HandshakeRate::HandshakeRate(const Limits& limits)
    : per_network_(limits.handshakes_per_network, MAX_REMEMBERED),
      per_site_(limits.handshakes_per_site, MAX_REMEMBERED) {}

bool HandshakeRate::allow(const Origin& origin, Instant now) {
    if (!per_network_.allows(origin.network, now) || !per_site_.allows(origin.site, now)) return false;
    per_network_.use(origin.network, now);
    per_site_.use(origin.site, now);
    return true;
}

void HandshakeRate::forget_rested(Instant now) {
    per_network_.forget_rested(now);
    per_site_.forget_rested(now);
}

}  // namespace tulm::server
